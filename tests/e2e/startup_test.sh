#!/usr/bin/env bash
# Start-up and shutdown of the real game: the window, the loading bar, the
# main loop, the close button, and the error boxes of missing assets.
source "$E2E_LIB"

echo "-- a normal start: loading bar, then the menu; the close button ends it with 0"
data_copy
game_start
game_window
eval "$(xdotool getwindowgeometry --shell "$WIN")"
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || fail "window is ${WIDTH}x${HEIGHT}, not 800x600"

# The loading bar: half-transparent blue filling from the left inside a dark
# rounded frame, over the sky.
saw_bar=0
for i in $(seq 1 80); do
  shot "loading"
  rgb=$(pixel loading 250 300)
  frame=$(pixel loading 243 300)
  set -- $rgb
  if [ "$3" -gt $(($1 + 100)) ] && [ "$1" -lt 140 ] && near "$frame" 40 51 188 60; then
    saw_bar=1
    break
  fi
done
[ $saw_bar = 1 ] || fail "no loading bar seen"

# Then the main loop: the menu's buttons come to rest at x 263.
saw_menu=0
for i in $(seq 1 100); do
  shot "menu"
  # All five buttons rest with their left edge at 263: sky just left of
  # them and right of x 543, the tinted plate inside both edges.
  resting=1
  for y in 155 230 305 380 455; do
    menu_button_at 263 "$y" || { resting=0; break; }
  done
  if [ $resting = 1 ]; then
    saw_menu=1
    break
  fi
  sleep 0.1
done
[ $saw_menu = 1 ] || fail "the menu did not come to rest"

close_window
code=$(game_wait_exit 20)
[ "$code" = 0 ] || fail "closing the window gave exit code $code"

echo "-- a missing asset shows its error box; OK ends the game with 1"
while IFS='|' read -r file heading text; do
  echo "   without $file"
  rm -rf "$WORK/data"
  data_copy "$file"
  game_start
  box=$(window_wait "Error!" 20) || fail "no error box without $file"
  words=$(window_text "$box" "box-$(basename "$file")")
  echo "$words" | grep -qF "$heading" || fail "box without $file lacks '$heading': $words"
  echo "$words" | grep -qF "$text" || fail "box without $file lacks '$text': $words"
  if [ "$file" = images/cursor_darkgrey.png ]; then
    xdotool search --name "^Kestovar!\$" >/dev/null 2>&1 && fail "the title was set before the cursor loaded"
  fi
  error_box_ok "$box"
  code=$(game_wait_exit 20)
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
box=$(window_wait "Error!" 20) || fail "no error box for a broken font"
error_box_ok "$box"
code=$(game_wait_exit 20)
[ "$code" = 1 ] || fail "exit code $code for a broken font"

echo "-- a failed scene or main-menu set-up ends the game with 1 and no box"
for file in images/spikes.png buttons/button_n.png; do
  echo "   without $file"
  rm -rf "$WORK/data"
  data_copy "$file"
  game_start
  code=$(game_wait_exit 20)
  [ "$code" = 1 ] || fail "exit code $code without $file"
  xdotool search --name "^Error!\$" >/dev/null 2>&1 && fail "an error box was shown without $file"
done

echo "PASS"
