#!/usr/bin/env bash
# Word timing in a shown window on a 10,000-line file: a unit stamp, its
# undo, the lane's repaint and the heap the lines take. $1 is the build folder.
set -euo pipefail
build="${1:?build folder}"
QT_QPA_PLATFORM=offscreen "$build/bench/word_session"
