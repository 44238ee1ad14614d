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
# Qt and fontconfig keep caches for the process' life; only real leaks of ours matter.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
status=0
for target in bmp jpeg icon metafile; do
  mkdir -p "$build/corpus/$target"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/fuzz_$target" "$build/corpus/$target" "$build/seeds/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -max_len=65536 \
      -artifact_prefix="$build/findings/$target-" -print_final_stats=1 2>"$build/fuzz_$target.log"; then
    echo "fuzz_$target found a fault; see $build/fuzz_$target.log and $build/findings/"
    tail -30 "$build/fuzz_$target.log"
    status=1
  fi
done
exit $status
