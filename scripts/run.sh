#!/usr/bin/env bash
# Sets up the machine, builds Vexmora, makes a sample FLV file and converts it
# with the default profile through the command-line front end.
# With arguments, runs vexmora-cli with them instead (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release

cli=build/release/app/vexmora-cli
if [ $# -gt 0 ]; then
  exec "$cli" "$@"
fi

sample=build/release/sample
rm -rf "$sample/output"
mkdir -p "$sample"
build/release/app/make_sample_flv "$sample/sample.flv" >/dev/null
"$cli" --output "$PWD/$sample/output" "$PWD/$sample/sample.flv"
echo
echo "The converted sample is in $PWD/$sample/output/"
