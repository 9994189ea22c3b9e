# Pictures of the game: screenshots and the probes of their pixels (colours,
# counts of dark, bright or changed pixels in a region).

# The file of a picture in the artefacts: a screenshot's name, or the path
# (with its extension) of a frame that frame_grab wrote under $SHOTS.
img() {
  case $1 in
    *.ppm | *.png) echo "$SHOTS/$1" ;;
    *) echo "$SHOTS/$1.png" ;;
  esac
}

# Probes take window coordinates. A frame of frame_grab holds only a part of
# the window: IMAGE_ORIGIN="X Y" (its top-left in the window) shifts them.
# crop W H X Y prints the ImageMagick geometry of that region in the picture.
crop() {
  local o=(${IMAGE_ORIGIN:-0 0})
  echo "${1}x${2}+$(($3 - o[0]))+$(($4 - o[1]))"
}

# A screenshot of the game window (or of window $2) into the artefacts.
shot() {
  local name=$1 win=${2:-$WIN}
  [ -n "$win" ] || return 1
  LAST_SHOT=$name
  timeout 30 import -window "$win" "$SHOTS/$name.png" 2>/dev/null
}

# The colour at (x, y) of a screenshot, as "r g b" (0-255).
pixel() {
  local o=(${IMAGE_ORIGIN:-0 0}) x=$(($2 - o[0])) y=$(($3 - o[1]))
  convert "$(img "$1")" -format "%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]" info:
}

# The mean colour of a region of a screenshot, as "r g b" (0-255).
region_mean() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage -resize 1x1\! \
    -format "%[fx:int(255*p{0,0}.r)] %[fx:int(255*p{0,0}.g)] %[fx:int(255*p{0,0}.b)]" info:
}

# The game window's size as the X server has it now, "WxH".
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  echo "${WIDTH}x${HEIGHT}"
}

# A screenshot of the game window as the 800x600 picture: shrunk when the
# window is larger, so that the probes of the picture work in any size.
shot_picture() {
  shot "$1" || return 1
  [ "$(identify -format %wx%h "$SHOTS/$1.png")" = 800x600 ] || mogrify -resize '800x600!' "$SHOTS/$1.png"
}

# Compares an "r g b" triple with expectations: near R G B TOLERANCE.
near() {
  local got=($1) r=$2 g=$3 b=$4 tol=$5
  local d
  for d in $((got[0] - r)) $((got[1] - g)) $((got[2] - b)); do
    [ ${d#-} -le "$tol" ] || return 1
  done
  return 0
}

# Pixels of a region of a screenshot whose three channels all lie below
# (dark_pixels) or above (bright_pixels) a level, 0-255: text and figures
# against the sky.
dark_pixels() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 level=${6:-80}
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage \
    -fx "(r*255<$level && g*255<$level && b*255<$level) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

bright_pixels() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 level=${6:-200}
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage \
    -fx "(r*255>$level && g*255>$level && b*255>$level) ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Pixels in which two screenshots differ within a region.
pixels_changed() {
  local a=$1 b=$2 x=$3 y=$4 w=$5 h=$6
  convert "$(img "$a")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage "$WORK/changed-a.png"
  convert "$(img "$b")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage "$WORK/changed-b.png"
  compare -metric AE "$WORK/changed-a.png" "$WORK/changed-b.png" null: 2>&1 | cut -d' ' -f1
}

# The sky-and-hills picture that every screen draws first, at (0, 0).
BACKGROUND_PNG="$KESTOVAR_DATA/images/background_day.png"

# Pixels of a region of a screenshot that differ from the background
# picture at the same place (by more than 3%): whatever was drawn over it.
background_changed() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage "$WORK/bgc-a.png"
  convert "$BACKGROUND_PNG" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/bgc-b.png"
  compare -metric AE -fuzz 3% "$WORK/bgc-a.png" "$WORK/bgc-b.png" null: 2>&1 | cut -d' ' -f1
}

# Pixels of a region that differ clearly from the background picture and
# are not near-white: an obstacle or the figure, but not the cloud (white,
# with light edges), whose up to ~300 non-white edge pixels stay below the
# count of any obstacle seen whole.
foreign_pixels() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  convert "$(img "$name")" -crop "$(crop "$w" "$h" "$x" "$y")" +repage "$WORK/fp-a.png"
  convert "$BACKGROUND_PNG" -crop "${w}x${h}+${x}+${y}" +repage "$WORK/fp-b.png"
  # The sum of the three channels' differences above 30%, masked by "not
  # all three channels above 75%".
  convert "$WORK/fp-a.png" "$WORK/fp-b.png" -compose difference -composite \
    -separate -evaluate-sequence add -threshold 30% \
    \( "$WORK/fp-a.png" -separate -evaluate-sequence min -threshold 75% -negate \) \
    -compose multiply -composite -format "%[fx:int(mean*w*h+0.5)]" info:
}

# dark_pixels for several regions of one screenshot in one pass (faster
# than one call per region): dark_pixels_regions NAME "X Y W H" ... prints
# one count per region, separated by blanks.
dark_pixels_regions() {
  local name=$1 r args=()
  shift
  local fx="(r*255<80 && g*255<80 && b*255<80) ? 1 : 0"
  for r in "$@"; do
    set -- $r
    args+=("(" -clone 0 -crop "$(crop "$3" "$4" "$1" "$2")" +repage -fx "$fx" ")")
  done
  convert "$(img "$name")" "${args[@]}" -delete 0 -format "%[fx:int(mean*w*h+0.5)] " info:
}

# Like dark_pixels_regions, but counts the pixels that are darker than the
# background picture at the same place by more than 20% in all three
# channels: black lines also when drawn translucent (a blinking figure),
# never the white cloud.
darker_pixels_regions() {
  local name=$1 r args=() x0=100000 y0=100000 x1=0 y1=0
  shift
  local regions=("$@")
  # Both pictures are cut to the box around all regions first.
  for r in "${regions[@]}"; do
    set -- $r
    [ "$1" -lt $x0 ] && x0=$1
    [ "$2" -lt $y0 ] && y0=$2
    [ $(($1 + $3)) -gt $x1 ] && x1=$(($1 + $3))
    [ $(($2 + $4)) -gt $y1 ] && y1=$(($2 + $4))
  done
  for r in "${regions[@]}"; do
    set -- $r
    args+=("(" -clone 0 -crop "${3}x${4}+$(($1 - x0))+$(($2 - y0))" +repage ")")
  done
  local box="$((x1 - x0))x$((y1 - y0))+${x0}+${y0}"
  convert \( "$(img "$name")" -crop "$(crop $((x1 - x0)) $((y1 - y0)) "$x0" "$y0")" +repage \) \( "$BACKGROUND_PNG" -crop "$box" +repage \) \
    -compose Minus_Dst -composite -separate -evaluate-sequence min -threshold 20% \
    "${args[@]}" -delete 0 -format "%[fx:int(mean*w*h+0.5)] " info:
}
