#!/usr/bin/env bash
# Measures the CPU work and the system calls of a compare-only run of
# mirvex-cli (`--no-sync --one-way`, by size and by date) over two identical
# trees, and checks that every build measured writes the same log.
#
#   bench/cpu_bench.sh [--files N] [--repeats N] [--out DIR] [--binary NAME=PATH]...
#
#   --files N       files in the tree, 100 to a folder (default 100000)
#   --repeats N     runs that perf stat averages (default 3)
#   --out DIR       scratch folder for the build, the tree and the logs
#                   (default bench/out, which git ignores)
#   --binary NAME=PATH
#                   measure this mirvex-cli under this name (may be given more
#                   than once, to set builds side by side); by default a
#                   Release build of this checkout, named "mirvex"
#
# For each build and comparison: task-clock (CPU time of the process, in ms)
# and instructions from `perf stat`, where the machine counts them (a
# virtual machine often does not); instructions run in user space, counted
# by valgrind's cachegrind, which does not depend on the machine's load;
# system calls from `strace -c -f`, in all and per file; the log's size.
# Timings on a machine shared with other work are noisy: the instruction
# and system call counts are the figures to compare.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

files=100000
repeats=3
out="$here/out"
binaries=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    --files) files="$2"; shift ;;
    --repeats) repeats="$2"; shift ;;
    --out) out="$2"; shift ;;
    --binary) binaries+=("$2"); shift ;;
    -h | --help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "cpu_bench.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
[[ "$files" =~ ^[1-9][0-9]*$ ]] || { echo "cpu_bench.sh: --files needs a number" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
say() { printf '==> %s\n' "$*" >&2; }

need=()
command -v perf >/dev/null || need+=(linux-perf)
command -v strace >/dev/null || need+=(strace)
command -v valgrind >/dev/null || need+=(valgrind)
[[ ${#need[@]} -eq 0 ]] || "$root/tools/install-deps.sh" "${need[@]}"

# mirvex-cli writes a journal of every run: to a scratch home, never the
# user's.
export XDG_DATA_HOME="$out/home/data" XDG_STATE_HOME="$out/home/state"

if [[ ${#binaries[@]} -eq 0 ]]; then
    build="$out/build"
    say "building mirvex-cli (Release) in $build"
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DMIRVEX_BUILD_TESTS=OFF -DMIRVEX_BUILD_GUI=OFF >/dev/null
    cmake --build "$build" --target mirvex-cli -j2 >/dev/null
    binaries=("mirvex=$build/cli/mirvex-cli")
fi

tree="$out/trees/cpu$files"
if [[ ! -d "$tree.2" ]]; then
    say "making two identical trees of $files files in $tree and $tree.2"
    rm -rf "$tree" "$tree.2"
    python3 "$here/make_tree.py" "$tree" --files "$files" --dirs $((files / 100)) \
        --side2 "$tree.2" --differ 0 >/dev/null 2>&1
fi

logs="$out/logs"
mkdir -p "$logs"
printf '| build | by | task-clock ms | instructions | user-space instructions | system calls | a file | log bytes |\n'
printf '|---|---|---:|---:|---:|---:|---:|---:|\n'
for entry in "${binaries[@]}"; do
    name="${entry%%=*}" binary="${entry#*=}"
    [[ -x "$binary" ]] || { echo "cpu_bench.sh: $binary is not a program" >&2; exit 1; }
    for by in size date; do
        args=(--no-sync --one-way --by="$by" "$tree/" "$tree.2/")
        log="$logs/$name.$by.log" stats="$logs/$name.$by"
        # The log goes to a file, as a real run's would (perf's runs append
        # to it); the run under strace writes the one kept.
        perf stat -r "$repeats" -x, -e task-clock,instructions -o "$stats.perf" -- \
            "$binary" "${args[@]}" >"$log"
        clock=$(awk -F, '$3 == "task-clock" { printf "%.0f", $1 }' "$stats.perf")
        counted=$(awk -F, '$3 ~ /^instructions/ { print $1 }' "$stats.perf")
        [[ "$counted" =~ ^[0-9]+$ ]] || counted="not counted here"
        user=$(valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
            "$binary" "${args[@]}" 2>&1 >/dev/null | awk '/I +refs:/ { gsub(",", "", $NF); print $NF }')
        strace -c -f -o "$stats.strace" "$binary" "${args[@]}" >"$log"
        calls=$(awk '$NF == "total" { print $4 }' "$stats.strace")
        printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$by" "$clock" "$counted" \
            "$user" "$calls" "$(awk -v c="$calls" -v f="$files" 'BEGIN { printf "%.3f", c / f }')" \
            "$(stat -c %s "$log")"
    done
done

# Every build must write the same log, byte for byte.
status=0
first="${binaries[0]%%=*}"
for entry in "${binaries[@]:1}"; do
    for by in size date; do
        if ! cmp -s "$logs/$first.$by.log" "$logs/${entry%%=*}.$by.log"; then
            echo "cpu_bench.sh: the logs by $by of $first and ${entry%%=*} differ" >&2
            status=1
        fi
    done
done
exit $status
