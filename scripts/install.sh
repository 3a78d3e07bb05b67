#!/usr/bin/env bash
# A complete installation in PREFIX: the programs, the archivers, the shipped
# text files, DATA/, REPLY/ and KUVELO.INI. Existing KUVELO.INI, DATA/ and
# REPLY/ are never overwritten.
set -euo pipefail
build=$1
prefix=$2
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
for p in kvlluku kvlavaa kvlvast kvlclean kvlinfo kvlsiirto PKUNZIP PKZIP; do
  if [ -x "$build/bin/$p" ]; then
    install -m 0755 "$build/bin/$p" "$prefix/$p"
  fi
done
for f in "$src"/data/*; do
  [ -f "$f" ] && install -m 0644 "$f" "$prefix/$(basename "$f")"
done
mkdir -p "$prefix/DATA" "$prefix/REPLY"
"$src/scripts/write-ini.sh" "$prefix"
echo "KUVELO asennettu hakemistoon $prefix"
