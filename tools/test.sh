#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests and the
# end-to-end tests, which start their own X servers.
#   tools/test.sh          the normal build
#   tools/test.sh --asan   with AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/test.sh --tsan   with ThreadSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh" --tests

options=(-DRUNTIME_TESTS=ON -DRUNTIME_BENCH=ON)
build_dir=$root/build
case "${1:-}" in
  --asan) options+=(-DRUNTIME_ASAN=ON); build_dir=$root/build-asan ;;
  --tsan) options+=(-DRUNTIME_TSAN=ON); build_dir=$root/build-tsan ;;
  "") ;;
  *) echo "usage: $0 [--asan|--tsan]" >&2; exit 2 ;;
esac

BUILD_DIR=$build_dir "$root/tools/build.sh" "${options[@]}"
# The frame producer reads screens while the program draws them, by design;
# the suppressions name exactly those reads.
if [ -f "$root/tests/tsan.supp" ]; then
  export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
fi
# No second of grace at exit: the end-to-end tests time how fast a program ends.
# A failed allocation returns null, as it does without a sanitizer: the tests
# of out-of-memory errors depend on it.
export TSAN_OPTIONS="atexit_sleep_ms=0 allocator_may_return_null=1 ${TSAN_OPTIONS:-}"
if [ "${1:-}" = "--tsan" ]; then
  # The software rasteriser's own worker threads are not ours to check.
  export LP_NUM_THREADS=0
fi
export ASAN_OPTIONS="detect_leaks=0 allocator_may_return_null=1 ${ASAN_OPTIONS:-}"
cd "$build_dir"
ctest --output-on-failure --timeout 600
