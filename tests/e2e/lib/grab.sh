# Fast reads of the window (frame_grab): what lasts too short for a
# screenshot, the loading screen's bar among it.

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
# wait for that window) for the region X Y W H, for at most $6 seconds at
# the game's pace (pace_start: a starved game is read until it has drawn the
# frames of $6 seconds) and $8 pictures (default 3000); frames go to
# $SHOTS/$7/NNNNN.ppm. grab_wait waits for its end, grab_stop ends it.
grab_start() {
  local args=("$@")
  args[5]=0
  grab_launch GRAB_PID "${args[@]}"
  pace_start grab "$6"
}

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

# Waits until frame_grab has read for its time, or all its pictures.
grab_wait() {
  [ -n "$GRAB_PID" ] || return 0
  until ! grab_running || pace_over grab; do
    sleep 0.05
    pace_look grab
  done
  grab_stop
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
