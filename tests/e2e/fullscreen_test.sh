#!/usr/bin/env bash
# The fullscreen window under a real window manager (openbox) on a screen of
# 1920x1080: OPTIONS -> FULLSCREEN fills the screen, the buttons are clicked
# where they are drawn in the stretched picture, WINDOWED brings the 800x600
# window back; after a switch under a pointer that has not moved, the drawn
# cursor, the hover and a click are where the pointer is; and the window
# manager's close request ends the game with 0.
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

fullscreen_state() {
  xprop -id "$WIN" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN
}

is_fullscreen() {
  fullscreen_state && [ "$(geometry)" = "${SCREEN_W}x${SCREEN_H}" ]
}

is_windowed() {
  ! fullscreen_state && [ "$(geometry)" = "800x600" ]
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
park
wait_until "$WAIT" is_windowed || fail "the window is $(geometry), not 800x600"
wait_until "$WAIT" menu_shown menu || fail "the menu did not come to rest"

echo "-- OPTIONS, then FULLSCREEN fills the screen"
click_at 400 305
park
wait_until "$WAIT" options_shown options || fail "no options screen"
click_at 400 180
park
wait_until "$WAIT" is_fullscreen || fail "not fullscreen: $(geometry), $(xprop -id "$WIN" _NET_WM_STATE)"
wait_until "$WAIT" options_shown options-fullscreen || fail "no options screen in the fullscreen window"

echo "-- in fullscreen, BACK and then the menu's OPTIONS are clicked where they are drawn"
click_at 190 530
park
wait_until "$WAIT" menu_shown menu-fullscreen || fail "BACK in the fullscreen window did not bring the menu"
click_at 400 305
park
wait_until "$WAIT" options_shown options-again || fail "OPTIONS in the fullscreen window did not open the options"

echo "-- WINDOWED, at its drawn place, brings back the 800x600 window"
click_at 400 180
park
wait_until "$WAIT" is_windowed || fail "not back to 800x600: $(geometry), $(xprop -id "$WIN" _NET_WM_STATE)"
wait_until "$WAIT" options_shown options-windowed || fail "no options screen after WINDOWED"

# The pointer's position in the window now, "X Y" in window pixels. The
# window's place on the screen is xwininfo's: xdotool's is off by the
# window manager's frame.
pointer_in_window() {
  local wx wy
  wx=$(xwininfo -id "$WIN" | sed -n 's/^ *Absolute upper-left X: *//p')
  wy=$(xwininfo -id "$WIN" | sed -n 's/^ *Absolute upper-left Y: *//p')
  eval "$(xdotool getmouselocation --shell)"
  echo "$((X - wx)) $((Y - wy))"
}

# Screenshot $1 shows the drawn cursor at the pointer: the dark fill of the
# arrow, whose tip is drawn at the pointer, fills the patch 2 to 4 across and
# 9 to 11 down from its tip (logical pixels, scaled to the window).
cursor_at_pointer() {
  shot "$1" || return 1
  local p size w h
  p=($(pointer_in_window))
  size=$(geometry)
  w=${size%x*} h=${size#*x}
  local fill
  fill=$(region_mean "$1" $((p[0] + 2 * w / 800)) $((p[1] + 9 * h / 600)) $((2 * w / 800 + 1)) $((2 * h / 600 + 1)))
  SEEN="the pointer at (${p[*]}) in the ${size} window, the colour $fill beside it"
  near "$fill" 72 72 78 20
}

echo "-- a switch under a pointer that stays put: the cursor, the hover and a click act where it is"
# The window is put where the unmoved pointer, after the click on FULLSCREEN
# at the middle of that button, stands on WINDOWED's middle in the fullscreen
# picture: the same logical point (400, 180), scaled to the screen.
xdotool windowmove --sync "$WIN" $((400 * SCREEN_W / 800 - 400)) $((180 * SCREEN_H / 600 - 180))
click_at 400 180
wait_until "$WAIT" is_fullscreen || fail "not fullscreen: $(geometry), $(xprop -id "$WIN" _NET_WM_STATE)"
wait_until "$WAIT" cursor_at_pointer cursor-fullscreen || fail "the drawn cursor is not at the unmoved pointer"
click_here 400 180
wait_until "$WAIT" is_windowed || fail "the click on WINDOWED without a move did not bring back the window"
wait_until "$WAIT" cursor_at_pointer cursor-windowed || fail "the drawn cursor is not at the unmoved pointer"
park

echo "-- the window manager's close request ends the game with 0"
close_window
code=$(game_wait_exit)
[ "$code" = 0 ] || fail "exit code $code after the close request"
echo "PASS"
