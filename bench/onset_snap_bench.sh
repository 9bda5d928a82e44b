#!/usr/bin/env bash
# Whether the stamp's snap to onsets helps: spoken syllables (espeak-ng,
# English and Japanese kana) at known times, alone and over a soft backing,
# stamped with scattered presses. Usage: onset_snap_bench.sh BUILD_DIR.
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"
bench_tool onset_snap "build the onset_snap target"
command -v espeak-ng >/dev/null || { echo "espeak-ng is missing (scripts/install_deps.sh bench)"; exit 0; }
syl="$out/syllables"
mkdir -p "$syl"
clips=()
for word in la ta ka pa ma na da sa go be hey one two three love night day sing; do
  [ -f "$syl/en_$word.wav" ] || espeak-ng -v en-us -s 200 -w "$syl/en_$word.wav" "$word"
  clips+=("$syl/en_$word.wav")
done
i=0
for kana in か さ た な は ま や ら わ こ そ と の ほ も よ ろ; do
  [ -f "$syl/ja_$i.wav" ] || espeak-ng -v ja -s 200 -w "$syl/ja_$i.wav" "$kana"
  clips+=("$syl/ja_$i.wav")
  i=$((i + 1))
done
"$tool" "$out" "${clips[@]}"
echo "the setting stays off unless the snap lowers the errors on the backed tracks"
