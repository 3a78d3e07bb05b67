#!/usr/bin/env bash
# Builds and runs the import benchmark: kvlavaa against PKUNZIP alone, a
# packet of 100 000 against unzip, 1000 onto a board of 500 000 against
# writing and fsyncing its index (the large packets and board are kept in
# BUILD_DIR/bench-data). Exits 1 above a target. Wall times on a shared
# machine are noisy.
# Usage: bench/import/run.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-21}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kvl_bench_import kvlavaa PKUNZIP >/dev/null
KVL_BENCH_DATA="$build/bench-data" exec "$build/bin/kvl_bench_import" "$rounds"
