#!/usr/bin/env bash
# Makes the clips of the voice readout (install/sys/*.wav): the number words
# of a score and the short phrases said instead of it for a card that needs
# review, in Mandarin, spoken by espeak-ng from pinyin (the voice cmn-latn-pinyin reads tone
# numbers; its plain cmn voice mispronounces these words), trimmed of leading
# and trailing silence with sox, normalised, with a short pause at the end so
# that words played one after another do not run together.
# Development tool only: needs espeak-ng and sox; the build does not run it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/install/sys}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# clip name -> pinyin with tone number
declare -A words=(
    [0]=ling2 [1]=yi1 [2]=er4 [3]=san1 [4]=si4 [5]=wu3 [6]=liu4 [7]=qi1 [8]=ba1 [9]=jiu3
    [10]=shi2 [100]=bai3 [dian]=dian3
    [jiancha]="qing3 jian3 cha2" [di]=di4 [ti]=ti2 [kaohaobuqing]="kao3 hao4 bu4 qing1"
    [cuoka]="da2 ti2 ka3 bu2 dui4" [datika]="da2 ti2 ka3"
)
# A word is at most 0.6 s long, a phrase (a name longer than four letters)
# at most 1.6 s.

for name in "${!words[@]}"; do
    espeak-ng -v cmn-latn-pinyin -s 170 -w "$work/$name.wav" "${words[$name]}"
    # silence: drop below 0.2% from the front, reverse, the same, reverse back;
    # then (once the length is known) a 10 ms fade-out, peak at -3 dB and 30 ms of quiet at the end.
    sox "$work/$name.wav" "$work/$name.trimmed.wav" \
        silence 1 0.01 0.2% reverse silence 1 0.01 0.2% reverse
    sox "$work/$name.trimmed.wav" -b 16 -c 1 "$out/$name.wav" \
        fade t 0 -0 0.01 gain -n -3 pad 0 0.03
    length=$(soxi -D "$out/$name.wav")
    limit=0.6
    if [ "${#name}" -gt 4 ]; then limit=1.6; fi
    if awk -v l="$length" -v m="$limit" 'BEGIN { exit !(l >= m) }'; then
        echo "make_clips: $name.wav is $length s long, more than $limit s" >&2
        exit 1
    fi
    printf '%-5s %-6s %s s\n' "$name" "${words[$name]}" "$length"
done
