#!/usr/bin/env bash
# Times the engine against the ffmpeg program on the same conversion, in
# alternating runs, and prints median wall time, CPU time and peak memory with
# the ratios engine/ffmpeg.
#   bench/engine_vs_ffmpeg.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

bash scripts/setup.sh --bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMORA_BUILD_BENCH=ON >/dev/null
cmake --build build/bench --target convert_bench >/dev/null
tool=build/bench/bench/convert_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/input.flv"
"$tool" make-input "$input"

# One measurement: "wall cpu peak_kB" of a command.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare LABEL ENGINE_CMD... -- FFMPEG_CMD...
compare() {
  local label=$1
  shift
  local engine=() ffmpeg=()
  while [ "$1" != "--" ]; do engine+=("$1"); shift; done
  shift
  ffmpeg=("$@")
  : >"$work/engine.txt"
  : >"$work/ffmpeg.txt"
  for _ in $(seq "$runs"); do
    measure "${engine[@]}" >>"$work/engine.txt"
    measure "${ffmpeg[@]}" >>"$work/ffmpeg.txt"
  done
  local ew ec em fw fc fm
  ew=$(cut -d' ' -f1 "$work/engine.txt" | median); fw=$(cut -d' ' -f1 "$work/ffmpeg.txt" | median)
  ec=$(cut -d' ' -f2 "$work/engine.txt" | median); fc=$(cut -d' ' -f2 "$work/ffmpeg.txt" | median)
  em=$(cut -d' ' -f3 "$work/engine.txt" | median); fm=$(cut -d' ' -f3 "$work/ffmpeg.txt" | median)
  awk -v l="$label" -v ew="$ew" -v fw="$fw" -v ec="$ec" -v fc="$fc" -v em="$em" -v fm="$fm" 'BEGIN {
    printf "%-34s wall %6.2fs/%6.2fs = %.3f  cpu %6.2fs/%6.2fs = %.3f  peak %7.0fkB/%7.0fkB = %.3f\n",
           l, ew, fw, ew / fw, ec, fc, ec / fc, em, fm, em / fm }'
}

echo "median of $runs alternating runs, engine/ffmpeg"
compare "libx264 800k + aac 128k, 1 thread" "$tool" convert x264 "$input" "$work/e.mp4" -- \
  ffmpeg -v error -threads 1 -i "$input" -c:v libx264 -b:v 800k -threads 1 -c:a aac -b:a 128k -y "$work/f.mp4"
compare "flv1 800k + mp3 128k, 1 thread" "$tool" convert flv1 "$input" "$work/e.flv" -- \
  ffmpeg -v error -threads 1 -i "$input" -c:v flv -b:v 800k -threads 1 -c:a libmp3lame -b:a 128k -y "$work/f.flv"
compare "x264 job, both default threading" "$tool" convert x264 "$input" "$work/e.mp4" -- \
  ffmpeg -v error -i "$input" -c:v libx264 -b:v 800k -c:a aac -b:a 128k -y "$work/f.mp4"
