#!/usr/bin/env bash
# Makes the demo disc's background music: a short, gentle loop (C - Am - F - G
# arpeggios over a soft pad), written as MP3.
set -euo pipefail
out=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
notes=(C4 E4 G4 C5  A3 C4 E4 A4  F3 A3 C4 F4  G3 B3 D4 G4)
parts=()
i=0
for n in "${notes[@]}"; do
  sox -n -r 44100 -c 2 "$tmp/n$i.wav" synth 0.3 pluck "$n" fade q 0.005 0.3 0.25 vol 0.6
  parts+=("$tmp/n$i.wav")
  i=$((i + 1))
done
sox "${parts[@]}" "$tmp/melody.wav"
sox -n -r 44100 -c 2 "$tmp/pad.wav" synth 1.2 sine C3 sine E3 synth 1.2 sine A2 sine C3 : \
  synth 1.2 sine F2 sine A2 : synth 1.2 sine G2 sine B2 vol 0.15 2>/dev/null \
  || sox -n -r 44100 -c 2 "$tmp/pad.wav" synth 4.8 sine C3 vol 0.12
sox -m "$tmp/melody.wav" "$tmp/pad.wav" "$tmp/loop.wav" norm -3
lame --quiet -b 96 "$tmp/loop.wav" "$out"
