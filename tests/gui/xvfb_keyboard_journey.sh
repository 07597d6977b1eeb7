#!/usr/bin/env bash
# The desktop program on a real X server, used with the keyboard only:
#   xvfb_keyboard_journey.sh VEXMORA VEXMORA_CLI MAKE_SAMPLE_FLV SCREEN_SHOT DELIVERED_FOLDER SCREENSHOT_FOLDER
# Starts vexmora without files, closes the run-mode window with Enter, opens
# the file dialog with Ctrl+O, types the sample's path and Enter, starts the
# run with Ctrl+Return, waits for the converted file and reads it back with
# the program's own probe (vexmora-cli --info), closes the notice with Enter
# and quits with Ctrl+Q. Keys are XTEST events sent after windowfocus, as a
# keyboard sends them.
set -euo pipefail

vexmora=$1 cli=$2 make_sample=$3 screen_shot=$4 delivered=$5 screenshots=$6

# shellcheck source=xvfb_support.sh
source "$(dirname "$0")/xvfb_support.sh"
begin_session

start_xvfb
fresh_user
use_delivered_files "$delivered"
mkdir -p "$screenshots"
"$make_sample" "$work/my clip.flv" >/dev/null

"$vexmora" >"$work/program.log" 2>&1 &
program_pid=$!
run_mode=$(wait_for_window "Running Mode") || fail "no run-mode window"
xdotool windowfocus --sync "$run_mode" key Return
main=$(wait_for_window "^Vexmora$") || fail "no main window"

# Ctrl+O, the path typed into the dialog's name field, Enter.
xdotool windowfocus --sync "$main" key ctrl+o
dialog=$(wait_for_window "^Add file\(s\)$") || fail "Ctrl+O opened no file dialog"
xdotool windowfocus --sync "$dialog" type --delay 5 "$work/my clip.flv"
xdotool key --clearmodifiers Return

# Ctrl+Return starts the run once the file is listed: pressed again until
# the run has written into its temporary (a press while the file is still
# being added, or during the run, does nothing; adding leaves the temporary
# empty).
output="$HOME/Documents/Orlenta Converter/Vexmora/OutPut"
started=""
for _ in $(seq 30); do
  xdotool windowfocus --sync "$main" key ctrl+Return
  for _ in $(seq 20); do
    if [ -s "$output/my clip.avi" ] || [ -n "$(find "$output" -maxdepth 1 -name '.~temp*' -size +0 2>/dev/null)" ]; then
      started=yes
      break
    fi
    sleep 0.1
  done
  [ -n "$started" ] && break
done
[ -n "$started" ] || fail "Ctrl+Return started no run"
"$screen_shot" "$screenshots/journey-xvfb-running.png" || fail "no screenshot"

for _ in $(seq 600); do [ -s "$output/my clip.avi" ] && break; sleep 0.1; done
[ -s "$output/my clip.avi" ] || fail "no converted file in $output"
info=$("$cli" --info "$output/my clip.avi") || fail "the output cannot be read: $info"
grep -q "^Format Name: avi" <<<"$info" || fail "not an AVI file: $info"
grep -q "Video: mpeg4" <<<"$info" || fail "no MPEG-4 video: $info"
grep -q "^Duration: 00:00:0[45]\." <<<"$info" || fail "not the sample's length: $info"

# The end-of-run notice closes with Enter; Ctrl+Q then ends the program.
notice=""
for _ in $(seq 100); do
  notice=$(xdotool search --onlyvisible --name "^Vexmora$" 2>/dev/null | grep -v "^$main$" | head -n1 || true)
  [ -n "$notice" ] && break
  sleep 0.1
done
[ -n "$notice" ] || fail "no end-of-run notice"
"$screen_shot" "$screenshots/journey-xvfb-notice.png" || fail "no screenshot"
xdotool windowfocus --sync "$notice" key Return
# The action after the run (opening the output folder) may still be to come,
# with a box of its own when no file manager is there: each box is closed
# with Enter, and Ctrl+Q pressed again until the program has ended.
for _ in $(seq 50); do
  for box in $(xdotool search --onlyvisible --name "." 2>/dev/null | grep -v "^$main$" || true); do
    xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  done
  xdotool windowfocus --sync "$main" key ctrl+q 2>/dev/null || true
  for _ in $(seq 5); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null || break
done
if kill -0 "$program_pid" 2>/dev/null; then fail "the window does not answer Ctrl+Q"; fi
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "converted with the keyboard: $output/my clip.avi"
