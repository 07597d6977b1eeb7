#!/usr/bin/env bash
# Builds the program in build/release with warnings as errors. scripts/run.sh
# builds with it and scripts/test.sh checks it, so both share one folder and
# a newcomer who runs both builds it once.
set -euo pipefail
cd "$(dirname "$0")/.."

# Lets ccache reuse objects between clones in other folders (CI uses a fresh one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMORA_BUILD_TESTS=OFF \
  -DVEXMORA_WERROR=ON >/dev/null
cmake --build build/release
