#!/usr/bin/env bash
# The README's recipe for an archive larger than one machine, with two job
# slots of this machine standing in for the hosts:
#   parallel_recipe_test.sh VEXMORA_CLI MAKE_SAMPLE_FLV PROFILE_FILE LANGUAGE_FILE
# A folder tree is converted into a mirrored tree in two goes (a batch
# stopped after three files, then the whole recipe again): every file is
# converted exactly once, and a third go finds nothing left to do.
set -euo pipefail

cli=$1 make_sample=$2 profiles=$3 language=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/archive/events.jsonl" ] && sed 's/^/  events: /' "$work/archive/events.jsonl" >&2
  exit 1
}

mkdir -p "$work/program/Languages"
cp "$profiles" "$work/program/VXMRA.qzt"
cp "$language" "$work/program/Languages/En.lang"
export VEXMORA_PROGRAM_FOLDER="$work/program" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen

archive="$work/archive"
inputs=(2009/a.flv "2009/spring/b c.flv" 2009/spring/d.flv 2010/e.flv 2010/f.flv 2011/x/y/g.flv)
for input in "${inputs[@]}"; do
  mkdir -p "$(dirname "$archive/flv/$input")"
  "$make_sample" "$archive/flv/$input" 1 160x120 >/dev/null
done

# The recipe, as the README gives it; `limit` cuts the list short.
convert() {
  local limit=$1
  (cd "$archive/flv" &&
    find . -name '*.flv' -print0 | sort -z | head -z -n "$limit" |
      parallel -0 -q --will-cite --sshlogin 1/:,1/: --workdir "$archive/flv" \
        "$cli" --skip-existing --json --threads 1 --profile "MKV - keep original video and sound" \
        --output "$archive/mkv/{//}" {} >>"$archive/events.jsonl") || true
}
count() { grep -c "\"event\":\"$1\"" "$archive/events.jsonl" || true; }

convert 3
[ "$(count finished)" = 3 ] || fail "the stopped batch did not convert three files"
convert 100
[ "$(count finished)" = ${#inputs[@]} ] || fail "not every file was converted once in all"
[ "$(count skipped)" = 3 ] || fail "the second go did not skip the three converted files"
[ "$(count failed)" = 0 ] || fail "a file failed"

for input in "${inputs[@]}"; do
  converted=$(grep -c "\"event\":\"finished\",\"input\":\"./$input\"" "$archive/events.jsonl" || true)
  [ "$converted" = 1 ] || fail "$input was converted $converted times"
  [ -s "$archive/mkv/${input%.flv}.mkv" ] || fail "no output for $input"
done
outputs=$(find "$archive/mkv" -type f | wc -l)
[ "$outputs" = ${#inputs[@]} ] || fail "$outputs files in the output tree, not ${#inputs[@]}: $(find "$archive/mkv" -type f)"

: >"$archive/events.jsonl"
convert 100
[ "$(count started)" = 0 ] || fail "a third go converted again"
[ "$(count skipped)" = ${#inputs[@]} ] || fail "a third go did not skip every file"
echo "every file converted exactly once"
