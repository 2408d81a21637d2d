#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/NAME.cpp) with clang 14 under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, then runs
# each one for the given number of seconds (default 60) on a scratch copy of
# its corpus (fuzz/corpus/NAME/), so the committed corpus stays small.
# Fails when any target finds a crash; the crashing input is kept in
# build-fuzz/artifacts/NAME/.
#   tools/fuzz.sh [seconds] [name...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [seconds] [name...]" >&2; exit 2 ;;
esac

cc=$(command -v clang-14 || command -v clang || true)
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cc" ] || [ -z "$cxx" ]; then
  echo "clang 14 is missing: run tools/setup.sh --tests" >&2
  exit 2
fi

build_dir=$root/build-fuzz
options=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DRUNTIME_FUZZ=ON
         -DRUNTIME_TESTS=OFF -DRUNTIME_BENCH=OFF)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for source in "$root"/fuzz/*.cpp; do
    [ -e "$source" ] || continue
    names+=("$(basename "$source" .cpp)")
  done
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "no fuzz targets in fuzz/"
  exit 0
fi

# Only the targets (and the runtime they need) are built, not the programs.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${names[@]}"

# Leak reports are off as in the sanitizer test runs: the runtime keeps its
# tables for the life of the process on purpose.
export ASAN_OPTIONS="detect_leaks=0 allocator_may_return_null=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 ${UBSAN_OPTIONS:-}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
for name in "${names[@]}"; do
  target=$build_dir/fuzz/$name
  if [ ! -x "$target" ]; then
    echo "$name: no such fuzz target" >&2
    failed+=("$name")
    continue
  fi
  corpus=$scratch/$name
  mkdir -p "$corpus"
  if [ -d "$root/fuzz/corpus/$name" ]; then cp -r "$root/fuzz/corpus/$name/." "$corpus/"; fi
  artifacts=$build_dir/artifacts/$name
  mkdir -p "$artifacts"
  echo "== $name: $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" >"$scratch/$name.log" 2>&1; then
    tail -n 60 "$scratch/$name.log" >&2
    echo "$name: FAILED (input kept in $artifacts)" >&2
    failed+=("$name")
  else
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$scratch/$name.log" | tail -n 2 || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failing: ${failed[*]}" >&2
  exit 1
fi
echo "all fuzz targets ran ${seconds} s without a crash"
