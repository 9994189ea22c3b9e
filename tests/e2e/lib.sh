# Helpers for the end-to-end tests: the real game binary in a real window
# under an X server of the test's own (Xvfb, started here, ended on exit),
# driven with xdotool and judged from screenshots (ImageMagick), from fast
# reads of the window (frame_grab) and from exit codes.
#
# Every check waits for its condition with a deadline: wait_until takes
# screenshots until one shows it, and fail names what was last seen and
# keeps the last screenshot in the artefacts.
#
# Environment (set by CTest): KESTOVAR_BIN, KESTOVAR_DATA, WM_CLOSE,
# FRAME_GRAB, ARTIFACTS.
set -u

E2E_NAME=${E2E_NAME:-$(basename "${0%.sh}")}
SHOTS="$ARTIFACTS/$E2E_NAME"
rm -rf "$SHOTS"
mkdir -p "$SHOTS"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kestovar-e2e-XXXXXX")
GAME_PID=""
# How long a test waits for what it expects to see, in seconds. Generous,
# since it costs nothing when the condition comes early: a machine with two
# cores busy with other work can slow the game to a few pictures a second,
# and the checks of each screenshot with it.
WAIT=180
GRAB_PID=""    # the read of grab_start
GRAB_PIDS=()   # every frame_grab started, ended with the test
WIN=""
LAST_SHOT=""   # the name of the latest screenshot
SEEN=""        # what the latest probe found, for the failure message

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
# What the X server says, kept with the artefacts.
XVFB_LOG="$SHOTS/xvfb.log"

cleanup() {
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
  local pid
  for pid in "${GRAB_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  xvfb_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -n "$SEEN" ] && echo "  last seen: $SEEN" >&2
  if [ -n "$LAST_SHOT" ] && [ -e "$(img "$LAST_SHOT")" ]; then
    echo "  last screenshot: $(img "$LAST_SHOT")" >&2
    local last
    last=$(img "$LAST_SHOT")
    cp "$last" "$SHOTS/failure-last.${last##*.}" 2>/dev/null
  fi
  timeout 30 import -window root "$SHOTS/failure-screen.png" 2>/dev/null || true
  # Where a game that still runs stands, when gdb is at hand.
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null && command -v gdb >/dev/null; then
    timeout 120 gdb -p "$GAME_PID" -batch -ex "thread apply all bt" >"$SHOTS/failure-stacks.txt" 2>&1
  fi
  # What the last game printed.
  local log
  for log in stdout stderr; do
    [ -s "$WORK/$log.log" ] && cp "$WORK/$log.log" "$SHOTS/failure-game-$log.log"
  done
  exit 1
}

xvfb_start || { echo "FAIL: no X server for the test" >&2; exit 1; }

# The file of a picture in the artefacts: a screenshot's name, or the path
# (with its extension) of a frame that frame_grab wrote under $SHOTS.
img() {
  case $1 in
    *.ppm | *.png) echo "$SHOTS/$1" ;;
    *) echo "$SHOTS/$1.png" ;;
  esac
}

# Probes take window coordinates. A frame of frame_grab holds only a part of
# the window: IMAGE_ORIGIN="X Y" (its top-left in the window) shifts them.
# crop W H X Y prints the ImageMagick geometry of that region in the picture.
crop() {
  local o=(${IMAGE_ORIGIN:-0 0})
  echo "${1}x${2}+$(($3 - o[0]))+$(($4 - o[1]))"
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
# in $WORK/exit_code when it ends, and the time it ended (date +%s.%N) in
# $WORK/exit_time just before.
game_start() {
  rm -f "$WORK/exit_code" "$WORK/exit_time" "$WORK/game_pid"
  (
    cd "$WORK/data" || exit 1
    "$KESTOVAR_BIN" >"$WORK/stdout.log" 2>"$WORK/stderr.log" &
    echo $! >"$WORK/game_pid"
    code=0
    wait $! || code=$?
    date +%s.%N >"$WORK/exit_time"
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
  local name=$1 timeout=${2:-$WAIT} id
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

# The game's window, mapped; a window that the X server never maps is a
# failure of its own (Allegro waits for the first map without a limit).
game_window() {
  local timeout=${1:-$WAIT}
  WIN=$(window_wait "Kestovar!" "$timeout") ||
    fail "the game window was never mapped: no visible window \"Kestovar!\" after ${timeout} s"
}

# Waits for the game to end; sets EXIT_CODE and prints it (124 when it did
# not end in time, after which the game is killed).
game_wait_exit() {
  local timeout=${1:-$WAIT}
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
  LAST_SHOT=$name
  timeout 30 import -window "$win" "$SHOTS/$name.png" 2>/dev/null
}

# The colour at (x, y) of a screenshot, as "r g b" (0-255).
pixel() {
  local o=(${IMAGE_ORIGIN:-0 0}) x=$(($2 - o[0])) y=$(($3 - o[1]))
  convert "$(img "$1")" -format "%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]" info:
}

# The mean colour of a region of a screenshot, as "r g b" (0-255).
region_mean() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage -resize 1x1\! \
    -format "%[fx:int(255*p{0,0}.r)] %[fx:int(255*p{0,0}.g)] %[fx:int(255*p{0,0}.b)]" info:
}

# How many distinct colours a region holds: a busy region holds a picture
# or text, a plain one a background.
region_colours() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage -format "%k" info:
}

# The game window's size as the X server has it now, "WxH".
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  echo "${WIDTH}x${HEIGHT}"
}

# A screenshot of the game window as the 800x600 picture: shrunk when the
# window is larger, so that the probes of the picture work in any size.
shot_picture() {
  shot "$1" || return 1
  [ "$(identify -format %wx%h "$SHOTS/$1.png")" = 800x600 ] || mogrify -resize '800x600!' "$SHOTS/$1.png"
}

# The colours of a button image near its top and near its bottom edge, in
# screenshot $1 of a button whose middle is at ($2, $3), left of the
# pointer there (the drawn cursor hangs right of it). Hovered, the image is
# opaque, light at the top and dark at the bottom; pressed, it is flipped.
BUTTON_LIGHT="62 100 247"
BUTTON_DARK="46 74 188"
button_looks_as() {
  local top bottom
  top=$(region_mean "$1" $(($2 - 100)) $(($3 - 22)) 60 3)
  bottom=$(region_mean "$1" $(($2 - 100)) $(($3 + 19)) 60 3)
  SEEN="the button at ($2, $3) with colours $top at its top, $bottom at its bottom"
  near "$top" $4 15 && near "$bottom" $5 15
}

# Whether screenshot $1 (taken now) shows the button at ($2, $3) hovered,
# pressed, or no longer pressed ($4: hovered, pressed or released).
button_looks() {
  shot_picture "$1" || return 1
  case $4 in
    hovered) button_looks_as "$1" "$2" "$3" "$BUTTON_LIGHT" "$BUTTON_DARK" ;;
    pressed) button_looks_as "$1" "$2" "$3" "$BUTTON_DARK" "$BUTTON_LIGHT" ;;
    released) ! button_looks_as "$1" "$2" "$3" "$BUTTON_DARK" "$BUTTON_LIGHT" ;;
  esac
}

# Clicks the button drawn with its middle at ($1, $2) of the 800x600
# picture, at the window position where it is drawn in the window's current
# size. The game reads the mouse once per update, and a busy game can go
# most of a second without one; a click counts only when an update sees
# the button held and a later one sees it released with the pointer still
# on the button. So each step waits until the picture shows that an update
# saw it: the button hovered (opaque), then pressed (its image flipped),
# then released (flipped back, or gone with whatever the click does).
click_at() {
  local size
  size=$(geometry)
  move_to $(($1 * ${size%x*} / 800)) $(($2 * ${size#*x} / 600))
  click_here "$1" "$2"
}

# The same click with the pointer left where it is, which must already be on
# the button drawn with its middle at ($1, $2).
click_here() {
  local x=$1 y=$2 name=click-$1-$2
  wait_until "$WAIT" button_looks "$name-hover" "$x" "$y" hovered ||
    fail "the button at ($x, $y) never showed the pointer over it"
  xdotool mousedown 1
  wait_until "$WAIT" button_looks "$name-pressed" "$x" "$y" pressed ||
    fail "the button at ($x, $y) never showed the press"
  xdotool mouseup 1
  wait_until "$WAIT" button_looks "$name-released" "$x" "$y" released ||
    fail "the button at ($x, $y) never showed the release"
}

move_to() {
  xdotool mousemove --window "$WIN" "$1" "$2"
}

key() {
  xdotool key --window "$WIN" "$@"
}

# Holds key $1 down until the game has ended, then lets it go; prints the
# exit code as game_wait_exit does. Escape acts while it is held, so a press
# shorter than one update of a busy game would go unseen.
hold_until_exit() {
  xdotool keydown --window "$WIN" "$1" >/dev/null
  game_wait_exit
  xdotool keyup "$1" >/dev/null 2>&1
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
  shot "$name" "$win" || return 1
  convert "$SHOTS/$name.png" -resize 200% "$WORK/ocr.png"
  tesseract "$WORK/ocr.png" - 2>/dev/null
}

# Whether the error box $1 (screenshot $2) shows the texts $3 and $4 (the
# second may be left out).
box_says() {
  local words
  words=$(window_text "$1" "$2")
  SEEN="the box reads: $(echo "$words" | tr '\n' ' ')"
  echo "$words" | grep -qF "$3" && echo "$words" | grep -qF "${4:-$3}"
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
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage \
    -fx "(r*255<$level && g*255<$level && b*255<$level) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

bright_pixels() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 level=${6:-200}
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage \
    -fx "(r*255>$level && g*255>$level && b*255>$level) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Runs a command (a check that takes its own screenshot) every 0.1 s until
# it succeeds or $1 seconds have passed; false then, with SEEN and LAST_SHOT
# telling what the last try saw ($WAIT is the usual deadline).
wait_until() {
  local timeout=$1
  shift
  local end=$((SECONDS + timeout))
  SEEN=""
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

# Pixels in which two screenshots differ within a region.
pixels_changed() {
  local a=$1 b=$2 x=$3 y=$4 w=$5 h=$6
  convert "$(img "$a")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage "$WORK/changed-a.png"
  convert "$(img "$b")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage "$WORK/changed-b.png"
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
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage "$WORK/bgc-a.png"
  convert "$BACKGROUND_PNG" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/bgc-b.png"
  compare -metric AE -fuzz 3% "$WORK/bgc-a.png" "$WORK/bgc-b.png" null: 2>&1 | cut -d' ' -f1
}

# Pixels of a region that differ clearly from the background picture and
# are not near-white: an obstacle or the figure, but not the cloud (white,
# with light edges), whose up to ~300 non-white edge pixels stay below the
# count of any obstacle seen whole.
foreign_pixels() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage "$WORK/fp-a.png"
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
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage -resize 300% \
    -colorspace gray -threshold 35% "$WORK/region-ocr.png"
  tesseract "$WORK/region-ocr.png" - --psm "$psm" 2>/dev/null
}

# Puts the pointer in the bottom-right corner of the window, away from every
# button and probed text, so that no button is hovered and the drawn cursor
# covers nothing that is probed.
park() {
  local size
  size=$(geometry)
  move_to $((${size%x*} - 5)) $((${size#*x} - 5))
}

# Takes screenshot $1 and tells whether the five menu buttons rest there with
# their left edges exactly at x 263.
menu_rests() {
  shot "$1" || return 1
  local y
  for y in 155 230 305 380 455; do
    SEEN="no menu button resting at x 263 on row $y"
    menu_button_at 263 "$y" "$1" || return 1
    local out=($(pixel "$1" 262 "$y")) edge=($(pixel "$1" 263 "$y"))
    [ $((out[0] - edge[0])) -gt 30 ] || return 1
  done
  SEEN="the menu resting"
}

# Starts the game in the prepared data copy and waits for the menu to rest
# (screenshot $1); $2 is how long the window may take (decoding an enormous
# icon on a busy machine takes minutes).
menu_up() {
  game_start
  game_window "${2:-$WAIT}"
  park
  wait_until "$WAIT" menu_rests "$1" || fail "the menu did not come to rest ($1)"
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
    args+=("(" -clone 0 -crop "$(crop "$3" "$4" "$1" "$2")" +repage -fx "$fx" ")")
  done
  convert "$(img "$name")" "${args[@]}" -delete 0 -format "%[fx:int(mean*w*h+0.5)] " info:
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
  convert \( "$(img "$name")" -crop "$(crop $((x1 - x0)) $((y1 - y0)) "$x0" "$y0")" +repage \) \( "$BACKGROUND_PNG" -crop "$box" +repage \) \
    -compose Minus_Dst -composite -separate -evaluate-sequence min -threshold 20% \
    "${args[@]}" -delete 0 -format "%[fx:int(mean*w*h+0.5)] " info:
}

# ---- fast reads of the window (frame_grab) ------------------------------------

# The loading bar lasts a few seconds at most: it is read with frame_grab
# from the window's first picture on. loading_start starts the game under
# that read; loading_seen waits for a frame with the bar: half-transparent
# blue filling from the left at (250, 300) inside the dark rounded frame at
# (243, 300), over the sky.
loading_start() {
  grab_start "name=Kestovar!" 240 295 20 10 120 loading
  game_start
}

loading_bar_in() {
  local rgb=($(IMAGE_ORIGIN="240 295" pixel "$1" 250 300))
  SEEN="at (250, 300) the colour ${rgb[*]}"
  [ "${rgb[2]}" -gt $((rgb[0] + 100)) ] && [ "${rgb[0]}" -lt 140 ] &&
    near "$(IMAGE_ORIGIN="240 295" pixel "$1" 243 300)" 40 51 188 60
}

loading_seen() {
  grab_until loading 120 loading_bar_in || fail "no loading bar seen"
  cp "$(img "$GRAB_FOUND")" "$SHOTS/loading-bar.ppm"
}

# Starts frame_grab in the background on window $1 (an id, or name=TITLE to
# wait for that window) for the region X Y W H, for at most $6 seconds and
# $8 pictures (default 3000); frames go to $SHOTS/$7/NNNNN.ppm. grab_stop
# ends it.
grab_start() { grab_launch GRAB_PID "$@"; }

# grab_start for a read that goes on beside the others (a whole game, say):
# the variable named $1 holds its process, grab_end $1 ends it.
grab_launch() {
  local var=$1 win=$2 x=$3 y=$4 w=$5 h=$6 seconds=$7 dir=$8 pictures=${9:-3000}
  rm -rf "${SHOTS:?}/$dir"
  mkdir -p "$SHOTS/$dir"
  "$FRAME_GRAB" "$win" "$SHOTS/$dir" "$seconds" "$x" "$y" "$w" "$h" "$pictures" >"$SHOTS/$dir.log" 2>&1 &
  printf -v "$var" %s $!
  GRAB_PIDS+=($!)
}

# Waits until frame_grab has read for its time.
grab_wait() {
  [ -n "$GRAB_PID" ] || return 0
  wait "$GRAB_PID" 2>/dev/null
  GRAB_PID=""
}

grab_stop() { grab_end GRAB_PID; }
grab_end() {
  local var=$1
  [ -n "${!var:-}" ] || return 0
  kill "${!var}" 2>/dev/null
  wait "${!var}" 2>/dev/null
  printf -v "$var" %s ""
}

# Whether frame_grab is still reading.
grab_running() { [ -n "$GRAB_PID" ] && kill -0 "$GRAB_PID" 2>/dev/null; }

# The frames of $1 written so far, oldest first, as names for the probes
# ("DIR/00001.ppm").
grab_frames() {
  local f
  for f in "$SHOTS/$1"/*.ppm; do
    [ -e "$f" ] && echo "$1/$(basename "$f")"
  done
}

# Looks at the frames of grab $1 in order, also as they come while it runs,
# until the command "$3 FRAME" holds for one (then GRAB_FOUND names it and
# the grab is stopped) or $2 seconds have passed, or the grab has ended,
# with no such frame (false). The grab's region must be set in IMAGE_ORIGIN
# for the probes.
grab_until() {
  local dir=$1 timeout=$2 probe=$3 n=1 f
  GRAB_FOUND=""
  local end=$((SECONDS + timeout))
  while :; do
    f=$(printf '%s/%05d.ppm' "$dir" $n)
    if [ -e "$SHOTS/$f" ]; then
      LAST_SHOT=$f
      if "$probe" "$f"; then
        grab_stop
        GRAB_FOUND=$f
        return 0
      fi
      n=$((n + 1))
      continue
    fi
    if [ $SECONDS -ge $end ] || ! grab_running; then
      # The last frames may have come just before the grab ended.
      [ -e "$SHOTS/$f" ] && continue
      grab_stop
      return 1
    fi
    sleep 0.05
  done
}

# ---- the high-score screen ----------------------------------------------------

# The placeholder contents of the two score files.
PLACEHOLDER_TABLE="0.Player0 ---- ----^1.Player1 ---- ----^2.Player2 ---- ----^3.Player3 ---- ----^4.Player4 ---- ----^5.Player5 ---- ----^6.Player6 ---- ----^7.Player7 ---- ----^8.Player8 ---- ----^9.Player9 ---- ----^"
PLACEHOLDER_SCORES="0^0^0^0^0^0^0^0^0^0^"

# Table rows r (0-9) that show text in their three cells, row r at y 80 + 40r.
rows_filled() {
  local name=$1 r n=0
  for r in 0 1 2 3 4 5 6 7 8 9; do
    local y=$((80 + 40 * r))
    [ "$(dark_pixels "$name" 50 "$y" 240 32)" -gt 30 ] &&
      [ "$(dark_pixels "$name" 300 "$y" 240 32)" -gt 5 ] &&
      [ "$(dark_pixels "$name" 550 "$y" 240 32)" -gt 5 ] && n=$((n + 1))
  done
  echo "$n"
}

# HIGH SCORE clicked in the menu.
open_high_score() {
  click_at 400 380
  park
}

# Screenshot $1 shows the three headings and "BACK" at the bottom-left.
high_score_header_shows() {
  shot "$1" || return 1
  [ "$(dark_pixels "$1" 50 40 240 32)" -gt 30 ] && [ "$(dark_pixels "$1" 300 40 240 32)" -gt 30 ] &&
    [ "$(dark_pixels "$1" 550 40 240 32)" -gt 30 ] && ground_button_at 50 530 "$1"
}

# The screen: the header, "BACK" at the bottom-left and, unless $2 is
# "cleared", "CLEAR" at x 475; no menu button.
high_score_shows() {
  high_score_header_shows "$1" || return 1
  if [ "${2:-}" = cleared ]; then
    ! ground_button_at 475 530 "$1" || return 1
  else
    ground_button_at 475 530 "$1" || return 1
  fi
  ! menu_button_at 263 230 "$1" && ! menu_button_at 263 380 "$1"
}

# The table with $2 filled rows and nothing below them.
table_shows() {
  SEEN="not the high-score screen (header, BACK, CLEAR ${3:-shown})"
  high_score_shows "$1" "${3:-}" || return 1
  local rows below=$((80 + 40 * $2)) under=0
  rows=$(rows_filled "$1")
  [ "$below" -ge 480 ] || under=$(dark_pixels "$1" 50 "$below" 740 $((480 - below)))
  SEEN="$rows filled rows, $under dark pixels below row $2"
  [ "$rows" = "$2" ] && [ "$under" = 0 ]
}

# Both score files in the game's working directory hold their placeholders.
files_hold_placeholders() {
  [ "$(cat "$WORK/data/highscores.database")" = "$PLACEHOLDER_TABLE" ] &&
    [ "$(cat "$WORK/data/scores.database")" = "$PLACEHOLDER_SCORES" ]
}

# ---- peak memory -----------------------------------------------------------

# memory_watch follows the peak resident memory (VmHWM) of the game last
# started, in the background, until the game ends; memory_peak then waits
# for that and prints the last reading in KiB (0 when there was none). A
# peak reached in the last moment before the end can go unseen: the figure
# never exceeds the true peak.
memory_watch() {
  local pid=$GAME_PID
  rm -f "$WORK/vmhwm"
  (
    while [ -e "/proc/$pid" ]; do
      hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
      [ -n "$hwm" ] && echo "$hwm" >"$WORK/vmhwm"
      sleep 0.05
    done
  ) >/dev/null 2>&1 &
  MEMORY_PID=$!
}

memory_peak() {
  wait "$MEMORY_PID" 2>/dev/null
  cat "$WORK/vmhwm" 2>/dev/null || echo 0
}
