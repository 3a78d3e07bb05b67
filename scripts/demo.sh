#!/usr/bin/env bash
# A fresh demo installation under build/demo/, then the whole cycle on the
# bundled sample packets (a classic board and one as today's hosts write it):
# import, read (only on a terminal), pack, clean.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
demo="$build/demo"
rm -rf "$demo"
"$src/scripts/install.sh" "$build" "$demo" >/dev/null
echo "== Demoasennus: $demo"

# The classic board's packet and one exactly as today's hosts write it.
samples=$(ls "$build"/sample/*.QWK 2>/dev/null || true)
if [ -n "$samples" ]; then
  for sample in $samples; do
    cp "$sample" "$demo/PAKETIT/"
    echo "== Näytepaketti $(basename "$sample")"
  done
  echo "== Tuodaan näytepaketit (kvlavaa)"
  "$demo/kvlavaa" </dev/null
fi

if [ -t 0 ] && [ -t 1 ]; then
  echo "== Avataan lukija (kvlluku); Esc lopettaa"
  "$demo/kvlluku" || true
else
  echo "== Lukija (kvlluku) avataan vain päätteessä; ohitetaan"
fi

if ls "$demo"/REPLY/*.KND >/dev/null 2>&1; then
  echo "== Pakataan vastaukset (kvlvast)"
  "$demo/kvlvast" </dev/null
  ls -l "$demo"/VASTAUKSET/ || true
fi

echo "== Tiivistetään viestitiedostot (kvlclean)"
"$demo/kvlclean" </dev/null || true
echo

echo "== Versiot:"
for p in kvlluku kvlavaa kvlvast kvlclean kvlinfo; do
  stamp=$("$demo/$p" '#')
  echo "$p: ${stamp%$'\r'}"
done
echo "== Viestikanta: $demo/DATA"
ls -l "$demo/DATA"
