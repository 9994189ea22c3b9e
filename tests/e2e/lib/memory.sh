# The game's peak memory.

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
