#!/usr/bin/env bash
# Times the engine against the ffmpeg program on the same conversion, in
# alternating runs, and prints median wall time, CPU time and peak memory with
# the ratios engine/ffmpeg.
#   bench/engine_vs_ffmpeg.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/bench_lib.sh

bench_build convert_bench make_sample_flv
tool=build/bench/bench/convert_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/input.flv"
build/bench/app/make_sample_flv "$input" 60 640x360 >/dev/null

echo "median of $runs alternating runs, engine/ffmpeg"
compare "libx264 800k + aac 128k, 1 thread" "$tool" convert x264 "$input" "$work/e.mp4" -- \
  ffmpeg -v error -threads 1 -i "$input" -c:v libx264 -b:v 800k -threads 1 -c:a aac -b:a 128k -y "$work/f.mp4"
compare "flv1 800k + mp3 128k, 1 thread" "$tool" convert flv1 "$input" "$work/e.flv" -- \
  ffmpeg -v error -threads 1 -i "$input" -c:v flv -b:v 800k -threads 1 -c:a libmp3lame -b:a 128k -y "$work/f.flv"
compare "x264 job, both default threading" "$tool" convert x264 "$input" "$work/e.mp4" -- \
  ffmpeg -v error -i "$input" -c:v libx264 -b:v 800k -c:a aac -b:a 128k -y "$work/f.mp4"
