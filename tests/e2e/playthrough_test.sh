#!/usr/bin/env bash
# One whole session of the real game, played as a player would: the loading
# bar, the main menu, a new game (the drop, the settle, the run, obstacles,
# jump, slide and attack), playing on without input until no life is left,
# the game-over screen, back to the menu, the high-score table, the options
# with the frame-rate text off and on again, and Exit with code 0.
# Every stage is judged from screenshots of the window, or from fast reads
# of a part of it where a state is short or the game quick; they are kept
# in the artefacts, numbered in the order of the stages.
source "$E2E_LIB"

# park (the pointer to the bottom-right corner after a click) and
# menu_rests (the five menu buttons resting at x 263) come from the library.

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# ---- probes of one screenshot ------------------------------------------------

# The figure stands at the left: the run frames are 45x80 with the body's
# centre pinned at x 70, so the picture spans x 47..93, y 430..510. Its
# lines are counted where they are darker than the background, which also
# finds them while the figure blinks (drawn translucent) and never counts
# the white cloud:
#   head:   the top of a standing frame (y 426..450)
#   high:   above any standing frame (y 320..405), where a jump takes it
#   right:  just right of a run frame (x 94..113), where the attack's fist
#           and a slide's legs reach
#   low:    the lower part of the figure on the floor (y 458..510)
#   lowhead: where the sliding figure's head is (x 45..70, y 462..486); the
#           dead figure lies lower, with its head at the floor
# Prints the picture that a state shows: run, jump, slide, attack or other.
fig_state() {
  local c
  c=($(darker_pixels_regions "$1" "40 426 64 24" "30 320 90 86" "94 430 20 80" "30 458 90 52" "45 462 25 24"))
  local head=${c[0]} high=${c[1]} right=${c[2]} low=${c[3]} lowhead=${c[4]}
  if [ "$high" -gt 200 ]; then
    echo jump
  elif [ "$high" -lt 20 ] && [ "$head" -lt 10 ] && [ "$lowhead" -gt 30 ] && [ "$right" -gt 5 ]; then
    echo slide
  elif [ "$high" -lt 20 ] && [ "$head" -gt 60 ] && [ "$right" -gt 10 ]; then
    echo attack
  elif [ "$high" -lt 20 ] && [ "$head" -gt 60 ] && [ "$right" -eq 0 ] && [ "$low" -gt 20 ]; then
    echo run
  else
    echo other
  fi
}

# The lives icons of play: 30x40 at x 770, 730, 690, y 0; prints how many
# of the four slots from the right hold one.
lives_icons() {
  local c n=0 k
  c=($(dark_pixels_regions "$1" "770 0 30 40" "730 0 30 40" "690 0 30 40" "650 0 30 40"))
  for k in 0 1 2 3; do
    [ "${c[$k]}" -gt 100 ] && n=$((n + 1))
  done
  echo "$n"
}

# The score and survival-time texts of play at the top (0, 0) and (290, 0).
hud_texts() {
  [ "$(dark_pixels "$1" 0 0 130 32)" -gt 40 ] && [ "$(dark_pixels "$1" 290 0 230 32)" -gt 40 ]
}

# The ground strip above the frame-rate text: the background picture while
# the ground stands at x 0, something else once it scrolls.
ground_moved() { [ "$(background_changed "$1" 0 512 800 56)" -gt 2000 ]; }
ground_still() { [ "$(background_changed "$1" 0 512 800 56)" -lt 50 ]; }

# The game-over screen: the score at (280, 250), the time at (280, 300), the
# "QUIT TO MENU" button resting at x 50 on y 500, and nothing of play: no
# texts at the top, no lives icons, no figure.
game_over_shows() {
  ground_button_at 50 530 "$1" || return 1
  [ "$(dark_pixels "$1" 280 250 110 32)" -gt 40 ] || return 1
  [ "$(dark_pixels "$1" 280 300 220 32)" -gt 40 ] || return 1
  [ "$(dark_pixels "$1" 0 0 130 32)" = 0 ] && [ "$(lives_icons "$1")" = 0 ] &&
    [ "$(dark_pixels "$1" 30 390 110 105)" = 0 ]
}

# The high-score table: the header on y 40 and ten placeholder rows from
# y 80 to y 440, 40 apart, each with its three cells at x 50, 300 and 550;
# "BACK" rests at x 50 and "CLEAR" at x 475 on y 500.
high_score_shows() {
  shot "$1" || return 1
  ground_button_at 50 530 "$1" && ground_button_at 475 530 "$1" || return 1
  local y
  for y in 40 80 120 160 200 240 280 320 360 400 440; do
    [ "$(dark_pixels "$1" 50 "$y" 120 30)" -gt 30 ] || return 1
    [ "$(dark_pixels "$1" 300 "$y" 80 30)" -gt 10 ] || return 1
    [ "$(dark_pixels "$1" 550 "$y" 80 30)" -gt 10 ] || return 1
  done
  # Nothing below the tenth row but the buttons.
  [ "$(dark_pixels "$1" 50 478 700 20)" = 0 ]
}

# The options screen: "FULLSCREEN" and "FPS" rest at x 263 on y 150 and 250,
# "BACK" at x 50 on y 500, and no menu button on the rows of the others.
options_shows() {
  shot "$1" || return 1
  menu_button_at 263 180 "$1" && menu_button_at 263 280 "$1" && ground_button_at 50 530 "$1" || return 1
  ! menu_button_at 263 230 "$1" && ! menu_button_at 263 380 "$1" && ! menu_button_at 263 455 "$1"
}

# The frame-rate text at (0, 570): white writing over the ground (busy), or
# the background picture alone (plain).
fps_busy() { [ "$(bright_pixels "$1" 0 572 120 26 215)" -gt 60 ]; }
fps_plain() { [ "$(bright_pixels "$1" 0 572 120 26 215)" = 0 ] && [ "$(background_changed "$1" 0 570 160 30)" = 0 ]; }
fps_on_shot() { shot "$1" && fps_busy "$1"; }
fps_off_shot() { shot "$1" && fps_plain "$1"; }

# A game without input may end in the time a few screenshots take on a busy
# machine, so two reads with frame_grab watch the whole first game from the
# first screenshot of play on, and are judged after it: the row of lives
# icons, and a strip of the sky right of the figure that every obstacle
# crosses on its way in (x 680..720, down to the ground: never a button, a
# text or the parked cursor).
# Each region as X Y W H in the window.
LIVES_ROW=(650 0 150 40)
STRIP=(680 270 40 240)
watch_start() {
  grab_launch LIVES_GRAB "$WIN" "${LIVES_ROW[@]}" 900 lives
  grab_launch STRIP_GRAB "$WIN" "${STRIP[@]}" 900 strip
}
watch_stop() {
  grab_end LIVES_GRAB
  grab_end STRIP_GRAB
}

# An obstacle in a picture of the strip: whatever differs from the sky and
# hills there and is not the white cloud (a slice of the cloud shows well
# under 250 such pixels, an obstacle well over).
obstacle_in() {
  local n
  n=$(IMAGE_ORIGIN="${STRIP[*]:0:2}" foreign_pixels "$1" "${STRIP[@]}")
  SEEN="$n obstacle pixels in the strip"
  [ "$n" -gt 250 ]
}

# The lives icons in a picture of the row: prints how many, or "unclear"
# while something passes over the row (the clamp comes in at the top, the
# cloud may cross it). Each of the three slots at x 770, 730 and 690 must
# show just what it showed at the start of play (03-play: an icon) or just
# the background picture (no icon), and no icon stands left of an empty
# slot. One ImageMagick call prints, per slot, the pixels that differ from
# the icon and those that differ from the background, in the row as read.
lives_in() {
  local x ref args=() c k n=0 gap=0
  local row="${LIVES_ROW[2]}x${LIVES_ROW[3]}+${LIVES_ROW[0]}+${LIVES_ROW[1]}"
  for x in 770 730 690; do
    for ref in 1 2; do
      args+=("(" -clone "0,$ref" -crop "30x40+$((x - LIVES_ROW[0]))+0" +repage -compose difference -composite -colorspace gray -threshold 10% ")")
    done
  done
  c=($(convert "$(img "$1")" "(" "$(img 03-play)" -crop "$row" +repage ")" "(" "$BACKGROUND_PNG" -crop "$row" +repage ")" \
    "${args[@]}" -delete 0-2 -format "%[fx:int(mean*w*h+0.5)] " info:))
  for k in 0 1 2; do
    if [ "${c[$((2 * k + 1))]}" -le 3 ]; then
      gap=1
    elif [ $gap = 0 ] && [ "${c[$((2 * k))]}" -le 3 ]; then
      n=$((n + 1))
    else
      echo unclear
      return
    fi
  done
  echo "$n"
}

# ---- the session -----------------------------------------------------------

echo "-- the loading bar"
data_copy
loading_start
game_window
park
loading_seen

echo "-- the main menu"
wait_until "$WAIT" menu_rests 02-menu || fail "the menu buttons did not come to rest at x 263"
[ "$(dark_pixels 02-menu 0 0 130 32)" = 0 ] || fail "play texts on the menu"
fps_busy 02-menu || fail "no frame-rate text on the menu"

echo "-- NEW GAME"
# The drop lasts about a third of a second and a game without input only
# some seconds: the figure's column and the ground at the left are read with
# frame_grab from before the click over the drop, the bounces, the settle
# and the first of the run (400 pictures; each update gives one, and the
# figure bounces for seconds before it settles), and judged after the game;
# one screenshot of the start of play is kept for the top line.
grab_start "$WIN" 0 150 160 418 120 drop 400
# The survival time is judged after the game against the frames drawn while
# screenshots showed play (a frame is drawn after one update or more, and
# each update of play advances the survival clock by one sixtieth of a
# second), from the first screenshot of play to the last; and against the
# clock from before the click to the game-over screenshot, which the game's
# updates, paced by its timer at GAME_FRAME_RATE, cannot outrun by more than
# the ticks it had not yet taken at the click (a busy game falls behind and
# catches up): a slower machine only leaves it further behind.
# Takes screenshot $1 and tells whether it shows play (then the frames
# counted before it were all drawn in play, f_last_play): 0 if so, 1 if not,
# 2 when no screenshot could be taken.
play_watched() {
  local f
  f=$(frames_drawn)
  shot "$1" || return 2
  hud_texts "$1" || return 1
  f_last_play=$f
}
t_click=$(now)
click_at 400 155
park
wait_until "$WAIT" play_watched 03-play || fail "no score and time texts at the top"
f_first_play=$(frames_drawn)
f_last_play=$f_first_play
watch_start
grab_wait

# Presses a key and reads the figure's region with frame_grab over the next
# 90 pictures, which reach down to the scrolling grass so that every update
# gives one: a second and a half of play, however slow the machine, long
# enough for the action to end before the next press (an attack during a
# slide, for one, would show the sliding attack). The pictures are judged
# after the game: a game without input lasts only some seconds. A figure
# that was hit shows its dead picture for a second and ignores the keys, so
# the three presses go round three times.
press_read() {
  local keyname=$1 name=$2
  grab_start "$WIN" 30 320 90 205 4 "$name" 90
  key "$keyname"
  grab_wait
  play_watched "$name-top"
}

# Whether a picture of grab $1 shows the figure's picture $2; the first such
# one is kept as $3.png.
fig_shows() {
  local state
  state=$(fig_state "$1")
  SEEN="the figure's picture: $state"
  [ "$state" = "$FIG_WANT" ]
}
action_seen() {
  local FIG_WANT=$1 name=$2 dir
  for dir in "$SHOTS/$name"-*/; do
    [ -d "$dir" ] || continue
    if IMAGE_ORIGIN="30 320" grab_until "$(basename "$dir")" 0 fig_shows; then
      convert "$BACKGROUND_PNG" "$(img "$GRAB_FOUND")" -geometry +30+320 -composite "$SHOTS/$name.png"
      return 0
    fi
  done
  return 1
}

echo "-- W jumps, S slides, Space attacks (read now, judged after the game)"
for round in 1 2 3; do
  press_read w "07-jump-$round"
  press_read s "08-slide-$round"
  press_read space "09-attack-$round"
done

echo "-- no input until the lives run out"
game_over_seen() {
  local play=0
  play_watched "$1" || play=$?
  SEEN="no game-over screen"
  [ "$play" = 1 ] && game_over_shows "$1"
}
wait_until "$WAIT" game_over_seen 10-playing || fail "the game did not end within its time"
cp "$SHOTS/10-playing.png" "$SHOTS/11-game-over.png"
t_over=$(now)
watch_stop

echo "-- (judged now) the lives icons went down and never up; an obstacle came in"
[ "$(lives_icons 03-play)" = 3 ] || fail "not three lives icons at the start of play"
lowest=3
fewer=""
for f in $(grab_frames lives); do
  LAST_SHOT=$f
  n=$(lives_in "$f")
  [ "$n" = unclear ] && continue
  [ "$n" -le "$lowest" ] || fail "the lives icons went up from $lowest to $n in $f"
  if [ "$n" -lt "$lowest" ] && [ "$n" -gt 0 ]; then
    cp "$(img "$f")" "$SHOTS/10-lives-$n.ppm"
    fewer+=" $n"
  fi
  lowest=$n
done
echo "   lives icons seen going down to:${fewer:- none}"
[ -n "$fewer" ] || fail "the lives icons never went down before the game ended"
grab_until strip 0 obstacle_in || fail "no obstacle was seen coming in right of the figure"
echo "   an obstacle in $GRAB_FOUND"
convert "$BACKGROUND_PNG" "$(img "$GRAB_FOUND")" -geometry "+${STRIP[0]}+${STRIP[1]}" -composite "$SHOTS/06-obstacle.png"

echo "-- (judged now) after NEW GAME the figure dropped, the ground stood still, then it settled and ran"
# A frame of the drop: the figure in the air above its resting place, the
# ground as the background picture shows it.
dropping() {
  local air ground
  air=$(dark_pixels "$1" 30 150 90 256)
  ground=$(background_changed "$1" 0 512 160 56)
  SEEN="$air dark pixels above the resting place, $ground ground pixels changed"
  [ "$air" -gt 40 ] && [ "$ground" -lt 50 ]
}
IMAGE_ORIGIN="0 150" grab_until drop 0 dropping || fail "the figure was never seen dropping"
echo "   dropping in $GRAB_FOUND"
convert "$BACKGROUND_PNG" "$(img "$GRAB_FOUND")" -geometry +0+150 -composite "$SHOTS/04-drop.png"
first_moved=""
run_shots=()
for f in $(grab_frames drop); do
  [ "$f" \< "$GRAB_FOUND" ] && continue
  if [ -z "$first_moved" ]; then
    changed=$(IMAGE_ORIGIN="0 150" background_changed "$f" 0 512 160 56)
    if [ "$changed" -gt 400 ]; then
      first_moved=$f
    else
      [ "$changed" -lt 50 ] || fail "the ground neither stood nor scrolled in $f"
    fi
  fi
  [ -n "$first_moved" ] && [ "$(IMAGE_ORIGIN="0 150" fig_state "$f")" = run ] && run_shots+=("$f")
  [ ${#run_shots[@]} -ge 12 ] && break
done
echo "   scrolling from ${first_moved:-none}, ${#run_shots[@]} run pictures"
[ -n "$first_moved" ] || fail "the ground never started to scroll"
[ ${#run_shots[@]} -ge 2 ] || fail "the figure did not stand running after the settle"
frames_differ=0
for f in "${run_shots[@]:1}"; do
  [ "$(IMAGE_ORIGIN="0 150" pixels_changed "${run_shots[0]}" "$f" 40 426 64 84)" -gt 40 ] && frames_differ=1
done
[ $frames_differ = 1 ] || fail "the figure's picture never changed while running"
convert "$BACKGROUND_PNG" "$(img "${run_shots[0]}")" -geometry +0+150 -composite "$SHOTS/05-run.png"
hud=$(region_text 03-play 0 0 560 32 7)
echo "   top line: $hud"
echo "$hud" | grep -Eq 'Score: ?0' || fail "the score of a new game is not 0: $hud"
echo "$hud" | grep -Eq 'Time: ?00:0[0-9]' || fail "the survival time does not start near 00:00: $hud"

echo "-- the game-over screen: its score and time, standing still"
text=$(region_text 11-game-over 270 240 330 100)
echo "   $text" | tr '\n' ' '
echo
echo "$text" | grep -Eq 'Score: ?[0-9]+' || fail "no score on the game-over screen: $text"
clock=$(echo "$text" | grep -Eo '[0-9]{2}:[0-9]{2}' | head -n 1)
[ -n "$clock" ] || fail "no survival time on the game-over screen: $text"
survived=$((10#${clock%%:*} * 60 + 10#${clock##*:}))
played=$(elapsed "$t_click" "$t_over")
watched=$((f_last_play - f_first_play))
echo "   survived ${survived} s; ${played} s from before NEW GAME to the game-over shot;" \
  "$watched frames drawn while play was watched"
# A survival time of S seconds shows from 60 S updates of play to 60 S + 59.
# At least two seconds of frames are watched, so that a clock that stands
# still or runs slow cannot pass by showing less than a second.
[ "$watched" -ge $((2 * GAME_FRAME_RATE)) ] ||
  fail "only $watched frames were drawn while play was watched, too few to judge the survival time $clock"
[ "$watched" -lt $(((survived + 1) * GAME_FRAME_RATE)) ] ||
  fail "the survival time $clock is behind the $watched frames drawn while play was watched"
awk -v s="$survived" -v p="$played" 'BEGIN { exit !(s <= p + 2) }' ||
  fail "the survival time $clock is ahead of the ${played} s from before NEW GAME to the game-over screen"
# A second of the game's frames later, the texts stand as they were.
frames_wait "$GAME_FRAME_RATE" || fail "the game-over screen drew no second of frames"
shot 12-game-over-later
[ "$(pixels_changed 11-game-over 12-game-over-later 270 240 330 100)" = 0 ] || fail "the texts changed after the game ended"

echo "-- QUIT TO MENU"
click_at 190 530
park
wait_until "$WAIT" menu_rests 13-menu || fail "no menu after QUIT TO MENU"
[ "$(dark_pixels 13-menu 0 0 130 32)" = 0 ] && [ "$(lives_icons 13-menu)" = 0 ] || fail "play texts on the menu after the game"
ground_button_at 50 530 13-menu && fail "the game-over button stayed on the menu"

echo "-- (judged now) W showed the jump, S the slide, Space the attack"
# On a slow machine the first game can end before its presses were read; a
# new game, begun from the menu, then plays the actions not yet seen, until
# each is seen or the deadline passes.
running_shot() { shot "$1" && [ "$(fig_state "$1")" = run ]; }
declare -A action_key=([jump]=w [slide]=s [attack]=space)
declare -A action_name=([jump]=07-jump [slide]=08-slide [attack]=09-attack)
declare -A action_fail=([jump]="W did not show the jump" [slide]="S did not show the slide"
  [attack]="Space did not show the attack")
seen_actions=""
round=3
end=$((SECONDS + 600))
while :; do
  missing=()
  for action in jump slide attack; do
    case " $seen_actions " in *" $action "*) continue ;; esac
    if action_seen "$action" "${action_name[$action]}"; then
      seen_actions+=" $action"
    else
      missing+=("$action")
    fi
  done
  [ ${#missing[@]} = 0 ] && break
  [ $SECONDS -lt $end ] || fail "${action_fail[${missing[0]}]}"
  round=$((round + 1))
  echo "   not yet seen: ${missing[*]}; a new game for them"
  click_at 400 155
  park
  wait_until "$WAIT" running_shot "play-$round" || fail "the figure did not run in game $round"
  for action in "${missing[@]}"; do
    press_read "${action_key[$action]}" "${action_name[$action]}-$round"
  done
  key m
  wait_until "$WAIT" menu_rests "menu-$round" || fail "no menu after M in game $round"
done

echo "-- the four pictures of the figure differ from one another"
for pair in "07-jump 08-slide" "08-slide 09-attack" "07-jump 09-attack" "05-run 07-jump" "05-run 08-slide" "05-run 09-attack"; do
  set -- $pair
  [ "$(pixels_changed "$1" "$2" 30 320 90 190)" -gt 100 ] || fail "the figure's picture is alike in $1 and $2"
done

echo "-- HIGH SCORE shows the table"
click_at 400 380
park
wait_until "$WAIT" high_score_shows 14-high-score || fail "no high-score table"
header=$(region_text 14-high-score 40 35 760 40 7)
table=$(region_text 14-high-score 40 35 360 440)
echo "   $header / $(echo "$table" | tr '\n' ' ')"
echo "$header" | grep -q 'Name' && echo "$header" | grep -q 'Survival Time' || fail "the table's header is not legible: $header"
[ "$(echo "$table" | grep -Ec '^[0-9]\.Player')" -ge 8 ] || fail "the table's placeholder rows are not legible: $table"

echo "-- BACK"
click_at 190 530
park
wait_until "$WAIT" menu_rests 15-menu || fail "no menu after BACK from the table"
[ "$(dark_pixels 15-menu 50 80 120 30)" = 0 ] || fail "the table stayed on the menu"

echo "-- OPTIONS: the frame-rate text off, then on"
click_at 400 305
park
wait_until "$WAIT" options_shows 16-options || fail "no options screen"
fps_busy 16-options || fail "no frame-rate text on the options screen"
click_at 400 280
park
wait_until "$WAIT" fps_off_shot 17-fps-off || fail "the frame-rate text stayed after FPS"
[ "$(pixels_changed 16-options 17-fps-off 290 250 240 60)" -gt 100 ] || fail "the FPS caption did not change"
click_at 400 280
park
wait_until "$WAIT" fps_on_shot 18-fps-on || fail "the frame-rate text did not come back"

echo "-- BACK, then Exit"
click_at 190 530
park
wait_until "$WAIT" menu_rests 19-menu || fail "no menu after BACK from the options"
fps_busy 19-menu || fail "no frame-rate text on the menu"
click_at 400 455
code=$(game_wait_exit)
[ "$code" = 0 ] || fail "Exit gave exit code $code"

echo "PASS"
