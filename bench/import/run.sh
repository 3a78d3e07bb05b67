#!/usr/bin/env bash
# Builds and runs the import benchmark: kvlavaa against PKUNZIP alone.
# Usage: bench/import/run.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-21}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kvl_bench_import kvlavaa PKUNZIP >/dev/null
exec "$build/bin/kvl_bench_import" "$rounds"
