#!/usr/bin/env bash
# Builds the lyric-text fuzz target (CMake, KANTREL_FUZZ=ON: libFuzzer, ASan and
# UBSan) into build-fuzz/ and runs it for a bounded time (FUZZ_SECONDS,
# default 120). Exits non-zero when the fuzzer finds a crash or a broken
# property.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-120}"
jobs="${FUZZ_JOBS:-1}"
cxx="${FUZZ_CXX:-clang++}"

mkdir -p "$out/corpus" "$out/artifacts"

cmake -S "$root" -B "$out" -DKANTREL_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
fuzzer="$out/fuzz/fuzz_lyrics"
cmake --build "$out" --target fuzz_lyrics

# A few seeds so the fuzzer starts from real lyric files, not from nothing.
seed() { printf '%b' "$2" >"$out/corpus/seed_$1"; }
seed lrc '[ti:Song]\n[ar:Band]\n[offset:-150]\n[00:12.34]First\n\n[00:20.00]\n[01:23.45]Next\r\n'
seed bom '\xef\xbb\xbf[ti:x]\n[by:edito\n  [al:a]\n'
seed digits '[\xef\xbc\x90\xef\xbc\x91:\xef\xbc\x92\xef\xbc\x93.\xef\xbc\x94\xef\xbc\x95]\xe6\xad\x8c\xe2\x80\xa8x\xc2\x85'
seed sjis '[00:04.11]\x82\xd0\x82\xa9\x82\xe8\x82\xaa\x96\x9e\x82\xbf\x82\xc4\r\n'
seed utf16 '\xff\xfe[\x000\x000\x00]\x00g0\x8a0\n\x00'
seed tags '[00:01.00][00:02.00] [1:02:03][100:00.00]abc[00:12.345]\xe3\x80\x80\n'

cd "$out"
parallel=()
if [ "$jobs" -gt 1 ]; then
    parallel=(-fork="$jobs")
fi
"$fuzzer" -max_total_time="$seconds" "${parallel[@]}" \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1 "$out/corpus"
