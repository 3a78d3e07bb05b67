#!/usr/bin/env bash
# The mail run's fetch against plain curl: bench/fetch/run.sh [BUILD] [ROUNDS]
# A 50 MB packet from the tests' own FTP host on a loopback port, fetched by
# kvlsiirto (into a hidden name, flushed, checked as a ZIP, renamed) and by
# `curl -s -o F` followed by `sync F`, round by round side by side. Exits 1
# when kvlsiirto's median takes more than 1.1 times curl's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-11}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kvlsiirto >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/kvlfetch.XXXXXX")
host_pid=
cleanup() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The packet: CONTROL.DAT, MESSAGES.DAT and 50 MB that do not compress.
/usr/bin/python3 - "$work/BENCH.QWK" <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("CONTROL.DAT", "Bench-BBS\r\nHelsinki\r\n0\r\nSysop\r\n0,BENCH\r\n01-01-2026,00:00:00\r\nKALLE\r\n\r\n0\r\n0\r\n0\r\n0\r\nYleinen\r\n")
    z.writestr("MESSAGES.DAT", b"Produced by bench".ljust(128) + os.urandom(50 * 1024 * 1024 - 128))
PY
mkdir -p "$work/root" "$work/home" "$work/inst/PAKETIT" "$work/inst/VASTAUS" "$work/curl"
cp "$build/bin/kvlsiirto" "$work/inst/"
printf 'KUVELO\r\n1.0\r\n%s/inst/PAKETIT/\r\n%s/inst/VASTAUS/\r\n' "$work" "$work" >"$work/inst/KUVELO.INI"
printf 'machine 127.0.0.1 login kalle password salainen\n' >"$work/home/.netrc"
chmod 600 "$work/home/.netrc"

/usr/bin/python3 "$root/tests/transfer/test_host.py" --mode ftp --root "$work/root" --port-file "$work/port" \
  >"$work/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 1 150); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { cat "$work/host.log"; exit 1; }
port=$(cat "$work/port")
url="ftp://kalle@127.0.0.1:$port/"
printf 'BENCH %s tls=ei aikaraja=30\r\n' "$url" >"$work/inst/YHTEYDET.TXT"

now() { date +%s.%N; }
ours=()
theirs=()
for r in $(seq 1 "$rounds"); do
  # The host deletes a packet once sent, as a board does: served again each time.
  cp "$work/BENCH.QWK" "$work/root/BENCH.QWK"
  rm -f "$work/inst/PAKETIT/"*
  t0=$(now)
  HOME="$work/home" "$work/inst/kvlsiirto" </dev/null >"$work/out.txt"
  t1=$(now)
  cmp -s "$work/BENCH.QWK" "$work/inst/PAKETIT/BENCH.QWK" || { cat "$work/out.txt"; echo "kvlsiirto: paketti ei täsmää"; exit 1; }
  cp "$work/BENCH.QWK" "$work/root/BENCH.QWK"
  rm -f "$work/curl/F"
  t2=$(now)
  curl -s --netrc-file "$work/home/.netrc" -o "$work/curl/F" "${url}BENCH.QWK"
  sync "$work/curl/F"
  t3=$(now)
  cmp -s "$work/BENCH.QWK" "$work/curl/F" || { echo "curl: paketti ei täsmää"; exit 1; }
  ours+=("$(echo "$t1 - $t0" | bc)")
  theirs+=("$(echo "$t3 - $t2" | bc)")
  printf 'kierros %d: kvlsiirto %.3f s, curl + sync %.3f s\n' "$r" "${ours[-1]}" "${theirs[-1]}"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
m_ours=$(median "${ours[@]}")
m_theirs=$(median "${theirs[@]}")
ratio=$(echo "scale=3; $m_ours / $m_theirs" | bc)
printf 'mediaani: kvlsiirto %.3f s, curl + sync %.3f s, suhde %.2f (raja 1.10)\n' "$m_ours" "$m_theirs" "$ratio"
if [ "$(echo "$ratio > 1.10" | bc)" = 1 ]; then exit 1; fi
