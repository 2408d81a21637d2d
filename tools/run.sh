#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in a window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
program=v3900
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUNTIME_TESTS=OFF -DRUNTIME_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target "$program"
exec "$root/build/programs/$program" "$@"
