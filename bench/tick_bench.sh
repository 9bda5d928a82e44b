#!/usr/bin/env bash
# Cost of one playback tick with the highlight, on a 10,000-line list and a
# 1000 x 220 picture. $1 is the build folder.
set -euo pipefail
build="${1:?build folder}"
QT_QPA_PLATFORM=offscreen "$build/bench/tick_cost"
