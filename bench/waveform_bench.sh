#!/usr/bin/env bash
# Times the waveform renderer against the decode floor (ffmpeg decoding to
# nothing) and a peer that draws the same kind of picture, and measures peak
# memory. Usage: waveform_bench.sh BUILD_DIR. Test tracks are cached in bench/out/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
tool="$build/bench/waveform_render"
out="$here/out"
mkdir -p "$out"
[ -x "$tool" ] || { echo "missing $tool (build the waveform_render target)"; exit 1; }

# A 4-minute 44.1 kHz stereo track with some shape to it, in every format.
if [ ! -f "$out/track4.wav" ]; then
  ffmpeg -v error -f lavfi -i "sine=frequency=220:sample_rate=44100:duration=240" \
    -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=240:amplitude=0.3" \
    -filter_complex "[0][1]amix=inputs=2,volume='0.5+0.5*sin(t/7)':eval=frame,pan=stereo|c0=c0|c1=0.8*c0" \
    -y "$out/track4.wav"
fi
for ext in mp3 ogg flac m4a; do
  [ -f "$out/track4.$ext" ] || ffmpeg -v error -i "$out/track4.wav" -y "$out/track4.$ext"
done
if [ ! -f "$out/track60.mp3" ]; then
  ffmpeg -v error -stream_loop 14 -i "$out/track4.wav" -t 3600 -y "$out/track60.mp3"
fi

median() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][${2}]['median'])" "$1"; }

printf "%-12s %10s %10s %10s %9s %9s\n" file tool_s floor_s peer_s tool/floor tool/peer
for file in track4.mp3 track4.ogg track4.flac track4.m4a track4.wav track60.mp3; do
  in="$out/$file"
  runs=7
  [ "$file" = track60.mp3 ] && runs=3
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$out/$file.json" \
    "$tool $in $out/tool.png 1000 220" \
    "ffmpeg -v error -i $in -f null -" \
    "ffmpeg -v error -i $in -filter_complex showwavespic=s=1000x220 -frames:v 1 -y $out/peer.png" \
    >/dev/null
  t=$(median "$out/$file.json" 0); f=$(median "$out/$file.json" 1); p=$(median "$out/$file.json" 2)
  python3 -c "import sys; t,f,p=map(float,sys.argv[1:]); print(f'%-12s %10.3f %10.3f %10.3f %9.2f %9.2f' % ('$file',t,f,p,t/f,t/p))" "$t" "$f" "$p"
done

echo
echo "peak memory (maximum resident set size):"
for file in track4.mp3 track60.mp3; do
  kb=$(/usr/bin/time -v "$tool" "$out/$file" "$out/tool.png" 1000 220 2>&1 | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
  echo "  $file: $((kb / 1024)) MB"
done
echo "targets: 4-min mp3 <= 1.10x floor and < 0.7x peer; 60-min mp3 <= 1.10x floor, <= 100 MB"
