#!/usr/bin/env bash
# A complete installation in PREFIX: the programs, the archivers, the shipped
# text files, DATA/, REPLY/, KUVELO.INI and an example YHTEYDET.TXT. Existing
# KUVELO.INI, YHTEYDET.TXT, DATA/ and REPLY/ are never overwritten.
set -euo pipefail
build=$1
prefix=$2
src=$(cd "$(dirname "$0")/.." && pwd)
# A path KUVELO.INI cannot hold is refused before anything is copied.
"$src/scripts/write-ini.sh" --check "$prefix"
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
# The boards of kvlsiirto: a commented example, never over the user's own.
if [ ! -e "$prefix/YHTEYDET.TXT" ]; then
  if [ "$(locale charmap 2>/dev/null)" = "UTF-8" ]; then
    install -m 0644 "$src/scripts/yhteydet-esimerkki.txt" "$prefix/YHTEYDET.TXT"
  else
    iconv -f UTF-8 -t CP437 "$src/scripts/yhteydet-esimerkki.txt" > "$prefix/YHTEYDET.TXT"
  fi
fi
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
