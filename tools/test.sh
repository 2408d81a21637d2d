#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests and the
# end-to-end tests, which start their own X servers.
#   tools/test.sh          the normal build
#   tools/test.sh --asan   with AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/test.sh --tsan   with ThreadSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/flavour.sh"
flavour_prepare "$root" "${1:-}" "$0 [--asan|--tsan]"
cd "$build_dir"
ctest --output-on-failure --timeout 600
