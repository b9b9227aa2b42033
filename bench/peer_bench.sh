#!/usr/bin/env bash
# Measures this tree's mirvex-cli against a peer build (another checkout,
# such as the previous release) side by side on the same identical trees,
# warm cache (or cold, with --cold), and prints each figure and the ratio
# this/peer. The runs that may copy (automatic sync on) watch every folder
# for changes and look again at what changed when the walk reaches it, so
# they are the ones to watch; the compare-only runs are the control.
#
#   bench/peer_bench.sh --peer DIR [--files N] [--repeats N] [--out DIR]
#                       [--cold] [--case NAME]
#
#   --peer DIR   the peer's source tree; it is built (Release, mirvex-cli
#                only) under OUT/peer-build and never written to otherwise
#   --files N    files in each tree (default 100000, over N/100 folders)
#   --repeats N  timed runs of every command (default 7); the runs of the
#                two builds alternate, and which goes first turns each round
#   --out DIR    scratch folder (default bench/out, which git ignores)
#   --cold       drops the system's page cache before every timed run (needs
#                the superuser; slows everything else on the machine too)
#   --case NAME  times that case alone (sync-size, sync-date, backup-size,
#                nosync-size)
#
# Wall time is taken around each command with a nanosecond clock; the log
# goes to a file under OUT/peer-logs and stays in the timing. The table gives
# the best and the median of each; the ratio is of the medians.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

peer=""
files=100000
repeats=7
out="$here/out"
cold=false
only=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --peer) peer="$2"; shift ;;
    --files) files="$2"; shift ;;
    --repeats) repeats="$2"; shift ;;
    --out) out="$2"; shift ;;
    --cold) cold=true ;;
    --case) only="$2"; shift ;;
    -h | --help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "peer_bench.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
[[ -n "$peer" && -f "$peer/CMakeLists.txt" ]] || { echo "peer_bench.sh: --peer needs a source tree" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
export XDG_DATA_HOME="$out/home/data" XDG_STATE_HOME="$out/home/state"
say() { printf '==> %s\n' "$*" >&2; }

build() { # build SOURCE BUILD: mirvex-cli, Release
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVEX_BUILD_TESTS=OFF \
        -DMIRVEX_BUILD_GUI=OFF >/dev/null
    cmake --build "$2" --target mirvex-cli -j2 >/dev/null
}
say "building this tree and the peer (Release)"
build "$root" "$out/this-build"
build "$peer" "$out/peer-build"
declare -A program=([this]="$out/this-build/cli/mirvex-cli" [peer]="$out/peer-build/cli/mirvex-cli")

tree="$out/trees/peer-same$files"
if [[ ! -d "$tree.2" ]]; then
    say "making two identical trees of $files files"
    rm -rf "$tree" "$tree.2"
    mkdir -p "$out/trees"
    python3 "$here/make_tree.py" "$tree" --files "$files" --dirs $((files / 100)) \
        --differ 0 --side2 "$tree.2" 2>/dev/null
fi
A="$tree/" B="$tree.2/"

logs="$out/peer-logs"
mkdir -p "$logs"
results="$out/peer-results.tsv"
: >"$results"
# The cases: name, then mirvex-cli's arguments before the two folders.
cases=("sync-size|--one-way --by=size" "sync-date|--one-way --by=date"
       "backup-size|--one-way --only-into-path2 --by=size" "nosync-size|--one-way --no-sync --by=size")
for c in "${cases[@]}"; do
    name=${c%%|*}
    [[ -z "$only" || "$only" == "$name" ]] || continue
    read -r -a args <<<"${c#*|}"
    say "$name: ${args[*]}"
    for build in this peer; do # one untimed run each to fill the cache
        "${program[$build]}" "${args[@]}" "$A" "$B" >/dev/null
    done
    for r in $(seq "$repeats"); do
        order=(this peer)
        ((r % 2 == 0)) && order=(peer this)
        for build in "${order[@]}"; do
            rm -rf "$out/home"
            log="$logs/$name.$build.$r.log"
            if $cold; then
                sync
                echo 3 >/proc/sys/vm/drop_caches
            fi
            t0=$(date +%s%N)
            "${program[$build]}" "${args[@]}" "$A" "$B" >"$log"
            t1=$(date +%s%N)
            printf '%s\t%s\t%s\n' "$name" "$build" $((t1 - t0)) >>"$results"
        done
        # Both logs say the same, pair for pair.
        cmp -s "$logs/$name.this.$r.log" "$logs/$name.peer.$r.log" ||
            { echo "peer_bench.sh: the logs of $name differ (run $r)" >&2; exit 1; }
    done
    pairs=$(grep -c '^文件1名称：' "$logs/$name.this.1.log" || true)
    [[ $pairs -eq $files ]] || { echo "peer_bench.sh: $name's log holds $pairs pairs, not $files" >&2; exit 1; }
done

python3 - "$results" "$repeats" "$files" "$($cold && echo cold || echo warm)" <<'EOF'
import csv, statistics, sys
path, repeats, files, cache = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
runs = {}
for name, build, ns in csv.reader(open(path), delimiter="\t"):
    runs.setdefault((name, build), []).append(int(ns) / 1e9)
print("%s identical files, %s cache, %d runs of each, alternating; ratio of medians." % (files, cache, repeats))
print()
print("| case | this best s | this median s | peer best s | peer median s | this/peer |")
print("|---|---:|---:|---:|---:|---:|")
names = []
for name, _ in runs:
    if name not in names:
        names.append(name)
for name in names:
    t, p = runs[(name, "this")], runs[(name, "peer")]
    print("| %s | %.3f | %.3f | %.3f | %.3f | %.3f |" % (name, min(t), statistics.median(t), min(p),
                                                   statistics.median(p),
                                                   statistics.median(t) / statistics.median(p)))
EOF
echo "this: $(git -C "$root" rev-parse --short HEAD); peer: $(git -C "$peer" rev-parse --short HEAD 2>/dev/null || echo unknown); $(nproc) cores"
