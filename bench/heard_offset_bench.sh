#!/usr/bin/env bash
# What a listener hears against what the playback clock says: a click track
# (WAV, FLAC, MP3, Ogg and M4A at 44.1 kHz, WAV and MP3 at 48 kHz) played
# by the program's AudioPlayer through a private PulseAudio server with a null sink, whose monitor is recorded and dated.
# The last line reads heard_offset_ms median=X p90=Y worst_rate=R, where p90
# is of the absolute error. Targets: at 1.0x |median| <= 10 ms and
# p90 <= 25 ms; at the other rates from 0.5x to 2.0x, after a seek and after
# pause/resume, |median| <= 20 ms. $1 is the build folder.
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"
bench_tool heard_offset "needs libpulse-dev at configure time; run scripts/install_deps.sh" 0
for p in pulseaudio pactl ffmpeg; do
  command -v "$p" >/dev/null || { echo "missing $p (run scripts/install_deps.sh)"; exit 0; }
done

# A 60-second track with a 4 ms burst every 800 ms from 0.3 s on; the
# benchmark reads the exact click positions back from the decoded files.
clicks="if(gte(t,0.3)*lt(mod(t-0.3,0.8),0.004), 0.6*cos(2*PI*3000*mod(t-0.3,0.8)), 0)"
ffmpeg_once -f lavfi -i "aevalsrc='$clicks':s=44100:d=60" -c:a pcm_s16le "$out/clicks.wav"
ffmpeg_once -i "$out/clicks.wav" -b:a 192k "$out/clicks.mp3"
ffmpeg_once -i "$out/clicks.wav" -c:a flac "$out/clicks.flac"
ffmpeg_once -i "$out/clicks.wav" -c:a libvorbis -q:a 5 "$out/clicks.ogg"
ffmpeg_once -i "$out/clicks.wav" -c:a aac -b:a 192k "$out/clicks.m4a"
ffmpeg_once -f lavfi -i "aevalsrc='$clicks':s=48000:d=60" -c:a pcm_s16le "$out/clicks48k.wav"
ffmpeg_once -i "$out/clicks48k.wav" -b:a 192k "$out/clicks48k.mp3"
# KANTREL_HEARD_TRACKS="wav mp3" measures only those of the tracks below.
tracks=()
for name in ${KANTREL_HEARD_TRACKS:-wav mp3 flac ogg m4a wav48k mp348k}; do
  case "$name" in
    wav48k) f=clicks48k.wav ;;
    mp348k) f=clicks48k.mp3 ;;
    *) f="clicks.$name" ;;
  esac
  ffmpeg -v error -i "$out/$f" -f s16le -ac 1 -ar 44100 -y "$out/$f.raw"
  tracks+=("$name=$out/$f:$out/$f.raw")
done

# The server lives in a folder of its own: it never sees or touches a user's
# sound server, and it ends with this script (or by itself when left idle).
runtime="$(mktemp -d)"
cleanup() {
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
start_private_sound_server "$runtime"

echo "load: $(uptime | sed 's/.*load average: //')"
"$tool" kantrel_bench "${tracks[@]}" 2>"${KANTREL_HEARD_LOG:-/dev/null}"
echo "load: $(uptime | sed 's/.*load average: //')"
