#!/usr/bin/env bash
# An installed copy, as a packager and a user get it:
#   install_test.sh BUILD_FOLDER MAKE_SAMPLE_FLV GUI_TEST_SUPPORT_FOLDER
# Installs the build into a temporary prefix, validates the desktop entry and
# the AppStream file, checks that everything the program looks for is where
# it looks, converts a sample with the installed command-line program and
# profiles (settings in the user's configuration folder, nothing written
# beside the programs), and starts the installed desktop program under Xvfb.
set -euo pipefail

build=$1 make_sample=$2 gui_support=$3

work=$(mktemp -d)
xvfb_pid="" program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../gui/xvfb_support.sh
source "$gui_support/xvfb_support.sh"

fail() {
  echo "FAILED: $*" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && sed "s|^|  $(basename "$log"): |" "$log" >&2; done
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install"

# Everything in its place.
for file in bin/vexmora bin/vexmora-cli share/vexmora/VXMRA.qzt share/vexmora/Languages/En.lang \
    share/vexmora/Help/index.html share/applications/org.vexmora.Vexmora.desktop \
    share/metainfo/org.vexmora.Vexmora.metainfo.xml share/icons/hicolor/scalable/apps/vexmora.svg; do
  [ -s "$prefix/$file" ] || fail "not installed: $file"
done
for size in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/vexmora.png"
  [ -s "$png" ] || fail "not installed: $png"
  # A PNG signature, and the size in its header (bytes 16-23: width and height, big-endian).
  [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$png is not a PNG"
  [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "$png is not ${size}x${size}"
done
grep -q '<h1>Vexmora User Guide</h1>' "$prefix/share/vexmora/Help/index.html" || fail "the guide is not the program's"

desktop="$prefix/share/applications/org.vexmora.Vexmora.desktop"
desktop-file-validate "$desktop" >"$work/desktop-file-validate.log" 2>&1 || fail "desktop-file-validate"
[ ! -s "$work/desktop-file-validate.log" ] || fail "desktop-file-validate has remarks"
grep -qx 'Exec=vexmora %F' "$desktop" || fail "the entry does not open files"
grep -qx 'MimeType=video/x-flv;' "$desktop" || fail "the entry does not take FLV files"
grep -qx 'Icon=vexmora' "$desktop" || fail "the entry does not name the installed icon"
appstreamcli validate --no-net "$prefix/share/metainfo/org.vexmora.Vexmora.metainfo.xml" \
  >"$work/appstreamcli.log" 2>&1 || fail "appstreamcli validate"

# A user converting with the installed programs: the delivered files are
# copied into the configuration folder on first start, the settings are made
# there, and bin/ stays as installed.
fresh_user
unset VEXMORA_PROGRAM_FOLDER
"$make_sample" "$work/sample.flv" >/dev/null
"$prefix/bin/vexmora-cli" --list-profiles >"$work/profiles.log" 2>&1 || fail "vexmora-cli --list-profiles"
grep -qx 'Flash Video/FLV - Flash Video' "$work/profiles.log" || fail "the installed profiles are not listed"
"$prefix/bin/vexmora-cli" --profile "MP4 / MOV / MKV Video/MP4 - H.264 Video" --output "$work/out" \
  "$work/sample.flv" >"$work/convert.log" 2>&1 || fail "vexmora-cli did not convert"
[ -s "$work/out/sample.mp4" ] || fail "no converted file"
cmp -s "$prefix/share/vexmora/VXMRA.qzt" "$XDG_CONFIG_HOME/vexmora/VXMRA.qzt" ||
  fail "the configuration folder does not hold the installed profiles"
[ -s "$XDG_CONFIG_HOME/vexmora/Options.kjs" ] || fail "no settings file in the configuration folder"
[ "$(ls "$prefix/bin")" = "$(printf 'vexmora\nvexmora-cli')" ] || fail "files were written beside the programs"

# The installed desktop program starts, shows its windows and quits cleanly.
start_xvfb
"$prefix/bin/vexmora" >"$work/program.log" 2>&1 &
program_pid=$!
run_mode=$(wait_for_window "Running Mode") || fail "no run-mode window"
xdotool windowfocus --sync "$run_mode" key Return
main=$(wait_for_window "^Vexmora$") || fail "no main window"
quit_program "$main"
echo "installed into $prefix: validated, converted $work/out/sample.mp4, the program started"
