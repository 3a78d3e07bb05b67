#!/usr/bin/env bash
# A demo installation under build/demo/, then the whole cycle on the bundled
# sample packet: import, read (only on a terminal), pack, clean. The base and
# the replies of an earlier demo are kept; --fresh starts over.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
demo=${KVL_DEMO_DIR:-$build/demo}
if [ "${2:-}" = "--fresh" ]; then
  rm -rf "$demo"
elif [ -d "$demo/REPLY" ]; then
  echo "== Edellisen demon viestikanta ja vastaukset säilyvät (make demo FRESH=1 aloittaa alusta)"
fi
# The programs are installed anew; KUVELO.INI, DATA/ and REPLY/ stay.
"$src/scripts/install.sh" "$build" "$demo" >/dev/null
echo "== Demoasennus: $demo"

sample=$(ls "$build"/sample/*.QWK 2>/dev/null | head -n 1 || true)
if [ -n "$sample" ]; then
  cp "$sample" "$demo/PAKETIT/"
  echo "== Tuodaan näytepaketti $(basename "$sample") (kvlavaa)"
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
