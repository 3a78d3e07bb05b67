#!/usr/bin/env bash
# Builds and runs the search benchmark: a full pass over a 1 GiB .MSG
# (written once into BUILD_DIR/bench-data) for two words that are not
# there, against LC_ALL=C grep -c -i -F of the same word over the same
# file. Usage: bench/search/run.sh [BUILD_DIR] [ROUNDS]
# Target: the search within 1.0 times grep; exits 1 above it. Wall times
# on a shared machine are noisy.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-5}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_search >/dev/null
KVL_BENCH_DATA="$build/bench-data" LC_ALL=C exec "$build/bin/bench_search" "$rounds"
