#!/usr/bin/env bash
# The screens of the real game and the ways between them: the main menu,
# play, the pause screen, the options with the frame-rate counter, and the
# three ways out (Exit, Escape, a missing button image).
source "$E2E_LIB"

# No menu button on the rows where no other screen has one.
no_menu() {
  local y
  for y in 230 380 455; do
    menu_button_at 263 "$y" "$1" && return 1
  done
  return 0
}

# The checks below take a fresh screenshot under the given name and probe it.

# Play: the figure at the left above the ground, the score and time texts at
# the top, no button.
play_shows() {
  shot "$1" || return 1
  SEEN="not play: no figure at the left, no score or time at the top, or a button"
  [ "$(dark_pixels "$1" 30 390 110 105)" -gt 60 ] || return 1
  [ "$(dark_pixels "$1" 0 0 130 32)" -gt 40 ] || return 1
  [ "$(dark_pixels "$1" 290 0 230 32)" -gt 40 ] || return 1
  no_menu "$1" && ! menu_button_at 263 180 "$1" && ! ground_button_at 50 530 "$1"
}

# The ground strip right of the frame-rate text, read with frame_grab for
# up to two seconds at the game's pace: a scrolling ground gives a new
# picture with every update.
ground_scrolls() {
  grab_start "$WIN" 200 520 600 50 2 "$1" 5
  grab_wait
  local n
  n=$(grab_frames "$1" | wc -l)
  LAST_SHOT=$(grab_frames "$1" | tail -n 1)
  SEEN="$n different pictures of the ground in $((${PACE[grab.now]} - ${PACE[grab.start]})) s,"
  SEEN+=" in which the game drew $((${PACE[grab.frames]} - ${PACE[grab.first]})) frames"
  [ "$n" -ge 5 ]
}
# The game-over screen: QUIT TO MENU at the bottom-left, the score and time
# in the middle, no other button and no play texts at the top.
over_shows() {
  ground_button_at 50 530 "$1" && ! menu_button_at 263 180 "$1" && ! menu_button_at 263 280 "$1" &&
    [ "$(dark_pixels "$1" 280 250 110 32)" -gt 40 ] && [ "$(dark_pixels "$1" 0 0 130 32)" = 0 ]
}

# Play after RESUME, or what it leaves: a game without input loses its lives
# in some seconds, and on a busy machine that can pass while the screenshots
# of play are checked (a blinking figure after a hit is too faint for the
# probe); only play ends in the game-over screen.
resumed_shows() {
  play_shows "$1" && return 0
  SEEN="neither play nor the game-over screen after RESUME"
  over_shows "$1"
}

# Pause: its three buttons, the score, the time and the lives icons in the
# middle, and no play texts at the top.
pause_shows() {
  shot "$1" || return 1
  SEEN="not the pause screen: its buttons, score, time or lives missing, or play texts at the top"
  menu_button_at 263 180 "$1" && menu_button_at 263 280 "$1" && ground_button_at 50 530 "$1" || return 1
  [ "$(dark_pixels "$1" 280 325 110 32)" -gt 40 ] || return 1
  [ "$(dark_pixels "$1" 280 375 220 32)" -gt 40 ] || return 1
  [ "$(dark_pixels "$1" 280 425 120 45)" -gt 30 ] || return 1
  [ "$(dark_pixels "$1" 0 0 130 32)" = 0 ] && [ "$(dark_pixels "$1" 30 390 110 105)" = 0 ]
}

options_shows() {
  shot "$1" || return 1
  SEEN="not the options screen: FULLSCREEN, FPS or BACK missing, or a menu button"
  menu_button_at 263 180 "$1" && menu_button_at 263 280 "$1" && ground_button_at 50 530 "$1" && no_menu "$1"
}

# The frame-rate text, white, at the bottom-left.
fps_text() {
  [ "$(bright_pixels "$1" 0 572 120 26 215)" -gt 60 ]
}

fps_shown() {
  shot "$1" && fps_text "$1"
}

fps_hidden() {
  shot "$1" && ! fps_text "$1"
}

echo "-- the menu comes in after the loading screen"
data_copy
game_start
game_window
park
wait_until "$WAIT" menu_rests menu || fail "the menu buttons did not come to rest at x 263"
fps_text menu || fail "no frame-rate text at start"

echo "-- NEW GAME starts play"
click_at 400 155
park
# A game without input lasts only some seconds, and the checks of a
# screenshot take a while on a busy machine: once the ground scrolls the game
# is paused at once, and the play screen is judged after RESUME.
wait_until "$WAIT" ground_scrolls ground || fail "the ground does not scroll"
key p

echo "-- P pauses, RESUME resumes"
wait_until "$WAIT" pause_shows pause || fail "no pause screen after P"
click_at 190 530
park
wait_until "$WAIT" resumed_shows resumed || fail "no play after RESUME"

echo "-- M goes back to the menu"
key m
wait_until "$WAIT" menu_rests menu-again || fail "no menu after M"

echo "-- OPTIONS: the FPS button turns the frame-rate text off and on"
click_at 400 305
park
wait_until "$WAIT" options_shows options || fail "no options screen"
fps_text options || fail "no frame-rate text on the options screen"
click_at 400 280
park
wait_until "$WAIT" fps_hidden fps-off || fail "the frame-rate text stayed after FPS"
[ "$(pixels_changed options fps-off 290 250 240 60)" -gt 100 ] || fail "the FPS caption did not change"
click_at 400 280
park
wait_until "$WAIT" fps_shown fps-on || fail "the frame-rate text did not come back"
click_at 190 530
park
wait_until "$WAIT" menu_rests menu-from-options || fail "no menu after BACK"

echo "-- Exit ends the game with 0"
click_at 400 455
code=$(game_wait_exit)
[ "$code" = 0 ] || fail "Exit gave exit code $code"

echo "-- Escape ends the game with 0"
game_start
game_window
park
wait_until "$WAIT" menu_rests menu-escape || fail "no menu on the second start"
code=$(hold_until_exit Escape)
[ "$code" = 0 ] || fail "Escape gave exit code $code"

echo "-- without the button image the start ends with 1 and no box"
rm -rf "$WORK/data"
data_copy buttons/button_n.png
game_start
code=$(game_wait_exit)
[ "$code" = 1 ] || fail "exit code $code without button_n.png"
xdotool search --name "^Error!\$" >/dev/null 2>&1 && fail "an error box was shown for the button image"

echo "PASS"
