#!/usr/bin/env bash
# Reading a track into peaks on several threads against one thread and
# against ffmpeg decoding to nothing, on 5- and 60-minute tracks: wall time,
# CPU per thread, peak memory. Usage: parallel_read_bench.sh BUILD_DIR.
# Test tracks are cached in bench/out/.
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"
bench_tool read_peaks "build the read_peaks target"
shaped_track track5 300 mp3 ogg flac m4a
hour_track

echo "cores: $(nproc), load before: $(cut -d' ' -f1-3 /proc/loadavg)"
median() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][${2}]['median'])" "$1"; }

printf "%-12s %9s %9s %9s %9s %9s\n" file threads_s one_s floor_s thr/floor thr/one
for file in track5.mp3 track5.ogg track5.flac track5.m4a track60.mp3; do
  in="$out/$file"
  runs=7
  [ "$file" = track60.mp3 ] && runs=3
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$out/read_$file.json" \
    "$tool $in 0" "$tool $in 1" "ffmpeg -v error -i $in -f null -" >/dev/null
  p=$(median "$out/read_$file.json" 0); s=$(median "$out/read_$file.json" 1); f=$(median "$out/read_$file.json" 2)
  python3 -c "import sys; p,s,f=map(float,sys.argv[1:]); print('%-12s %9.3f %9.3f %9.3f %9.2f %9.2f' % ('$file',p,s,f,p/f,p/s))" "$p" "$s" "$f"
done

echo
echo "CPU per thread (one run each):"
for file in track5.mp3 track60.mp3; do
  echo "  $file threads: $("$tool" "$out/$file" 0)"
  echo "  $file one:     $("$tool" "$out/$file" 1)"
  echo "  $file ffmpeg:  $( { /usr/bin/time -f 'wall %e s  cpu %U+%S s' ffmpeg -v error -i "$out/$file" -f null - ; } 2>&1 )"
done

echo
echo "peak memory (maximum resident set size):"
for file in track5.mp3 track60.mp3; do
  for threads in 0 1; do
    kb=$(/usr/bin/time -v "$tool" "$out/$file" "$threads" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
    echo "  $file threads=$threads: $((kb / 1024)) MB"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "targets on 2 idle cores: threads wall <= 0.6x floor for mp3; <= 100 MB for the hour"
