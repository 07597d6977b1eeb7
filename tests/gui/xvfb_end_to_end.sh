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

# shellcheck source=xvfb_support.sh
source "$(dirname "$0")/xvfb_support.sh"
begin_session

start_xvfb

# A fresh user and a program folder with the delivered files.
fresh_user
use_delivered_files "$delivered"

"$make_sample" "$work/sample.flv" >/dev/null
cd "$work"
"$vexmora" sample.flv >"$work/program.log" 2>&1 &
program_pid=$!

run_mode=$(wait_for_window "Running Mode") || fail "no run-mode window"
title=$(xdotool getwindowname "$run_mode")
[ "$title" = "Vexmora - Running Mode" ] || fail "the run-mode window is titled \"$title\""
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

# The window answers: the end-of-run notice closes with Enter (and so does
# the message naming the output folder, on a desktop without a file manager
# to open it), Ctrl+Q quits.
sleep 1.5
for _ in 1 2 3 4; do
  notice=$(xdotool search --onlyvisible --name "^Vexmora$" 2>/dev/null | grep -v "^$main$" | sort -n | tail -n1 || true)
  [ -n "$notice" ] || break
  xdotool windowfocus --sync "$notice" key Return
  sleep 0.5
done
quit_program "$main"
echo "converted: $output/sample.avi; screenshot: $screenshots/main_window_run.png"
