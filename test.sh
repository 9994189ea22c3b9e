#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and drawing
# tests, end-to-end tests of the real game in a window, and the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz
# targets, built with clang, for a minute each. Starts its own X server
# (Xvfb).
source "$(dirname "$0")/scripts/common.sh"
install_packages "${PACKAGES_BUILD[@]}" "${PACKAGES_TEST[@]}"

build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVAR_TESTS=ON
build_tree "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKESTOVAR_TESTS=ON -DKESTOVAR_SANITIZE=ON

# A private X server for the windows of the tests.
display_no=$((90 + RANDOM % 100))
while [ -e "/tmp/.X${display_no}-lock" ]; do display_no=$((display_no + 1)); done
Xvfb ":${display_no}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY=":${display_no}"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

status=0
echo "== unit, drawing and end-to-end tests"
# A test that fails is run once more: on a loaded machine the X server now and
# then loses a new window's first events, which Allegro waits for without end
# (the test then times out). A real fault fails both times.
(cd "$ROOT/build" && ctest --output-on-failure --repeat until-pass:2) || status=1
echo "== unit and drawing tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --repeat until-pass:2 -L unit) || status=1

# Fuzzing: a third tree, built with clang and libFuzzer; each target runs for
# a minute from a copy of its seeds (tests/fuzz/run.sh, tests/fuzz/corpus/).
echo "== fuzz targets, 60 s each"
if CC=clang CXX=clang++ build_tree "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTOVAR_TESTS=OFF -DKESTOVAR_FUZZ=ON; then
  "$ROOT/tests/fuzz/run.sh" "$ROOT/build-fuzz" 60 || status=1
else
  status=1
fi

[ $status -eq 0 ] && echo "All tests passed." || echo "Some tests failed."
exit $status
