#!/usr/bin/env bash
# Installs the Debian packages Kantrel needs to build, run and test; the
# groups named as arguments add what fuzzing (fuzz), the benchmarks (bench)
# and the Debian package (package) need besides, so that `make run` and
# `make test` on a new machine wait only for their own packages.
# Idempotent: asks apt only for what is missing, and refreshes the package
# lists only when something has to be installed.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config
  # a rebuild after a branch switch or `make clean` compiles only what changed
  ccache
  qt6-base-dev
  libvlc-dev libvlc-bin vlc-plugin-base
  libavformat-dev libavcodec-dev libavutil-dev
  libsndfile1-dev
  # the onsets of a track's sounds
  libaubio-dev
  # playing through the sound server with known timing
  libpulse-dev
  # lyric files in legacy encodings (Shift_JIS, EUC-JP, ...)
  libicu-dev
  # readings of Japanese lines (MeCab and its IPA dictionary in UTF-8)
  libmecab-dev mecab-ipadic-utf8
  # SHA-256 for the lrclib publish challenge (much faster than Qt's own)
  libssl-dev
  # a font with Japanese glyphs, or every label shows boxes
  fonts-noto-cjk
  # Qt's own dialogs and buttons in Japanese
  qt6-translations-l10n
  # tests (the ffmpeg program encodes the tracks the decoder tests read)
  clang-format xvfb xauth ffmpeg
  # independent readers of the exports: xmllint checks TTML, PyYAML reads the Lyricsfile
  libxml2-utils python3-yaml
  # installing: icon rendering and the validators the install test runs
  librsvg2-bin desktop-file-utils appstream shared-mime-info
  # helper scripts and the tests' stand-in servers
  python3
  # the sound-server tests and the heard-time benchmark play through a private
  # sound server and record it
  pulseaudio pulseaudio-utils
)

for group in "$@"; do
  case "$group" in
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # the second dictionary the reading measure compares; the speech the
    # onset snap's measure times; the keys the heard-time measure presses in
    # the window
    bench) packages+=(hyperfine time imagemagick mecab-naist-jdic espeak-ng libxtst-dev) ;;
    # dpkg-shlibdeps reads the package's dependencies off the executable
    package) packages+=(dpkg-dev lintian) ;;
    *) echo "install_deps.sh: unknown group $group (fuzz, bench, package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
