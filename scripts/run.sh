#!/usr/bin/env bash
# Sets up the machine, builds Vexmora and runs its command-line front end.
# Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release
exec build/release/app/vexmora-cli "$@"
