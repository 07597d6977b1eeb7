#!/usr/bin/env bash
# The cost of the overlay hook: the same conversion through the component with
# and without a picture and text stamped on every frame, in alternating runs.
#   bench/overlay_overhead.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

bash scripts/setup.sh --bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMORA_BUILD_BENCH=ON >/dev/null
cmake --build build/bench --target make_sample_flv overlay_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/app/make_sample_flv "$work/input.flv" 60 640x360 >/dev/null

for _ in $(seq "$runs"); do
  for mode in plain overlay; do
    /usr/bin/time -f "%e" -a -o "$work/$mode" build/bench/bench/overlay_bench "$mode" "$work/input.flv" "$work/$mode.mp4" >/dev/null 2>&1
  done
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
plain=$(median "$work/plain")
overlay=$(median "$work/overlay")
awk -v p="$plain" -v o="$overlay" -v r="$runs" 'BEGIN {
  printf "median of %d alternating runs: without hook %.2fs, with overlay hook %.2fs, ratio %.3f\n", r, p, o, o / p }'
