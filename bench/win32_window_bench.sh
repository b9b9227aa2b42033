#!/usr/bin/env bash
# The Windows window benchmark, under wine with its display-less graphics
# driver: drives the real native window in the driver's own process.
#
#  1. For each tree size: one folder run with the window's defaults
#     (two-way, by size) over two identical trees of N small files, 100 to a
#     folder (the command-line benchmark's trees), through the window and
#     through mirvex-cli.exe, interleaved; the two logs must be the same.
#     Prints both whole processes' times, their ratio (goal: at most 1.5, as
#     for the Linux window), the window's run alone and its longest time
#     between two handlings of input (goal: under 50 ms).
#  2. 100,000 log lines (--lines) appended to a RichEdit and to an EDIT
#     control, 100 and 1,000 lines at a time, and to the window's own pane:
#     why the results pane is a RichEdit that shows its text in batches.
#
# Usage: bench/win32_window_bench.sh [--runs N] [--files N]... [--lines N] [--no-append]
#   --files may be given more than once; by default 10,000.
# Release cross-build in build-win-bench/; trees and logs in
# build-win-bench/bench/. Ends with status 1 when a log differs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$root/build-win-bench"
runs=3
append=true
lines=100000
sizes=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --files) sizes+=("$2"); shift 2 ;;
    --lines) lines="$2"; shift 2 ;;
    --no-append) append=false; shift ;;
    *) echo "usage: $0 [--runs N] [--files N]... [--lines N] [--no-append]" >&2; exit 2 ;;
    esac
done
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10000)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVEX_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" --target mirvex-cli win32_window_bench -j2 >/dev/null
cli="$build/cli/mirvex-cli.exe"
driver="$build/win32ui/win32_window_bench.exe"

work="$build/bench"
trees="$work/trees"
mkdir -p "$trees"
# Whatever a run keeps or notes goes to a home of the benchmark's own, and
# wine's prefix is the benchmark's, with no display.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state"
export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all
mkdir -p "$HOME"
wine=/usr/lib/wine/wine64
if [[ ! -d $WINEPREFIX ]]; then
    $wine wineboot --init >/dev/null 2>&1 || true
    $wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -k 2>/dev/null || true
fi
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w
# One server for the whole benchmark, so that no run pays for its start.
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
windows_path() { printf 'Z:%s\\' "${1//\//\\}"; }

for files in "${sizes[@]}"; do
    tree="$trees/same$files"
    if [[ ! -d "$tree.2" ]]; then
        rm -rf "$tree" "$tree.2"
        python3 "$here/make_tree.py" "$tree" --files "$files" --dirs $((files / 100)) \
            --side2 "$tree.2" --differ 0 2>/dev/null
    fi
    path1="$(windows_path "$tree")" path2="$(windows_path "$tree.2")"

    cli_times=() window_times=() window_runs=() longest=()
    for ((i = 1; i <= runs; ++i)); do
        /usr/bin/time -f '%e' -o "$work/time.out" $wine "$cli" "$path1" "$path2" >"$work/cli.log"
        cli_times+=("$(cat "$work/time.out")")
        /usr/bin/time -f '%e' -o "$work/time.out" \
            $wine "$driver" run "$path1" "$path2" 'Z:'"${work//\//\\}"'\window.log' \
            >"$work/window.out"
        window_times+=("$(cat "$work/time.out")")
        window_runs+=("$(awk '$1 == "run_seconds" {print $2}' "$work/window.out")")
        longest+=("$(awk '$1 == "yield_longest_ms" {print $2}' "$work/window.out")")
    done
    if ! cmp -s "$work/cli.log" "$work/window.log"; then
        echo "win32_window_bench: the window's log differs from the command line's" >&2
        diff "$work/cli.log" "$work/window.log" | head -20 >&2
        exit 1
    fi
    cli_s=$(printf '%s\n' "${cli_times[@]}" | median)
    window_s=$(printf '%s\n' "${window_times[@]}" | median)
    run_s=$(printf '%s\n' "${window_runs[@]}" | median)
    longest_ms=$(printf '%s\n' "${longest[@]}" | sort -g | tail -1)
    ratio=$(awk -v w="$window_s" -v c="$cli_s" 'BEGIN {printf "%.2f", w / c}')
    echo "files $files: mirvex-cli.exe ${cli_s} s, window ${window_s} s (run ${run_s} s)," \
        "ratio $ratio$(awk -v r="$ratio" 'BEGIN {if (r > 1.5) print " over goal"}');" \
        "longest between inputs ${longest_ms} ms$(awk -v l="$longest_ms" 'BEGIN {if (l >= 50) print " over goal"}')"
done

if $append; then
    for batch in 100 1000; do
        for control in RICHEDIT50W EDIT; do
            seconds=$($wine "$driver" append "$lines" "$batch" "$control" |
                awk '$1 == "append_seconds" {print $2}')
            echo "append $lines lines to $control, $batch at a time: $seconds s"
        done
        seconds=$($wine "$driver" pane "$lines" "$batch" | awk '$1 == "pane_seconds" {print $2}')
        echo "append $lines lines to the results pane, $batch at a time: $seconds s"
    done
fi
