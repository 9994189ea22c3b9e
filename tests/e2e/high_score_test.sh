#!/usr/bin/env bash
# The high-score screen of the real game: the table read from
# "highscores.database" (placeholders when the files are missing), "CLEAR"
# and the two ways back, "BACK" and M.
source "$E2E_LIB"

data_copy
menu_up menu

echo "-- HIGH SCORE without score files: ten placeholder rows, both files written"
[ ! -e "$WORK/data/highscores.database" ] || fail "a table file before the screen was opened"
open_high_score
wait_until "$WAIT" table_shows placeholders 10 || fail "the ten placeholder rows are not shown"
files_hold_placeholders || fail "the files do not hold the placeholders"

echo "-- BACK returns to the menu"
click_at 190 530
park
wait_until "$WAIT" menu_rests menu-from-back || fail "no menu after BACK"

echo "-- the table shows the file as read; CLEAR disappears and puts the placeholders back"
printf 'Ann 120 01:10^Bob 80 00:40^' >"$WORK/data/highscores.database"
printf '120^80^' >"$WORK/data/scores.database"
open_high_score
wait_until "$WAIT" table_shows two-rows 2 || fail "the table file's two rows are not shown"
click_at 615 530
park
wait_until "$WAIT" table_shows cleared 10 cleared || fail "CLEAR stayed, or the placeholder rows did not come"
files_hold_placeholders || fail "the files do not hold the placeholders after CLEAR"

echo "-- M returns to the menu; the next visit shows CLEAR again"
key m
wait_until "$WAIT" menu_rests menu-from-m || fail "no menu after M"
open_high_score
wait_until "$WAIT" table_shows again 10 || fail "the next visit does not show the table with CLEAR"

code=$(hold_until_exit Escape)
[ "$code" = 0 ] || fail "Escape gave exit code $code"

echo "PASS"
