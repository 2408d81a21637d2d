#!/usr/bin/env bash
# Resident memory of the game after a minute of play under Xvfb (8, 2 and 4
# a few times a second, and Alt+Enter four times, so that it ends in full
# screen), beside the same figures for the smallest program of ours (a
# window, one statement and a wait) run for the same time in the same session.
#
# Both run with the allocator shim (build/bench/libown_heap_shim.so) preloaded,
# which counts the heap blocks asked for by the executable's own code apart
# from those of the libraries (see bench/support/own_heap_shim.cpp). The
# program's own resident memory is then:
#   own heap        live bytes of the blocks the executable asked for, after
#                   the run (and the peak over the run); the touched part of
#                   them is shown beside as "resident"
#   exe text        resident pages of the executable file's read-only maps
#                   (code, constants, fonts and tables)
#   exe data        resident pages of its writable maps: .data and relro
#                   from the file, and .bss, the anonymous map right after it
#   stacks          resident pages of the main thread's stack (shared with
#                   the window library and the GL driver, counted whole) and
#                   of every thread the executable started
# Not the program's own: the shared libraries' files, and the heap blocks
# and maps of the libraries (the GL driver's buffers, which grow with the
# window in full screen, its shader compiler, X and the window library).
# The total is given with the heap's live bytes after the run, and with its
# peak; a heap byte that is live counts whole even where its page was never
# touched, so the totals are upper bounds.
#
# Usage: bench/game_memory.sh [seconds]
#   needs build/programs/v3900 and minimal (PROGRAMS_DIR) and the shim
#   (OWN_HEAP_SHIM, default build/bench/libown_heap_shim.so)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
programs=${PROGRAMS_DIR:-$root/build/programs}
shim=${OWN_HEAP_SHIM:-$root/build/bench/libown_heap_shim.so}
seconds=${1:-60}
limit_kb=16384
for file in "$programs/v3900" "$programs/minimal" "$shim"; do
    [ -e "$file" ] || { echo "missing $file: build with -DRUNTIME_BENCH=ON" >&2; exit 1; }
done

# Each program has an X server of its own: a runtime started on a display
# without a window manager may take the keyboard focus when its window
# appears, and the search for a window by process finds every window there.
servers=()
pids=()
work=$(mktemp -d)
cleanup() {
    for pid in "${pids[@]}" "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
display=90
start() {
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    servers+=("$!")
    for _ in $(seq 50); do DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY=":$display" OWN_HEAP_REPORT="$work/$1.report" LD_PRELOAD="$shim" "$programs/$1" >/dev/null 2>&1 &
    pids+=("$!")
    display=$((display + 1))
}
start minimal
baseline=${pids[0]}
start v3900
game=${pids[1]}
export DISPLAY=":$((display - 1))"
window=$(xdotool search --sync --name Untitled | head -1)
xdotool windowfocus --sync "$window"
sleep 1
xdotool key a
# A player: up, down and fire, a few keys a second; a full-screen switch
# every fifth of the run.
end=$((SECONDS + seconds))
next_switch=$((SECONDS + seconds / 5))
switches=0
keys=(8 8 2 4 2 4 8 4)
i=0
while [ $SECONDS -lt $end ]; do
    if [ $SECONDS -ge $next_switch ] && [ $switches -lt 4 ]; then
        xdotool key alt+Return
        switches=$((switches + 1))
        next_switch=$((next_switch + seconds / 5))
    fi
    xdotool key "${keys[$((i % ${#keys[@]}))]}"
    i=$((i + 1))
    sleep 0.15
done

echo "v3900 window $(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }') at the end, after $switches Alt+Enter"
for pid in "$game" "$baseline"; do kill -USR1 "$pid"; done
for _ in $(seq 50); do
    [ -e "$work/v3900.report" ] && [ -e "$work/minimal.report" ] && break
    sleep 0.1
done

# "name kB" lines from one process's maps: the executable's files, the stacks,
# the GL driver's maps (its libraries and the anonymous executable maps of
# its shader compiler), and the shim's own table, to leave out of "other".
maps_kb() {
    local pid=$1 report=$2
    awk -v exe="$(readlink "/proc/$pid/exe")" -v stacks="$(awk '/^own_stack / { printf "%s ", $2 }' "$report")" '
        function hex(s,    i, v) { v = 0; s = tolower(s); sub(/^0x/, "", s)
            for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
            return v }
        BEGIN { n = split(stacks, marks, " ") }
        /^[0-9a-f]+-[0-9a-f]+ / {
            split($1, range, "-"); low = hex(range[1]); high = hex(range[2])
            perms = $2; path = $6
            kind = "other"
            if (path == exe) { kind = perms ~ /w/ ? "exe_data" : "exe_text"; exe_end = high }
            else if (path == "" && low == exe_end) kind = "exe_data"
            else if (path == "[stack]") kind = "stacks"
            else if (path ~ /(dri\/|libLLVM|libgallium|libGL|libglapi|libEGL|libdrm|libxshmfence)/) kind = "gl_driver"
            else if (path == "" && perms ~ /x/) kind = "gl_driver"
            if (path == "") for (m = 1; m <= n; m++) if (hex(marks[m]) >= low && hex(marks[m]) < high) kind = "stacks"
            if (path != exe) exe_end = -1
            next
        }
        /^Rss:/ { kb[kind] += $2 }
        END { for (k in kb) print k, kb[k] }' "/proc/$pid/smaps"
}

value() { awk -v key="$2" '$1 == key { print $2; exit }' "$1"; }

# Prints the figures of one program and leaves its own total (with the
# heap's live bytes after the run) in $own_kb.
report() {
    local name=$1 pid=$2 report="$work/$1.report"
    local maps="$work/$1.maps"
    maps_kb "$pid" "$report" >"$maps"
    local live peak touched text data stacks
    live=$(($(value "$report" own_live_bytes) / 1024))
    peak=$(($(value "$report" own_peak_bytes) / 1024))
    touched=$(($(value "$report" own_resident_bytes) / 1024))
    text=$(value "$maps" exe_text)
    data=$(value "$maps" exe_data)
    stacks=$(value "$maps" stacks)
    own_kb=$((live + text + data + stacks))
    echo "$name peak_resident $(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status") kB," \
        "resident $(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status") kB," \
        "gl_driver maps $(value "$maps" gl_driver) kB," \
        "other heap $(($(value "$report" other_live_bytes) / 1024)) kB (peak $(($(value "$report" other_peak_bytes) / 1024)))"
    echo "$name own: heap $live kB (peak $peak, resident $touched), exe text $text kB," \
        "exe data $data kB, stacks $stacks kB ($(grep -c '^own_stack ' "$report") threads + main)"
    echo "$name allocations: own $(value "$report" own_allocations), other $(value "$report" other_allocations)," \
        "stack walks $(value "$report" unwound_allocations) ($(value "$report" unresolved_walks) found no asker)," \
        "own blocks not in the table $(value "$report" untracked_own_blocks)"
    echo "$name own total $own_kb kB after ${seconds} s, $((own_kb - live + peak)) kB with the heap's peak"
    # The largest live own blocks by the code that asked for them.
    awk '$1 == "own_caller" { print $2, $3, $5 }' "$report" | head -5 | while read -r offset bytes blocks; do
        echo "$name   $((bytes / 1024)) kB in $blocks blocks from $(addr2line -f -C -e "$programs/$name" "$offset" |
            head -1 | cut -c1-60)"
    done
}

report v3900 "$game"
game_kb=$own_kb
game_peak_kb=$((own_kb - $(value "$work/v3900.report" own_live_bytes) / 1024 + $(value "$work/v3900.report" own_peak_bytes) / 1024))
report minimal "$baseline"
awk -v g="$game_kb" -v b="$own_kb" 'BEGIN { printf "own ratio v3900 / minimal: %.2f\n", g / b }'
if [ "$game_peak_kb" -le "$limit_kb" ]; then verdict=within; else verdict=over; fi
echo "v3900 own with the heap's peak: $game_peak_kb kB, $verdict the limit of $limit_kb kB"
