#!/usr/bin/env bash
# The high-score screen of the real game: the table read from
# "highscores.database" (placeholders when the files are missing), "CLEAR"
# and the two ways back, "BACK" and M.
source "$E2E_LIB"

PLACEHOLDER_TABLE="0.Player0 ---- ----^1.Player1 ---- ----^2.Player2 ---- ----^3.Player3 ---- ----^4.Player4 ---- ----^5.Player5 ---- ----^6.Player6 ---- ----^7.Player7 ---- ----^8.Player8 ---- ----^9.Player9 ---- ----^"
PLACEHOLDER_SCORES="0^0^0^0^0^0^0^0^0^0^"

# Table rows r (0-9) that show text in their three cells, row r at y 80 + 40r.
rows_filled() {
  local name=$1 r n=0
  for r in 0 1 2 3 4 5 6 7 8 9; do
    local y=$((80 + 40 * r))
    [ "$(dark_pixels "$name" 50 "$y" 240 32)" -gt 30 ] &&
      [ "$(dark_pixels "$name" 300 "$y" 240 32)" -gt 5 ] &&
      [ "$(dark_pixels "$name" 550 "$y" 240 32)" -gt 5 ] && n=$((n + 1))
  done
  echo "$n"
}

# The screen: the header, "BACK" at the bottom-left and, unless $2 is
# "cleared", "CLEAR" at x 475; no menu button.
high_score_shows() {
  shot "$1" || return 1
  [ "$(dark_pixels "$1" 50 40 240 32)" -gt 30 ] && [ "$(dark_pixels "$1" 300 40 240 32)" -gt 30 ] &&
    [ "$(dark_pixels "$1" 550 40 240 32)" -gt 30 ] || return 1
  ground_button_at 50 530 "$1" || return 1
  if [ "${2:-}" = cleared ]; then
    ! ground_button_at 475 530 "$1" || return 1
  else
    ground_button_at 475 530 "$1" || return 1
  fi
  ! menu_button_at 263 230 "$1" && ! menu_button_at 263 380 "$1"
}

# The table with $2 filled rows and nothing below them.
table_shows() {
  SEEN="not the high-score screen (header, BACK, CLEAR ${3:-shown})"
  high_score_shows "$1" "${3:-}" || return 1
  local rows below=$((80 + 40 * $2)) under=0
  rows=$(rows_filled "$1")
  [ "$below" -ge 480 ] || under=$(dark_pixels "$1" 50 "$below" 740 $((480 - below)))
  SEEN="$rows filled rows, $under dark pixels below row $2"
  [ "$rows" = "$2" ] && [ "$under" = 0 ]
}

files_hold_placeholders() {
  [ "$(cat "$WORK/data/highscores.database")" = "$PLACEHOLDER_TABLE" ] &&
    [ "$(cat "$WORK/data/scores.database")" = "$PLACEHOLDER_SCORES" ]
}

data_copy
game_start
game_window
park
wait_until "$WAIT" menu_rests menu || fail "the menu did not come to rest"

echo "-- HIGH SCORE without score files: ten placeholder rows, both files written"
[ ! -e "$WORK/data/highscores.database" ] || fail "a table file before the screen was opened"
click_at 400 380
park
wait_until "$WAIT" table_shows placeholders 10 || fail "the ten placeholder rows are not shown"
files_hold_placeholders || fail "the files do not hold the placeholders"

echo "-- BACK returns to the menu"
click_at 190 530
park
wait_until "$WAIT" menu_rests menu-from-back || fail "no menu after BACK"

echo "-- the table shows the file as read; CLEAR disappears and puts the placeholders back"
printf 'Ann 120 01:10^Bob 80 00:40^' >"$WORK/data/highscores.database"
printf '120^80^' >"$WORK/data/scores.database"
click_at 400 380
park
wait_until "$WAIT" table_shows two-rows 2 || fail "the table file's two rows are not shown"
click_at 615 530
park
wait_until "$WAIT" table_shows cleared 10 cleared || fail "CLEAR stayed, or the placeholder rows did not come"
files_hold_placeholders || fail "the files do not hold the placeholders after CLEAR"

echo "-- M returns to the menu; the next visit shows CLEAR again"
key m
wait_until "$WAIT" menu_rests menu-from-m || fail "no menu after M"
click_at 400 380
park
wait_until "$WAIT" table_shows again 10 || fail "the next visit does not show the table with CLEAR"

code=$(hold_until_exit Escape)
[ "$code" = 0 ] || fail "Escape gave exit code $code"

echo "PASS"
