#!/usr/bin/env bash
# Times redrawing a 4-minute track's peaks in new colours (no decoding).
# Usage: redraw_bench.sh BUILD_DIR. Uses the track waveform_bench.sh caches.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
out="$here/out"
mkdir -p "$out"
track="$out/track4.mp3"
if [ ! -f "$track" ]; then
  ffmpeg -v error -f lavfi -i "sine=frequency=220:sample_rate=44100:duration=240" \
    -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=240:amplitude=0.3" \
    -filter_complex "[0][1]amix=inputs=2,pan=stereo|c0=c0|c1=0.8*c0" -y "$track"
fi
"$build/bench/redraw_peaks" "$track" "$out/redraw.png" 21
echo "target: under 30 ms"
