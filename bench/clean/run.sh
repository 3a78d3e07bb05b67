#!/usr/bin/env bash
# Builds and runs the compaction benchmark: kvlclean on a 1 GiB .MSG with
# half its messages deleted (written once into BUILD/bench-data), then
# sync, against cp of the two files and sync. Exits 1 above 1.5 x. Wall
# times on a shared machine (and its disk) are noisy.
# Usage: bench/clean/run.sh [BUILD] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_clean kvlclean >/dev/null
build=$(cd "$build" && pwd)
KVL_BENCH_DATA="$build/bench-data" KVL_BIN_DIR="$build/bin" LC_ALL=C "$build/bin/bench_clean" "$rounds"
