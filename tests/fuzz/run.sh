#!/usr/bin/env bash
# Runs every fuzz target of a KESTOVAR_FUZZ build for a while, each from a
# fresh copy of its seeds in tests/fuzz/corpus/<target>/. The table and input
# targets open the game's window: DISPLAY must name an X server (Xvfb).
#
#   tests/fuzz/run.sh <build-dir> [seconds per target, default 60]
#
# A target that crashes, hangs or leaks fails the run; its log and the input
# that did it stay in <build-dir>/fuzz-runs/<target>/. Replay an input with
#   <build-dir>/tests/fuzz/fuzz_<target> <input-file>
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh <build-dir> [seconds]}" && pwd)
seconds=${2:-60}

# libFuzzer checks for leaks after every input that allocated more than it
# freed. The check at exit is off: by then the OpenGL driver (swrast_dri.so)
# is unloaded, and its leftovers, with no module to name, would slip past the
# suppressions. (The soak runs the check at exit.)
export ASAN_OPTIONS=detect_leaks=1:leak_check_at_exit=0
export LSAN_OPTIONS="suppressions=$here/../lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1

status=0
for seeds in "$here"/corpus/*/; do
  target=$(basename "$seeds")
  bin="$build/tests/fuzz/fuzz_$target"
  work="$build/fuzz-runs/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$seeds"* "$work/corpus/"
  echo "-- fuzz_$target: ${seconds} s from $(ls "$seeds" | wc -l) seeds"
  if "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/log" | tr '\n' ' '
    echo "corpus: $(ls "$work/corpus" | wc -l) inputs"
  else
    echo "fuzz_$target FAILED (log and input in $work):"
    grep -v "^#" "$work/log" | tail -n 60
    status=1
  fi
done
exit $status
