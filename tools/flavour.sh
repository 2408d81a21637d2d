# Sourced by the scripts that build and run the project in one of its three
# flavours: picks the build folder and CMake options for "" (normal),
# "--asan" (AddressSanitizer + UndefinedBehaviorSanitizer) or "--tsan"
# (ThreadSanitizer), and exports the sanitizers' run-time options.
#   flavour_select ROOT FLAVOUR   sets build_dir and options, or returns 1
#   flavour_prepare ROOT FLAVOUR USAGE
#                                 the same, then installs what is missing and
#                                 builds; prints USAGE and exits on a bad
#                                 flavour
flavour_select() {
  local root=$1
  options=(-DRUNTIME_TESTS=ON -DRUNTIME_BENCH=ON)
  build_dir=$root/build
  # The sanitizer builds run the tests only: no benchmarks to build.
  case "${2:-}" in
    --asan) options=(-DRUNTIME_TESTS=ON -DRUNTIME_BENCH=OFF -DRUNTIME_ASAN=ON); build_dir=$root/build-asan ;;
    --tsan) options=(-DRUNTIME_TESTS=ON -DRUNTIME_BENCH=OFF -DRUNTIME_TSAN=ON); build_dir=$root/build-tsan ;;
    "") ;;
    *) return 1 ;;
  esac
  # The frame producer reads screens while the program draws them, by design;
  # the suppressions name exactly those reads.
  if [ -f "$root/tests/tsan.supp" ]; then
    export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
  fi
  # No second of grace at exit: the exit trials time how fast a program
  # ends. A failed allocation returns null, as it does without a sanitizer:
  # the tests of out-of-memory errors depend on it.
  export TSAN_OPTIONS="atexit_sleep_ms=0 allocator_may_return_null=1 ${TSAN_OPTIONS:-}"
  if [ "${2:-}" = "--tsan" ]; then
    # The software rasteriser's own worker threads are not ours to check.
    export LP_NUM_THREADS=0
  fi
  export ASAN_OPTIONS="detect_leaks=0 allocator_may_return_null=1 ${ASAN_OPTIONS:-}"
}

flavour_prepare() {
  if ! flavour_select "$1" "$2"; then
    echo "usage: $3" >&2
    exit 2
  fi
  "$1/tools/setup.sh" --tests
  BUILD_DIR=$build_dir "$1/tools/build.sh" "${options[@]}"
}
