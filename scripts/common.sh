# Shared by run.sh and test.sh: install what is missing, configure and build.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Debian packages the game and its tests need.
PACKAGES_BUILD=(build-essential cmake pkg-config
  liballegro5-dev liballegro-image5-dev liballegro-ttf5-dev liballegro-dialog5-dev
  liballegro-physfs5-dev libphysfs-dev libchipmunk-dev libx11-dev libfreetype-dev
  fonts-liberation2 fonts-dejavu-core)
PACKAGES_TEST=(googletest libgtest-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils libxdamage-dev tesseract-ocr clang libclang-rt-dev openbox strace)

install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

build_tree() {
  # build_tree <dir> [cmake options...]
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
