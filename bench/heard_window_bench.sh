#!/usr/bin/env bash
# The heard time of the tags a user stamps in the window: the program is
# started on a click track and a lyric with a line per click, on a private X
# server and a private PulseAudio server with a null sink; Enter is pressed
# through XTEST the moment each click is heard on the sink's monitor, and the
# tags are read back from the program's draft. One line per condition
# (track format, rate, how playing got there), then
# heard_window_ms median=X p90=Y worst=CONDITION, where p90 is of the absolute
# error and worst the condition whose median is furthest from 0.
# KANTREL_HEARD_RUNS (default 2) and KANTREL_HEARD_ONLY ("wav 1.00x|seek")
# choose how much is measured; at the defaults this takes about 10 minutes.
# $1 is the build folder.
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"
bench_tool heard_window "needs libpulse-dev and libxtst-dev at configure time; run scripts/install_deps.sh bench" 0
program="$build/app/kantrel"
[ -x "$program" ] || { echo "missing $program (build the target kantrel)"; exit 1; }
for p in pulseaudio pactl ffmpeg Xvfb; do
  command -v "$p" >/dev/null || { echo "missing $p (run scripts/install_deps.sh bench)"; exit 0; }
done

# 60 ms chirps from 600 to 2400 Hz, the first at 1.0 s and the rest 0.8 to
# 1.4 s apart, never twice the same distance in a row: a key pressed on a
# beat instead of on the sound would show. The benchmark reads the exact
# positions back from each decoded file.
positions=()
p=1.0
for k in $(seq 0 30); do
  positions+=("$p")
  p="$(awk -v p="$p" -v k="$k" 'BEGIN { f = k * 0.618034; printf "%.3f", p + 0.8 + 0.6 * (f - int(f)) }')"
done
chirps="0"
for p in "${positions[@]}"; do
  chirps="$chirps+between(t,$p,$p+0.06)*0.6*sin(2*PI*(600*(t-$p)+15000*(t-$p)*(t-$p)))"
done
for rate in 44100 48000; do
  ffmpeg_once -f lavfi -i "aevalsrc='$chirps':s=$rate:d=36" -c:a pcm_s16le "$out/chirps$rate.wav"
done
ffmpeg_once -i "$out/chirps44100.wav" "$out/chirps44100.flac"
ffmpeg_once -i "$out/chirps44100.wav" -c:a libmp3lame -b:a 192k "$out/chirps44100.mp3"
ffmpeg_once -i "$out/chirps44100.wav" -c:a libvorbis -q:a 5 "$out/chirps44100.ogg"
ffmpeg_once -i "$out/chirps44100.wav" -c:a aac -b:a 192k "$out/chirps44100.m4a"
ffmpeg_once -i "$out/chirps48000.wav" -c:a libmp3lame -b:a 192k "$out/chirps48000.mp3"
lyrics="$out/chirps.txt"
for k in $(seq "${#positions[@]}"); do echo "行$k"; done >"$lyrics"

tracks=()
for f in wav:chirps44100.wav flac:chirps44100.flac mp3:chirps44100.mp3 ogg:chirps44100.ogg \
  m4a:chirps44100.m4a wav48k:chirps48000.wav mp348k:chirps48000.mp3; do
  name="${f%%:*}" file="$out/${f#*:}"
  [ -f "$file.raw" ] || ffmpeg -v error -i "$file" -f s16le -ac 1 -ar 44100 -y "$file.raw"
  tracks+=("$name=$file:$file.raw")
done

# Both servers live in a folder of their own: neither sees nor touches a
# user's display or sound server, and both end with this script.
runtime="$(mktemp -d)"
cleanup() {
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null && wait "$xserver" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
start_private_sound_server "$runtime"

# The first display number no server holds; the window's coordinates are
# measured at this screen size.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp 2>"$runtime/xvfb.log" &
xserver=$!
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "the X server did not start:"; cat "$runtime/xvfb.log"; exit 1; }

echo "load: $(uptime | sed 's/.*load average: //')"
"$tool" "$program" kantrel_bench "$lyrics" "${tracks[@]}" 2>"${KANTREL_HEARD_LOG:-/dev/null}"
echo "load: $(uptime | sed 's/.*load average: //')"
