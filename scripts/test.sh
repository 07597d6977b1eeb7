#!/usr/bin/env bash
# Sets up the machine, builds the program as scripts/run.sh does (a Release
# build, warnings as errors), then builds Vexmora with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build_release.sh
# Lets ccache reuse objects between clones in other folders (CI uses a fresh one).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVEXMORA_SANITIZE=ON -DVEXMORA_WERROR=ON >/dev/null
cmake --build build/sanitize

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$PWD/tests/asan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export SDL_AUDIODRIVER=dummy
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"
