#!/usr/bin/env bash
# Writes KUVELO.INI with working defaults for the installation in DIR, unless
# one is there already. The file is positional: each setting is its line.
# Like every text file of the system it is in code page 437: under a UTF-8
# locale the paths are converted, and one that code page 437 cannot hold is
# refused. With --check first, only says whether DIR (which need not exist
# yet) would be refused, and writes nothing.
set -euo pipefail
check=no
if [ "${1:-}" = "--check" ]; then
  check=yes
  shift
  dir=$(realpath -m -- "$1")
else
  dir=$(cd "$1" && pwd)
fi
ini="$dir/KUVELO.INI"
if [ -e "$ini" ]; then
  [ "$check" = yes ] && exit 0
  echo "KUVELO.INI on jo olemassa, sitä ei muuteta: $ini"
  exit 0
fi
editor=${VISUAL:-${EDITOR:-}}
if [ -z "$editor" ]; then
  editor=vi
  for e in nano vi; do
    if command -v "$e" >/dev/null 2>&1; then
      editor=$e
      break
    fi
  done
fi
lines=(
  "KUVELO"                 # 1 not interpreted
  "1.0"                    # 2 version
  "$dir/PAKETIT/"          # 3 downloaded .QWK packets
  "$dir/VASTAUKSET/"       # 4 where .REP reply packets are written
  "$dir/"                  # 5 where PKUNZIP and PKZIP are
  "$editor"                # 6 the editor for replies
  "TALLENNETUT/"           # 7 saved messages; the programs run in $dir
  "$dir/"                  # 8 work directory KUVELO$ is made under it
  "Ei"                     # 9 K = delete packets after import
  "Linux-asennus"          # 10 shown by kvlinfo
  ""                       # 11 shown by kvlinfo
)
utf8=no
case "$(locale charmap 2>/dev/null || true)" in
  UTF-8 | utf8) utf8=yes ;;
esac
# Each line as code page 437 bytes; other locales pass their bytes as they are.
cp437=()
for i in "${!lines[@]}"; do
  line=${lines[$i]}
  if [ "$utf8" = yes ]; then
    if ! line=$(printf '%s' "$line" | iconv -f UTF-8 -t CP437 2>/dev/null); then
      echo "Polussa on merkki, jota KUVELO.INI-tiedoston merkistö (koodisivu 437) ei tunne: ${lines[$i]}" >&2
      exit 1
    fi
  fi
  cp437+=("$line")
done
for i in 2 3 4 5 6 7; do
  if [ "$(printf '%s' "${cp437[$i]}" | LC_ALL=C wc -c)" -gt 59 ]; then
    echo "Polku on liian pitkä KUVELO.INI-tiedostoon (yli 59 merkkiä): ${lines[$i]}" >&2
    exit 1
  fi
done
[ "$check" = yes ] && exit 0
mkdir -p "$dir/PAKETIT" "$dir/VASTAUKSET" "$dir/TALLENNETUT"
printf '%s\r\n' "${cp437[@]}" > "$ini"
echo "Kirjoitettu $ini"
