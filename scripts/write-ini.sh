#!/usr/bin/env bash
# Writes KUVELO.INI with working defaults for the installation in DIR, unless
# one is there already. The file is positional: each setting is its line.
set -euo pipefail
dir=$(cd "$1" && pwd)
ini="$dir/KUVELO.INI"
if [ -e "$ini" ]; then
  echo "KUVELO.INI on jo olemassa, sitä ei muuteta: $ini"
  exit 0
fi
editor=${VISUAL:-${EDITOR:-vi}}
lines=(
  "KUVELO"                 # 1 not interpreted
  "1.0"                    # 2 version
  "$dir/PAKETIT/"          # 3 downloaded .QWK packets
  "$dir/VASTAUKSET/"       # 4 where .REP reply packets are written
  "$dir/"                  # 5 where PKUNZIP and PKZIP are
  "$editor"                # 6 the editor for replies
  "$dir/TALLENNETUT/"      # 7 where saved messages go first
  "$dir/"                  # 8 work directory KUVELO$ is made under it
  "Ei"                     # 9 K = delete packets after import
  "Linux-asennus"          # 10 shown by kvlinfo
  ""                       # 11 shown by kvlinfo
)
for i in 2 3 4 5 6 7; do
  if [ ${#lines[$i]} -gt 59 ]; then
    echo "Polku on liian pitkä KUVELO.INI-tiedostoon (yli 59 merkkiä): ${lines[$i]}" >&2
    exit 1
  fi
done
mkdir -p "$dir/PAKETIT" "$dir/VASTAUKSET" "$dir/TALLENNETUT"
printf '%s\r\n' "${lines[@]}" > "$ini"
echo "Kirjoitettu $ini"
