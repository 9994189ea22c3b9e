#!/usr/bin/env bash
# The high-score screen with the game's working directory on a full disk: a
# small tmpfs that holds a copy of the data and is then filled to the last
# page. No score file is ever left empty or cut: while nothing can be
# written the table shows empty and no file appears; once there is room, the
# next visit writes and shows the placeholders; CLEAR on a full disk, with
# the table file also linked elsewhere (so that removing it frees nothing),
# takes the table away and leaves no empty one in its place.
#
# Mounting the tmpfs needs root. Another user runs the whole test as root
# of a user and mount namespace of its own (unshare -rm), where the tmpfs
# is its own and gone with it; the test is the same from there on.
if [ "$(id -u)" != 0 ]; then
  if ! unshare -rm true 2>/dev/null; then
    echo "FAIL: not root, and no user and mount namespace of its own (unshare -rm) to mount the tmpfs in" >&2
    exit 1
  fi
  exec unshare -rm bash "$0" "$@"
fi
source "$E2E_LIB"

DATA="$WORK/data"
FILL="$DATA/fill"

# The game's working directory sits on the tmpfs: the game is ended before
# the tmpfs is let go, and the lazy unmount never waits.
disk_cleanup() {
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
  mountpoint -q "$DATA" && umount -l "$DATA"
  cleanup
}
trap disk_cleanup EXIT

mkdir -p "$DATA"
mount -t tmpfs -o size=4m tmpfs "$DATA" || fail "no tmpfs could be mounted at $DATA"

# Fills the tmpfs to its last page.
disk_fill() {
  dd if=/dev/zero of="$FILL" bs=64k 2>/dev/null
  local avail
  avail=$(df --output=avail -k "$DATA" | tail -n 1 | tr -d ' ')
  [ "$avail" = 0 ] || fail "the disk is not full: $avail KiB free"
}

disk_free() {
  rm -f "$FILL"
}

# Names in the working directory besides the data, the filler, the score
# files and the names given: anything the game left behind.
litter() {
  local name
  for name in $(ls -A "$DATA"); do
    case " images fonts buttons fill highscores.database scores.database $* " in
      *" $name "*) ;;
      *) echo "$name" ;;
    esac
  done
}

back_to_menu() {
  click_at 190 530
  park
  wait_until "$WAIT" menu_rests "$1" || fail "no menu after BACK ($1)"
}

data_copy
disk_fill
menu_up menu

echo "-- a full disk and no score files: an empty table, and no file is made"
open_high_score
wait_until "$WAIT" table_shows full-empty 0 || fail "the empty table is not shown"
for f in highscores.database scores.database; do
  [ ! -e "$DATA/$f" ] || fail "$f was made on the full disk ($(stat -c %s "$DATA/$f") bytes)"
done
[ -z "$(litter)" ] || fail "left in the working directory: $(litter)"
back_to_menu menu-full

echo "-- room again: the next visit writes and shows the placeholders"
disk_free
open_high_score
wait_until "$WAIT" table_shows freed 10 || fail "the ten placeholder rows are not shown"
files_hold_placeholders || fail "the files do not hold the placeholders"
back_to_menu menu-freed

echo "-- CLEAR on a full disk, the table also linked elsewhere: no empty table is left"
printf 'Ann 120 01:10^Bob 80 00:40^' >"$DATA/highscores.database"
printf '120^80^' >"$DATA/scores.database"
ln "$DATA/highscores.database" "$DATA/table-kept"
disk_fill
open_high_score
wait_until "$WAIT" table_shows two-rows 2 || fail "the table file's two rows are not shown"
click_at 615 530
park
wait_until "$WAIT" table_shows full-cleared 0 cleared || fail "CLEAR stayed, or the table did not empty"
[ ! -e "$DATA/highscores.database" ] ||
  fail "a table file stands after CLEAR on the full disk ($(stat -c %s "$DATA/highscores.database") bytes)"
[ "$(cat "$DATA/scores.database")" = "120^80^" ] || fail "the scores file was changed: $(cat "$DATA/scores.database")"
[ "$(cat "$DATA/table-kept")" = "Ann 120 01:10^Bob 80 00:40^" ] || fail "the other link to the table was changed"
[ -z "$(litter table-kept)" ] || fail "left in the working directory: $(litter table-kept)"

echo "-- room again: the next visit brings the placeholders back"
disk_free
key m
wait_until "$WAIT" menu_rests menu-from-m || fail "no menu after M"
open_high_score
wait_until "$WAIT" table_shows after-clear 10 || fail "the ten placeholder rows are not shown after the full-disk CLEAR"
files_hold_placeholders || fail "the files do not hold the placeholders after the full-disk CLEAR"

code=$(hold_until_exit Escape)
[ "$code" = 0 ] || fail "Escape gave exit code $code"

echo "PASS"
