#!/usr/bin/env bash
# Start-up and shutdown of the real game: the window, the loading bar, the
# main loop, the close button, and the error boxes of missing assets.
source "$E2E_LIB"

echo "-- a normal start: loading bar, then the menu; the close button ends it with 0"
data_copy
loading_start
game_window
eval "$(xdotool getwindowgeometry --shell "$WIN")"
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || fail "window is ${WIDTH}x${HEIGHT}, not 800x600"
loading_seen

# Then the main loop: the menu's buttons come to rest at x 263.
wait_until "$WAIT" menu_rests menu || fail "the menu did not come to rest"

close_window
code=$(game_wait_exit)
[ "$code" = 0 ] || fail "closing the window gave exit code $code"

echo "-- standard streams closed, or a pipe whose reader has gone: the window, the close button's 0, a missing font's box and 1"
# Its stdin, when it has one, is still the test's file once the menu runs:
# the game closes nothing it did not open. A stream it was started without
# is /dev/null, opened for reading (0) or writing (1, 2). A pipe whose
# reader has gone takes the physics library's banner at the end, or the
# missing font's line before its box: the write fails, and the game goes on
# to the exit code it has with the streams open. Each row: the streams
# closed, those given such a pipe, and whether a missing font's box is
# shown too (with all three closed, the way that has each closed at once).
echo "the test's own stdin" >"$WORK/stdin"
while IFS='|' read -r closed gone font; do
  echo "   closed: ${closed:--}; reader gone: ${gone:--}"
  rm -rf "$WORK/data"
  data_copy
  GAME_CLOSED=$closed GAME_GONE=$gone GAME_STDIN="$WORK/stdin" game_start
  game_window
  wait_until "$WAIT" menu_rests menu || fail "with $closed closed, $gone gone the menu did not come to rest"
  case " $closed " in
    *" 0 "*) ;;
    *) [ "$(readlink "/proc/$GAME_PID/fd/0")" = "$WORK/stdin" ] ||
         fail "with $closed closed the game's stdin became $(readlink "/proc/$GAME_PID/fd/0")" ;;
  esac
  for fd in $closed; do
    want="w /dev/null"
    [ "$fd" = 0 ] && want="r /dev/null"
    opened=$(game_fd_opened "$fd")
    [ "$opened" = "$want" ] || fail "with $closed closed descriptor $fd is '$opened', not '$want'"
  done
  close_window
  code=$(game_wait_exit)
  [ "$code" = 0 ] || fail "with $closed closed, $gone gone the close button gave exit code $code"

  [ "$font" = missing ] || continue
  rm -rf "$WORK/data"
  data_copy fonts/times.ttf
  GAME_CLOSED=$closed GAME_GONE=$gone GAME_STDIN="$WORK/stdin" game_start
  box=$(window_wait "Error!") || fail "with $closed closed, $gone gone no error box without times.ttf"
  error_box_ok "$box"
  code=$(game_wait_exit)
  [ "$code" = 1 ] || fail "with $closed closed, $gone gone the missing font gave exit code $code"
done <<'ROWS'
0||
1||
2||
0 1 2||missing
|1|
|2|missing
ROWS

echo "-- a missing asset shows its error box; OK ends the game with 1, the file's line and the box's"
while IFS='|' read -r file heading; do
  echo "   without $file"
  rm -rf "$WORK/data"
  data_copy "$file"
  game_start
  box=$(window_wait "Error!") || fail "no error box without $file"
  text=$(box_text "$heading")
  wait_until "$WAIT" box_says "$box" "box-$(basename "${file%.*}")" "$heading" "$text" ||
    fail "box without $file lacks '$heading' or '$text'"
  if [ "$file" = images/cursor_darkgrey.png ]; then
    xdotool search --name "^Kestovar!\$" >/dev/null 2>&1 && fail "the title was set before the cursor loaded"
  fi
  error_box_ok "$box"
  code=$(game_wait_exit)
  [ "$code" = 1 ] || fail "exit code $code without $file"
  if [ "$heading" = "Font Error:" ]; then
    # No folder of the search path holds it: it is named in the fonts' folder.
    font_refused_lines "$file" "no such file" ||
      fail "without $file stderr is not the font's line and the box's"
  else
    # A picture no folder holds is named as it was looked up.
    stderr_is "kestovar: could not load $(basename "$file"): no such file" "$(box_line "$heading")" ||
      fail "without $file stderr is not the picture's line and the box's"
  fi
done <<'LIST'
images/cursor_darkgrey.png|Cursor Error:
images/kestovardisplayicon.png|Icon Error:
fonts/times.ttf|Font Error:
fonts/impact.ttf|Font Error:
LIST

echo "-- a file that is not what its name says counts as missing"
rm -rf "$WORK/data"
data_copy
echo "not a font" > "$WORK/data/fonts/impact.ttf"
game_start
box=$(window_wait "Error!") || fail "no error box for a broken font"
error_box_ok "$box"
code=$(game_wait_exit)
[ "$code" = 1 ] || fail "exit code $code for a broken font"
font_refused_lines fonts/impact.ttf "not a TrueType or OpenType font" ||
  fail "for a broken font stderr is not the font's line and the box's"

echo "-- a failed scene or main-menu set-up ends the game with 1, no box, and a line naming the file and why"
for file in images/spikes.png buttons/button_n.png; do
  echo "   without $file"
  rm -rf "$WORK/data"
  data_copy "$file"
  game_start
  code=$(game_wait_exit)
  [ "$code" = 1 ] || fail "exit code $code without $file"
  xdotool search --name "^Error!\$" >/dev/null 2>&1 && fail "an error box was shown without $file"
  # No folder of the search path holds it: it is named as it was looked up.
  stderr_is "kestovar: could not load $(basename "$file"): no such file" ||
    fail "without $file stderr does not name it and say it is missing"
done

echo "-- no display (DISPLAY unset, or naming no X server): exit code 1, a line that says which, and the display box's line"
rm -rf "$WORK/data"
data_copy
# A display number that no X server of this machine has.
none=":$(( $(echo "${DISPLAY#:}" | cut -d. -f1) + 5000 ))"
[ ! -e "/tmp/.X11-unix/X${none#:}" ] || fail "display $none is in use"
saved_display=$DISPLAY
while IFS='|' read -r display said; do
  echo "   DISPLAY $display"
  if [ "$display" = unset ]; then unset DISPLAY; else export DISPLAY=$display; fi
  game_start
  export DISPLAY=$saved_display
  # The box cannot be shown: the game ends at once.
  code=$(game_wait_exit 30)
  [ "$code" = 1 ] || fail "with DISPLAY $display exit code $code"
  stderr_is "kestovar: $said" "$(box_line "Display Error:")" ||
    fail "with DISPLAY $display stderr is not \"$said\" and the display box's line"
done <<ROWS
unset|DISPLAY is not set: there is no display to open the window on
$none|the display $none (DISPLAY) could not be opened
ROWS

echo "PASS"
