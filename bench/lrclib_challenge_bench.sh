#!/usr/bin/env bash
# The lrclib publish challenge: hashes per second on one thread against
# `openssl speed` on one core, and the median time to a nonce at the real
# base target over 20 challenges on two threads. $1 is the build folder.
#
# openssl reports thousands of bytes per second for 64-byte inputs, one hash
# each. A 64-byte input pads to two SHA-256 blocks, while an attempt (a
# 32-byte prefix and a nonce of at most 20 digits) pads to one: the ratio
# flatters the solver by up to twice, and a ratio under 0.5 means OpenSSL's
# kernel would be faster per block.
set -euo pipefail
build="${1:?build folder}"
openssl_hps=0
if command -v openssl >/dev/null; then
  # The line "sha256  <16 B>k <64 B>k ...": the second figure.
  kbytes=$(openssl speed -seconds 3 sha256 2>/dev/null | awk '$1 == "sha256" { print $3 }' | tr -d k)
  openssl_hps=$(awk -v k="$kbytes" 'BEGIN { printf "%.0f", k * 1000 / 64 }')
else
  echo "openssl not installed: no ratio"
fi
"$build/bench/lrclib_challenge" "$openssl_hps" 20
