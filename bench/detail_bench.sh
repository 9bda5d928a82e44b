#!/usr/bin/env bash
# The zoomed strip's repaint while following playback at 8 s and 60 s across
# an hour-long track, and a tag dragged on a 1,000-line document; then the
# memory of reading that hour with its fine peaks and onsets, against the
# overview alone. Usage: detail_bench.sh BUILD_DIR.
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"
bench_tool detail_repaint "build the detail_repaint target"
hour_track
QT_QPA_PLATFORM=offscreen "$tool"
QT_QPA_PLATFORM=offscreen "$tool" "$out/track60.mp3"
bench_tool read_peaks "build the read_peaks target"
echo
echo "reading the hour (wall, cpu, peak memory):"
for fine in 1 0; do
  line=$( { /usr/bin/time -v "$tool" "$out/track60.mp3" 0 "$fine" >"$out/read.txt"; } 2>&1 |
    awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
  what="with fine peaks and onsets"
  [ "$fine" = 0 ] && what="overview alone"
  echo "  $what: $(cat "$out/read.txt"), $((line / 1024)) MB"
done
echo "targets: repaint and drag move under 4 ms; reading an hour under 120 MB"
