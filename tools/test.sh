#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests and the
# end-to-end tests, which start their own X servers.
#   tools/test.sh          the normal build
#   tools/test.sh --asan   with AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/test.sh --tsan   with ThreadSanitizer
# Further arguments after the flavour go to ctest (e.g. -L unit, -R Input).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/flavour.sh"
flavour=${1:-}
[ $# -gt 0 ] && shift
flavour_prepare "$root" "$flavour" "$0 [--asan|--tsan] [ctest arguments]"
cd "$build_dir"
if [ $# -gt 0 ]; then
  exec ctest --output-on-failure --timeout 600 "$@"
fi
# The unit tests run side by side, one process each; the end-to-end tests
# one at a time, since each runs an X server and real programs of its own.
status=0
ctest --output-on-failure --timeout 600 -L unit -j"$(nproc)" || status=$?
ctest --output-on-failure --timeout 600 -LE unit || status=$?
exit "$status"
