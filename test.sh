#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and drawing
# tests, end-to-end tests of the real game in a window, and the soak (build/);
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/); then the fuzz targets, built with clang, for a minute each
# (build-fuzz/). Every test process gets an X server (Xvfb) of its own, so
# the tests run in parallel; no test is run again after a failure.
source "$(dirname "$0")/scripts/common.sh"
install_packages "${PACKAGES_BUILD[@]}" "${PACKAGES_TEST[@]}"

LOGS="$ROOT/build/test-logs"

# The three parts run side by side, each writing its log; the logs are shown
# in order once all are done.
tests() {
  ctest --test-dir "$ROOT/build" --output-on-failure -j "$JOBS"
}

sanitized_tests() {
  build_tree "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKESTOVAR_TESTS=ON -DKESTOVAR_SANITIZE=ON &&
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$JOBS" -L unit
}

# A third tree, built with clang and libFuzzer; each target runs for a
# minute from a copy of its seeds (tests/fuzz/run.sh, tests/fuzz/corpus/).
fuzz() {
  CC=clang CXX=clang++ build_tree "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTOVAR_TESTS=OFF -DKESTOVAR_FUZZ=ON &&
    "$ROOT/tests/fuzz/run.sh" "$ROOT/build-fuzz" 60
}

start=$SECONDS
build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVAR_TESTS=ON
mkdir -p "$LOGS"
parts=(tests sanitized_tests fuzz)
declare -A pid
for part in "${parts[@]}"; do
  "$part" >"$LOGS/$part.log" 2>&1 &
  pid[$part]=$!
done

status=0
for part in "${parts[@]}"; do
  result=passed
  wait "${pid[$part]}" || { result=FAILED; status=1; }
  echo "== $part: $result (log in $LOGS/$part.log)"
  cat "$LOGS/$part.log"
done

echo "Took $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s."
[ $status -eq 0 ] && echo "All tests passed." || echo "Some tests failed."
exit $status
