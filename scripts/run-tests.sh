#!/usr/bin/env bash
# Builds the normal build, the ASan + UBSan build and the fuzz harnesses side
# by side; the harnesses run (a fixed number of executions each, seed 1) once
# built, every test of both builds once those are built. The tests labelled `terminal`
# (tmux sessions, processes killed at a moment, lock waits) run last, once
# the other tests are done, so that they never meet a machine loaded by them.
# Usage: scripts/run-tests.sh <build> <asan build> [fuzz build]
set -uo pipefail
build=$1
asan=$2
fuzz=${3:-build/fuzzers}
here=$(dirname "$0")
jobs=${JOBS:-$(nproc)}
export LC_ALL=C
# The sanitizers' options; the normal build's programs ignore them.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

logs=$(mktemp -d "${TMPDIR:-/tmp}/kvl-make-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT

# Configures and builds one tree; its output is shown only when it fails.
build_tree() {
  local dir=$1 type=$2 log=$logs/build-${1//\//_}
  shift 2
  if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null &&
         cmake --build "$dir" -j "$jobs"; } >"$log" 2>&1; then
    echo "== Käännös $dir epäonnistui"
    grep -E -B2 -A12 'error|FAILED' "$log" | head -60
    return 1
  fi
}

echo "== Käännös: $build ja $asan (ASan + UBSan); $fuzz (libFuzzer) käännetään ja ajetaan samalla"
build_tree "$build" RelWithDebInfo & normal_pid=$!
build_tree "$asan" Debug -DKVL_SANITIZE=ON & asan_pid=$!
# The harnesses run (a fixed number of executions each, seed 1) as soon as
# they are built, beside the other builds and the tests.
"$here/run-fuzz.sh" fixed "$fuzz" >"$logs/fuzz" 2>&1 & fuzz_pid=$!
status=0
wait $normal_pid || status=1
wait $asan_pid || status=1
if [ $status -ne 0 ]; then
  wait $fuzz_pid
  exit 1
fi
echo "   ($SECONDS s)"

# ctest fails when a selection finds no test, so that a broken discovery
# is not taken for a pass.
run_ctest() {
  local dir=$1 out=$2
  shift 2
  ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@" >"$out" 2>&1
}

echo "== Testit (tavallinen ja ASan + UBSan) yhtä aikaa"
run_ctest "$build" "$logs/normal" -j "$jobs" -LE terminal & normal_pid=$!
run_ctest "$asan" "$logs/asan" -j "$jobs" -LE terminal & asan_pid=$!
normal=0 asanStatus=0
wait $normal_pid || normal=1
wait $asan_pid || asanStatus=1
echo "   ($SECONDS s: muut testit valmiit, terminaalitestit alkavat)"
# The terminal tests of both builds, while only the fuzzers still run.
run_ctest "$build" "$logs/normal-terminal" -j 4 -L terminal & normal_pid=$!
run_ctest "$asan" "$logs/asan-terminal" -j 4 -L terminal & asan_pid=$!
wait $normal_pid || normal=1
wait $asan_pid || asanStatus=1
echo "   ($SECONDS s: terminaalitestit valmiit)"
fuzzStatus=0
wait $fuzz_pid || fuzzStatus=1
echo "   ($SECONDS s: sumeistus valmis)"

summary() { grep -E 'tests passed|Total Test time' "$1"; }
echo "== Testit (tavallinen käännös)"
if [ $normal -eq 0 ]; then summary "$logs/normal"; summary "$logs/normal-terminal"
else cat "$logs/normal" "$logs/normal-terminal"; status=1; fi
echo "== Testit (AddressSanitizer + UndefinedBehaviorSanitizer)"
if [ $asanStatus -eq 0 ]; then summary "$logs/asan"; summary "$logs/asan-terminal"
else cat "$logs/asan" "$logs/asan-terminal"; status=1; fi
echo "== Sumeistus (libFuzzer, siemen 1)"
cat "$logs/fuzz"
[ $fuzzStatus -eq 0 ] || status=1
exit $status
