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
