# Text on the screen, read with OCR (tesseract), and the error boxes.

# The text of a window, read from its screenshot with OCR.
window_text() {
  local win=$1 name=$2
  shot "$name" "$win" || return 1
  convert "$SHOTS/$name.png" -resize 200% "$WORK/ocr.png"
  tesseract "$WORK/ocr.png" - 2>/dev/null
}

# Whether the error box $1 (screenshot $2) shows the texts $3 and $4 (the
# second may be left out).
box_says() {
  local words
  words=$(window_text "$1" "$2")
  SEEN="the box reads: $(echo "$words" | tr '\n' ' ')"
  echo "$words" | grep -qF "$3" && echo "$words" | grep -qF "${4:-$3}"
}

# The text under heading $1 in the game's error box.
box_text() {
  case $1 in
    "Display Error:") echo "Failed to create window!" ;;
    "Cursor Error:") echo "Failed to locate cursor!" ;;
    "Icon Error:") echo "Failed to locate icon!" ;;
    "Font Error:") echo "Failed to load font!" ;;
  esac
}

# The line the game writes on stderr with its error box of heading $1.
box_line() {
  echo "kestovar: Error! $1 $(box_text "$1")"
}

# Whether stderr holds the two lines of a refused font: the font's own,
# naming file $1 (as the search path found it) and why (glob $2), then the
# font box's.
font_refused_lines() {
  local log="$WORK/stderr.log"
  SEEN="the game's stderr: $(head -c 600 "$log")"
  [ "$(wc -l <"$log")" = 2 ] || return 1
  # shellcheck disable=SC2053 # $2 is a pattern
  [[ "$(head -n 1 "$log")" == "kestovar: could not load $1: "$2 ]] &&
    [ "$(tail -n 1 "$log")" = "$(box_line "Font Error:")" ]
}

# Clicks the OK of an error box: its button spans the bottom of the box.
# False when the box is no longer there.
error_box_ok() {
  local win=$1 WINDOW X Y WIDTH="" HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null)"
  [ -n "$WIDTH" ] || return 1
  xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT - 12)) sleep 0.2 click 1
}

# The text of a region of a screenshot, read with OCR (enlarged, and dark
# text thresholded against the light sky); $6 is tesseract's page mode.
region_text() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 psm=${6:-6}
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage -resize 300% \
    -colorspace gray -threshold 35% "$WORK/region-ocr.png"
  tesseract "$WORK/region-ocr.png" - --psm "$psm" 2>/dev/null
}
