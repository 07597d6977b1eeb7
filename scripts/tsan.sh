#!/usr/bin/env bash
# Builds Vexmora with ThreadSanitizer and runs the tests whose names match the
# given CTest regular expression (all tests when none is given).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXMORA_TSAN=ON >/dev/null
cmake --build build/tsan

# The system's libraries (Qt, the media libraries, GLib) are not built for the
# checker: their memory accesses are left out, since the locks and atomics
# that order them are invisible to it (Qt's worker pools and D-Bus thread
# would otherwise report every hand-over of their own). Accesses of the
# program's own code are all checked.
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$PWD/tests/tsan.supp"
export SDL_AUDIODRIVER=dummy
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" ${1:+-R "$1"}
