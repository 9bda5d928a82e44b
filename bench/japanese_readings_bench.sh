#!/usr/bin/env bash
# Readings of Japanese song lines: the share of words read as sung with each
# installed dictionary (target 97% with the one the program uses first), and
# the time to analyse 10,000 lines (target 1 s). $1 is the build folder.
set -euo pipefail
build="${1:?build folder}"
here="$(cd "$(dirname "$0")" && pwd)"
corpus="$here/../tests/data/japanese_song_readings.txt"
"$build/bench/reading_accuracy" "$corpus" /var/lib/mecab/dic/ipadic-utf8 /var/lib/mecab/dic/naist-jdic
"$build/bench/reading_speed" "$corpus"
