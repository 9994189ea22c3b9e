# The harness of the end-to-end tests: the real game binary in a real window
# under an X server of the test's own (Xvfb, started here, ended on exit),
# started in a private copy of its data and waited for until it ends. The
# probes and the ways to drive it are in lib/, a file for each concern,
# all sourced here:
#   picture.sh     screenshots and the probes of their pixels
#   text.sh        text read with OCR, and the error boxes
#   drive.sh       the pointer, clicks and keys; the buttons and the menu
#   grab.sh        fast reads of the window (frame_grab), the loading bar
#   high_score.sh  the high-score screen and the score files
#   memory.sh      the game's peak memory
#
# Every check waits for its condition with a deadline: wait_until takes
# screenshots until one shows it, and fail names what was last seen and
# keeps the last screenshot in the artefacts. The deadlines follow the
# game's own pace, the frames it draws (frame_count), as well as the clock.
#
# Environment (set by CTest): KESTOVAR_BIN, KESTOVAR_DATA, WM_CLOSE,
# FRAME_GRAB, FRAME_COUNT, ARTIFACTS.
set -u

E2E_NAME=${E2E_NAME:-$(basename "${0%.sh}")}
SHOTS="$ARTIFACTS/$E2E_NAME"
rm -rf "$SHOTS"
mkdir -p "$SHOTS"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kestovar-e2e-XXXXXX")
GAME_PID=""
# How long a test waits for what it expects to see, in seconds of the clock
# and of the game's own time. Generous, since it costs nothing when the
# condition comes early: a machine with two cores busy with other work can
# slow the game to a few pictures a second, and the checks of each
# screenshot with it. A deadline (pace_start) has passed once this many
# seconds have gone by and, while the game's frames are counted, the game
# has drawn the frames of this many seconds at GAME_FRAME_RATE: a starved
# game is waited for at its own pace, however slow.
WAIT=180
# The frames a second of a game that keeps up: the display's refresh rate
# under Xvfb, at which the game draws.
GAME_FRAME_RATE=60
FRAMES_PID=""  # the frame_count on the game's window (frames_count_start)
GRAB_PID=""    # the read of grab_start
GRAB_PIDS=()   # every frame_grab started, ended with the test
WIN=""
LAST_SHOT=""   # the name of the latest screenshot
SEEN=""        # what the latest probe found, for the failure message

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
E2E_LIB_DIR="$(dirname "${BASH_SOURCE[0]}")/lib"
for e2e_part in picture text drive grab high_score memory; do
  source "$E2E_LIB_DIR/$e2e_part.sh"
done
# What the X server says, kept with the artefacts.
XVFB_LOG="$SHOTS/xvfb.log"

cleanup() {
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
  local pid
  for pid in "${GRAB_PIDS[@]}" $FRAMES_PID; do kill "$pid" 2>/dev/null; done
  xvfb_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -n "$SEEN" ] && echo "  last seen: $SEEN" >&2
  # The figures of the wait that failed (wait_until clears its start when
  # its condition came).
  [ -n "${PACE[wait.start]:-}" ] && echo "  waited $((${PACE[wait.now]} - ${PACE[wait.start]})) s," \
    "in which the game drew $((${PACE[wait.frames]} - ${PACE[wait.first]})) frames" >&2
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
# $WORK/exit_time just before. GAME_STDIN names the file it reads as its
# standard input (/dev/null by default); GAME_CLOSED lists the standard
# streams (0 1 2) it is started with closed, as some launchers do;
# GAME_GONE lists those (1 2) it is given as a pipe whose reader has already
# ended, as `kestovar | head` leaves them. SIGPIPE is at its default in the
# game whatever this test was started with, as a shell gives it.
game_start() {
  rm -f "$WORK/exit_code" "$WORK/exit_time" "$WORK/game_pid"
  local streams="" fd gone=""
  for fd in ${GAME_CLOSED:-}; do streams+=" $fd>&-"; done
  if [ -n "${GAME_GONE:-}" ]; then
    # The reader ends at once; waited for, it has gone before the game starts.
    exec {gone}> >(:)
    wait $!
    for fd in $GAME_GONE; do streams+=" $fd>&$gone"; done
    streams+=" $gone>&-"
  fi
  (
    cd "$WORK/data" || exit 1
    eval 'env --default-signal=PIPE "$KESTOVAR_BIN" <"${GAME_STDIN:-/dev/null}" >"$WORK/stdout.log" 2>"$WORK/stderr.log"'"$streams"' &'
    echo $! >"$WORK/game_pid.tmp"
    mv "$WORK/game_pid.tmp" "$WORK/game_pid"
    code=0
    wait $! || code=$?
    date +%s.%N >"$WORK/exit_time"
    echo "$code" >"$WORK/exit_code"
  ) &
  local starter=$!
  [ -n "$gone" ] && exec {gone}>&-
  # The game's pid, once the shell that starts it has it.
  until [ -s "$WORK/game_pid" ]; do
    kill -0 "$starter" 2>/dev/null || fail "the game could not be started in $WORK/data"
    sleep 0.05
  done
  GAME_PID=$(cat "$WORK/game_pid")
}

# How the game's descriptor $1 was opened: r, w or rw (from its flags in
# /proc/PID/fdinfo, octal), and what it is open on.
game_fd_opened() {
  local flags
  flags=$(awk '$1 == "flags:" { print $2 }' "/proc/$GAME_PID/fdinfo/$1") || return 1
  case $((8#$flags & 3)) in
    0) printf 'r' ;;
    1) printf 'w' ;;
    *) printf 'rw' ;;
  esac
  printf ' %s\n' "$(readlink "/proc/$GAME_PID/fd/$1")"
}

# Waits until a window whose name is exactly $1 is mapped; prints its id.
# False at once when the game has ended without it.
window_wait() {
  local name=$1 timeout=${2:-$WAIT} id
  local end=$((SECONDS + timeout))
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    [ -s "$WORK/exit_code" ] && return 1
    sleep 0.1
  done
  return 1
}

# The game's window, mapped; a window that the X server never maps is a
# failure of its own (Allegro waits for the first map without a limit).
# The game's frames are counted from here on.
game_window() {
  local timeout=${1:-$WAIT}
  WIN=$(window_wait "Kestovar!" "$timeout") ||
    fail "the game window was never mapped: no visible window \"Kestovar!\" after ${timeout} s"
  frames_count_start
}

# Counts the frames drawn into the game's window $WIN into $WORK/frames
# until the window is gone (frame_count), in place of the count of the game
# before; frames_drawn prints the count so far (0 before the first).
frames_count_start() {
  [ -n "$FRAMES_PID" ] && kill "$FRAMES_PID" 2>/dev/null
  rm -f "$WORK/frames"
  "$FRAME_COUNT" "$WIN" "$WORK/frames" >/dev/null 2>>"$SHOTS/frame_count.log" &
  FRAMES_PID=$!
}

frames_drawn() {
  local frames=0
  [ -s "$WORK/frames" ] && read -r frames <"$WORK/frames"
  echo "$frames"
}

# Waits until the game has drawn $1 more frames, however long that takes
# (the clock's WAIT only tells a hang); false when the window is gone
# first.
frames_wait() {
  local until=$(($(frames_drawn) + $1))
  pace_start frames "$WAIT"
  while [ "$(frames_drawn)" -lt "$until" ]; do
    kill -0 "$FRAMES_PID" 2>/dev/null && ! pace_over frames || return 1
    sleep 0.05
    pace_look frames
  done
}

# Deadlines at the game's pace, as WAIT tells, each under a name of its own
# (wait_until's is "wait"): pace_start NAME SECONDS begins one; pace_look
# NAME notes the time and the frames drawn, before each try; pace_over NAME
# tells whether the deadline had passed at the last look (so that a try
# begun after it failed too). While frame_count runs on the game's window,
# the frames must have been drawn as well as the seconds gone by; a game
# that has drawn no frame in all those seconds has stopped (hung, or
# ending), and then the clock alone counts, as it does without a count (no
# game window, or its window gone). PACE holds NAME.start, .span, .now,
# .first (frames at the start), .frames, .moved (when they last grew) and
# .counting.
declare -A PACE=()
pace_start() {
  local d=$1
  PACE[$d.span]=$2
  PACE[$d.start]=$SECONDS
  PACE[$d.frames]=""
  pace_look "$d"
  PACE[$d.first]=${PACE[$d.frames]}
}

pace_look() {
  local d=$1 frames
  frames=$(frames_drawn)
  PACE[$d.now]=$SECONDS
  if [ "$frames" != "${PACE[$d.frames]}" ]; then
    PACE[$d.frames]=$frames
    PACE[$d.moved]=$SECONDS
  fi
  PACE[$d.counting]=0
  [ -n "$FRAMES_PID" ] && kill -0 "$FRAMES_PID" 2>/dev/null && PACE[$d.counting]=1
}

pace_over() {
  local d=$1
  local span=${PACE[$d.span]} now=${PACE[$d.now]}
  [ $((now - ${PACE[$d.start]})) -ge "$span" ] || return 1
  [ "${PACE[$d.counting]}" = 1 ] || return 0
  [ $((${PACE[$d.frames]} - ${PACE[$d.first]})) -ge $((span * GAME_FRAME_RATE)) ] ||
    [ $((now - ${PACE[$d.moved]})) -ge "$span" ]
}

# Waits for the game to end; sets EXIT_CODE and prints it (124 when it did
# not end in time, at the game's pace, after which the game is killed).
game_wait_exit() {
  pace_start exit "${1:-$WAIT}"
  while [ ! -s "$WORK/exit_code" ]; do
    pace_look exit
    [ -s "$WORK/exit_code" ] && break
    if pace_over exit; then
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

# Whether the last game wrote exactly the lines given on stderr, each whole
# and in this order; SEEN tells what it wrote.
stderr_is() {
  SEEN="the game's stderr: $(head -c 600 "$WORK/stderr.log")"
  printf '%s\n' "$@" | cmp -s - "$WORK/stderr.log"
}

# Runs a command (a check that takes its own screenshot) every 0.1 s until
# it succeeds or a deadline of $1 seconds at the game's pace (pace_start)
# has passed; false then, with SEEN and LAST_SHOT telling what the last try
# saw ($WAIT is the usual deadline).
wait_until() {
  pace_start wait "$1"
  shift
  SEEN=""
  until "$@"; do
    pace_over wait && return 1
    sleep 0.1
    pace_look wait
  done
  PACE[wait.start]=""
}
