#!/usr/bin/env bash
# Builds the normal build, the ASan + UBSan build and the fuzz harnesses side
# by side; the harnesses run (a fixed number of executions each, seed 1) once
# built, and the tests of each build once that build is done. The tests
# labelled `terminal` (tmux sessions, processes killed at a moment, lock
# waits) start once both builds are compiled, so that they never meet a
# machine loaded by compiling, and run before everything else still running
# (the other tests, the fuzzers), which takes the time they spend waiting.
# Prints the time of each phase.
# Usage: scripts/run-tests.sh <build> <asan build> [fuzz build]
set -uo pipefail
build=$1
asan=$2
fuzz=${3:-build/fuzzers}
here=$(dirname "$0")
jobs=${JOBS:-$(nproc)}
# The normal and sanitizer builds run side by side with the fuzz build and
# share the processors in the ratio of their work (the normal build's g++
# has about half as much again), as more compilers at once than processors
# only take memory and time (measured: at 15 jobs each on 15 processors they
# end later than at 8). The fuzz build, smaller and first, takes them all.
normal_build_jobs=$(( (jobs * 3 + 4) / 5 )) asan_build_jobs=$(( (jobs * 2 + 4) / 5 ))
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
  local dir=$1 build_jobs=$2 type=$3 log=$logs/build-${1//\//_}
  shift 3
  if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null &&
         cmake --build "$dir" -j "$build_jobs"; } >"$log" 2>&1; then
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
# a test failed. Once built, <dir>.built tells the terminal tests so; the
# other tests then yield to them.
build_and_test() {
  local dir=$1 out=$2 mark=$3
  shift 3
  renice -n 5 -p $BASHPID >/dev/null
  build_tree "$dir" "$@" || { touch "$mark.failed"; return 2; }
  touch "$mark.built"
  phase "$dir käännetty, sen muut testit alkavat"
  renice -n 10 -p $BASHPID >/dev/null
  run_ctest "$dir" "$out" -j "$jobs" -LE terminal || return 1
  phase "$dir: muut testit valmiit"
}

echo "== Käännös: $build ja $asan (ASan + UBSan); $fuzz (libFuzzer) käännetään ja ajetaan samalla"
phase "alku"
# Three priorities share the machine. The four slowest harnesses (run-fuzz.sh
# builds and starts them first) run longer than anything else here and come
# first, as do the terminal tests, which mostly wait; then the two builds and
# the other harnesses' build (niceness 5); the other tests and the other
# harnesses' runs (10) take the time left, most of it while the terminal
# tests wait on their terminals.
FUZZ_BUILD_NICE=5 FUZZ_NICE=10 "$here/run-fuzz.sh" fixed "$fuzz" >"$logs/fuzz" 2>&1 & fuzz_pid=$!
build_and_test "$build" "$logs/normal" "$logs/normal" $normal_build_jobs RelWithDebInfo & normal_pid=$!
# The sanitizer build is clang's, as the fuzz harnesses': with both
# sanitizers at -O0 it compiles the tests in half the time g++ takes, and
# the code is checked by a second compiler.
build_and_test "$asan" "$logs/asan" "$logs/asan" $asan_build_jobs Debug -DKVL_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++ & asan_pid=$!
built() { [ -e "$logs/normal.built" ] && [ -e "$logs/asan.built" ]; }
failed() { [ -e "$logs/normal.failed" ] || [ -e "$logs/asan.failed" ]; }
while ! built && ! failed; do sleep 0.2; done
if failed; then
  wait $normal_pid $asan_pid $fuzz_pid
  exit 1
fi
phase "terminaalitestit alkavat"
run_ctest "$build" "$logs/normal-terminal" -j $normal_terminal_jobs -L terminal & normal_terminal_pid=$!
run_ctest "$asan" "$logs/asan-terminal" -j $asan_terminal_jobs -L terminal & asan_terminal_pid=$!
normal=0 asanStatus=0 status=0
wait $normal_terminal_pid || normal=1
wait $asan_terminal_pid || asanStatus=1
phase "terminaalitestit valmiit"
wait $normal_pid || normal=1
wait $asan_pid || asanStatus=1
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
