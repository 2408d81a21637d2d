#!/usr/bin/env bash
# Plays the game under a storm of random keys (about 200 a second) for N
# minutes (default 10) under a private Xvfb, printing the resident memory each
# minute; fails when it grows by 1 MB or more after the first minute, when an
# error box appears, or when the close button does not end the game at once.
#   tools/soak.sh [N] [--asan|--tsan]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/flavour.sh"
minutes=${1:-10}
flavour_prepare "$root" "${2:-}" "$0 [N] [--asan|--tsan]"
if [ ! -x "$build_dir/programs/v3900" ]; then
  echo "no game to soak: $build_dir/programs/v3900 is not built" >&2
  exit 1
fi
exec "$build_dir/tests/soak" "$minutes"
