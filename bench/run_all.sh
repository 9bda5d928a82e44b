#!/usr/bin/env bash
# Runs every benchmark script in this folder (bench/*_bench.sh) against the
# build folder given as $1. Benchmarks report figures; they never fail a build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
for script in "$here"/*_bench.sh; do
  [ -e "$script" ] || continue
  echo "=== $(basename "$script" .sh)"
  bash "$script" "$build"
  echo
done
