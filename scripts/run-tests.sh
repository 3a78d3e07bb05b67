#!/usr/bin/env bash
# Runs every test in the normal build, then again under ASan and UBSan.
set -uo pipefail
build=$1
asan=$2
export LC_ALL=C
status=0
echo "== Testit (tavallinen käännös)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1
echo "== Testit (AddressSanitizer + UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$asan" --output-on-failure -j "$(nproc)" || status=1
echo "== Sumeistus (libFuzzer, 20 s kutakin)"; FUZZ_SEED=1 "$(dirname "$0")/run-fuzz.sh" 20 || status=1
exit $status
