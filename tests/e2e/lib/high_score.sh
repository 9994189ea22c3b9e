# The high-score screen and the two score files behind it.

# The placeholder contents of the two score files.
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

# HIGH SCORE clicked in the menu.
open_high_score() {
  click_at 400 380
  park
}

# Screenshot $1 shows the three headings and "BACK" at the bottom-left.
high_score_header_shows() {
  shot "$1" || return 1
  [ "$(dark_pixels "$1" 50 40 240 32)" -gt 30 ] && [ "$(dark_pixels "$1" 300 40 240 32)" -gt 30 ] &&
    [ "$(dark_pixels "$1" 550 40 240 32)" -gt 30 ] && ground_button_at 50 530 "$1"
}

# The screen: the header, "BACK" at the bottom-left and, unless $2 is
# "cleared", "CLEAR" at x 475; no menu button.
high_score_shows() {
  high_score_header_shows "$1" || return 1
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

# Both score files in the game's working directory hold their placeholders.
files_hold_placeholders() {
  [ "$(cat "$WORK/data/highscores.database")" = "$PLACEHOLDER_TABLE" ] &&
    [ "$(cat "$WORK/data/scores.database")" = "$PLACEHOLDER_SCORES" ]
}
