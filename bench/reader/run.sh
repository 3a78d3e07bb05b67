#!/usr/bin/env bash
# Builds and runs the reader benchmark: bench/reader/run.sh [BUILD]
# Prints the time per key, then (when valgrind is there) the instructions
# per key of each phase from a callgrind run. Target: under 200 000.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_reader >/dev/null
LC_ALL=C "$build/bin/bench_reader"
command -v valgrind >/dev/null || { echo "valgrind missing: no instruction counts"; exit 0; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
LC_ALL=C valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$build/bin/bench_reader" >/dev/null 2>"$out/log"
# Dump 1 holds the Right keys, dump 2 the Down keys.
status=0
for part in 1:right:1304 2:down:581; do
  IFS=: read -r n name keys <<<"$part"
  total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out/cg.$n")
  echo "$name: $((total / keys)) instructions per key ($total for $keys keys)"
  if [ $((total / keys)) -ge 200000 ]; then
    echo "$name: above the target of 200 000 instructions per key" >&2
    status=1
  fi
done

# Bytes the curses terminal writes per Right key, in a tmux pane.
command -v tmux >/dev/null || { echo "tmux missing: no terminal bytes"; exit "$status"; }
inst="$out/inst"
mkdir -p "$inst/DATA" "$inst/REPLY"
cmake --build "$build" --target kvlluku >/dev/null
cp "$build/bin/kvlluku" "$inst/"
printf 'KUVELO\r\n1.00\r\n%s/\r\n%s/\r\n%s/\r\nvi\r\n%s/\r\n%s/\r\n' "$inst" "$inst" "$inst" "$inst" "$inst" >"$inst/KUVELO.INI"
"$build/bin/bench_reader" "$inst"
sock="kvl_bench_reader_$$"
tm() { timeout 10 tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$out"' EXIT
wait_for() {
  for _ in $(seq 200); do
    tm capture-pane -p -t b | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "timed out waiting for: $1" >&2
  return 1
}
LC_ALL=C.UTF-8 tm new-session -d -x 80 -y 25 -s b "cd '$inst' && TERM=screen ./kvlluku"
wait_for "Mittauslauta"
tm send-keys -t b Enter
wait_for "1/1305"
tm pipe-pane -t b -o "cat > '$out/bytes'"
keys=200
for i in $(seq $keys); do tm send-keys -t b Right; done
wait_for "$((keys + 1))/1305"
sleep 0.2
tm pipe-pane -t b
bytes=$(wc -c <"$out/bytes")
echo "terminal: $((bytes / keys)) bytes per Right key ($bytes for $keys keys, TERM=screen, UTF-8)"
# The reader is stopped as a closed terminal would stop it and waited for,
# so that it has written its board back before the directory goes.
pane=$(tm display-message -p -t b '#{pane_pid}')
pkill -TERM -P "$pane" || true
for _ in $(seq 200); do
  tm has-session -t b 2>/dev/null || break
  sleep 0.05
done
exit "$status"
