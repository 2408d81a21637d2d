#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in a window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh" -DRUNTIME_TESTS=ON -DRUNTIME_BENCH=OFF
# Until the game lands, a small program of ours shows the runtime at work.
exec "$root/build/programs/testcard" "$@"
