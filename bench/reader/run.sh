#!/usr/bin/env bash
# Builds and runs the reader benchmark: bench/reader/run.sh [BUILD]
# Prints the time per key, then (when valgrind is there) the instructions
# per key of each phase from a callgrind run. Target: under 200 000.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_reader >/dev/null
LC_ALL=C "$build/bin/bench_reader"
command -v valgrind >/dev/null || { echo "valgrind missing: no instruction counts"; exit 0; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
LC_ALL=C valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$build/bin/bench_reader" >/dev/null 2>"$out/log"
# Dump 1 holds the Right keys, dump 2 the Down keys.
for part in 1:right:1304 2:down:581; do
  IFS=: read -r n name keys <<<"$part"
  total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out/cg.$n")
  echo "$name: $((total / keys)) instructions per key ($total for $keys keys)"
done
