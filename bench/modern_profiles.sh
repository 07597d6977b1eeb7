#!/usr/bin/env bash
# The constant-quality profiles next to "MP4 - H.264 Video" at its fixed
# 1000 kbit/s: for each input (640x360, 20 s: FLV1 + MP3 from the sample
# maker, and H.264 + AAC made from it with "FLV - Flash Video H.264") the
# output's size, vexmora-cli's wall time, PSNR and SSIM of the pictures
# against the input's (computed by the ffmpeg program as a reference tool),
# and whether the output decodes without a message. FFmpeg has no VP6
# encoder, so no VP6 input can be made here.
#   bench/modern_profiles.sh [SECONDS]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
source bench/bench_lib.sh

bench_build vexmora-cli make_sample_flv
cli=$PWD/build/bench/app/vexmora-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/app/make_sample_flv "$work/flv1.flv" "$seconds" 640x360 >/dev/null
"$cli" -q --profile "FLV - Flash Video H.264" --output "$work/made" "$work/flv1.flv" >/dev/null
mv "$work/made/flv1.flv" "$work/h264.flv"

profiles=("MP4 - H.264 Video"
  "MP4 - H.264 web (constant quality, fast start)"
  "MP4 - H.265 / HEVC (constant quality)"
  "WebM - VP9 and Opus (constant quality)"
  "WebM - AV1 and Opus (constant quality)"
  "MKV - AV1 and Opus (constant quality)")

# "psnr ssim" of the pictures of $1 against those of $2.
quality() {
  local log=$work/quality.log
  ffmpeg -hide_banner -nostats -i "$1" -i "$2" \
    -lavfi "[0:v]setpts=PTS-STARTPTS,split[a][c];[1:v]setpts=PTS-STARTPTS,split[b][d];[a][b]psnr;[c][d]ssim" \
    -f null - >"$log" 2>&1 || true
  local psnr ssim
  psnr=$(grep 'PSNR y:' "$log" | grep -o 'average:[0-9.inf]*' | sed 's/average://' | tail -1 || true)
  ssim=$(grep 'SSIM Y:' "$log" | grep -o 'All:[0-9.]*' | sed 's/All://' | tail -1 || true)
  echo "${psnr:-?} ${ssim:-?}"
}

printf '| input | profile | size (kB) | kbit/s | encode (s) | PSNR (dB) | SSIM | decodes cleanly |\n'
printf '|---|---|---:|---:|---:|---:|---:|---|\n'
for input in flv1 h264; do
  for profile in "${profiles[@]}"; do
    rm -rf "$work/out"
    wall=$(measure "$cli" -q --output "$work/out" --profile "$profile" "$work/$input.flv" | cut -d' ' -f1)
    output=$(find "$work/out" -type f | head -1)
    size=$(($(stat -c %s "$output") / 1024))
    rate=$(ffprobe -v error -show_entries format=bit_rate -of csv=p=0 "$output")
    read -r psnr ssim < <(quality "$output" "$work/$input.flv")
    errors=$(ffmpeg -v error -i "$output" -f null - 2>&1 | wc -l)
    clean=$([ "$errors" = 0 ] && echo yes || echo "no ($errors messages)")
    printf '| %s | %s | %d | %d | %s | %s | %s | %s |\n' "$input" "$profile" "$size" $((rate / 1000)) "$wall" \
      "$psnr" "$ssim" "$clean"
  done
done
