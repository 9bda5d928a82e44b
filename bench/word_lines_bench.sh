#!/usr/bin/env bash
# The word timing model on a 10,000-line file of 12 units a line: reading,
# writing, and a unit stamp, in three dialects. $1 is the build folder.
set -euo pipefail
build="${1:?build folder}"
"$build/bench/word_lines"
