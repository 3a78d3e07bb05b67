#!/usr/bin/env bash
# Builds and runs the compaction benchmark: bench/clean/run.sh [BUILD] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-21}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_clean kvlclean >/dev/null
LC_ALL=C "$build/bin/bench_clean" "$rounds"
