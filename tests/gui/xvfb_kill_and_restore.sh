#!/usr/bin/env bash
# The desktop program killed with SIGKILL during a run of three files, on a
# real X server, then started again and its list restored, driven with keys:
#   xvfb_kill_and_restore.sh VEXMORA MAKE_SAMPLE_FLV SCREEN_SHOT DELIVERED_FOLDER SCREENSHOT_FOLDER
# One file at a time: a.flv (short) converts, b.flv (two minutes) starts and
# is held with Actions > Pause as soon as a's output is there (the program
# is stopped while the keys go in, so b cannot run on however fast the
# machine converts), c.flv waits. Once the kept list says a is done
# the program is killed. At the next start the program asks "Restore the
# list from last time?"; Enter says yes, a comes back done, b and c waiting,
# and Ctrl+Return converts b and c only: a's output is the same file as
# before and no output gets a "_1" twin. Quitting with Ctrl+Q (a clean end,
# the list not kept between starts) removes the list file.
set -euo pipefail

vexmora=$1 make_sample=$2 screen_shot=$3 delivered=$4 screenshots=$5

# shellcheck source=xvfb_support.sh
source "$(dirname "$0")/xvfb_support.sh"
begin_session

start_xvfb
fresh_user
export VEXMORA_PROGRAM_FOLDER="$work/program"
mkdir -p "$VEXMORA_PROGRAM_FOLDER/Languages"
cp "$delivered/VXMRA.qzt" "$VEXMORA_PROGRAM_FOLDER/"
cp "$delivered/Languages/En.lang" "$VEXMORA_PROGRAM_FOLDER/Languages/"
output="$work/out"
mkdir -p "$output" "$screenshots"
printf '[Options]\nVideoOPP=%s\nAutoCheckNewVer=0\nShowRunMode=0\nThreadCount=1\nAfterDone=0\n' "$output" \
  >"$VEXMORA_PROGRAM_FOLDER/Options.kjs"
list="$VEXMORA_PROGRAM_FOLDER/ConversionList.json"

"$make_sample" "$work/a.flv" 2 160x120 >/dev/null
"$make_sample" "$work/b.flv" 120 160x120 >/dev/null
"$make_sample" "$work/c.flv" 2 160x120 >/dev/null

# The rows' states as the list file holds them, in list order ("" without a file).
states() { [ -s "$list" ] && jq -r '[.rows[].state] | join(" ")' "$list" 2>/dev/null || true; }
wait_for_states() {
  for _ in $(seq 600); do
    [ "$(states)" = "$1" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while waiting for the list to say \"$1\""
    sleep 0.1
  done
  fail "the list file says \"$(states)\", not \"$1\""
}
shot() { "$screen_shot" "$screenshots/$1.png" || fail "no screenshot $1"; }
# The main window: the widest visible window named Vexmora (message boxes share the name).
main_window() {
  local id width best="" widest=0
  for id in $(xdotool search --onlyvisible --name "^Vexmora$" 2>/dev/null || true); do
    width=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    if [ "${width:-0}" -gt "$widest" ]; then widest=$width best=$id; fi
  done
  echo "$best"
}

cd "$work"
"$vexmora" a.flv b.flv c.flv >"$work/program.log" 2>&1 &
program_pid=$!
main=$(wait_for_window "^Vexmora$") || fail "no main window"
wait_for_states "waiting waiting waiting"
[ "$(jq -r '.closed' "$list")" = "false" ] || fail "a running program's list is not marked open"

xdotool windowfocus --sync "$main" key ctrl+Return
for _ in $(seq 3000); do [ -s "$output/a.avi" ] && break; sleep 0.01; done
[ -s "$output/a.avi" ] || fail "a.flv was not converted"
kill -STOP "$program_pid"
xdotool key alt+a p
kill -CONT "$program_pid"
wait_for_states "done running waiting"
title=$(xdotool getwindowname "$main")
[[ "$title" =~ ^[0-9]+\ %.*\ -\ Vexmora$ ]] || fail "the title during the run is \"$title\""
shot kept_list_1_run_before_kill
a_before=$(stat -c '%i %Y %s' "$output/a.avi")

kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""
[ "$(jq -r '.closed' "$list")" = "false" ] || fail "the killed program's list is not left open"

"$vexmora" >"$work/program2.log" 2>&1 &
program_pid=$!
box=""
for _ in $(seq 300); do
  main=$(main_window)
  box=$(xdotool search --onlyvisible --name "^Vexmora$" 2>/dev/null | grep -v "^${main:-none}$" | head -n1 || true)
  [ -n "$main" ] && [ -n "$box" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended at the second start"
  sleep 0.1
done
[ -n "$box" ] || fail "no question at the start after the kill"
shot kept_list_2_restore_question
xdotool windowfocus --sync "$box" key Return
wait_for_states "done waiting waiting"
sleep 0.5  # the list on screen is drawn
shot kept_list_3_restored

xdotool windowfocus --sync "$main" key ctrl+Return
seen_title=""
for _ in $(seq 1200); do
  title=$(xdotool getwindowname "$main" 2>/dev/null || true)
  [[ "$title" =~ ^[0-9]+\ %.*\ -\ Vexmora$ ]] && seen_title=$title
  [ "$(states)" = "done done done" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended during the second run"
  sleep 0.1
done
[ "$(states)" = "done done done" ] || fail "the second run did not finish: the list says \"$(states)\""
[ -n "$seen_title" ] || fail "the title never showed the run's percentage"

[ "$(stat -c '%i %Y %s' "$output/a.avi")" = "$a_before" ] || fail "a.avi was converted again"
outputs=$(cd "$output" && ls -A | sort | tr '\n' ' ')
[ "$outputs" = "a.avi b.avi c.avi " ] || fail "the output folder holds: $outputs"

# The end-of-run notice closes with Enter; Ctrl+Q ends the program cleanly.
for _ in $(seq 100); do
  notice=$(xdotool search --onlyvisible --name "^Vexmora$" 2>/dev/null | grep -v "^$main$" | head -n1 || true)
  [ -n "$notice" ] && break
  sleep 0.1
done
[ -n "$notice" ] || fail "no end-of-run notice"
shot kept_list_4_second_run_over
xdotool windowfocus --sync "$notice" key Return
# The window closes once the steps after the run are over.
for _ in $(seq 20); do
  xdotool windowfocus --sync "$main" key ctrl+q 2>/dev/null || true
  for _ in $(seq 10); do kill -0 "$program_pid" 2>/dev/null || break 2; sleep 0.1; done
done
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ ! -e "$list" ] || fail "a clean end without keeping the list left $list"
echo "killed during a run, restored, converted b and c only; screenshots in $screenshots/kept_list_*.png"
