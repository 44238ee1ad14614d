#!/usr/bin/env bash
# Builds the libFuzzer targets of the picture loaders with clang in build-fuzz/ and runs each for a
# bounded time: fuzz/run.sh [seconds per target, default 60]. Findings land in build-fuzz/findings/.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build"
"$build/make_seeds" "$build/seeds"
mkdir -p "$build/findings"
export QT_QPA_PLATFORM=offscreen
# Leaks count as findings; only the caches that fonts and X libraries keep for the process' life are let go.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
# The targets run side by side, each bounded in time, and the run waits for all of them.
pids=()
for target in bmp jpeg icon metafile; do
  mkdir -p "$build/corpus/$target"
  # Inputs that once found a fault are kept in fuzz/regressions and run first, with the seeds.
  regressions=()
  [ -d "$root/fuzz/regressions/$target" ] && regressions=("$root/fuzz/regressions/$target")
  echo "== fuzz_$target for ${seconds}s"
  "$build/fuzz_$target" "$build/corpus/$target" "$build/seeds/$target" "${regressions[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -max_len=65536 \
      -artifact_prefix="$build/findings/$target-" -print_final_stats=1 >"$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
status=0
targets=(bmp jpeg icon metafile)
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: $(grep -E '^stat::number_of_executed_units' "$build/fuzz_$target.log" | awk '{print $2}') inputs, no finding"
  else
    echo "fuzz_$target found a fault; see $build/fuzz_$target.log and $build/findings/"
    tail -30 "$build/fuzz_$target.log"
    status=1
  fi
done
exit $status
