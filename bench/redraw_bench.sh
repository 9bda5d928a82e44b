#!/usr/bin/env bash
# Times redrawing a 4-minute track's peaks in new colours (no decoding).
# Usage: redraw_bench.sh BUILD_DIR. The track is the one waveform_bench.sh times.
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"
shaped_track track4 240 mp3
track="$out/track4.mp3"
"$build/bench/redraw_peaks" "$track" "$out/redraw.png" 21
echo "target: under 30 ms"
