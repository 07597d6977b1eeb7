#!/usr/bin/env bash
# Keeping the streams against re-encoding them: a 60 s 640x360 H.264 + AAC
# FLV (the sample maker's file converted with "FLV - Flash Video H.264") into
# MP4 with "MP4 - keep original video and sound" and with "MP4 - H.264
# Video". Prints the medians of alternating runs of vexmora-cli and the
# ratio of their wall times (the goal: at least 50).
#   bench/remux_speed.sh [RUNS]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
source bench/bench_lib.sh

bench_build vexmora-cli make_sample_flv
cli=$PWD/build/bench/app/vexmora-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/app/make_sample_flv "$work/sample.flv" 60 640x360 >/dev/null
"$cli" -q --profile "FLV - Flash Video H.264" --output "$work/h264" "$work/sample.flv" >/dev/null
input=$work/h264/sample.flv
echo "input: $(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$input" | paste -sd+) $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$input") s"

# vexmora-cli into an emptied folder, so that only the conversion is timed.
run() { bash -c 'rm -rf "$1" && shift && exec "$@"' _ "$work/out" "$cli" -q --output "$work/out" --profile "$1" "$input"; }
export -f run
export work cli input
: >"$work/keep.txt"
: >"$work/encode.txt"
for _ in $(seq "$runs"); do
  measure bash -c 'run "MP4 - keep original video and sound"' >>"$work/keep.txt"
  measure bash -c 'run "MP4 - H.264 Video"' >>"$work/encode.txt"
done
keep=$(cut -d' ' -f1 "$work/keep.txt" | median)
encode=$(cut -d' ' -f1 "$work/encode.txt" | median)
awk -v k="$keep" -v e="$encode" 'BEGIN {
  printf "MP4 - keep original video and sound  wall %6.2fs\n", k
  printf "MP4 - H.264 Video                    wall %6.2fs\n", e
  printf "re-encoding / keeping: %.0fx\n", e / (k > 0 ? k : 0.01) }'
