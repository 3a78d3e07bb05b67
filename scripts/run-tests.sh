#!/usr/bin/env bash
# Builds the normal build, the ASan + UBSan build and the fuzz harnesses side
# by side; the harnesses run (a fixed number of executions each, seed 1) once
# built, and the tests of each build once that build is done. The tests
# labelled `terminal` (tmux sessions, processes killed at a moment, lock
# waits) run last, once everything else but the fuzzers is done, so that they
# never meet a machine loaded by compiling. Prints the time of each phase.
# Usage: scripts/run-tests.sh <build> <asan build> [fuzz build]
set -uo pipefail
build=$1
asan=$2
fuzz=${3:-build/fuzzers}
here=$(dirname "$0")
jobs=${JOBS:-$(nproc)}
# Terminal tests at once: they mostly wait (on tmux, on timeouts, on the
# test hosts), so several share a core; the slower sanitizer build gets more
# of them, so that both builds' end together.
normal_terminal_jobs=10 asan_terminal_jobs=14
export LC_ALL=C
# The sanitizers' options; the normal build's programs ignore them.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

logs=$(mktemp -d "${TMPDIR:-/tmp}/kvl-make-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT

# The moment of each phase, and the machine's load (other work slows it).
phase() { echo "   ($SECONDS s: $1; kuormitus $(cut -d' ' -f1 /proc/loadavg 2>/dev/null))"; }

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

# ctest fails when a selection finds no test, so that a broken discovery
# is not taken for a pass.
run_ctest() {
  local dir=$1 out=$2
  shift 2
  ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@" >"$out" 2>&1
}

# One tree built, then its other tests: ends 2 when the build failed, 1 when
# a test failed.
build_and_test() {
  local dir=$1 out=$2
  shift 2
  build_tree "$dir" "$@" || return 2
  phase "$dir käännetty, sen muut testit alkavat"
  run_ctest "$dir" "$out" -j "$jobs" -LE terminal || return 1
  phase "$dir: muut testit valmiit"
}

echo "== Käännös: $build ja $asan (ASan + UBSan); $fuzz (libFuzzer) käännetään ja ajetaan samalla"
phase "alku"
# The harnesses run (a fixed number of executions each, seed 1) as soon as
# they are built, beside the other builds and the tests. Three priorities
# share the machine: the slowest harness (run-fuzz.sh builds it first) runs
# longer than anything else here and comes first; then the two builds and
# their tests, the way to the terminal tests; the other harnesses take what
# is left (FUZZ_NICE) and have time enough while the terminal tests wait.
FUZZ_NICE=10 "$here/run-fuzz.sh" fixed "$fuzz" >"$logs/fuzz" 2>&1 & fuzz_pid=$!
later() { renice -n 5 -p $BASHPID >/dev/null; "$@"; }
later build_and_test "$build" "$logs/normal" RelWithDebInfo & normal_pid=$!
# The sanitizer build is clang's, as the fuzz harnesses': with both
# sanitizers at -O0 it compiles the tests in half the time g++ takes, and
# the code is checked by a second compiler.
later build_and_test "$asan" "$logs/asan" Debug -DKVL_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++ & asan_pid=$!
wait $normal_pid; normal=$?
wait $asan_pid; asanStatus=$?
status=0
if [ $normal -eq 2 ] || [ $asanStatus -eq 2 ]; then
  wait $fuzz_pid
  exit 1
fi
phase "terminaalitestit alkavat"
# The terminal tests of both builds, while only the fuzzers still run.
run_ctest "$build" "$logs/normal-terminal" -j $normal_terminal_jobs -L terminal & normal_pid=$!
run_ctest "$asan" "$logs/asan-terminal" -j $asan_terminal_jobs -L terminal & asan_pid=$!
wait $normal_pid || normal=1
wait $asan_pid || asanStatus=1
phase "terminaalitestit valmiit"
fuzzStatus=0
wait $fuzz_pid || fuzzStatus=1
phase "sumeistus valmis"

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
# The processor time of everything above (user, system), beside the wall time.
times >"$logs/times"
echo "== Aika: $SECONDS s; suoritinaika (käyttäjä, järjestelmä): $(tail -1 "$logs/times")"
exit $status
