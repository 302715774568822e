#!/bin/bash
# Grows the checked-in seeds of fuzz targets: each target runs for a while from its seeds
# (fuzz/corpus/<target>) into its build folder's corpus (build-fuzz/fuzz/corpus-<target>), then
# libFuzzer's merge copies into fuzz/corpus/<target> only the new inputs that reach code the
# seeds do not. A run that finds a crash, a leak or a hang keeps the input under
# build-fuzz/fuzz/findings-<target>/ and says so; such an input never reaches the seeds.
#   fuzz/grow.sh [-j JOBS] [-t SECONDS] [-l MAX_LEN] [TARGET...]
# JOBS targets run side by side (default 4), each for SECONDS (default 120); MAX_LEN bounds the
# inputs the runs make (default 4096 bytes, or the largest seed's size where that is larger).
# With no TARGET, every target of build-fuzz/fuzz. Run from the top of the checkout after
# `cmake --preset fuzz && cmake --build --preset fuzz`.
set -eu -o pipefail

jobs=4
seconds=120
max_len=4096
while getopts j:t:l: option; do
  case $option in
    j) jobs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    l) max_len=$OPTARG ;;
    *) echo "usage: $0 [-j JOBS] [-t SECONDS] [-l MAX_LEN] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

bin=build-fuzz/fuzz
if [ ! -d "$bin" ] || [ ! -d fuzz/corpus ]; then
  echo "$0: run from the top of the checkout, after building the fuzz preset" >&2
  exit 2
fi
if [ $# -eq 0 ]; then
  # Every libFuzzer binary of the build folder: executables that are not folders.
  set -- $(find "$bin" -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort)
fi

# grow TARGET: one run, then the merge into the seeds; prints one line of figures.
grow() {
  target=$1
  seeds=fuzz/corpus/$target
  work=$bin/corpus-$target
  findings=$bin/findings-$target
  log=$bin/grow-$target.log
  mkdir -p "$seeds" "$work" "$findings"
  before=$(find "$seeds" -type f | wc -l)
  len=$max_len
  largest=$(find "$seeds" -type f -printf '%s\n' | sort -n | tail -1)
  if [ -n "$largest" ] && [ "$largest" -gt "$len" ]; then len=$largest; fi
  # -timeout: an input that runs 10 s is a hang; the findings folder keeps it.
  "$bin/$target" -max_total_time="$seconds" -max_len="$len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # Findings are written to their own folder, so the merge never sees them. The merge keeps an
  # input for the branches it reaches (-use_counters=0), not for how often it takes them.
  "$bin/$target" -merge=1 -use_counters=0 -timeout=10 -rss_limit_mb=2048 "$seeds" "$work" >>"$log" 2>&1 || true
  after=$(find "$seeds" -type f | wc -l)
  bytes=$(find "$seeds" -type f -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }')
  found=$(find "$findings" -type f | wc -l)
  echo "$target: seeds $before -> $after, $bytes bytes, ${runs:-?} runs, findings $found"
}

running=0
for target in "$@"; do
  if [ ! -x "$bin/$target" ]; then
    echo "$target: no such fuzz target in $bin" >&2
    continue
  fi
  grow "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
