#!/usr/bin/env bash
# Sets up the machine, builds Vexmora and makes a sample FLV file. On a
# desktop (a display is set) it starts the program with the sample in its
# list; without one it converts the sample with the default profile through
# the command-line front end. With arguments, runs vexmora-cli with them
# instead (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build_release.sh

cli=build/release/app/vexmora-cli
if [ $# -gt 0 ]; then
  exec "$cli" "$@"
fi

sample=build/release/sample
mkdir -p "$sample"
build/release/app/make_sample_flv "$sample/sample.flv" >/dev/null

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/app/vexmora "$PWD/$sample/sample.flv"
fi

rm -rf "$sample/output"
"$cli" --output "$PWD/$sample/output" "$PWD/$sample/sample.flv"
echo
echo "The converted sample is in $PWD/$sample/output/"
echo "No display here, so the window was not started. On a desktop, start it with:"
echo "  $PWD/build/release/app/vexmora [FILE.flv|FOLDER]..."
