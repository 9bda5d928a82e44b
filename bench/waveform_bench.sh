#!/usr/bin/env bash
# Times the waveform renderer against the decode floor (ffmpeg decoding to
# nothing) and a peer that draws the same kind of picture, and measures peak
# memory. Usage: waveform_bench.sh BUILD_DIR. Test tracks are cached in bench/out/.
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"
bench_tool waveform_render "build the waveform_render target"
shaped_track track4 240 mp3 ogg flac m4a
hour_track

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
