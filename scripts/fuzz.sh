#!/usr/bin/env bash
# Builds the lyric-text fuzz target with libFuzzer, ASan and UBSan into
# build-fuzz/ and runs it for a bounded time (FUZZ_SECONDS, default 120).
# Exits non-zero when the fuzzer finds a crash or a broken property.
#
# lrc_file.cpp is left out: it needs <expected>, which clang 14 cannot use
# with libstdc++ 12. The reading it wraps (lyrics_file_reader.cpp) is fuzzed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-120}"
jobs="${FUZZ_JOBS:-1}"
cxx="${FUZZ_CXX:-clang++}"

mkdir -p "$out/corpus" "$out/artifacts"

qt_flags="$(pkg-config --cflags Qt6Core)"
qt_libs="$(pkg-config --libs Qt6Core icu-uc icu-i18n)"

sources=(
    "$root/fuzz/fuzz_lyrics.cpp"
    "$root/lyrics/file_error.cpp"
    "$root/lyrics/lrc_text.cpp"
    "$root/lyrics/lyrics_file_reader.cpp"
    "$root/lyrics/text_decoding.cpp"
    "$root/lyrics/text_rules.cpp"
    "$root/lyrics/time_tag.cpp"
)

# Qt is built with reduced relocations, so everything linking it must be PIC.
"$cxx" -std=c++2b -g -O1 -fPIC -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" $qt_flags "${sources[@]}" $qt_libs -o "$out/fuzz_lyrics"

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
"$out/fuzz_lyrics" -max_total_time="$seconds" "${parallel[@]}" \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1 "$out/corpus"
