#!/usr/bin/env bash
# vexmora-cli against the ffmpeg program on the jobs a user runs: one file
# with the MP4 H.264 profile, one file with the FLV profile, four files two at
# a time against ffmpeg run two at a time, and a 60 s file beside a 10 s one
# (the long file runs on alone for most of the run). Same encoders, bit
# rates, sample rate and channels; ffmpeg keeps its default threading. Inputs
# are 640x360 FLV1 + MP3 files of the project's sample maker. Prints medians
# of alternating runs with the ratios vexmora/ffmpeg, then the outputs'
# streams and durations.
#   bench/cli_vs_ffmpeg.sh [RUNS]   (default 3)
# ffmpeg runs at the nice value of the conversion workers (10, the default
# priority setting), so that a busy machine slows both alike.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
source bench/bench_lib.sh

bench_build vexmora-cli make_sample_flv
cli=$PWD/build/bench/app/vexmora-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs=()
for i in 1 2 3 4; do
  build/bench/app/make_sample_flv "$work/in$i.flv" 60 640x360 >/dev/null
  inputs+=("$work/in$i.flv")
done
build/bench/app/make_sample_flv "$work/short.flv" 10 640x360 >/dev/null

mp4_profile="MP4 / MOV / MKV Video/MP4 - H.264 Video"
mp4_settings=(-c:v libx264 -b:v 1000k -c:a aac -b:a 128k -ar 44100 -ac 2)
flv_profile="Flash Video/FLV - Flash Video"
flv_settings=(-c:v flv -b:v 800k -c:a libmp3lame -b:a 96k -ar 44100 -ac 2)

# Sets `command` to vexmora-cli converting into FOLDER, which is emptied
# before the program starts, so that only the conversion is timed.
vexmora_into() {
  local folder=$1
  shift
  command=(bash -c 'rm -rf "$1" && shift && exec "$@"' _ "$folder" "$cli" --output "$folder" "$@")
}

# ffmpeg over the inputs, two at a time, each at the workers' nice value:
#   ffmpeg_pairs.sh OUT_FOLDER INPUT...   (settings: $mp4_settings)
cat >"$work/ffmpeg_pairs.sh" <<'SCRIPT'
out=$1
shift
mkdir -p "$out"
for input in "$@"; do
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
  # shellcheck disable=SC2086
  nice -n 10 ffmpeg -v error -y -i "$input" $SETTINGS "$out/$(basename "$input" .flv).mp4" &
done
wait
SCRIPT

echo "vexmora-cli / ffmpeg, median of $runs alternating runs, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
vexmora_into "$work/v_mp4" --profile "$mp4_profile" "${inputs[0]}"
compare "one file, MP4 H.264 profile" "${command[@]}" -- \
  nice -n 10 ffmpeg -v error -y -i "${inputs[0]}" "${mp4_settings[@]}" "$work/f_one.mp4"
vexmora_into "$work/v_flv" --profile "$flv_profile" "${inputs[0]}"
compare "one file, FLV profile" "${command[@]}" -- \
  nice -n 10 ffmpeg -v error -y -i "${inputs[0]}" "${flv_settings[@]}" "$work/f_one.flv"
vexmora_into "$work/v_four" --profile "$mp4_profile" --threads 2 "${inputs[@]}"
compare "four files, two at a time, MP4" "${command[@]}" -- \
  env SETTINGS="${mp4_settings[*]}" bash "$work/ffmpeg_pairs.sh" "$work/f_four" "${inputs[@]}"
vexmora_into "$work/v_mixed" --profile "$mp4_profile" --threads 2 "${inputs[0]}" "$work/short.flv"
compare "60 s beside 10 s, two at a time" "${command[@]}" -- \
  env SETTINGS="${mp4_settings[*]}" bash "$work/ffmpeg_pairs.sh" "$work/f_mixed" "${inputs[0]}" "$work/short.flv"

# Streams and duration of every output, as ffprobe reads them.
describe() {
  ffprobe -v error -show_entries \
    format=duration:stream=codec_name,width,height,pix_fmt,avg_frame_rate,sample_rate,channels,nb_frames \
    -of compact=p=0 "$1" | paste -sd' '
}
echo
echo "outputs (ffprobe):"
for output in v_mp4/in1.mp4 v_four/in1.mp4 v_mixed/in1.mp4 f_one.mp4 v_flv/in1.flv f_one.flv; do
  printf '  %-15s %s\n' "$output" "$(describe "$work/$output")"
done
if [ "$(describe "$work/v_mp4/in1.mp4")" = "$(describe "$work/v_four/in1.mp4")" ] &&
  [ "$(describe "$work/v_mp4/in1.mp4")" = "$(describe "$work/v_mixed/in1.mp4")" ]; then
  echo "a file converted alone and beside another: same streams and duration"
else
  echo "a file converted alone and beside another: DIFFERENT streams or duration"
  exit 1
fi
