#!/usr/bin/env bash
# Tries every way of ending a program N times (default 100) under a private
# Xvfb and prints a table: way, runs, passed, worst time from the request (or
# the dialog's answer) to the end, exit codes. A run passes when the process
# ends with its stated code, with no sanitizer report, no signal and no core
# file; it fails on a hang (5 s). Fails when any run failed.
# With --timed (the plain build only, on an otherwise idle machine) a run
# also fails when it took over the promised 300 ms.
#   tools/exit_trials.sh [--timed] [N] [--asan|--tsan] [way ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/flavour.sh"
usage="$0 [--timed] [N] [--asan|--tsan] [way ...]"
timed=()
if [ "${1:-}" = "--timed" ]; then
  timed=(--timed)
  shift
fi
runs=${1:-100}
if [ ${#timed[@]} -gt 0 ] && [ -n "${2:-}" ]; then
  echo "--timed measures the plain build: a sanitizer slows every thread" >&2
  echo "usage: $usage" >&2
  exit 2
fi
flavour_prepare "$root" "${2:-}" "$usage"
shift $(( $# > 2 ? 2 : $# ))
# A crash leaves a core file for the trials to find.
ulimit -c unlimited 2>/dev/null || true
exec "$build_dir/tests/exit_trials" "${timed[@]}" "$runs" "$@"
