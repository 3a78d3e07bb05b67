#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang++ and runs them side by side (at
# most nproc at once): each first over its saved corpus (fuzz/corpus/<harness>/),
# then fuzzing.
# Usage: scripts/run-fuzz.sh <seconds>|fixed|build|coverage [build directory,
#        default build/fuzzers, for coverage build/fuzz-coverage]
#   <seconds>  each harness fuzzes that long with a random seed (make fuzz)
#   fixed      each harness makes its fixed number of executions below with
#              seed 1, so that a run repeats itself (make test)
#   build      only configures and builds the harnesses
#   coverage   builds them for source-based coverage, runs each over its saved
#              corpus and its fixed executions, and prints per harness its
#              line coverage and whether each inner function it is there to
#              reach (Reaches below) ran; fails when one did not
# Fails when a harness crashes, leaks, hangs or a sanitizer reports; the
# input that did it is left in <build>/artifacts/.
set -uo pipefail
mode=${1:?usage: run-fuzz.sh <seconds>|fixed|build|coverage [build dir]}
if [ "$mode" = coverage ]; then build=${2:-build/fuzz-coverage}; else build=${2:-build/fuzzers}; fi
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export LC_ALL=C

# Executions per harness in `fixed` mode: what each made in 20 s of the
# earlier sequential run (seed 1, the larger of two measured runs, rounded up),
# so that no harness fuzzes less than it did then.
declare -A FixedRuns=(
  [fuzz_area_file]=7400
  [fuzz_boards_file]=40000
  [fuzz_control_file]=10800
  [fuzz_index]=25600
  [fuzz_info_lines]=86000
  [fuzz_message_import]=6700
  [fuzz_pkunzip]=37500
  [fuzz_reply_index]=33900
  [fuzz_reply_packet]=63100
  [fuzz_text_block]=17200
  [fuzz_text_reader]=72800
  [fuzz_headers_dat]=40000
  [fuzz_utf8]=80000
  [fuzz_key_decoder]=80000
  [fuzz_config]=30000
  [fuzz_help_file]=4000
)

# The inner functions each harness is there to reach, as the coverage report
# names them (qualified as far as needed, separated by '|').
declare -A Reaches=(
  [fuzz_message_import]="HeadersFile::read|HeadersFile::find|headersSectionOffset|splitHeadersLine|validSequence|convertOne|utf8TextToCp437"
  [fuzz_headers_dat]="HeadersFile::read|HeadersFile::keep|HeadersFile::find|HeadersFile::sortByOffset|headersSectionOffset|splitHeadersLine|sameWord"
  [fuzz_utf8]="validSequence|convertOne|convertBlock|asciiStandIn|cp437ToUtf8|utf8ToCp437|appendUtf8"
  [fuzz_key_decoder]="decodeKey|decodeEscape|decodeSequence|altKey|tildeKey|extendedKey"
  [fuzz_config]="readReaderConfig|readImporterConfig|readPackerConfig|configOnFileSystem|localPath"
  [fuzz_help_file]="showHelp|TextViewer::load|TextViewer::handleKey|TextViewer::scroll|TextViewer::draw"
)

coverage_flag=OFF
[ "$mode" = coverage ] && coverage_flag=ON
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKVL_FUZZ=ON -DKVL_FUZZ_COVERAGE=$coverage_flag >/dev/null || exit 1
fi
build_harnesses() {
  cmake --build "$build" --target "$1" -j "$(nproc)" >/dev/null || {
    cmake --build "$build" --target "$1" -j 1 2>&1 | tail -40
    wait  # a harness already running
    exit 1
  }
}
# When fuzzing, the harnesses that take longest to run (slowest first) are
# built one by one and set running while the others are built (below).
Slowest=(fuzz_text_block fuzz_area_file fuzz_control_file fuzz_message_import)
if [ "$mode" = build ] || [ "$mode" = coverage ]; then
  build_harnesses kvl_fuzzers
  echo "fuzz: harnesses built after $SECONDS s"
  [ "$mode" = build ] && exit 0
else
  build_harnesses "${Slowest[0]}"
  echo "fuzz: ${Slowest[0]} built after $SECONDS s"
fi

# The harnesses write and remove files at every execution: in memory, when
# there is a place for it, they run several times faster.
scratch_root=${TMPDIR:-/tmp}
[ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm

# One harness's coverage: its saved corpus and fixed executions, profiled.
cover_one() {
  local harness=$1 name work scratch profile report sources status=0 fn ran
  name=$(basename "$harness")
  work=$(mktemp -d "$scratch_root/kvl-cov-$name.XXXXXX")
  scratch=$(mktemp -d "$scratch_root/kvl-cov-$name-scratch.XXXXXX")
  profile="$build/coverage/$name"
  rm -rf "$profile" && mkdir -p "$profile"
  [ -d "fuzz/corpus/$name" ] && cp "fuzz/corpus/$name"/* "$work"/ 2>/dev/null
  LLVM_PROFILE_FILE="$profile/%p.profraw" TMPDIR="$scratch" "$harness" -seed=1 \
    -runs="${FixedRuns[$name]:-10000}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 "$work" \
    >"$profile/run.log" 2>&1 || { echo "$name: the run FAILED (see $profile/run.log)"; status=1; }
  rm -rf "$work" "$scratch"
  llvm-profdata merge -sparse "$profile"/*.profraw -o "$profile/merged.profdata" || return 1
  mapfile -t sources < <(git ls-files 'platform/*.cpp' 'common/*.cpp' 'importer/*.cpp' 'toolkit/*.cpp' \
    'reader/*.cpp' 'packer/*.cpp' 'archiver/*.cpp' 'maintenance/*.cpp' 'info/*.cpp')
  # Per function: its demangled name and how many of its lines ran.
  report="$profile/functions.txt"
  llvm-cov report -show-functions -instr-profile="$profile/merged.profdata" "$harness" "${sources[@]}" 2>/dev/null |
    awk 'NF == 10 && $4 ~ /%$/ { n = $1; sub(/^[^:]*\.(cpp|h):/, "", n); print n, $5 - $6 }' | c++filt >"$report"
  echo "$name: $(llvm-cov report -instr-profile="$profile/merged.profdata" "$harness" "${sources[@]}" 2>/dev/null |
    awk '$1 == "TOTAL" { print "lines", $10, "and regions", $4, "of the code it links" }')"
  [ -n "${Reaches[$name]:-}" ] || return $status
  IFS='|' read -ra wanted <<<"${Reaches[$name]}"
  for fn in "${wanted[@]}"; do
    # Lines run by every function of that name (overloads, copies in headers).
    ran=$(grep -E "(^|::)${fn}(\(|<| |\[)" "$report" | awk '{ s += $NF } END { print s + 0 }')
    if [ "$ran" -gt 0 ]; then
      printf '  covered      %-28s %6d lines run\n' "$fn" "$ran"
    else
      printf '  NOT COVERED  %s\n' "$fn"
      status=1
    fi
  done
  return $status
}

if [ "$mode" = coverage ]; then
  # Side by side, each report printed whole in the harnesses' order.
  mkdir -p "$build/coverage"
  running=0
  for harness in "$build"/fuzz/fuzz_*; do
    if [ "$running" -ge "$(nproc)" ]; then
      wait -n
      running=$((running - 1))
    fi
    { cover_one "$harness"; echo $? >"$build/coverage/$(basename "$harness").status"; } \
      >"$build/coverage/$(basename "$harness").report" 2>&1 &
    running=$((running + 1))
  done
  wait
  status=0
  for harness in "$build"/fuzz/fuzz_*; do
    name=$(basename "$harness")
    cat "$build/coverage/$name.report"
    [ "$(cat "$build/coverage/$name.status" 2>/dev/null)" = 0 ] || status=1
  done
  exit $status
fi

artifacts="$build/artifacts"
results="$build/results"
rm -rf "$results"
mkdir -p "$artifacts" "$results"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Runs one harness; its one-line summary goes to $results/<name>, and the
# file's first word is "ok" or "FAILED".
fuzz_one() {
  local harness=$1 name saved work scratch log limit what runs
  name=$(basename "$harness")
  saved="fuzz/corpus/$name"
  work=$(mktemp -d "$scratch_root/kvl-$name.XXXXXX")
  # The harness's scratch files; libFuzzer may end without running exit
  # handlers, so they are removed here.
  scratch=$(mktemp -d "$scratch_root/kvl-$name-scratch.XXXXXX")
  [ -d "$saved" ] && cp "$saved"/* "$work"/ 2>/dev/null
  log="$build/$name.log"
  # The saved corpus alone, every input once.
  if ! TMPDIR="$scratch" "$harness" -runs=0 -timeout=10 -rss_limit_mb=2048 "$work" >"$log" 2>&1; then
    echo "FAILED $name: saved corpus FAILED (see $log)" >"$results/$name"
    rm -rf "$work" "$scratch"
    return
  fi
  if [ "$mode" = fixed ]; then
    limit=(-seed=1 -runs="${FixedRuns[$name]:?no fixed run count for $name in run-fuzz.sh}")
    what="seed 1"
  else
    limit=(-max_total_time="$mode")
    what="$mode s"
    # FUZZ_SEED fixes the mutations of a timed run too.
    [ -n "${FUZZ_SEED:-}" ] && limit+=(-seed="$FUZZ_SEED")
  fi
  if TMPDIR="$scratch" "$harness" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "ok $name: ${runs:-?} executions ($what), corpus $(ls "$work" | wc -l)" >"$results/$name"
  else
    { echo "FAILED $name: FAILED (see $log, inputs in $artifacts)"
      grep -m3 -E 'ERROR|SUMMARY|harness check' "$log"; } >"$results/$name"
  fi
  rm -rf "$work" "$scratch"
}

slots=$(nproc)
running=0
for harness in "${Slowest[@]}"; do
  [ "$harness" = "${Slowest[0]}" ] || build_harnesses "$harness"
  fuzz_one "$build/fuzz/$harness" &
  running=$((running + 1))
done
# FUZZ_BUILD_NICE and FUZZ_NICE: the niceness of the other harnesses' build
# and of their runs. make test gives them the time the builds and tests
# leave, as the slowest one, started first, is the one that ends last.
if [ -n "${FUZZ_BUILD_NICE:-}" ]; then renice -n "$FUZZ_BUILD_NICE" -p $$ >/dev/null; fi
build_harnesses kvl_fuzzers
echo "fuzz: harnesses built after $SECONDS s"
if [ -n "${FUZZ_NICE:-}" ]; then renice -n "$FUZZ_NICE" -p $$ >/dev/null; fi
harnesses=("$build"/fuzz/fuzz_*)
[ -x "${harnesses[0]}" ] || { echo "fuzz: no harnesses in $build/fuzz"; exit 1; }
for harness in "${harnesses[@]}"; do
  [[ " ${Slowest[*]} " == *" $(basename "$harness") "* ]] && continue
  if [ "$running" -ge "$slots" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$harness" &
  running=$((running + 1))
done
wait

status=0
total=0
for harness in "${harnesses[@]}"; do
  name=$(basename "$harness")
  if [ ! -f "$results/$name" ]; then
    echo "$name: no result"
    status=1
    continue
  fi
  read -r verdict line <"$results/$name"
  [ "$verdict" = ok ] || status=1
  echo "$line"
  tail -n +2 "$results/$name"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -1)
  total=$((total + ${runs:-0}))
done
echo "fuzz: $total executions in all"
exit $status
