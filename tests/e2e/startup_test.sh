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

echo "-- a missing asset shows its error box; OK ends the game with 1"
while IFS='|' read -r file heading text; do
  echo "   without $file"
  rm -rf "$WORK/data"
  data_copy "$file"
  game_start
  box=$(window_wait "Error!") || fail "no error box without $file"
  wait_until "$WAIT" box_says "$box" "box-$(basename "${file%.*}")" "$heading" "$text" ||
    fail "box without $file lacks '$heading' or '$text'"
  if [ "$file" = images/cursor_darkgrey.png ]; then
    xdotool search --name "^Kestovar!\$" >/dev/null 2>&1 && fail "the title was set before the cursor loaded"
  fi
  error_box_ok "$box"
  code=$(game_wait_exit)
  [ "$code" = 1 ] || fail "exit code $code without $file"
done <<'LIST'
images/cursor_darkgrey.png|Cursor Error:|Failed to locate cursor!
images/kestovardisplayicon.png|Icon Error:|Failed to locate icon!
fonts/times.ttf|Font Error:|Failed to load font!
fonts/impact.ttf|Font Error:|Failed to load font!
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

echo "-- a failed scene or main-menu set-up ends the game with 1 and no box"
for file in images/spikes.png buttons/button_n.png; do
  echo "   without $file"
  rm -rf "$WORK/data"
  data_copy "$file"
  game_start
  code=$(game_wait_exit)
  [ "$code" = 1 ] || fail "exit code $code without $file"
  xdotool search --name "^Error!\$" >/dev/null 2>&1 && fail "an error box was shown without $file"
done

echo "PASS"
