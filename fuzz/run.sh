#!/usr/bin/env bash
# Builds the libFuzzer targets of the picture loaders with clang in build-fuzz/ and runs each for a
# bounded time: fuzz/run.sh [seconds per target, default 60].
# Every input that ever found a fault is kept in fuzz/regressions/<target>/ and replayed first; a new
# finding is written there too, to be committed with its fix. An input slower than 2 s or needing
# more than 1 GB counts as a finding.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
targets=(bmp jpeg icon metafile)
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build"
"$build/make_seeds" "$build/seeds"
export QT_QPA_PLATFORM=offscreen
# Leaks count as findings; only the caches that fonts and X libraries keep for the process' life are let go.
# A 64 MB quarantine still catches a use of recently freed memory, and leaves most of the 1 GB bound
# to the input under test (the default 256 MB quarantine settles a run near 520 MB on its own).
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
limits=(-timeout=2 -rss_limit_mb=1024)

status=0
echo "== replaying fuzz/regressions"
for target in "${targets[@]}"; do
  found=("$root/fuzz/regressions/$target"/*)
  [ -e "${found[0]}" ] || continue
  if "$build/fuzz_$target" "${limits[@]}" "${found[@]}" >"$build/replay_$target.log" 2>&1; then
    echo "fuzz_$target: ${#found[@]} kept inputs, no fault"
  else
    echo "fuzz_$target fails on a kept input; see $build/replay_$target.log"
    tail -30 "$build/replay_$target.log"
    status=1
  fi
done

# As many targets side by side as memory holds: each may reach its 1 GB limit, with room for the
# sanitizer's own bookkeeping beside it. FUZZ_JOBS sets the number.
available_mb=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)
jobs="${FUZZ_JOBS:-$((available_mb / 1536))}"
((jobs > ${#targets[@]})) && jobs=${#targets[@]}
((jobs < 1)) && jobs=1
echo "== fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
fuzz() {  # fuzz TARGET
  local target="$1"
  mkdir -p "$build/corpus/$target" "$root/fuzz/regressions/$target"
  "$build/fuzz_$target" "$build/corpus/$target" "$build/seeds/$target" \
      -dict="$root/fuzz/dictionaries/$target.dict" -max_total_time="$seconds" "${limits[@]}" -max_len=65536 \
      -artifact_prefix="$root/fuzz/regressions/$target/" -print_final_stats=1 >"$build/fuzz_$target.log" 2>&1
}
report() {  # report TARGET STATUS
  local log="$build/fuzz_$1.log"
  if [ "$2" -eq 0 ]; then
    echo "fuzz_$1: $(awk '/^stat::number_of_executed_units/ {print $2}' "$log") inputs," \
         "$(awk '/^stat::average_exec_per_sec/ {print $2}' "$log") a second, no finding"
  else
    echo "fuzz_$1 found a fault, kept in fuzz/regressions/$1/; see $log"
    tail -30 "$log"
    status=1
  fi
}
declare -A running=()
for target in "${targets[@]}"; do
  while ((${#running[@]} >= jobs)); do
    code=0
    wait -n -p done_pid "${!running[@]}" || code=$?
    report "${running[$done_pid]}" "$code"
    unset "running[$done_pid]"
  done
  echo "-- fuzz_$target"
  fuzz "$target" &
  running[$!]=$target
done
while ((${#running[@]} > 0)); do
  code=0
  wait -n -p done_pid "${!running[@]}" || code=$?
  report "${running[$done_pid]}" "$code"
  unset "running[$done_pid]"
done
exit $status
