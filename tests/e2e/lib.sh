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
  timeout 10 import -window root "$SHOTS/failure.png" 2>/dev/null || true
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

# Starts the game in the private data directory. The game's exit code lands
# in $WORK/exit_code when it ends.
game_start() {
  rm -f "$WORK/exit_code" "$WORK/game_pid"
  (
    cd "$WORK/data" || exit 1
    "$KESTOVAR_BIN" >"$WORK/stdout.log" 2>"$WORK/stderr.log" &
    echo $! >"$WORK/game_pid"
    code=0
    wait $! || code=$?
    echo "$code" >"$WORK/exit_code"
  ) &
  local i
  for i in $(seq 50); do
    [ -s "$WORK/game_pid" ] && break
    sleep 0.05
  done
  GAME_PID=$(cat "$WORK/game_pid")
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

# Waits for the game to end; sets EXIT_CODE and prints it (124 when it did
# not end in time, after which the game is killed).
game_wait_exit() {
  local timeout=${1:-20}
  local end=$((SECONDS + timeout))
  while [ ! -s "$WORK/exit_code" ]; do
    if [ $SECONDS -ge $end ]; then
      EXIT_CODE=124
      kill -9 "$GAME_PID" 2>/dev/null
      GAME_PID=""
      echo "$EXIT_CODE"
      return
    fi
    sleep 0.1
  done
  EXIT_CODE=$(cat "$WORK/exit_code")
  GAME_PID=""
  echo "$EXIT_CODE"
}

# A screenshot of the game window (or of window $2) into the artefacts.
shot() {
  local name=$1 win=${2:-$WIN}
  [ -n "$win" ] || return 1
  timeout 10 import -window "$win" "$SHOTS/$name.png" 2>/dev/null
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

# The text of a window, read from its screenshot with OCR.
window_text() {
  local win=$1 name=$2
  import -window "$win" "$SHOTS/$name.png" 2>/dev/null
  convert "$SHOTS/$name.png" -resize 200% "$WORK/ocr.png"
  tesseract "$WORK/ocr.png" - 2>/dev/null
}

# Clicks the OK of an error box: its button spans the bottom of the box.
error_box_ok() {
  local win=$1 w h
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT - 12)) sleep 0.2 click 1
}

# Whether the "menu" screenshot shows a resting 280-wide button whose left
# edge is at $1, probed on row $2: the blue-tinted plate just inside both
# edges is clearly darker in red than the scenery just outside them.
menu_button_at() {
  local x=$1 y=$2 shot=${3:-menu}
  local outl=($(pixel "$shot" $((x - 8)) "$y")) inl=($(pixel "$shot" $((x + 5)) "$y"))
  local inr=($(pixel "$shot" $((x + 275)) "$y")) outr=($(pixel "$shot" $((x + 285)) "$y"))
  [ $((outl[0] - inl[0])) -gt 30 ] && [ $((outr[0] - inr[0])) -gt 30 ] &&
    [ "${inl[2]}" -gt $((inl[0] + 60)) ] && [ "${inr[2]}" -gt $((inr[0] + 30)) ]
}

# Pixels of a region of a screenshot whose three channels all lie below
# (dark_pixels) or above (bright_pixels) a level, 0-255: text and figures
# against the sky.
dark_pixels() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 level=${6:-80}
  convert "$SHOTS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage \
    -fx "(r*255<$level && g*255<$level && b*255<$level) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

bright_pixels() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 level=${6:-200}
  convert "$SHOTS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage \
    -fx "(r*255>$level && g*255>$level && b*255>$level) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Runs a command every 0.2 s until it succeeds or $1 seconds have passed.
wait_until() {
  local timeout=$1
  shift
  local end=$((SECONDS + timeout))
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.2
  done
}

# Pixels in which two screenshots differ within a region.
pixels_changed() {
  local a=$1 b=$2 x=$3 y=$4 w=$5 h=$6
  convert "$SHOTS/$a.png" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/changed-a.png"
  convert "$SHOTS/$b.png" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/changed-b.png"
  compare -metric AE "$WORK/changed-a.png" "$WORK/changed-b.png" null: 2>&1 | cut -d' ' -f1
}

# Whether the screenshot $3 shows a resting 280-wide button with its left
# edge at $1 on the ground strip, probed on row $2 (below the grass, where
# menu_button_at's sky test does not hold): blue just inside both edges, the
# brown ground just outside them.
ground_button_at() {
  local x=$1 y=$2 shot=$3
  local outl=($(pixel "$shot" $((x - 8)) "$y")) inl=($(pixel "$shot" $((x + 5)) "$y"))
  local inr=($(pixel "$shot" $((x + 275)) "$y")) outr=($(pixel "$shot" $((x + 285)) "$y"))
  [ "${inl[2]}" -gt $((inl[0] + 20)) ] && [ "${inr[2]}" -gt $((inr[0] + 20)) ] &&
    [ "${outl[0]}" -gt $((outl[2] + 40)) ] && [ "${outr[0]}" -gt $((outr[2] + 40)) ]
}

# The sky-and-hills picture that every screen draws first, at (0, 0).
BACKGROUND_PNG="$KESTOVAR_DATA/images/background_day.png"

# Pixels of a region of a screenshot that differ from the background
# picture at the same place (by more than 3%): whatever was drawn over it.
background_changed() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$SHOTS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/bgc-a.png"
  convert "$BACKGROUND_PNG" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/bgc-b.png"
  compare -metric AE -fuzz 3% "$WORK/bgc-a.png" "$WORK/bgc-b.png" null: 2>&1 | cut -d' ' -f1
}

# Pixels of a region that differ clearly from the background picture and
# are not near-white: an obstacle or the figure, but not the cloud (white,
# with light edges), whose up to ~300 non-white edge pixels stay below the
# count of any obstacle seen whole.
foreign_pixels() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$SHOTS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/fp-a.png"
  convert "$BACKGROUND_PNG" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/fp-b.png"
  # The sum of the three channels' differences above 30%, masked by "not
  # all three channels above 75%".
  convert "$WORK/fp-a.png" "$WORK/fp-b.png" -compose difference -composite \
    -separate -evaluate-sequence add -threshold 30% \
    \( "$WORK/fp-a.png" -separate -evaluate-sequence min -threshold 75% -negate \) \
    -compose multiply -composite -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The text of a region of a screenshot, read with OCR (enlarged, and dark
# text thresholded against the light sky); $6 is tesseract's page mode.
region_text() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 psm=${6:-6}
  convert "$SHOTS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage -resize 300% \
    -colorspace gray -threshold 35% "$WORK/region-ocr.png"
  tesseract "$WORK/region-ocr.png" - --psm "$psm" 2>/dev/null
}

# Puts the pointer in the bottom-right corner of the window, away from every
# button and probed text, so that no button is hovered and the drawn cursor
# covers nothing that is probed. After a click it waits a moment first: a
# release that an update sees only with the pointer already elsewhere clicks
# nothing.
park() {
  sleep 0.3
  move_to 795 595
}

# Takes screenshot $1 and tells whether the five menu buttons rest there with
# their left edges exactly at x 263.
menu_rests() {
  shot "$1" || return 1
  local y
  for y in 155 230 305 380 455; do
    menu_button_at 263 "$y" "$1" || return 1
    local out=($(pixel "$1" 262 "$y")) edge=($(pixel "$1" 263 "$y"))
    [ $((out[0] - edge[0])) -gt 30 ] || return 1
  done
}

# dark_pixels for several regions of one screenshot in one pass (faster
# than one call per region): dark_pixels_regions NAME "X Y W H" ... prints
# one count per region, separated by blanks.
dark_pixels_regions() {
  local name=$1 r args=()
  shift
  local fx="(r*255<80 && g*255<80 && b*255<80) ? 1 : 0"
  for r in "$@"; do
    set -- $r
    args+=("(" -clone 0 -crop "${3}x${4}+${1}+${2}" +repage -fx "$fx" ")")
  done
  convert "$SHOTS/$name.png" "${args[@]}" -delete 0 -format "%[fx:int(mean*w*h+0.5)] " info:
}

# Like dark_pixels_regions, but counts the pixels that are darker than the
# background picture at the same place by more than 20% in all three
# channels: black lines also when drawn translucent (a blinking figure),
# never the white cloud.
darker_pixels_regions() {
  local name=$1 r args=() x0=100000 y0=100000 x1=0 y1=0
  shift
  local regions=("$@")
  # Both pictures are cut to the box around all regions first.
  for r in "${regions[@]}"; do
    set -- $r
    [ "$1" -lt $x0 ] && x0=$1
    [ "$2" -lt $y0 ] && y0=$2
    [ $(($1 + $3)) -gt $x1 ] && x1=$(($1 + $3))
    [ $(($2 + $4)) -gt $y1 ] && y1=$(($2 + $4))
  done
  for r in "${regions[@]}"; do
    set -- $r
    args+=("(" -clone 0 -crop "${3}x${4}+$(($1 - x0))+$(($2 - y0))" +repage ")")
  done
  local box="$((x1 - x0))x$((y1 - y0))+${x0}+${y0}"
  convert \( "$SHOTS/$name.png" -crop "$box" +repage \) \( "$BACKGROUND_PNG" -crop "$box" +repage \) \
    -compose Minus_Dst -composite -separate -evaluate-sequence min -threshold 20% \
    "${args[@]}" -delete 0 -format "%[fx:int(mean*w*h+0.5)] " info:
}
