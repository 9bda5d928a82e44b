#!/usr/bin/env bash
# Line commands on a 10,000-line list: stamping, inserting, deleting, undoing
# and importing from the clipboard. $1 is the build folder.
set -euo pipefail
build="${1:?build folder}"
QT_QPA_PLATFORM=offscreen "$build/bench/line_commands"
