# Helpers for the end-to-end tests: the real game binary in a real window
# under the X server in $DISPLAY, driven with xdotool and judged from
# screenshots (ImageMagick) and exit codes.
#
# Environment (set by CTest): KESTOVAR_BIN, KESTOVAR_DATA, WM_CLOSE, ARTIFACTS.
set -u

E2E_NAME=${E2E_NAME:-$(basename "${0%.sh}")}
SHOTS="$ARTIFACTS/$E2E_NAME"
mkdir -p "$SHOTS"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kestovar-e2e-XXXXXX")
GAME_PID=""
WIN=""

cleanup() {
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  shot "failure" || true
  exit 1
}

# A private copy of the game's working directory; "without X" leaves out a
# file of the data (a path relative to data/).
data_copy() {
  mkdir -p "$WORK/data"
  cp -r "$KESTOVAR_DATA/images" "$KESTOVAR_DATA/fonts" "$KESTOVAR_DATA/buttons" "$WORK/data/"
  local f
  for f in "$@"; do rm -f "$WORK/data/$f"; done
}

game_start() {
  (cd "$WORK/data" && exec "$KESTOVAR_BIN" >"$WORK/stdout.log" 2>"$WORK/stderr.log") &
  GAME_PID=$!
}

# Waits until a window whose name is exactly $1 is mapped; prints its id.
window_wait() {
  local name=$1 timeout=${2:-20} id
  local end=$((SECONDS + timeout))
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

game_window() {
  WIN=$(window_wait "Kestovar!" "${1:-20}") || fail "the game window did not appear"
}

# Waits for the game to end and prints its exit code (124 on a timeout).
game_wait_exit() {
  local timeout=${1:-20}
  local end=$((SECONDS + timeout))
  while kill -0 "$GAME_PID" 2>/dev/null; do
    [ $SECONDS -ge $end ] && { echo 124; return; }
    sleep 0.1
  done
  local code=0
  wait "$GAME_PID" || code=$?
  GAME_PID=""
  echo "$code"
}

# A screenshot of the game window (or of window $2) into the artefacts.
shot() {
  local name=$1 win=${2:-$WIN}
  [ -n "$win" ] || return 1
  import -window "$win" "$SHOTS/$name.png" 2>/dev/null
}

# The colour at (x, y) of a screenshot, as "r g b" (0-255).
pixel() {
  convert "$SHOTS/$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# The mean colour of a region of a screenshot, as "r g b" (0-255).
region_mean() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$SHOTS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage -resize 1x1\! \
    -format "%[fx:int(255*p{0,0}.r)] %[fx:int(255*p{0,0}.g)] %[fx:int(255*p{0,0}.b)]" info:
}

# How many distinct colours a region holds: a busy region holds a picture
# or text, a plain one a background.
region_colours() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$SHOTS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage -format "%k" info:
}

# Mouse actions in window coordinates of the game window.
click_at() {
  xdotool mousemove --window "$WIN" "$1" "$2" sleep 0.15 mousedown 1 sleep 0.15 mouseup 1
}

move_to() {
  xdotool mousemove --window "$WIN" "$1" "$2"
}

key() {
  xdotool key --window "$WIN" "$@"
}

# Holds a key down for $2 seconds.
key_hold() {
  xdotool keydown --window "$WIN" "$1" sleep "$2" keyup --window "$WIN" "$1"
}

close_window() {
  "$WM_CLOSE" "${1:-$WIN}"
}

# Compares an "r g b" triple with expectations: near R G B TOLERANCE.
near() {
  local got=($1) r=$2 g=$3 b=$4 tol=$5
  local d
  for d in $((got[0] - r)) $((got[1] - g)) $((got[2] - b)); do
    [ ${d#-} -le "$tol" ] || return 1
  done
  return 0
}
