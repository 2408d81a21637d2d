#!/usr/bin/env bash
# Builds and runs every benchmark: each binary of build/bench/ and
# bench/game_memory.sh. Each prints its figures beside its baseline.
#   tools/bench.sh            full runs, as long as each benchmark takes
#   tools/bench.sh --smoke    each benchmark once, briefly (a minimum time of
#                             0.01 s, the memory benchmark for 5 s), each
#                             stopped after a time limit: figures not checked,
#                             fails when one hangs, crashes or reports an error
# Benchmarks that need an X display get a private Xvfb when none is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/flavour.sh"
smoke=false
case "${1:-}" in
  --smoke) smoke=true ;;
  "") ;;
  *) echo "usage: $0 [--smoke]" >&2; exit 2 ;;
esac
flavour_prepare "$root" "" "$0 [--smoke]"

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$work/display")"
fi

# A limit per benchmark that only a hang reaches: the longest (the idle
# display's 10 s of measuring, the game frame's 3 s minimum) take well under
# a minute even on a loaded machine.
limit=300
benchmark_args=()
memory_seconds=60
if $smoke; then
  benchmark_args=(--benchmark_min_time=0.01)
  memory_seconds=5
fi

failed=()
run() {
  local name=$1
  shift
  local t0=$SECONDS status=0
  echo "== $name"
  timeout --kill-after=10 "$limit" "$@" >"$work/$name.log" 2>&1 || status=$?
  cat "$work/$name.log"
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "$name: no end after $limit s" >&2
    failed+=("$name")
  elif [ "$status" -ne 0 ]; then
    echo "$name: exit status $status" >&2
    failed+=("$name")
  elif grep -q "ERROR OCCURRED" "$work/$name.log"; then
    echo "$name: a benchmark reported an error" >&2
    failed+=("$name")
  fi
  echo "== $name: $((SECONDS - t0)) s"
}

for binary in "$root"/build/bench/*_bench; do
  [ -x "$binary" ] || continue
  run "$(basename "$binary")" "$binary" "${benchmark_args[@]}"
done
run game_memory "$root/bench/game_memory.sh" "$memory_seconds"

if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks failing: ${failed[*]}" >&2
  exit 1
fi
echo "every benchmark ran to its end"
