# Driving the game as a player does (xdotool: the pointer, clicks, keys, the
# close request) and the probes of the buttons and menus that the clicks wait
# for: a click counts only when an update sees it, so each step waits until
# the picture shows that one did.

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
# pressed, or no longer pressed ($4: hovered, pressed or released). A game
# that has ended (a click on Exit) shows no button pressed: a starved game
# can see the release and end before any screenshot shows it.
button_looks() {
  [ "$4" = released ] && [ -s "$WORK/exit_code" ] && return 0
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
# then released (flipped back, or gone with whatever the click does, the
# game itself with Exit).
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
