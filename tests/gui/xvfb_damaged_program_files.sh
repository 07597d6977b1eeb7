#!/usr/bin/env bash
# The desktop program started with damaged program files, on a real X server:
#   xvfb_damaged_program_files.sh VEXMORA DELIVERED_FOLDER
# Options.kjs holds 4096 zero bytes (crash damage) before its keys, and a
# folder stands where the language file should be. The program must start
# instead of aborting, show a warning box first (closed with Enter), open its
# main window with the settings found behind the zeros, and when it quits
# (Ctrl+Q writes the profile selection) keep a copy of the damaged file as
# Options.kjs.damaged before rewriting it.
set -euo pipefail

vexmora=$1 delivered=$2

# shellcheck source=xvfb_support.sh
source "$(dirname "$0")/xvfb_support.sh"
begin_session

start_xvfb
fresh_user
export VEXMORA_PROGRAM_FOLDER="$work/program"
mkdir -p "$VEXMORA_PROGRAM_FOLDER/Languages/En.lang"
cp "$delivered/VXMRA.qzt" "$VEXMORA_PROGRAM_FOLDER/"
settings="$VEXMORA_PROGRAM_FOLDER/Options.kjs"
output="$work/chosen output"
mkdir -p "$output"
{ head -c 4096 /dev/zero; printf '[Options]\nVideoOPP=%s\nAutoCheckNewVer=0\nShowRunMode=0\n' "$output"; } >"$settings"
cp "$settings" "$work/original"

"$vexmora" >"$work/program.log" 2>&1 &
program_pid=$!

box=$(wait_for_window "^Vexmora$") || fail "no warning box at start"
xdotool windowfocus --sync "$box" key Return
main=""
for _ in $(seq 300); do
  main=$(xdotool search --onlyvisible --name "^Vexmora$" 2>/dev/null | grep -v "^$box$" | head -n1 || true)
  [ -n "$main" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended after the warning box"
  sleep 0.1
done
[ -n "$main" ] || fail "no main window after the warning box"
quit_program "$main"

cmp -s "$work/original" "$settings.damaged" || fail "Options.kjs.damaged is not the damaged file as it was"
grep -q "^VideoOPP=$output\$" "$settings" || fail "the output folder behind the zeros was lost: $(cat -v "$settings")"
grep -q '^AutoCheckNewVer=0$' "$settings" || fail "AutoCheckNewVer was lost"
grep -q '^profile1=' "$settings" || fail "the profile selection was not written"
[ -d "$VEXMORA_PROGRAM_FOLDER/Languages/En.lang" ] || fail "the folder in the language file's place was touched"
echo "started with a damaged settings file and a folder for a language file; kept $settings.damaged"
