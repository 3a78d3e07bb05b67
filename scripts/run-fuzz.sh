#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang++ and runs each one: first over
# its saved corpus (fuzz/corpus/<harness>/), then for <seconds> of fuzzing.
# Usage: scripts/run-fuzz.sh <seconds> [build directory, default build/fuzz]
# Fails when a harness crashes, leaks, hangs or a sanitizer reports; the
# input that did it is left in <build>/artifacts/.
set -uo pipefail
seconds=${1:?usage: run-fuzz.sh <seconds> [build dir]}
build=${2:-build/fuzz}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export LC_ALL=C

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKVL_FUZZ=ON >/dev/null || exit 1
cmake --build "$build" --target kvl_fuzzers -j "$(nproc)" >/dev/null || {
  cmake --build "$build" --target kvl_fuzzers -j 1 2>&1 | tail -40
  exit 1
}

artifacts="$build/artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# FUZZ_SEED fixes the mutations, so that a test run repeats itself.
seed=()
[ -n "${FUZZ_SEED:-}" ] && seed=(-seed="$FUZZ_SEED")
status=0
total=0
for harness in "$build"/fuzz/fuzz_*; do
  name=$(basename "$harness")
  saved="fuzz/corpus/$name"
  work=$(mktemp -d "${TMPDIR:-/tmp}/kvl-$name.XXXXXX")
  # The harness's scratch files; libFuzzer may end without running exit
  # handlers, so they are removed here.
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvl-$name-scratch.XXXXXX")
  [ -d "$saved" ] && cp "$saved"/* "$work"/ 2>/dev/null
  log="$build/$name.log"
  # The saved corpus alone, every input once.
  if ! TMPDIR="$scratch" "$harness" -runs=0 -timeout=10 -rss_limit_mb=2048 "$work" >"$log" 2>&1; then
    echo "$name: saved corpus FAILED (see $log)"
    status=1
    rm -rf "$work" "$scratch"
    continue
  fi
  if ! TMPDIR="$scratch" "$harness" "${seed[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" >"$log" 2>&1; then
    echo "$name: FAILED (see $log, inputs in $artifacts)"
    grep -m3 -E 'ERROR|SUMMARY|harness check' "$log"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "$name: ${runs:-?} executions in ${seconds} s, corpus $(ls "$work" | wc -l)"
  total=$((total + ${runs:-0}))
  rm -rf "$work" "$scratch"
done
echo "fuzz: $total executions in all"
exit $status
