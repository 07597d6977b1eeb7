# Shared by the tests that run the desktop program on a real X server.
# The sourcing script either calls begin_session or sets `work` (a fresh
# temporary folder) itself; it sets `program_pid` once the program runs, and
# may define its own `fail MESSAGE`.

# A session of the sourcing script: a fresh temporary folder in `work`, which
# goes at the end with the program and the X server the script started.
begin_session() {
  work=$(mktemp -d)
  xvfb_pid="" program_pid=""
  trap end_session EXIT
}

end_session() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}

# fail MESSAGE: says why, with what the program wrote, and ends the script.
fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/program.log" ] && sed 's/^/  vexmora: /' "$work/program.log" >&2
  exit 1
}

# use_delivered_files BUILD_FOLDER: a program folder of its own with the
# delivered profile and language files.
use_delivered_files() {
  export VEXMORA_PROGRAM_FOLDER="$work/program"
  mkdir -p "$VEXMORA_PROGRAM_FOLDER/Languages"
  cp "$1/VXMRA.qzt" "$VEXMORA_PROGRAM_FOLDER/"
  cp "$1/Languages/En.lang" "$VEXMORA_PROGRAM_FOLDER/Languages/"
}

# Starts an Xvfb of its own (it picks a free display number and writes it to
# fd 3), exports DISPLAY, and leaves its process id in `xvfb_pid`.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
  export QT_QPA_PLATFORM=xcb
  unset DBUS_SESSION_BUS_ADDRESS
  # These tests are about the program working, not about leaks of the display libraries.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
}

# A fresh user: home, configuration, data and runtime folders inside `work`.
fresh_user() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# wait_for_window NAME-PATTERN: prints the id of the first visible window whose
# name matches; fails when the program ends first.
wait_for_window() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    sleep 0.1
  done
  return 1
}

# quit_program MAIN-WINDOW-ID: Ctrl+Q, then checks that the program ended with status 0.
quit_program() {
  xdotool windowfocus --sync "$1" key ctrl+q
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$program_pid" 2>/dev/null; then fail "the window does not answer Ctrl+Q"; fi
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

