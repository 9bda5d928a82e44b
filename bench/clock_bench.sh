#!/usr/bin/env bash
# Playback clock precision against wall time, with libVLC's silent output.
# Target: max_deviation_ms <= 15 and max_backstep_ms = 0 on the last line.
set -euo pipefail
build="${1:-build}"
"$build/bench/clock_precision" 2>/dev/null
