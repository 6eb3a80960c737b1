#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs cfgscan.exe in DOSBox, headless: its ROM is not one of the maker's,
# so the program must print the refusal text and nothing else.
#   dosbox_refusal.sh EXE
set -euo pipefail
exe=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/c"
cp "$exe" "$tmp/c/CFGSCAN.EXE"
cat > "$tmp/dosbox.conf" <<'CONF'
[sdl]
fullscreen=false
output=surface
[render]
frameskip=0
[cpu]
core=normal
cycles=fixed 10000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
[serial]
serial1=disabled
serial2=disabled
CONF
HOME=$tmp/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 30 \
  dosbox -conf "$tmp/dosbox.conf" -c "mount c $tmp/c" -c "c:" -c "CFGSCAN.EXE > OUT.TXT" -c exit \
  > "$tmp/dosbox.log" 2>&1 || { echo "DOSBox failed:"; cat "$tmp/dosbox.log"; exit 1; }
out=$(ls "$tmp/c" | grep -ix out.txt || true)
[ -n "$out" ] || { echo "DOSBox left no OUT.TXT"; cat "$tmp/dosbox.log"; exit 1; }
printf 'This program is not supported on this computer\r\n' > "$tmp/expected"
if ! cmp -s "$tmp/expected" "$tmp/c/$out"; then
  echo "cfgscan.exe in DOSBox printed:"
  od -c "$tmp/c/$out" | head -20
  exit 1
fi
echo "cfgscan.exe in DOSBox: refused with the expected text"
