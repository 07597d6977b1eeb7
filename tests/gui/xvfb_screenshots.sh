#!/usr/bin/env bash
# Pictures of windows drawn on a real X server by a window test case:
#   xvfb_screenshots.sh GUI_WINDOW_TESTS SCREENSHOT_FOLDER GTEST_FILTER PICTURE...
# Runs the cases of GTEST_FILTER with VEXMORA_SCREENSHOT_DIR set and checks
# that every PICTURE (a name without .png) was left in the folder.
set -euo pipefail

tests=$1 screenshots=$2 filter=$3
shift 3

work=$(mktemp -d)
xvfb_pid="" program_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=xvfb_support.sh
source "$(dirname "$0")/xvfb_support.sh"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

start_xvfb
fresh_user
mkdir -p "$screenshots"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
for name in "$@"; do rm -f "$screenshots/$name.png"; done
VEXMORA_SCREENSHOT_DIR="$screenshots" "$tests" --gtest_filter="$filter" || fail "the windows could not be pictured"
for name in "$@"; do
  [ -s "$screenshots/$name.png" ] || fail "no picture $name.png"
done
echo "pictures in $screenshots"
