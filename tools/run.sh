#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in a window.
# The build says one line when it has work to do and shows its progress on
# one line that it keeps rewriting; a run with nothing to rebuild prints
# nothing of it. A failed build prints the compiler's whole output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
program=v3900
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUNTIME_TESTS=OFF -DRUNTIME_BENCH=OFF >/dev/null

# Reads the build's output: the first step that makes something announces the
# build, each step's percentage rewrites the progress line (on a terminal).
show_progress() {
  local line announced=0 tty=0
  [ -t 1 ] && tty=1
  while IFS= read -r line; do
    [[ $line =~ ^\[\ *([0-9]+)%\]\ (Building|Linking|Generating) ]] || continue
    if [ $announced = 0 ]; then
      echo "Building $program: a first build takes a few minutes."
      announced=1
    fi
    [ $tty = 1 ] && printf '\r  %3s%% built' "${BASH_REMATCH[1]}"
  done
  if [ $announced = 1 ] && [ $tty = 1 ]; then printf '\r  done         \n'; fi
}

log=$(mktemp)
if ! cmake --build "$root/build" -j"$(nproc)" --target "$program" 2>&1 | tee "$log" | show_progress; then
  echo >&2
  cat "$log" >&2
  rm -f "$log"
  echo "the build failed" >&2
  exit 1
fi
rm -f "$log"
exec "$root/build/programs/$program" "$@"
