#!/usr/bin/env bash
# The fullscreen window under a real window manager (openbox) on a screen of
# 1920x1080: OPTIONS -> FULLSCREEN fills the screen, the buttons are clicked
# where they are drawn in the stretched picture, WINDOWED brings the 800x600
# window back, and the window manager's close request ends the game with 0.
SCREEN_W=1920
SCREEN_H=1080
# The test's own X server at that size (lib.sh starts it), with openbox
# managing it.
XVFB_SCREEN="${SCREEN_W}x${SCREEN_H}x24"
source "$E2E_LIB"

openbox >"$SHOTS/openbox.log" 2>&1 &
WM_PID=$!
stop_servers() {
  kill "$WM_PID" 2>/dev/null
  cleanup
}
trap stop_servers EXIT
# Managing the screen, or a failure at once when openbox has ended.
wm_running() {
  if ! kill -0 "$WM_PID" 2>/dev/null; then
    wait "$WM_PID"
    fail "openbox ended with code $? before it managed the screen: $(tr '\n' ' ' <"$SHOTS/openbox.log")"
  fi
  SEEN="openbox running, no _NET_SUPPORTING_WM_CHECK on the root window"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
wait_until "$WAIT" wm_running || fail "openbox did not start"

# The window's size as the X server has it now.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  echo "${WIDTH}x${HEIGHT}"
}

fullscreen_state() {
  xprop -id "$WIN" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN
}

is_fullscreen() {
  fullscreen_state && [ "$(geometry)" = "${SCREEN_W}x${SCREEN_H}" ]
}

is_windowed() {
  ! fullscreen_state && [ "$(geometry)" = "800x600" ]
}

# A screenshot of the window shrunk to the 800x600 picture, so that the
# probes of the picture work in any window size.
shot_picture() {
  shot "$1" && mogrify -resize '800x600!' "$SHOTS/$1.png"
}

# Clicks the button drawn around a position of the 800x600 picture, at the
# window position where it is drawn in the window's current size. A big
# window drawn in software can take most of a second per update on a busy
# machine, so each step waits until the picture shows that an update saw
# it: the hovered button nudged, the pressed one flipped, and after the
# release whatever the click does (the buttons slide off, the window
# changes size); only then may the pointer move on.
looks_changed() {
  shot_picture "$1" && [ "$(pixels_changed "$LOOK_BEFORE" "$1" $LOOK_AREA)" -gt 30 ]
}
click_picture() {
  local size w h name=click-$1-$2
  size=$(geometry)
  w=${size%x*}
  h=${size#*x}
  # The left part of the button only: the drawn cursor, right of the
  # pointer, stays out of it.
  local LOOK_AREA="$(($1 - 150)) $(($2 - 35)) 90 70" LOOK_BEFORE=$name-before
  shot_picture "$LOOK_BEFORE"
  move_to $(($1 * w / 800)) $(($2 * h / 600))
  wait_until "$WAIT" looks_changed "$name-hover" || fail "the button at ($1, $2) never showed the pointer over it"
  xdotool mousedown 1
  LOOK_BEFORE=$name-hover
  wait_until "$WAIT" looks_changed "$name-pressed" || fail "the button at ($1, $2) never showed the press"
  xdotool mouseup 1
  LOOK_BEFORE=$name-pressed
  wait_until "$WAIT" looks_changed "$name-released" || fail "the click on the button at ($1, $2) did nothing"
}

# After a click: the pointer waits a moment, then goes to the window's
# bottom-right corner, away from every button.
park_corner() {
  local size
  sleep 0.3
  size=$(geometry)
  move_to $((${size%x*} - 3)) $((${size#*x} - 3))
}

options_shown() {
  shot_picture "$1" && menu_button_at 263 180 "$1" && menu_button_at 263 280 "$1" && ground_button_at 50 530 "$1"
}

menu_shown() {
  shot_picture "$1" || return 1
  local y
  for y in 155 230 305 380 455; do
    menu_button_at 263 "$y" "$1" || return 1
  done
}

echo "-- the 800x600 window comes up with the menu under the window manager"
data_copy
game_start
game_window
park_corner
wait_until "$WAIT" is_windowed || fail "the window is $(geometry), not 800x600"
wait_until "$WAIT" menu_shown menu || fail "the menu did not come to rest"

echo "-- OPTIONS, then FULLSCREEN fills the screen"
click_picture 400 305
park_corner
wait_until "$WAIT" options_shown options || fail "no options screen"
click_picture 400 180
park_corner
wait_until "$WAIT" is_fullscreen || fail "not fullscreen: $(geometry), $(xprop -id "$WIN" _NET_WM_STATE)"
wait_until "$WAIT" options_shown options-fullscreen || fail "no options screen in the fullscreen window"

echo "-- in fullscreen, BACK and then the menu's OPTIONS are clicked where they are drawn"
click_picture 190 530
park_corner
wait_until "$WAIT" menu_shown menu-fullscreen || fail "BACK in the fullscreen window did not bring the menu"
click_picture 400 305
park_corner
wait_until "$WAIT" options_shown options-again || fail "OPTIONS in the fullscreen window did not open the options"

echo "-- WINDOWED, at its drawn place, brings back the 800x600 window"
click_picture 400 180
park_corner
wait_until "$WAIT" is_windowed || fail "not back to 800x600: $(geometry), $(xprop -id "$WIN" _NET_WM_STATE)"
wait_until "$WAIT" options_shown options-windowed || fail "no options screen after WINDOWED"

echo "-- the window manager's close request ends the game with 0"
close_window
code=$(game_wait_exit)
[ "$code" = 0 ] || fail "exit code $code after the close request"
echo "PASS"
