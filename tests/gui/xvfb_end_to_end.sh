#!/usr/bin/env bash
# The desktop program on a real X server, driven as a user would:
#   xvfb_end_to_end.sh VEXMORA MAKE_SAMPLE_FLV SCREEN_SHOT DELIVERED_FOLDER SCREENSHOT_FOLDER
# Starts `vexmora FILE.flv` with a fresh home folder under Xvfb, closes the
# run-mode window with Enter, starts the run with Ctrl+Return, saves a
# picture of the screen during the run, waits for the converted file in the
# default output folder, and checks that the window still answers by
# closing the notice and quitting with Ctrl+Q.
set -euo pipefail

vexmora=$1 make_sample=$2 screen_shot=$3 delivered=$4 screenshots=$5

work=$(mktemp -d)
xvfb_pid="" program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/program.log" ] && sed 's/^/  vexmora: /' "$work/program.log" >&2
  exit 1
}

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# A fresh user: home, configuration and a program folder with the delivered files.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime" VEXMORA_PROGRAM_FOLDER="$work/program"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$VEXMORA_PROGRAM_FOLDER/Languages"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$delivered/VXMRA.qzt" "$VEXMORA_PROGRAM_FOLDER/"
cp "$delivered/Languages/En.lang" "$VEXMORA_PROGRAM_FOLDER/Languages/"
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS
# This test is about the program working, not about leaks of the display libraries.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

"$make_sample" "$work/sample.flv" >/dev/null
cd "$work"
"$vexmora" sample.flv >"$work/program.log" 2>&1 &
program_pid=$!

wait_for_window() {  # NAME-PATTERN: prints the window id
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    sleep 0.1
  done
  return 1
}

run_mode=$(wait_for_window "Running Mode") || fail "no run-mode window"
xdotool windowfocus --sync "$run_mode" key Return
main=$(wait_for_window "^Vexmora$") || fail "no main window"

output="$HOME/Documents/Orlenta Converter/Vexmora/OutPut"
# The file given on the command line is listed once its temporary exists.
for _ in $(seq 200); do ls -A "$output" 2>/dev/null | grep -q '^\.~temp' && break; sleep 0.1; done
sleep 0.5
xdotool windowfocus --sync "$main" key ctrl+Return
sleep 0.3
mkdir -p "$screenshots"
"$screen_shot" "$screenshots/main_window_run.png" || fail "no screenshot"

for _ in $(seq 600); do [ -s "$output/sample.avi" ] && break; sleep 0.1; done
[ -s "$output/sample.avi" ] || fail "no converted file in $output"

# The window answers: the end-of-run notice closes with Enter, Ctrl+Q quits.
sleep 1.5
notice=$(xdotool search --onlyvisible --name "^Vexmora$" 2>/dev/null | grep -v "^$main$" | head -n1 || true)
[ -n "$notice" ] && xdotool windowfocus --sync "$notice" key Return
sleep 0.5
xdotool windowfocus --sync "$main" key ctrl+q
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then fail "the window does not answer Ctrl+Q"; fi
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "converted: $output/sample.avi; screenshot: $screenshots/main_window_run.png"
