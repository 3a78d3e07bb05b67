#!/usr/bin/env bash
# Builds and runs the reply packer benchmark: bench/pack/run.sh [BUILD] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-11}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_pack kvlvast PKZIP >/dev/null
LC_ALL=C "$build/bin/bench_pack" "$rounds"
