#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and drawing
# tests, end-to-end tests of the real game in a window, and the soak (build/);
# the unit tests and the soak again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/); the fuzz targets, built with
# clang, for a minute each (build-fuzz/). Every test process gets an X server
# (Xvfb) of its own, so tests run side by side; no test is run again after a
# failure.
source "$(dirname "$0")/scripts/common.sh"
install_packages "${PACKAGES_BUILD[@]}" "${PACKAGES_TEST[@]}"

LOGS="$ROOT/build/test-logs"
status=0

# Runs a part (a shell function) into its log. Each line that tells a test
# or a fuzz target has ended (ctest's "  3/25 Test  #5: core_tests ...
# Passed   12.34 sec") also goes to the terminal as it comes, with the part's
# name in front. The part's own exit status is kept (pipefail).
logged() {
  mkdir -p "$LOGS"
  "$1" 2>&1 | tee "$LOGS/$1.log" |
    sed -nu -E "s/^ *([0-9]+\/[0-9]+ Test +#[0-9]+:.*|fuzz_[a-z0-9_]+( FAILED|:).*)/[$1] \1/p"
}

# Runs the given parts side by side, each into its log, and shows the logs
# in order once all are done.
side_by_side() {
  local part
  local -A pid
  for part in "$@"; do
    logged "$part" &
    pid[$part]=$!
  done
  for part in "$@"; do
    if wait "${pid[$part]}"; then
      echo "== $part: passed"
    else
      echo "== $part: FAILED"
      status=1
    fi
    cat "$LOGS/$part.log"
  done
}

build_plain() { build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVAR_TESTS=ON; }
build_sanitized() {
  build_tree "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKESTOVAR_TESTS=ON -DKESTOVAR_SANITIZE=ON
}
# Clang with libFuzzer, no tests of its own (tests/fuzz/).
build_fuzz() {
  CC=clang CXX=clang++ build_tree "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTOVAR_TESTS=OFF -DKESTOVAR_FUZZ=ON
}

# The soak plays at the game's own pace for minutes: it runs beside the rest.
soak() { ctest --test-dir "$ROOT/build" --output-on-failure -L soak; }
# The end-to-end tests run while nothing is being built: a game that a busy
# machine starves plays on regardless, and they must see it.
tests() { ctest --test-dir "$ROOT/build" --output-on-failure -j "$JOBS" -LE soak; }
sanitized_tests() {
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$JOBS" -L unit
}
# Each target for a minute from a copy of its seeds (tests/fuzz/corpus/).
fuzz() { "$ROOT/tests/fuzz/run.sh" "$ROOT/build-fuzz" 60; }

start=$SECONDS
echo "== building build/, build-asan/ and build-fuzz/"
side_by_side build_plain build_sanitized build_fuzz
logged soak &
soak_pid=$!
echo "== unit, drawing and end-to-end tests"
side_by_side tests
echo "== the same under the sanitizers, and the fuzz targets"
side_by_side sanitized_tests fuzz
wait $soak_pid && echo "== soak: passed" || { echo "== soak: FAILED"; status=1; }
cat "$LOGS/soak.log"

echo "Took $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s."
[ $status -eq 0 ] && echo "All tests passed." || echo "Some tests failed."
exit $status
