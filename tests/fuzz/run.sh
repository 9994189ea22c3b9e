#!/usr/bin/env bash
# Runs every fuzz target of a KESTOVAR_FUZZ build for a while, side by side,
# each from a fresh copy of its seeds in tests/fuzz/corpus/<target>/ and
# under an X server of its own (the table and input targets open the game's
# window).
#
#   tests/fuzz/run.sh <build-dir> [seconds per target, default 60]
#
# A target that crashes, hangs or leaks fails the run; its log and the input
# that did it stay in <build-dir>/fuzz-runs/<target>/. Replay an input with
#   tests/support/own_x.sh <build-dir>/tests/fuzz/fuzz_<target> <input-file>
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

# An input that takes longer than this is a hang. The slowest seed takes
# under 2 s on an idle machine; on two busy cores, beside the sanitizer
# tests, the software renderer's threads starve and a seed of long waits and
# redraws once took more than 30 s.
INPUT_TIMEOUT=120

# Runs one target; its output lands in <work>/log.
fuzz_one() {
  local target=$1 work=$2
  "$here/../support/own_x.sh" "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout="$INPUT_TIMEOUT" \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
}

targets=()
pids=()
for seeds in "$here"/corpus/*/; do
  target=$(basename "$seeds")
  work="$build/fuzz-runs/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$seeds"* "$work/corpus/"
  echo "-- fuzz_$target: ${seconds} s from $(ls "$seeds" | wc -l) seeds"
  fuzz_one "$target" "$work" &
  targets+=("$target")
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  work="$build/fuzz-runs/$target"
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: $(grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/log" | tr '\n' ' ')corpus: $(ls "$work/corpus" | wc -l) inputs"
  else
    echo "fuzz_$target FAILED (log and input in $work):"
    grep -v "^#" "$work/log" | tail -n 60
    status=1
  fi
done
exit $status
