#!/usr/bin/env bash
# Builds and runs the search benchmark: one search of a full board (key to
# screen, in-memory terminal) against grep -c -i -F of the same text over
# the same .MSG. Usage: bench/search/run.sh [BUILD_DIR] [ROUNDS]
# Goal: the search within 2 times grep; exits 1 above it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-21}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_search >/dev/null
LC_ALL=C exec "$build/bin/bench_search" "$rounds"
