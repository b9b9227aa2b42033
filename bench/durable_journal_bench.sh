#!/usr/bin/env bash
# Measures what flushing journal lines and trash records to the disk costs a
# run that replaces files: mirvex-cli of this tree against mirvex-cli of a
# peer tree (the build before the flushes), both Release, side by side on
# the same data, runs alternating, and prints each one's median wall time
# and the ratio this/peer.
#
#   bench/durable_journal_bench.sh PEER_SOURCE [--files N] [--folders N]
#                                  [--repeats N] [--out DIR]
#
#   PEER_SOURCE  the peer's source tree (a git worktree of the earlier commit)
#   --files N    files replaced by each run (default 1000)
#   --folders N  sub-folders the files are spread over (default 10); each
#                holds one more, empty, that the run creates on side 2
#   --repeats N  timed runs of each build (default 7)
#   --out DIR    scratch folder (default bench/out/durable)
#
# Each timed run starts from a fresh copy of side 2 and a fresh trash and
# journal folder (made before the clock starts), on the file system of DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

[[ $# -ge 1 ]] || { sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
peer=$(cd "$1" && pwd)
shift
files=1000
folders=10
repeats=7
out="$here/out/durable"
while [[ $# -gt 0 ]]; do
    case "$1" in
    --files) files="$2"; shift ;;
    --folders) folders="$2"; shift ;;
    --repeats) repeats="$2"; shift ;;
    --out) out="$2"; shift ;;
    *) echo "durable_journal_bench.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
say() { printf '==> %s\n' "$*" >&2; }

build() { # build SOURCE DIR
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVEX_BUILD_TESTS=OFF \
        -DMIRVEX_BUILD_GUI=OFF >/dev/null
    cmake --build "$2" --target mirvex-cli -j2 >/dev/null
}
say "building mirvex-cli (Release) of $root and of $peer"
build "$root" "$out/build-this"
build "$peer" "$out/build-peer"

# Side 1 holds every file newer than its namesake on side 2, and one more
# sub-folder per folder that side 2 lacks: the run replaces every file and
# creates those folders.
say "making $files files in $folders folders"
rm -rf "$out/side1" "$out/side2.orig"
for ((d = 0; d < folders; ++d)); do
    mkdir -p "$out/side1/d$d/new" "$out/side2.orig/d$d"
    for ((f = d; f < files; f += folders)); do
        printf 'side 1 file %d\n' "$f" >"$out/side1/d$d/f$f"
        printf 'side 2 file %d, older\n' "$f" >"$out/side2.orig/d$d/f$f"
    done
    touch -d '2020-01-01' "$out/side2.orig/d$d"/f*
done

# run NAME: one timed run of build-NAME; prints the wall time in seconds.
run() {
    rm -rf "$out/side2" "$out/home"
    cp -a "$out/side2.orig" "$out/side2"
    mkdir -p "$out/home/data" "$out/home/state"
    sync
    local start end
    start=$(date +%s%N)
    XDG_DATA_HOME="$out/home/data" XDG_STATE_HOME="$out/home/state" \
        "$out/build-$1/cli/mirvex-cli" --by=date --one-way "$out/side1" "$out/side2" \
        >"$out/$1.log" 2>&1 || { echo "mirvex-cli ($1) failed; see $out/$1.log" >&2; exit 1; }
    end=$(date +%s%N)
    echo "scale=3; ($end - $start) / 1000000000" | bc
}

declare -a this_times peer_times
for ((i = 0; i < repeats; ++i)); do
    peer_times+=("$(run peer)")
    this_times+=("$(run this)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
this_median=$(median "${this_times[@]}")
peer_median=$(median "${peer_times[@]}")
printf 'runs of each: %d, files replaced: %d, folders created: %d\n' "$repeats" "$files" "$folders"
printf 'this  median %ss  (%s)\n' "$this_median" "${this_times[*]}"
printf 'peer  median %ss  (%s)\n' "$peer_median" "${peer_times[*]}"
printf 'ratio this/peer %s\n' "$(echo "scale=2; $this_median / $peer_median" | bc)"
