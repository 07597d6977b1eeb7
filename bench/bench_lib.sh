# Shared by the comparison scripts: sourced, not run.
#   bench_build TARGET...    release build of the targets in build/bench
#   measure CMD...           prints "wall cpu peak_kB" of one run
#   median                   median of the numbers on standard input
#   compare LABEL ENGINE_CMD... -- FFMPEG_CMD...
#                            $runs alternating runs; one line of medians and
#                            ratios, then the wall ratio of each run against
#                            the ffmpeg run right after it (the host's speed
#                            drifts over minutes; neighbours see the same)
# Needs $work (a scratch folder) and $runs.

bench_build() {
  bash scripts/setup.sh --bench
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXMORA_BUILD_BENCH=ON >/dev/null
  cmake --build build/bench --target "$@" >/dev/null
}

measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare() {
  local label=$1
  shift
  local engine=() ffmpeg=()
  while [ "$1" != "--" ]; do engine+=("$1"); shift; done
  shift
  ffmpeg=("$@")
  : >"$work/engine.txt"
  : >"$work/ffmpeg.txt"
  for _ in $(seq "$runs"); do
    measure "${engine[@]}" >>"$work/engine.txt"
    measure "${ffmpeg[@]}" >>"$work/ffmpeg.txt"
  done
  local ew ec em fw fc fm
  ew=$(cut -d' ' -f1 "$work/engine.txt" | median); fw=$(cut -d' ' -f1 "$work/ffmpeg.txt" | median)
  ec=$(cut -d' ' -f2 "$work/engine.txt" | median); fc=$(cut -d' ' -f2 "$work/ffmpeg.txt" | median)
  em=$(cut -d' ' -f3 "$work/engine.txt" | median); fm=$(cut -d' ' -f3 "$work/ffmpeg.txt" | median)
  awk -v l="$label" -v ew="$ew" -v fw="$fw" -v ec="$ec" -v fc="$fc" -v em="$em" -v fm="$fm" 'BEGIN {
    printf "%-34s wall %6.2fs/%6.2fs = %.3f  cpu %6.2fs/%6.2fs = %.3f  peak %7.0fkB/%7.0fkB = %.3f\n",
           l, ew, fw, ew / fw, ec, fc, ec / fc, em, fm, em / fm }'
  local paired
  paired=$(paste -d' ' "$work/engine.txt" "$work/ffmpeg.txt" | awk '{ printf "%.3f\n", $1 / $4 }')
  printf '%-34s wall of each run / the next ffmpeg run: %s (median %s)\n' "" \
    "$(echo "$paired" | paste -sd' ')" "$(echo "$paired" | median)"
}
