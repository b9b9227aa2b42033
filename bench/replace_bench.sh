#!/usr/bin/env bash
# Measures what making changes durable costs: a by-date sync that replaces
# every one of 1,000 files (kept in the trash, the default, and deleted) and
# creates one empty folder in each of the tree's folders, run by two builds
# of mirvex-cli side by side, and the ratio of the first build's time to the
# second's. A copy's content, its journal line and the trash's record reach
# the disk before its rename, and a folder's lines before its folder is
# made and named, so the cost is the disk's, and shows only on a real one.
#
#   bench/replace_bench.sh --binary NAME=PATH --binary NAME=PATH [--repeats N] [--out DIR]
#
#   --binary NAME=PATH  a mirvex-cli to measure, under this name; give two,
#                       the build measured first and the peer it is set
#                       against (the previous build, say)
#   --repeats N         timed runs of each build and mode (default 5), in
#                       turn, the order rotated every round; the table gives
#                       the median and the best wall time
#   --out DIR           scratch folder for the trees and the logs, on the
#                       file system to measure (default bench/out, which git
#                       ignores)
#
# Every timed run starts from fresh copies of both trees, after `sync`, with
# an empty trash and no journals; wall time is taken around the command with
# a nanosecond clock. Every run must replace all 1,000 files, keep them all
# in the trash when it keeps them, and create every folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

repeats=5
out="$here/out"
binaries=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    --binary) binaries+=("$2"); shift ;;
    --repeats) repeats="$2"; shift ;;
    --out) out="$2"; shift ;;
    -h | --help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "replace_bench.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
if [[ ${#binaries[@]} -ne 2 ]]; then
    echo "replace_bench.sh: give two builds, --binary NAME=PATH twice" >&2
    exit 2
fi
[[ "$repeats" =~ ^[1-9][0-9]*$ ]] || { echo "replace_bench.sh: --repeats needs a number" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
export XDG_DATA_HOME="$out/home/data" XDG_STATE_HOME="$out/home/state"

names=() paths=()
for binary in "${binaries[@]}"; do
    names+=("${binary%%=*}")
    paths+=("$(realpath "${binary#*=}")")
done

trees="$out/trees/replace-bench-folders"
if [[ ! -d "$trees/A" ]]; then
    mkdir -p "$trees"
    python3 "$here/make_tree.py" "$trees/A" --files 1000 --dirs 10 --differ 0 \
        --side2 "$trees/B" 2>/dev/null
    mapfile -t folders < <(find "$trees/A" -type d)
    for folder in "${folders[@]}"; do mkdir "$folder/new-folder"; done
fi
folders_made=$(find "$trees/A" -type d -name new-folder | wc -l)

work="$out/work-replace"
results="$out/replace-results.tsv"
printf 'build\tmode\trun\twall_ns\n' >"$results"

# run BUILD-INDEX MODE ROUND: one timed run on fresh trees.
run() {
    local i="$1" mode="$2" round="$3"
    rm -rf "$work" "$out/home"
    mkdir -p "$work"
    cp -a "$trees/A" "$work/A"
    cp -a "$trees/B" "$work/B"
    find "$work/B" -type f -exec touch -d @1600000000 {} +
    local args=(--by=date --one-way)
    [[ $mode == delete ]] && args+=(--replaced=delete)
    sync
    local log="$out/replace.${names[$i]}.$mode.log" t0 t1
    t0=$(date +%s%N)
    "${paths[$i]}" "${args[@]}" "$work/A/" "$work/B/" >"$log" 2>&1
    t1=$(date +%s%N)
    local done kept made
    done=$(grep -c '文件同步完成！' "$log" || true)
    kept=$( (find "$XDG_DATA_HOME/Trash/files" -type f 2>/dev/null || true) | wc -l)
    made=$(find "$work/B" -type d -name new-folder | wc -l)
    local want=1000
    [[ $mode == delete ]] && want=0
    if [[ $done -ne 1000 || $kept -ne $want || $made -ne $folders_made ]]; then
        echo "replace_bench.sh: ${names[$i]} ($mode) replaced $done files, kept $kept" \
            "and made $made of $folders_made folders" >&2
        exit 1
    fi
    printf '%s\t%s\t%s\t%s\n' "${names[$i]}" "$mode" "$round" $((t1 - t0)) >>"$results"
}

for round in $(seq "$repeats"); do
    for mode in keep delete; do
        if ((round % 2)); then order=(0 1); else order=(1 0); fi
        for i in "${order[@]}"; do
            run "$i" "$mode" "$round"
        done
    done
done

python3 - "$results" "${names[0]}" "${names[1]}" <<'EOF'
import csv, statistics, sys
path, first, peer = sys.argv[1:]
times = {}
with open(path) as f:
    for row in csv.DictReader(f, delimiter="\t"):
        times.setdefault((row["build"], row["mode"]), []).append(int(row["wall_ns"]) / 1e9)
print("%-10s %-7s %10s %10s" % ("build", "mode", "median s", "best s"))
for (build, mode), t in sorted(times.items()):
    print("%-10s %-7s %10.3f %10.3f" % (build, mode, statistics.median(t), min(t)))
for mode in ("keep", "delete"):
    a = statistics.median(times[(first, mode)])
    b = statistics.median(times[(peer, mode)])
    print("%s / %s, %s: %.2f x (median)" % (first, peer, mode, a / b))
EOF
