# An X server of one's own: Xvfb on a display number it picks itself
# (-displayfd), so that any number of them can run side by side. Sourced by
# own_x.sh and by the end-to-end tests' lib.sh.
#
#   xvfb_start   starts it (screen XVFB_SCREEN, default 1280x1024x24;
#                its messages into the file XVFB_LOG, if set), waits until
#                it accepts clients, sets DISPLAY and XVFB_PID; false (with
#                a message) when it never does
#   xvfb_stop    ends it

XVFB_PID=""

xvfb_start() {
  local fd_file
  fd_file=$(mktemp "${TMPDIR:-/tmp}/kestovar-xvfb-XXXXXX")
  # The server writes its display number to fd 3 once it accepts clients.
  # It never resets: a server resets whenever its last client has gone, and
  # refuses a client that connects meanwhile, so a game started right after
  # the one before it ended (a test's usual order) now and then found no X
  # server, and could not open its window.
  Xvfb -displayfd 3 -noreset -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$fd_file" >"${XVFB_LOG:-/dev/null}" 2>&1 &
  XVFB_PID=$!
  local end=$((SECONDS + 30))
  until [ -s "$fd_file" ] && [ "$(tail -c 1 "$fd_file" | od -An -c | tr -d ' ')" = '\n' ]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ $SECONDS -ge $end ]; then
      echo "Xvfb did not start within 30 s" >&2
      xvfb_stop
      rm -f "$fd_file"
      return 1
    fi
    sleep 0.02
  done
  export DISPLAY=":$(head -n 1 "$fd_file")"
  rm -f "$fd_file"
  # Should this shell be killed without its traps running (SIGKILL at a
  # test's timeout), the server still goes with it.
  local shell_pid=$$ server=$XVFB_PID
  (
    while kill -0 "$shell_pid" 2>/dev/null && kill -0 "$server" 2>/dev/null; do sleep 2; done
    kill "$server" 2>/dev/null
  ) >/dev/null 2>&1 &
}

xvfb_stop() {
  [ -n "$XVFB_PID" ] || return 0
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
}
