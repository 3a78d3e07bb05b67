#!/usr/bin/env bash
# A complete installation in PREFIX: the programs, the archivers, the shipped
# text files, DATA/, REPLY/ and KUVELO.INI. Existing KUVELO.INI, DATA/ and
# REPLY/ are never overwritten.
set -euo pipefail
build=$1
prefix=$2
src=$(cd "$(dirname "$0")/.." && pwd)
# A path KUVELO.INI cannot hold is refused before anything is copied.
"$src/scripts/write-ini.sh" --check "$prefix"
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
for p in kvlluku kvlavaa kvlvast kvlclean kvlinfo PKUNZIP PKZIP; do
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
# Where the packets go: line 3 of KUVELO.INI, in the terminal's form.
packets=$(sed -n 3p "$prefix/KUVELO.INI" | tr -d '\r')
case "$(locale charmap 2>/dev/null || true)" in
  UTF-8 | utf8) packets=$(printf '%s' "$packets" | iconv -f CP437 -t UTF-8 2>/dev/null || printf '%s' "$packets") ;;
esac
case "$packets" in
  /*) ;;
  *) packets="$prefix/$packets" ;;
esac
echo "Lataa QWK-paketit hakemistoon $packets"
echo "ja tuo ne viestikantaan: $prefix/kvlavaa"
echo "Lue ja vastaa: $prefix/kvlluku   (vastaukset pakataan: $prefix/kvlvast)"
