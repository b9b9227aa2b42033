#!/usr/bin/env bash
# The window benchmark: drives the real main window offscreen.
#
#  1. For each tree size: one folder run with the window's defaults
#     (two-way, by size) over two identical trees of N small files, 100 to a
#     folder, the same trees as the command-line benchmark, through the
#     window and through mirvex-cli, interleaved; the two logs must be the
#     same. Prints both times, the window's yields (the longest must stay
#     under 50 ms) and the ratio of the window's run (Run click to return)
#     to the command line's whole process (goal: at most 1.5).
#  2. 1,000,000 one-line blocks appended to the results pane and shown: the
#     time, the memory the pane then holds, and the yields of a walk going
#     on with the pane that full.
#
# Usage: bench/window_bench.sh [--runs N] [--files N]... [--lines N]
#   --files may be given more than once; by default 10,000 and 100,000.
# Release build in build-bench-ui/; trees and logs in build-bench-ui/bench/.
# Ends with status 1 when a log differs, and prints "over goal" where a
# figure misses its goal.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$root/build-bench-ui"
runs=3
lines=1000000
sizes=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --files) sizes+=("$2"); shift 2 ;;
    --lines) lines="$2"; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--files N]... [--lines N]" >&2; exit 2 ;;
    esac
done
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10000 100000)

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DMIRVEX_BUILD_TESTS=OFF -DMIRVEX_BUILD_GUI=ON >/dev/null
cmake --build "$build" --target mirvex-cli window_bench -j2 >/dev/null
cli="$build/cli/mirvex-cli"
driver="$build/ui/window_bench"
export QT_QPA_PLATFORM=offscreen

work="$build/bench"
trees="$work/trees"
mkdir -p "$trees"
# Whatever a run keeps or notes goes to a home of the benchmark's own.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state"
mkdir -p "$HOME"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

for files in "${sizes[@]}"; do
    tree="$trees/same$files"
    if [[ ! -d "$tree.2" ]]; then
        rm -rf "$tree" "$tree.2"
        python3 "$here/make_tree.py" "$tree" --files "$files" --dirs $((files / 100)) \
            --side2 "$tree.2" --differ 0 2>/dev/null
    fi

    # Whole processes, start-up included, timed alike.
    cli_times=() window_times=() window_runs=() cli_rss=() window_rss=() longest=()
    for ((i = 1; i <= runs; ++i)); do
        /usr/bin/time -f '%e %M' -o "$work/time.out" "$cli" "$tree/" "$tree.2/" >"$work/cli.log"
        read -r t m <"$work/time.out"; cli_times+=("$t"); cli_rss+=("$m")
        /usr/bin/time -f '%e %M' -o "$work/time.out" \
            "$driver" run "$tree/" "$tree.2/" "$work/window.log" >"$work/window.out" 2>/dev/null
        read -r t m <"$work/time.out"; window_times+=("$t"); window_rss+=("$m")
        window_runs+=("$(awk '$1 == "run_seconds" {print $2}' "$work/window.out")")
        longest+=("$(awk '$1 == "yield_longest_ms" {print $2}' "$work/window.out")")
    done
    if ! cmp -s "$work/cli.log" "$work/window.log"; then
        echo "window_bench: the window's log differs from the command line's" >&2
        diff "$work/cli.log" "$work/window.log" | head -20 >&2
        exit 1
    fi

    cli_s=$(printf '%s\n' "${cli_times[@]}" | median)
    win_s=$(printf '%s\n' "${window_times[@]}" | median)
    run_s=$(printf '%s\n' "${window_runs[@]}" | median)
    worst=$(printf '%s\n' "${longest[@]}" | sort -g | tail -1)
    echo "== One folder run, $files files in $((files / 100)) folders, identical sides, defaults (median of $runs)"
    printf '%-40s %8s s  peak %6d KiB\n' "mirvex-cli (whole process)" "$cli_s" \
        "$(printf '%s\n' "${cli_rss[@]}" | median)"
    printf '%-40s %8s s  peak %6d KiB\n' "window (whole process)" "$win_s" \
        "$(printf '%s\n' "${window_rss[@]}" | median)"
    printf '%-40s %8s s\n' "window (Run click to return)" "$run_s"
    grep -E '^(yields|yield_mean_us|pane_lines|pane_held_mib) ' "$work/window.out" | sed 's/^/  window /'
    awk -v w="$worst" 'BEGIN { printf "  window longest yield of all runs: %.2f ms  goal < 50%s\n", w,
        (w < 50 ? "" : "  over goal") }'
    # The goal is the run's: the window's whole process also starts Qt and,
    # here, saves its 1.6 million lines at 100,000 files for the comparison of the logs.
    awk -v w="$win_s" -v c="$cli_s" -v r="$run_s" 'BEGIN {
        printf "ratio window/command line: %.2f (run only)  goal <= 1.5%s; %.2f (whole processes)\n",
            r / c, (r / c <= 1.5 ? "" : "  over goal"), w / c }'
    echo "  logs identical: $(wc -l <"$work/cli.log") lines"
    echo
done

echo "== $lines lines appended to the results pane"
/usr/bin/time -f '%e %M' -o "$work/time.out" "$driver" append "$lines" | sed 's/^/  /'
read -r t m <"$work/time.out"
printf '  whole process %s s, peak %d KiB\n' "$t" "$m"
