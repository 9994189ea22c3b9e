#!/usr/bin/env bash
# The X server going away under the running game, on every screen the game
# can be brought to and while its window is being made, and the game's
# window destroyed by another client: the game ends by itself, with exit
# code 1 and one line on stderr that names the end; it neither crashes nor
# hangs in its exit handlers.
# Each screen gets a game of its own under an X server of its own, which the
# test ends once the screen shows.
source "$E2E_LIB"

LOST_LINE="kestovar: the connection to the display was lost"
# A request on the destroyed window is refused: a core error by its name
# (BadDrawable, BadWindow, ...), an extension's by its number.
X_ERROR_LINE='^kestovar: X error (Bad[A-Za-z]+ \([a-zA-Z ]+\)|[0-9]+) on request [0-9]+(, minor [0-9]+)?$'
# What the game wrote before the end: the error box's line on the error-box
# screen, nothing on the others; the box's window there.
BEFORE=()
BOX=""
# How long the game is waited for, in seconds, once its X server or window
# has gone, before it counts as hung: a deadline that only tells a hang, as
# the frames that pace the other waits stop with the window. The game itself
# ends within a tenth of a second; on two busy cores the time as measured here
# (the shell that waits for the game wakes late too) has reached 3.2 s, and a
# game held at its loading screen, which goes on under strace (it stops every
# thread at each system call), 6 s. The times are shown, never judged.
HANG=$WAIT

now() { date +%s.%N; }

# Takes screenshot $1 and tells whether it shows a screen at rest: menu-sized
# buttons at x 263 probed on the rows $2, buttons on the ground with their
# left edges at $3, and the score of play at the top when $4 is "score" (no
# text there when it is "-").
screen_shows() {
  local name=$1 rows=$2 grounds=$3 top=$4 y x text
  shot "$name" || return 1
  SEEN="not the screen with buttons on rows '$rows', on the ground at '$grounds', top text '$top'"
  for y in $rows; do menu_button_at 263 "$y" "$name" || return 1; done
  for x in $grounds; do ground_button_at "$x" 530 "$name" || return 1; done
  text=$(dark_pixels "$name" 0 0 130 32)
  if [ "$top" = score ]; then [ "$text" -gt 40 ]; else [ "$text" = 0 ]; fi
}

# ---- bringing a new game to each screen ---------------------------------------

# The loading screen lasts a second or two, shorter than a busy machine may
# take to see it and end the X server. So the game is held as it starts the
# screen: strace stops it (SIGSTOP) at the screen's opening of its
# background, the second opening of that file after the scene's; the X server
# ends (or the window is destroyed) while it is held, and it goes on once
# that has happened (display_lost and window_destroyed send SIGCONT to
# HELD_PID). strace passes on the game's exit code and adds nothing to its
# stderr.
HELD_PID=""
held_end() {
  [ -z "$HELD_PID" ] || kill -9 "$HELD_PID" 2>/dev/null
  cleanup
}
trap held_end EXIT
held_at_loading() {
  HELD_PID=$(pgrep -P "$GAME_PID" -x kestovar)
  SEEN="the game (${HELD_PID:-not started}) not held"
  [ -n "$HELD_PID" ] && [[ "$(cut -d' ' -f3 "/proc/$HELD_PID/stat" 2>/dev/null)" == [tT] ]]
}
reach_loading() {
  printf '#!/bin/sh\nexec strace -f -qqq -o /dev/null -P "%s" -e trace=openat -e inject=openat:signal=SIGSTOP:when=2 "%s"\n' \
    "$WORK/data/images/background_day.png" "$KESTOVAR_BIN" >"$WORK/held_at_loading"
  chmod +x "$WORK/held_at_loading"
  KESTOVAR_BIN="$WORK/held_at_loading" game_start
  game_window
  wait_until "$WAIT" held_at_loading || fail "the game was not held as its loading screen started"
}

# The window being made: the game's first question to GLX ends the X server
# (reach_window) or leaves it (reach_window_kept) and then faults, as Mesa's
# GLX does when the server has gone (glx_lost, preloaded).
window_made_with() {
  printf '#!/bin/sh\nLD_PRELOAD="%s" %s exec "%s"\n' "$GLX_LOST" "$1" "$KESTOVAR_BIN" >"$WORK/at_window"
  chmod +x "$WORK/at_window"
  KESTOVAR_BIN="$WORK/at_window" game_start
}
reach_window() { window_made_with "KESTOVAR_TEST_X_SERVER=$XVFB_PID"; }
reach_window_kept() { window_made_with ""; }

reach_menu() { menu_up "$1"; }

# From the menu, a click on the button at ($2, $3) and then screen_shows
# with the rest of the arguments.
reach_from_menu() {
  local name=$1 x=$2 y=$3
  shift 3
  reach_menu "$name-menu"
  click_at "$x" "$y"
  park
  wait_until "$WAIT" screen_shows "$name" "$@" || fail "no $name screen after the click at ($x, $y)"
}

reach_options() { reach_from_menu options 400 305 "180 280" 50 -; }
reach_how_to_play() { reach_from_menu how_to_play 400 230 "" 50 -; }
reach_high_score() { reach_from_menu high_score 400 380 "" "50 475" -; }
reach_play() { reach_from_menu play 400 155 "" "" score; }

reach_pause() {
  reach_play
  key p
  wait_until "$WAIT" screen_shows pause "180 280" 50 - || fail "no pause screen after P"
}

# Standing still, the figure loses its three lives to the obstacles in some
# seconds of play.
reach_game_over() { reach_from_menu game_over 400 155 "" 50 -; }

# Without the cursor image the start stops at an error box, which starts the
# dialog toolkit and its own handlers of a lost display and of X errors.
reach_error_box() {
  rm -rf "$WORK/data"
  data_copy images/cursor_darkgrey.png
  game_start
  BOX=$(window_wait "Error!") || fail "no error box without the cursor image"
  # The game's own window, untitled: the title follows the cursor.
  WIN=$(window_wait kestovar) || fail "no game window beside the error box"
  BEFORE=("kestovar: could not load cursor_darkgrey.png: no such file" "$(box_line "Cursor Error:")")
}

# ---- the end of the X server, or of the window ---------------------------------

# Seconds from time $1 to the game's end.
seconds_to_exit() {
  awk -v a="$1" -v b="$(cat "$WORK/exit_time")" 'BEGIN { printf "%.3f", b - a }'
}

# Judges how the game ended after $1 (the end, on its screen): by itself
# within HANG seconds, with exit code 1 and not by a signal, and with the
# lines of BEFORE and then the line $2 on stderr. With $3 the line is a
# pattern (an extended regular expression) that the last line matches.
game_ended() {
  local what=$1 line=$2 code last
  wait_until "$HANG" test -s "$WORK/exit_code" || fail "the game still ran $HANG s after $what"
  code=$(cat "$WORK/exit_code")
  # Until here a game that hangs is ended with the test (a held one too).
  GAME_PID=""
  HELD_PID=""
  [ "$code" -gt 128 ] && fail "the game was ended by signal $((code - 128)) after $what"
  [ "$code" = 1 ] || fail "exit code $code after $what"
  if [ "${3:-}" = pattern ]; then
    last=$(tail -n 1 "$WORK/stderr.log")
    [[ $last =~ $line ]] || fail "the last line on stderr after $what is not an X error: $(head -c 600 "$WORK/stderr.log")"
    line=$last
  fi
  stderr_is "${BEFORE[@]}" "$line" ||
    fail "stderr after $what is not the lines: ${BEFORE[*]} $line; it is: $(head -c 600 "$WORK/stderr.log")"
}

# Ends the X server under the game now on screen $1 and judges how the game
# ends; TIMES collects how long it took.
TIMES=()
display_lost() {
  local screen=$1 sent gone took since
  [ -s "$WORK/exit_code" ] && fail "the game ended on the $screen screen before its X server did"
  # The game often ends before the X server has finished its own end: the
  # time from the signal to the server is shown beside the time from its end.
  sent=$(now)
  xvfb_stop
  gone=$(now)
  [ -z "$HELD_PID" ] || kill -CONT "$HELD_PID" 2>/dev/null
  game_ended "its X server ended on the $screen screen" "$LOST_LINE"
  took=$(seconds_to_exit "$gone")
  since=$(seconds_to_exit "$sent")
  echo "   ended ${took} s after the end of its X server, ${since} s after the signal to it"
  TIMES+=("$screen $took/$since")
}

# Destroys the game's window from outside (xdotool windowclose, as another
# client may) on screen $1 and judges how the game ends: on its next request
# on the window, with the X server still there. A game held at its loading
# screen goes on once the window has gone. Beside the error box the request
# comes with the game's exit routine after the box's OK, or sooner from
# Allegro's own X thread, which then ends the game and its box before the
# OK is sent (now and then, BadDrawable): either way the same end.
window_destroyed() {
  local screen=$1 from after="the window was destroyed" took
  [ -s "$WORK/exit_code" ] && fail "the game ended on the $screen screen before its window was destroyed"
  xdotool windowclose "$WIN" || fail "the window of the $screen screen could not be destroyed"
  from=$(now)
  [ -z "$HELD_PID" ] || kill -CONT "$HELD_PID" 2>/dev/null
  if [ -n "$BOX" ]; then
    from=$(now)
    after="the box's OK was sent"
    error_box_ok "$BOX" || after="the window was destroyed (its box gone before the OK)"
  fi
  game_ended "its window was destroyed on the $screen screen" "$X_ERROR_LINE" pattern
  took=$(seconds_to_exit "$from")
  echo "   ended ${took} s after $after: $(tail -n 1 "$WORK/stderr.log")"
  TIMES+=("$screen-destroyed $took")
}

# The X server ended by the game's question while its window was made: the
# fault that follows is the lost display's, with its line.
lost_while_made() {
  game_ended "its X server ended while its window was being made" "$LOST_LINE"
  xvfb_stop
}

# A fault in the same place with the X server still there is no lost
# display: the crash it is, by SIGSEGV, and no line of a lost display.
fault_while_made() {
  local code
  wait_until "$HANG" test -s "$WORK/exit_code" || fail "the game still ran $HANG s after a fault"
  code=$(cat "$WORK/exit_code")
  GAME_PID=""
  [ "$code" = $((128 + 11)) ] || fail "exit code $code after a fault with the X server there, not SIGSEGV's"
  grep -q "$LOST_LINE" "$WORK/stderr.log" && fail "a fault with the X server there was taken for its loss"
  echo "   ended by SIGSEGV"
}

# Each case: the end and the screen it comes on. A destroyed window leaves
# the X server for the next case.
CASES=(
  "display_lost loading" "display_lost menu" "display_lost options" "display_lost how_to_play"
  "display_lost high_score" "display_lost play" "display_lost pause" "display_lost game_over"
  "display_lost error_box" "window_destroyed loading" "window_destroyed error_box"
  "lost_while_made window" "fault_while_made window_kept"
)
data_copy
for c in "${CASES[@]}"; do
  read -r end screen <<<"$c"
  BEFORE=()
  BOX=""
  echo "-- $end on the $screen screen"
  if [ -z "$XVFB_PID" ]; then
    XVFB_LOG="$SHOTS/xvfb-$end-$screen.log"
    xvfb_start || fail "no X server for the $screen screen"
  fi
  # The error box's screen leaves a data copy without the cursor.
  [ -e "$WORK/data/images/cursor_darkgrey.png" ] || { rm -rf "$WORK/data"; data_copy; }
  "reach_$screen" "$screen"
  "$end" "$screen"
done
echo "   seconds to the end of the game from the end of its X server / from the signal, and from the window's end: ${TIMES[*]}"

echo "PASS"
