#!/usr/bin/env bash
# Builds and runs the reader benchmark: bench/reader/run.sh [BUILD]
# A board of a million messages is written once into BUILD/bench-data.
# Prints the open time against cat of the index, the time per key of each
# phase and (with valgrind) the instructions per key from a callgrind run.
# Targets: open under 150 ms and within 2 x cat; every phase under 250 000
# instructions per key. Exits 1 above any of them. Wall times on a shared
# machine are noisy; the instruction counts are not.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_reader >/dev/null
export KVL_BENCH_DATA="$build/bench-data"
status=0
LC_ALL=C "$build/bin/bench_reader" || status=$?
[ "$status" -le 1 ] || exit "$status"
command -v valgrind >/dev/null || { echo "valgrind missing: no instruction counts"; exit "$status"; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
KVL_BENCH_PHASES_ONLY=1 LC_ALL=C valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
  "$build/bin/bench_reader" >/dev/null 2>"$out/log"
# Dump 1 ends the opening, dumps 2-7 the phases (keys per phase as in
# reader_bench.cpp).
total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out/cg.1")
echo "open: $total instructions"
n=2
for part in right:2000 down:581 pgdn:200 plus:9 tab:200 f4:40; do
  IFS=: read -r name keys <<<"$part"
  total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out/cg.$n")
  echo "$name: $((total / keys)) instructions per key ($total for $keys keys)"
  if [ $((total / keys)) -ge 250000 ]; then
    echo "$name: above the target of 250 000 instructions per key" >&2
    status=1
  fi
  n=$((n + 1))
done
exit "$status"
