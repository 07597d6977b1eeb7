#!/usr/bin/env bash
# Pictures of every editor window and page, drawn on a real X server:
#   xvfb_screenshots.sh GUI_WINDOW_TESTS SCREENSHOT_FOLDER
set -euo pipefail

tests=$1 screenshots=$2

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
VEXMORA_SCREENSHOT_DIR="$screenshots" "$tests" --gtest_filter='EditorWindowsTest.PicturesOfEveryWindowAndPage' \
  || fail "the windows could not be pictured"
for name in options profile_editor naming option_editor_page{1..7}; do
  [ -s "$screenshots/$name.png" ] || fail "no picture $name.png"
done
echo "pictures of the editors in $screenshots"
