#!/usr/bin/env bash
# What a large conversion list costs: time to add COUNT short files, peak
# memory and descriptors held with the list in place (release build).
#   bench/list_size.sh [COUNT]   (default 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000}

bash scripts/setup.sh --bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMORA_BUILD_BENCH=ON >/dev/null
cmake --build build/bench --target list_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/list_bench "$work" "$count"
