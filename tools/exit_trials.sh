#!/usr/bin/env bash
# Tries every way of ending a program N times (default 100) under a private
# Xvfb and prints a table: way, runs, passed, worst time from the request (or
# the dialog's answer) to the end, exit codes. A run passes when the process
# ends with its stated code within 300 ms, with no sanitizer report, no
# signal and no core file. Fails when any run failed.
#   tools/exit_trials.sh [N] [--asan|--tsan] [way ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/flavour.sh"
runs=${1:-100}
flavour_prepare "$root" "${2:-}" "$0 [N] [--asan|--tsan] [way ...]"
shift $(( $# > 2 ? 2 : $# ))
# A crash leaves a core file for the trials to find.
ulimit -c unlimited 2>/dev/null || true
exec "$build_dir/tests/exit_trials" "$runs" "$@"
