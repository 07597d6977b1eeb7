#!/usr/bin/env bash
# Builds Vexmora with ThreadSanitizer and runs the tests whose names match the
# given CTest regular expression (all tests when none is given).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXMORA_TSAN=ON >/dev/null
cmake --build build/tsan

export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
export SDL_AUDIODRIVER=dummy
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" ${1:+-R "$1"}
