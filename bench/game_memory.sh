#!/usr/bin/env bash
# Resident memory of the game after a minute of play under Xvfb, beside the
# same figures for the smallest program of ours (a window, one statement and
# a wait) run for the same time in the same session: peak resident memory,
# and the resident memory at the end split into what the GL driver maps (its
# library files and the anonymous executable maps of its shader compiler),
# the other files (the program and its libraries) and the other anonymous
# memory (heaps, stacks, the screens and frames of the runtime).
#
# Usage: bench/game_memory.sh [seconds]   (needs build/programs/v3900, minimal)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
programs=${PROGRAMS_DIR:-$root/build/programs}
seconds=${1:-60}

display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    kill "$server" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Lines of "kind kB" for one process.
split() {
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / { perms = $2; path = $6; next }
        /^Rss:/ {
            if (path ~ /(dri\/|libLLVM|libgallium|libGL|libglapi|libEGL|libdrm|libxshmfence)/) gl += $2
            else if (path != "" && path !~ /^\[/) files += $2
            else if (perms ~ /x/) gl += $2
            else anon += $2
        }
        END { printf "gl_driver %d\nother_files %d\nanonymous %d\n", gl, files, anon }' "/proc/$1/smaps"
}
peak() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

"$programs/v3900" >/dev/null 2>&1 &
game=$!
pids+=("$game")
"$programs/minimal" >/dev/null 2>&1 &
baseline=$!
pids+=("$baseline")
sleep 2
window=$(xdotool search --sync --pid "$game" --name Untitled | head -1)
xdotool windowfocus --sync "$window"
xdotool key a
# A player: up, down and fire, a few keys a second.
end=$((SECONDS + seconds))
keys=(8 8 2 4 2 4 8 4)
i=0
while [ $SECONDS -lt $end ]; do
    xdotool key "${keys[$((i % ${#keys[@]}))]}"
    i=$((i + 1))
    sleep 0.15
done

report() {
    local name=$1 pid=$2
    echo "$name peak_resident $(peak "$pid") kB"
    split "$pid" | sed "s/^/$name /; s/\$/ kB/"
}
report v3900 "$game"
report minimal "$baseline"
awk -v g="$(peak "$game")" -v b="$(peak "$baseline")" 'BEGIN { printf "peak ratio v3900 / minimal: %.2f\n", g / b }'
