#!/usr/bin/env bash
# The X server going away under the running game, on every screen the game
# can be brought to: the game ends by itself and promptly, with exit code 1
# and one line on stderr; it neither crashes nor hangs in its exit handlers.
# Each screen gets a game of its own under an X server of its own, which the
# test ends once the screen shows.
source "$E2E_LIB"

LOST_LINE="kestovar: the connection to the display was lost"
# How long after the end of its X server the game may take to end, in
# seconds, and how long it is waited for before it counts as hung. The game
# itself ends within a tenth of a second; on a busy two-core machine the time
# as measured here (the shell that waits for the game wakes late too) has
# reached 0.8 s.
BOUND=3
HANG=30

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
# ends while it is held, and it goes on once the server has gone
# (display_lost sends SIGCONT to HELD_PID). strace passes on the game's exit
# code and adds nothing to its stderr.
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
# dialog toolkit and its own handler of a lost display.
reach_error_box() {
  rm -rf "$WORK/data"
  data_copy images/cursor_darkgrey.png
  game_start
  WIN=$(window_wait "Error!") || fail "no error box without the cursor image"
}

# ---- the end of the X server ---------------------------------------------------

# Ends the X server under the game now on screen $1 and judges how the game
# ends; TIMES collects how long it took.
TIMES=()
display_lost() {
  local screen=$1 sent gone took since code
  [ -s "$WORK/exit_code" ] && fail "the game ended on the $screen screen before its X server did"
  # The game often ends before the X server has finished its own end: the
  # time from the signal to the server is shown beside the one judged.
  sent=$(now)
  xvfb_stop
  gone=$(now)
  [ -z "$HELD_PID" ] || kill -CONT "$HELD_PID" 2>/dev/null
  HELD_PID=""
  wait_until "$HANG" test -s "$WORK/exit_code" ||
    fail "the game still ran $HANG s after its X server ended on the $screen screen"
  code=$(cat "$WORK/exit_code")
  GAME_PID=""
  [ "$code" -gt 128 ] && fail "the game was ended by signal $((code - 128)) when its X server ended on the $screen screen"
  [ "$code" = 1 ] || fail "exit code $code when the X server ended on the $screen screen"
  printf '%s\n' "$LOST_LINE" | cmp -s - "$WORK/stderr.log" ||
    fail "stderr is not the one line \"$LOST_LINE\" on the $screen screen: $(head -c 600 "$WORK/stderr.log")"
  took=$(awk -v a="$gone" -v b="$(cat "$WORK/exit_time")" 'BEGIN { printf "%.3f", b - a }')
  since=$(awk -v a="$sent" -v b="$(cat "$WORK/exit_time")" 'BEGIN { printf "%.3f", b - a }')
  echo "   ended ${took} s after the end of its X server, ${since} s after the signal to it"
  TIMES+=("$screen $took/$since")
  awk -v t="$took" -v b="$BOUND" 'BEGIN { exit !(t <= b) }' ||
    fail "the game ended ${took} s after its X server on the $screen screen, more than $BOUND s"
}

data_copy
first=1
for screen in loading menu options how_to_play high_score play pause game_over error_box; do
  echo "-- the X server ends on the $screen screen: exit code 1, one line, within $BOUND s"
  if [ $first = 0 ]; then
    XVFB_LOG="$SHOTS/xvfb-$screen.log"
    xvfb_start || fail "no X server for the $screen screen"
  fi
  first=0
  "reach_$screen" "$screen"
  display_lost "$screen"
done
echo "   seconds to the end of the game from the end of its X server / from the signal: ${TIMES[*]}"

echo "PASS"
