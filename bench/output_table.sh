#!/usr/bin/env bash
# Converts 60-second flash-and-beep files through the delivered profiles and
# prints, per profile, the lip sync at the first and the last flash against
# the input's own (ms), key frames (IDR, errors after seeking to each), the
# H.264 profile and level, whether the index comes first, the frame rate,
# the pixel shape and the disc buffers.
#   bench/output_table.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh

bench_build output_table
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/output_table "$work" "${1:-60}"
