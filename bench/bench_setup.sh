# shellcheck shell=bash
# Sourced by the benchmark scripts in this folder, after their
# `set -euo pipefail`, with the build folder as the script's $1. Sets here
# (this folder), build (the build folder, absolute) and out (bench/out, where
# generated tracks are kept between runs).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
out="$here/out"
mkdir -p "$out"

# Sets tool to the benchmark program $1 of the build folder, or says what is
# missing ($2) and ends the script with status $3, 1 unless given: a program
# that needs an optional library ends it with 0, as a skip.
bench_tool() {
  tool="$build/bench/$1"
  [ -x "$tool" ] && return 0
  echo "missing $tool ($2)"
  exit "${3:-1}"
}

# ffmpeg with the given arguments writing the file named last, unless it is
# there already. The file appears only once complete, so an interrupted run
# leaves no half track for the next one to take as made.
ffmpeg_once() {
  local target="${!#}"
  [ -f "$target" ] && return 0
  local partial
  partial="$(dirname "$target")/partial.$(basename "$target")"
  ffmpeg -v error "${@:1:$#-1}" -y "$partial"
  mv "$partial" "$target"
}

# $2 made of $1 seconds of 44.1 kHz stereo with some shape to it: a tone and
# pink noise, swelling and fading, the channels not alike.
shaped_audio() {
  ffmpeg_once -f lavfi -i "sine=frequency=220:sample_rate=44100:duration=$1" \
    -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=$1:amplitude=0.3" \
    -filter_complex "[0][1]amix=inputs=2,volume='0.5+0.5*sin(t/7)':eval=frame,pan=stereo|c0=c0|c1=0.8*c0" \
    "$2"
}

# $out/$1.wav, $2 seconds of shaped audio, and the same encoded at ffmpeg's
# defaults into every further extension given: shaped_track track4 240 mp3 ogg.
shaped_track() {
  local name="$1" seconds="$2" ext
  shift 2
  shaped_audio "$seconds" "$out/$name.wav"
  for ext in "$@"; do
    ffmpeg_once -i "$out/$name.wav" "$out/$name.$ext"
  done
}

# $out/track60.mp3, an hour of shaped audio, made once for every benchmark.
hour_track() {
  shaped_audio 3600 "$out/track60.mp3"
}

# A PulseAudio server of the script's own, with a null sink named
# kantrel_bench, answering in the folder $1 (which the caller made and
# removes): the programs this script starts play to it through the
# environment set here, and never see or touch a user's sound server. Sets
# server to its pid, for the caller to stop; ends the script when it does
# not start.
start_private_sound_server() {
  local folder="$1"
  export XDG_RUNTIME_DIR="$folder" PULSE_RUNTIME_PATH="$folder/pulse" PULSE_STATE_PATH="$folder/state"
  export HOME="$folder" PULSE_SERVER="unix:$folder/native"
  local as_root=()
  [ "$(id -u)" -eq 0 ] && as_root=(--system=no --disallow-exit=no)
  pulseaudio -n -F /dev/null --daemonize=no --exit-idle-time=60 --log-target=stderr --log-level=error \
    "${as_root[@]}" --load="module-native-protocol-unix auth-anonymous=1 socket=$folder/native" \
    --load="module-null-sink sink_name=kantrel_bench rate=48000" 2>"$folder/server.log" &
  # shellcheck disable=SC2034 # the caller stops it
  server=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || { echo "the private sound server did not start:"; cat "$folder/server.log"; exit 1; }
}
