#!/usr/bin/env bash
# Damaged and hostile files in the game's working directory: a FIFO where a
# score file should be, a table file with a first entry of a megabyte, an
# icon of 8000x8000 pixels, a FIFO, a folder, a file of 64 MiB and a byte
# or one with no read permission for a font or a picture, a cursor wider
# than any bitmap, pictures that would decode to gigabytes, fonts whose
# glyphs would, a button image of 8000x8000. The game keeps answering, or
# ends as it does for a file it cannot load, promptly and without taking
# much memory; a FIFO is never waited on nor touched.
source "$E2E_LIB"

# A PNG of one colour, $1 x $2 pixels, into file $3 (small on disk however
# large its picture). With $4 "header" only the header is real: the picture
# is missing from the file of 65 bytes.
png_solid() {
  python3 - "$1" "$2" "$3" "${4:-}" <<'EOF'
import struct, sys, zlib
w, h, out, header_only = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4] == "header"
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
packer = zlib.compressobj(9)
row = b"\0" + b"\xff\x00\x00" * w
idat = b"".join(packer.compress(row) for _ in range(0 if header_only else h)) + packer.flush()
with open(out, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))
EOF
}

# The table with nothing in it: the header and no cell.
empty_table_shows() {
  high_score_header_shows "$1" && [ "$(dark_pixels "$1" 50 80 740 400)" = 0 ]
}

# Row 0 written all the way to the screen's right edge, nothing below it.
long_first_row_shows() {
  high_score_header_shows "$1" && [ "$(dark_pixels "$1" 700 80 100 32)" -gt 30 ] &&
    [ "$(dark_pixels "$1" 50 120 740 360)" = 0 ]
}

# A game that hung on a file would never end: the close request must end it,
# with exit code 0, well within the deadline.
expect_closed_with_0() {
  local code
  close_window
  code=$(game_wait_exit)
  [ "$code" = 0 ] || fail "$1: the close request gave exit code $code"
}

echo "-- a FIFO as the table file: an empty table at once; CLEAR leaves the FIFO"
data_copy
mkfifo "$WORK/data/highscores.database"
menu_up menu-fifo
open_high_score
wait_until "$WAIT" empty_table_shows fifo-table || fail "no empty table with a FIFO as the table file"
[ "$(cat "$WORK/data/scores.database")" = "0^0^0^0^0^0^0^0^0^0^" ] || fail "the missing scores file was not written"
click_at 615 530
park
wait_until "$WAIT" empty_table_shows fifo-cleared || fail "no empty table after CLEAR"
[ -p "$WORK/data/highscores.database" ] || fail "the FIFO was replaced"
expect_closed_with_0 "FIFO table file"

echo "-- a FIFO as the scores file and a table whose first entry is a megabyte"
rm -rf "$WORK/data"
data_copy
mkfifo "$WORK/data/scores.database"
{ head -c 1000000 /dev/zero | tr '\0' N; printf ' 1 2^'; } >"$WORK/data/highscores.database"
menu_up menu-long
open_high_score
wait_until "$WAIT" long_first_row_shows long-table || fail "the long first entry is not shown to the edge"
[ -p "$WORK/data/scores.database" ] || fail "the FIFO was replaced"
[ "$(stat -c %s "$WORK/data/highscores.database")" = 1000005 ] || fail "the table file was changed"
expect_closed_with_0 "megabyte entry"

echo "-- an icon of 8000x8000: scaled to 128x128 and set; the game runs"
rm -rf "$WORK/data"
data_copy
png_solid 8000 8000 "$WORK/data/images/kestovardisplayicon.png"
menu_up menu-big-icon 300
memory_watch
icon=$(xprop -id "$WIN" -notype 32c _NET_WM_ICON | head -c 200)
echo "   $icon" | cut -c 1-80
case "$icon" in
  "_NET_WM_ICON = 128, 128, 4294901760, "*) ;;
  *) fail "the window's icon is not the red one at 128x128: $icon" ;;
esac
expect_closed_with_0 "large icon"
echo "   peak memory $(($(memory_peak) / 1024)) MiB"

# A file that cannot be loaded ends the game: with its error box for the
# cursor, the icon and the fonts, without one for the play world's pictures
# and the button image, and with a line on stderr that names the file and
# says why either way, before the box's line.
# It ends by itself: a file that is not refused leaves the game running,
# which the usual deadlines (they only tell a hang) catch. A picture that
# would decode to gigabytes (one of 16000x16000 took 20 s) is refused from
# its header: the game's memory stays far below that (it runs in about
# 100 MiB). A font is refused from its glyphs (one whose glyphs were 4219
# pixels took 5 GiB and no frame for 25 s; one larger than any glyph page
# drew none at all; one named DFKai-SB, whose glyphs' own programs made a
# glyph 32000 pixels taller after another, ran the menu at under two frames
# a second), and a button image larger than a button from its header (the
# menu ran at two frames a second with one of 8000x8000).
HUGE="$WORK/huge.png"
png_solid 16000 16000 "$HUGE"
# Root reads a file whatever its permissions say: for a file with no read
# permission the game is started without the capabilities that pass over
# them, so that the file cannot be read by root either.
HELD=$KESTOVAR_BIN
if [ "$(id -u)" = 0 ]; then
  HELD="$WORK/held-to-permissions"
  printf '#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search "%s" "$@"\n' "$KESTOVAR_BIN" >"$HELD"
  chmod +x "$HELD"
fi
while IFS='|' read -r what file make heading why; do
  echo "-- $what: $file"
  rm -rf "$WORK/data"
  data_copy "$file"
  case "$make" in
    fifo) mkfifo "$WORK/data/$file" ;;
    link) ln -s "$KESTOVAR_DATA/$file" "$WORK/data/$file" ;;
    folder) mkdir "$WORK/data/$file" ;;
    sparse) truncate -s $((64 * 1024 * 1024 + 1)) "$WORK/data/$file" ;;
    unreadable) cp "$KESTOVAR_DATA/$file" "$WORK/data/$file" && chmod 000 "$WORK/data/$file" ;;
    wide) png_solid 40000 1 "$WORK/data/$file" ;;
    huge) cp "$HUGE" "$WORK/data/$file" ;;
    claim) png_solid 16384 16384 "$WORK/data/$file" header ;;
    over) png_solid 8000 8001 "$WORK/data/$file" ;;
    empty) : >"$WORK/data/$file" ;;
    glyphs) "$TTF_FORGE" "$WORK/data/$file" 16 96 2700 ;;
    pages) "$TTF_FORGE" "$WORK/data/$file" 16 96 20000 ;;
    copies) "$TTF_FORGE" "$WORK/data/$file" 25 64 124 0 2 ;;
    tricky) "$TTF_FORGE" "$WORK/data/$file" 16 96 79 0 0 32000 0 DFKai-SB 1 ;;
    button) png_solid 8000 8000 "$WORK/data/$file" ;;
  esac
  if [ "$make" = unreadable ]; then KESTOVAR_BIN=$HELD game_start; else game_start; fi
  memory_watch
  if [ -n "$heading" ]; then
    box=$(window_wait "Error!") || fail "no error box for $what within $WAIT s"
    wait_until "$WAIT" box_says "$box" "box-$make-$(basename "${file%.*}")" "$heading" ||
      fail "the box for $what lacks '$heading'"
    error_box_ok "$box"
  fi
  code=$(game_wait_exit)
  [ "$code" = 1 ] || fail "$what gave exit code $code, not 1"
  # Its line names the file and says why; the box's line, where there is a
  # box, comes after it.
  if [ "$heading" = "Font Error:" ]; then
    font_refused_lines "$file" "$why" || fail "$what: stderr is not \"$file: $why\" and the box's line"
  else
    line="kestovar: could not load $file${why:+: $why}"
    lines=("$line")
    [ -z "$heading" ] || lines+=("$(box_line "$heading")")
    stderr_is "${lines[@]}" || fail "$what: stderr is not the lines \"${lines[*]}\""
  fi
  [ "$make" != fifo ] || [ -p "$WORK/data/$file" ] || fail "the FIFO $file was replaced"
  peak=$(memory_peak)
  echo "   peak memory $((peak / 1024)) MiB"
  [ "$peak" -lt $((600 * 1024)) ] || fail "$what: the game's memory peaked at $((peak / 1024)) MiB"
done <<'EOF'
a FIFO as a font|fonts/times.ttf|fifo|Font Error:|not a regular file
a folder as a font|fonts/impact.ttf|folder|Font Error:|not a regular file
a font one byte beyond 64 MiB, a sparse file|fonts/times.ttf|sparse|Font Error:|larger than 64 MiB
a font with no read permission|fonts/impact.ttf|unreadable|Font Error:|could not be read
a symbolic link to the font as a font|fonts/times.ttf|link|Font Error:|a symbolic link, which the game does not follow
a FIFO as a play-world picture|images/ground_block.png|fifo||not a regular file
a play-world picture one byte beyond 64 MiB, a sparse file|images/cloud.png|sparse||larger than 64 MiB
a play-world picture with no read permission|images/cloud.png|unreadable||could not be read
a symbolic link to the picture as a play-world picture|images/cloud.png|link||a symbolic link, which the game does not follow
a FIFO as the cursor|images/cursor_darkgrey.png|fifo|Cursor Error:|not a regular file
a folder as the cursor|images/cursor_darkgrey.png|folder|Cursor Error:|not a regular file
a cursor one byte beyond 64 MiB, a sparse file|images/cursor_darkgrey.png|sparse|Cursor Error:|larger than 64 MiB
a cursor with no read permission|images/cursor_darkgrey.png|unreadable|Cursor Error:|could not be read
a symbolic link to the cursor as the cursor|images/cursor_darkgrey.png|link|Cursor Error:|a symbolic link, which the game does not follow
a cursor wider than any bitmap|images/cursor_darkgrey.png|wide|Cursor Error:
a play-world picture of 16000x16000|images/cloud.png|huge|
an empty play-world picture|images/cloud.png|empty|
a cursor of 16000x16000|images/cursor_darkgrey.png|huge|Cursor Error:
a cursor whose header claims 16384x16384|images/cursor_darkgrey.png|claim|Cursor Error:
an icon one row past the largest image, 8000x8001|images/kestovardisplayicon.png|over|Icon Error:
a font of 4.5 KB whose glyphs are 4219 pixels (2700 units to an em of 16)|fonts/times.ttf|glyphs|Font Error:|a glyph of 4219x4219 pixels, larger than 124x124
a font whose glyphs are larger than any glyph page (20000 units to an em of 16)|fonts/impact.ttf|pages|Font Error:|a glyph of 31250x31250 pixels, larger than 124x124
a font of glyphs made of copies of copies, which FreeType never finishes|fonts/times.ttf|copies|Font Error:|its glyphs could not be measured within 2 s of CPU time
a font named DFKai-SB whose glyphs' own programs make 'E' taller after 'N'|fonts/impact.ttf|tricky|Font Error:|FreeType would run the font's own glyph programs*
a button image of 8000x8000|buttons/button_n.png|button|
EOF

# The game ended while its measuring program works on a font that keeps
# FreeType busy: killed, or its X server gone. The program ends with it, in
# this order: the program is there under the game, the game ends, and then
# the program, killed, not by its own end (FreeType's work done, or its time
# up, after which it would answer). The game runs under a keeper that the
# processes it leaves fall to (a subreaper, as an init is), so that how each
# ended and the CPU it used are known when it has gone: the keeper writes
# the game's pid to $WORK/game_inner, passes on the game's end as the shell
# would see it (128 + a signal), and once the game and all it left have
# ended, a line "PID signal N|exit N CPU-SECONDS" for each left into
# $WORK/left, before its own end. A program the game ended and took itself
# before its own end is not left.
cat >"$WORK/keeper.py" <<'EOF'
import ctypes, os, subprocess, sys
PR_SET_CHILD_SUBREAPER = 36
if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
    sys.exit("keeper: no subreaper: " + os.strerror(ctypes.get_errno()))
work, game = sys.argv[1], sys.argv[2]
# As a shell starts it: SIGPIPE and SIGXFSZ at their defaults.
inner = subprocess.Popen([game], restore_signals=True)
with open(work + "/game_inner.tmp", "w") as f:
    f.write("%d\n" % inner.pid)
os.rename(work + "/game_inner.tmp", work + "/game_inner")
code, left = None, []
while True:
    try:
        pid, status, usage = os.wait4(-1, 0)
    except ChildProcessError:
        break
    end = "signal %d" % os.WTERMSIG(status) if os.WIFSIGNALED(status) else "exit %d" % os.WEXITSTATUS(status)
    if pid == inner.pid:
        code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
    else:
        left.append("%d %s %.2f\n" % (pid, end, usage.ru_utime + usage.ru_stime))
with open(work + "/left", "w") as f:
    f.writelines(left)
sys.exit(code)
EOF
printf '#!/bin/sh\nexec python3 "%s" "%s" "%s"\n' "$WORK/keeper.py" "$WORK" "$KESTOVAR_BIN" >"$WORK/keeper"
chmod +x "$WORK/keeper"

# The measuring program under the game, started and measuring (its own
# program, no longer the game's copy that starts it): MEASURER gets its pid.
measurer_there() {
  local pid
  SEEN="the game not started"
  INNER=$(cat "$WORK/game_inner" 2>/dev/null) || return 1
  SEEN="no measuring program under the game $INNER"
  for pid in $(pgrep -P "$INNER"); do
    [ "$(basename "$(readlink "/proc/$pid/exe")")" = kestovar-measure-fonts ] || continue
    MEASURER=$pid
    SEEN="the measuring program $pid under the game $INNER"
    return 0
  done
  return 1
}

echo "-- the game killed, or its display lost, while a font is measured: its measuring program ends with it"
for end in killed display_lost; do
  rm -rf "$WORK/data" "$WORK/left"
  data_copy fonts/times.ttf
  # Glyphs of copies of copies, which FreeType never finishes.
  "$TTF_FORGE" "$WORK/data/fonts/times.ttf" 25 64 124 0 2
  INNER="" MEASURER=""
  KESTOVAR_BIN="$WORK/keeper" game_start
  # The display goes once the window is up: what is judged here is the
  # measuring's end, not the making of the window.
  [ "$end" = killed ] || game_window
  wait_until "$WAIT" measurer_there || fail "no measuring program under the game"
  case $end in
    killed) kill -9 "$INNER" ;;
    display_lost) xvfb_stop ;;
  esac
  code=$(game_wait_exit)
  case $end in
    killed) [ "$code" = 137 ] || fail "the killed game gave exit code $code" ;;
    display_lost) [ "$code" = 1 ] || fail "the game that lost its display gave exit code $code" ;;
  esac
  # The keeper has written what the game left once all of it has ended.
  [ -e "$WORK/left" ] || fail "the keeper of the game ($end) ended without its report"
  read -r _ how cpu < <(awk -v p="$MEASURER" '$1 == p { print $1, $2 "_" $3, $4 }' "$WORK/left")
  if [ -z "${how:-}" ]; then
    # Not left: the game took its end itself, before its own.
    echo "   $end: the measuring program ended before the game did"
  else
    [ "$how" = signal_9 ] ||
      fail "the measuring program $MEASURER outlived the game ($end): it ended by ${how/_/ } after $cpu s of CPU"
    echo "   $end: the measuring program was killed with the game, after $cpu s of CPU"
  fi
  if [ "$end" = display_lost ]; then
    XVFB_LOG="$SHOTS/xvfb-after.log"
    xvfb_start || fail "no X server after the display's end"
  fi
done

echo "PASS"
