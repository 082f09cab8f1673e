#!/bin/sh
# Builds every libFuzzer target with clang, ASan and UBSan and runs each one
# for the given number of seconds (default 60) from its seed corpus. A
# target's folder may hold max_len (the longest input, 4096 bytes when
# absent) and seeds.sh, which writes generated seeds into the scratch corpus.
# Usage: fuzz/run.sh [seconds] [build-dir]
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-"$root/build-fuzz"}

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHOSTPROBE_SANITIZE=address -DHOSTPROBE_FUZZ=ON \
  -DHOSTPROBE_TESTS=OFF -DHOSTPROBE_BENCH=OFF >/dev/null

status=0
for dir in "$root"/fuzz/*/; do
  [ -f "$dir/CMakeLists.txt" ] || continue
  name=$(basename "$dir")
  target="${name}_fuzzer"
  cmake --build "$build" --target "$target"
  # The committed seeds stay untouched; new inputs go to a scratch corpus.
  work="$build/fuzz-corpus/$name"
  mkdir -p "$work" "$build/fuzz-findings/$name"
  max_len=4096
  [ -f "$dir/max_len" ] && max_len=$(cat "$dir/max_len")
  [ -f "$dir/seeds.sh" ] && sh "$dir/seeds.sh" "$work"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$name/$target" -max_total_time="$seconds" -max_len="$max_len" \
      -artifact_prefix="$build/fuzz-findings/$name/" "$work" "$dir/corpus"; then
    echo "== $target: FINDING, see $build/fuzz-findings/$name/"
    status=1
  fi
done
exit $status
