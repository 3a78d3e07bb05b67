#!/usr/bin/env bash
# A demo installation under build/demo/, then the whole cycle through the
# tests' own board host on a loopback port (explicit-TLS FTP with a
# self-signed certificate made here and pinned): kvlsiirto fetches the
# sample packet, kvlavaa imports it, the reader opens on a terminal, kvlvast
# packs the replies and kvlsiirto sends them; then the host is stopped. The
# base and the replies of an earlier demo are kept; --fresh starts over. A
# second sample packet, exactly as today's hosts write it, lies in the
# packet folder as if downloaded and is imported beside it.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
demo=${KVL_DEMO_DIR:-$build/demo}
host="$demo-host"
rm -rf "$host"
if [ "${2:-}" = "--fresh" ]; then
  rm -rf "$demo"
elif [ -d "$demo/REPLY" ]; then
  echo "== Edellisen demon viestikanta ja vastaukset säilyvät (make demo FRESH=1 aloittaa alusta)"
fi
# The programs are installed anew; KUVELO.INI, DATA/ and REPLY/ stay.
"$src/scripts/install.sh" "$build" "$demo" >/dev/null
mkdir -p "$host/kansio" "$host/koti"
echo "== Demoasennus: $demo"

host_pid=
stop_host() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
}
trap stop_host EXIT

sample=$(ls "$build"/sample/DEMOBBS.QWK 2>/dev/null || true)
[ -n "$sample" ] || { echo "Näytepakettia ei ole: aja make build"; exit 1; }
id=$(basename "$sample" .QWK)
cp "$sample" "$host/kansio/"

# The board: its certificate, its folder, its user; the password in a
# .netrc of the demo's own home.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
  -keyout "$host/key.pem" -out "$host/cert.pem" 2>/dev/null
pin=$(openssl x509 -in "$host/cert.pem" -pubkey -noout | openssl pkey -pubin -outform der |
      openssl dgst -sha256 -binary | base64)
/usr/bin/python3 "$src/tests/transfer/test_host.py" --mode ftps --root "$host/kansio" \
  --port-file "$host/portti" --cert "$host/cert.pem" --key "$host/key.pem" >"$host/loki.txt" 2>&1 &
host_pid=$!
for _ in $(seq 1 150); do
  [ -s "$host/portti" ] && break
  sleep 0.1
done
[ -s "$host/portti" ] || { echo "Testipalvelin ei käynnistynyt:"; cat "$host/loki.txt"; exit 1; }
port=$(cat "$host/portti")
printf 'machine 127.0.0.1 login kalle password salainen\n' >"$host/koti/.netrc"
chmod 600 "$host/koti/.netrc"
printf '# Demon BBS testipalvelimella\r\n%s ftp://kalle@127.0.0.1:%s/ aikaraja=10 pin=sha256//%s\r\n' \
  "$id" "$port" "$pin" >"$demo/YHTEYDET.TXT"
echo "== Testipalvelin (FTP + AUTH TLS) portissa $port; YHTEYDET.TXT:"
cat "$demo/YHTEYDET.TXT"
export HOME="$host/koti"

echo "== Haetaan posti (kvlsiirto)"
"$demo/kvlsiirto" </dev/null
todays="$build/sample/NYKYBBS.QWK"
if [ -f "$todays" ]; then
  cp "$todays" "$demo/PAKETIT/"
  echo "== Näytepaketti $(basename "$todays") pakettikansioon"
fi
echo "== Tuodaan paketit (kvlavaa)"
"$demo/kvlavaa" </dev/null

if [ -t 0 ] && [ -t 1 ]; then
  echo "== Avataan lukija (kvlluku); vastaa F5:llä, Esc lopettaa"
  "$demo/kvlluku" || true
else
  echo "== Lukija (kvlluku) avataan vain päätteessä; ohitetaan"
  # What the reader would have stored for one reply to the sysop, unless
  # an earlier demo left replies of its own.
  if [ ! -e "$demo/REPLY/$id.KND" ]; then
    echo "== Kirjoitetaan näytevastaus"
    printf '1\r\n0 1 0 0 \343SYSOP\343Demon vastaus\343        \r\n' >"$demo/REPLY/$id.KND"
    printf 'Kiitos, KUVELO toimii.\r\n' >"$demo/REPLY/$id.0"
  fi
fi

if ls "$demo"/REPLY/*.KND >/dev/null 2>&1; then
  echo "== Pakataan vastaukset (kvlvast)"
  "$demo/kvlvast" </dev/null
  cp "$demo/VASTAUKSET/$id.REP" "$host/pakattu.REP" 2>/dev/null || true
  echo "== Lähetetään vastaukset (kvlsiirto)"
  "$demo/kvlsiirto" </dev/null || true
  if [ -f "$host/kansio/$id.REP" ] && cmp -s "$host/kansio/$id.REP" "$host/pakattu.REP"; then
    echo "== Testipalvelin sai vastauspaketin $id.REP tavu tavulta sellaisena kuin kvlvast sen teki"
  fi
  ls -l "$demo/LAHETETYT/" 2>/dev/null || true
fi

echo "== Tiivistetään viestitiedostot (kvlclean)"
"$demo/kvlclean" </dev/null || true
echo

echo "== Versiot:"
for p in kvlluku kvlavaa kvlvast kvlclean kvlinfo kvlsiirto; do
  stamp=$("$demo/$p" '#')
  echo "$p: ${stamp%$'\r'}"
done
echo "== Viestikanta: $demo/DATA"
ls -l "$demo/DATA"
