#!/usr/bin/env bash
# Measures mirvex-cli against rsync and cp on the same data, side by side, and
# prints the figures and the ratios mirvex/peer. Compare-only runs are also set
# against a floor: bench/floor_walk.c, which does the least a compare must do
# (one readdir a folder, one fstatat an entry on each side) and nothing else,
# and the same on 16 threads in no order, a parallel floor.
#
#   bench/run_bench.sh [--quick] [--out DIR] [--repeats N] [--warm]
#
#   --quick      10,000 files only, and smaller copies (200 x 1 MiB, 128 MiB)
#   --out DIR    scratch folder for the build, the trees and the logs
#                (default bench/out, which git ignores)
#   --repeats N  timed runs of every command (default 3); the table gives the
#                best wall time and the median, and the highest peak RSS seen
#   --warm       keep the page cache: do not drop it before each timed run
#                (without it, compare is measured both cold and warm)
#   --only PART  run only this part: compare, sync, replace or copy (may be
#                given more than once; the default is every part)
#
# Every timed run starts after `sync` and, unless --warm is given or the
# system refuses, after dropping the page cache (cold); compare runs are timed
# that way and again with the cache kept (warm). Wall time is taken
# around the command with a nanosecond clock; peak RSS comes from GNU time
# (%M). mirvex-cli's whole run log is written to a file under DIR/logs and
# stays in the timing; so does rsync's and cp's (empty) output.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

quick=0
out="$here/out"
repeats=3
cache=cold
only=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    --quick) quick=1 ;;
    --out) out="$2"; shift ;;
    --out=*) out="${1#--out=}" ;;
    --repeats) repeats="$2"; shift ;;
    --repeats=*) repeats="${1#--repeats=}" ;;
    --warm) cache=warm ;;
    --only) only+=("$2"); shift ;;
    --only=*) only+=("${1#--only=}") ;;
    -h | --help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_bench.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
[[ "$repeats" =~ ^[1-9][0-9]*$ ]] || { echo "run_bench.sh: --repeats needs a number" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# mirvex-cli keeps what a run replaces in the user's trash and writes a
# journal of every run: both go to a scratch home here, never to the user's.
export XDG_DATA_HOME="$out/home/data" XDG_STATE_HOME="$out/home/state"

say() { printf '==> %s\n' "$*" >&2; }
wants() { [[ ${#only[@]} -eq 0 || " ${only[*]} " == *" $1 "* ]]; }

# --- Tools -------------------------------------------------------------------
need=()
command -v rsync >/dev/null || need+=(rsync)
[[ -x /usr/bin/time ]] || need+=(time)
if [[ ${#need[@]} -gt 0 ]] || ! command -v cmake >/dev/null; then
    say "installing ${need[*]:-build tools}"
    "$root/tools/install-deps.sh" "${need[@]}"
fi
python=$(command -v python3)

# --- Build -------------------------------------------------------------------
build="$out/build"
say "building mirvex-cli (Release) in $build"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DMIRVEX_BUILD_TESTS=OFF -DMIRVEX_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target mirvex-cli -j2 >/dev/null
mirvex="$build/cli/mirvex-cli"
[[ -x "$mirvex" ]] || { echo "run_bench.sh: no mirvex-cli in $build" >&2; exit 1; }
floor="$build/floor_walk"
cc -O2 -pthread -o "$floor" "$here/floor_walk.c"
# The floor's look-ups on 16 threads, in no order: the least a walk with a
# look-ahead can take here.
floor_threads=16

# --- Cache -------------------------------------------------------------------
if [[ $cache == cold ]]; then
    if ! (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
        say "the page cache cannot be dropped here: measuring warm"
        cache=warm
    fi
fi

# --- Trees -------------------------------------------------------------------
trees="$out/trees"
work="$out/work"
logs="$out/logs"
mkdir -p "$trees" "$logs"

# make_tree NAME ARGS...: makes trees/NAME (and trees/NAME.2 with --side2)
# once; later runs reuse it while the arguments and the generator are the same.
make_tree() {
    local name="$1"; shift
    local stamp="$trees/$name.stamp"
    local want
    want="$(sha1sum <"$here/make_tree.py" | cut -d' ' -f1) $*"
    if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then
        return
    fi
    rm -rf "$trees/$name" "$trees/$name.2" "$stamp"
    say "making tree $name: $*"
    local side2=()
    [[ " $* " == *" --differ "* ]] && side2=(--side2 "$trees/$name.2")
    "$python" "$here/make_tree.py" "$trees/$name" "$@" "${side2[@]}" \
        --manifest "$trees/$name.json" 2>/dev/null
    echo "$want" >"$stamp"
}

if [[ $quick == 1 ]]; then
    counts=(10000)
    sync_files=10000
    mib_files=200
    big_mib=128
else
    counts=(10000 100000)
    sync_files=100000
    mib_files=1000
    big_mib=1024
fi

# Only the trees of the parts that run are made.
wants compare && for n in "${counts[@]}"; do
    make_tree "same$n" --files "$n" --dirs $((n / 100)) --differ 0 # side 2 identical
done
if wants sync; then
    make_tree "differ$sync_files" --files "$sync_files" --dirs $((sync_files / 100)) --differ 0.10
fi
wants copy && make_tree "mib$mib_files" --files "$mib_files" --dirs 1 --size 1048576
if wants replace; then # side 2 identical, made older below
    make_tree "replace1000" --files 1000 --dirs 10 --differ 0
fi
wants copy && make_tree "big$big_mib" --files 1 --dirs 1 --size $((big_mib * 1048576))

# --- Measuring ---------------------------------------------------------------
results="$out/results.tsv"
printf 'case\ttool\trun\twall_ns\trss_kib\tbytes\tfiles\n' >"$results"

# The cache the next timed runs see: the run's own, but compare sets each in turn.
run_cache=$cache
settle() {
    sync
    if [[ $run_cache == cold ]]; then
        echo 3 >/proc/sys/vm/drop_caches
    fi
}

# timed CASE TOOL RUN BYTES FILES CMD...: one timed run; the command's
# standard output goes to a log file, and a failing command ends the bench.
timed() {
    local case="$1" tool="$2" run="$3" bytes="$4" files="$5"; shift 5
    local log="$logs/$case.$tool.$run.log" tf="$logs/time.out"
    rm -rf "$out/home" # every run starts with an empty trash and no journals
    settle
    local t0 t1 status=0
    t0=$(date +%s%N)
    /usr/bin/time -f '%e %M' -o "$tf" "$@" >"$log" 2>"$log.err" || status=$?
    t1=$(date +%s%N)
    if [[ $status -ne 0 ]]; then
        echo "run_bench.sh: $tool failed ($status) in $case: $*" >&2
        cat "$log.err" >&2
        exit 1
    fi
    local rss
    rss=$(tail -n 1 "$tf" | cut -d' ' -f2)
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$case" "$tool" "$run" $((t1 - t0)) "$rss" \
        "$bytes" "$files" >>"$results"
}

# check_copied SIDE1 SIDE2 WHAT: every file of SIDE1 must be in SIDE2 with the
# same size.
check_copied() {
    "$python" - "$1" "$2" "$3" <<'EOF'
import os, sys
a, b, what = sys.argv[1:]
files = bad = 0
for top, _, names in os.walk(a):
    for name in names:
        files += 1
        p = os.path.join(top, name)
        q = os.path.join(b, os.path.relpath(p, a))
        try:
            if os.stat(q).st_size != os.stat(p).st_size:
                bad += 1
        except FileNotFoundError:
            bad += 1
if bad:
    print("check: FAILED after %s: %d of %d files of side 1 missing or of another size in side 2"
          % (what, bad, files))
    sys.exit(1)
print("check: after %s every file of side 1 (%d files) is in side 2 with the same size"
      % (what, files))
EOF
}

checks=()
check() { # check SIDE1 SIDE2 WHAT: check_copied, keeping its line
    local line
    if ! line=$(check_copied "$@"); then
        echo "$line" >&2
        exit 1
    fi
    checks+=("$line")
}

# rotated R ITEMS...: the items turned by R places, so that no tool always
# runs first (or always right after another tool's writes).
rotated() {
    local r="$1"; shift
    local items=("$@") n=$#
    local i
    for ((i = 0; i < n; i++)); do
        echo "${items[$(((i + r) % n))]}"
    done
}

# Compare only, identical trees, cold and then warm (warm only with --warm).
# The trees are only read.
compare_caches=(warm)
[[ $cache == cold ]] && compare_caches=(cold warm)
wants compare && for n in "${counts[@]}"; do
    A="$trees/same$n/" B="$trees/same$n.2/"
    entries=$(find "$A" -mindepth 1 | wc -l)
    for run_cache in "${compare_caches[@]}"; do
        case="compare$n-$run_cache"
        say "compare only, $n identical files, $run_cache"
        if [[ $run_cache == warm ]]; then # one untimed pass to fill the cache
            "$mirvex" --by=size --no-sync --one-way "$A" "$B" >/dev/null
            rsync -rt --dry-run "$A" "$B" >/dev/null
            "$floor" "$A" "$B" >/dev/null
            "$floor" "$A" "$B" "$floor_threads" >/dev/null
        fi
        for r in $(seq "$repeats"); do
            for tool in $(rotated "$r" mirvex-size mirvex-date mirvex-savelog rsync floor pfloor); do
                case $tool in
                mirvex-size) timed "$case" "$tool" "$r" 0 "$n" \
                    "$mirvex" --by=size --no-sync --one-way "$A" "$B" ;;
                mirvex-savelog) timed "$case" "$tool" "$r" 0 "$n" \
                    "$mirvex" --by=size --no-sync --one-way --save-log="$logs/$case.saved.rtf" \
                    "$A" "$B" ;;
                mirvex-date) timed "$case" "$tool" "$r" 0 "$n" \
                    "$mirvex" --by=date --no-sync --one-way "$A" "$B" ;;
                rsync) timed "$case" "$tool" "$r" 0 "$n" rsync -rt --dry-run "$A" "$B" ;;
                floor) timed "$case" "$tool" "$r" 0 "$n" "$floor" "$A" "$B" ;;
                pfloor) timed "$case" "$tool" "$r" 0 "$n" "$floor" "$A" "$B" "$floor_threads" ;;
                esac
            done
        done
        # The log must hold one pair report per file.
        pairs=$(grep -c '^文件1名称：' "$logs/$case.mirvex-size.1.log" || true)
        [[ $pairs -eq $n ]] || { echo "run_bench.sh: $case log holds $pairs pairs, not $n" >&2; exit 1; }
        # The saved log is the whole document: it ends with the closing line.
        [[ "$(tail -c 200 "$logs/$case.saved.rtf")" == *'\par'*'}' ]] ||
            { echo "run_bench.sh: the saved log of $case is not a whole document" >&2; exit 1; }
        # Both floors looked up every entry (files and folders) of side 1.
        for r in $(seq "$repeats"); do
            for f in floor pfloor; do
                seen=$(cat "$logs/$case.$f.$r.log")
                [[ $seen -eq $entries ]] ||
                    { echo "run_bench.sh: the $f saw $seen entries in $case, not $entries" >&2; exit 1; }
            done
        done
        if [[ $run_cache == "${compare_caches[0]}" ]]; then
            checks+=("$case: both floors looked up $entries entries, every file and folder of side 1")
        fi
    done
    run_cache=$cache
done

# One-way sync, 10 % of the files different or missing: both sides change, so
# every run starts from fresh copies (made before the clock starts).
name="differ$sync_files"
wants sync && say "one-way sync, $sync_files files, 10 % different"
wants sync && for r in $(seq "$repeats"); do
    for tool in $(rotated "$r" mirvex rsync); do
        rm -rf "$work"
        mkdir -p "$work"
        cp -a "$trees/$name" "$work/A"
        cp -a "$trees/$name.2" "$work/B"
        case $tool in
        mirvex)
            timed "sync$sync_files" mirvex "$r" 0 "$sync_files" \
                "$mirvex" --one-way "$work/A/" "$work/B/"
            check "$work/A" "$work/B" "mirvex-cli one-way sync (run $r)"
            copied=$(grep -c '^文件同步完成！' "$logs/sync$sync_files.mirvex.$r.log" || true)
            failed=$(grep -c '^文件同步失败！' "$logs/sync$sync_files.mirvex.$r.log" || true)
            ;;
        rsync)
            timed "sync$sync_files" rsync "$r" 0 "$sync_files" rsync -rt "$work/A/" "$work/B/"
            check "$work/A" "$work/B" "rsync -rt (run $r)"
            ;;
        esac
    done
done
wants sync && checks+=("sync: mirvex-cli's log reports $copied copies done and $failed failed (last run)")

# A by-date sync that replaces every one of 1,000 files, keeping them in the
# trash (the default), deleting them, and rsync keeping them in a backup
# folder. Side 2 is a copy of side 1 dated years earlier, before the clock.
wants replace && say "by-date sync replacing 1000 files, kept and not"
count_files() { # count_files FOLDER: the files below it, 0 when it is missing
    [[ -d "$1" ]] && find "$1" -type f | wc -l || echo 0
}
wants replace && for r in $(seq "$repeats"); do
    for tool in $(rotated "$r" mirvex-keep mirvex-delete rsync); do
        rm -rf "$work"
        mkdir -p "$work"
        cp -a "$trees/replace1000" "$work/A"
        cp -a "$trees/replace1000.2" "$work/B"
        find "$work/B" -type f -exec touch -d @1600000000 {} +
        case $tool in
        mirvex-keep)
            timed replace1000 "$tool" "$r" 0 1000 \
                "$mirvex" --by=date --one-way "$work/A/" "$work/B/"
            kept=$(count_files "$XDG_DATA_HOME/Trash/files")
            ;;
        mirvex-delete)
            timed replace1000 "$tool" "$r" 0 1000 \
                "$mirvex" --by=date --one-way --replaced=delete "$work/A/" "$work/B/"
            kept=$(count_files "$XDG_DATA_HOME/Trash/files")
            ;;
        rsync)
            timed replace1000 "$tool" "$r" 0 1000 \
                rsync -rt --backup --backup-dir="$work/backup" "$work/A/" "$work/B/"
            kept=$(count_files "$work/backup")
            ;;
        esac
        check "$work/A" "$work/B" "$tool by-date sync replacing 1000 files (run $r)"
        want=1000
        [[ $tool == mirvex-delete ]] && want=0
        if [[ $kept -ne $want ]]; then
            echo "run_bench.sh: $tool kept $kept replaced files, not $want" >&2
            exit 1
        fi
        [[ $r == 1 ]] && checks+=("replace: $tool kept $kept of the 1000 files it replaced")
    done
done

# Copy throughput into an empty side 2. Side 1 is only read (a missing file is
# the smaller one, so side 1 always wins), so it stays in trees/.
copy_case() { # copy_case CASE TREE BYTES FILES
    local case="$1" A="$trees/$2" bytes="$3" files="$4"
    local B="$work/B"
    say "copy, $case"
    for r in $(seq "$repeats"); do
        for tool in $(rotated "$r" mirvex cp rsync); do
            rm -rf "$work"
            mkdir -p "$B"
            case $tool in
            mirvex) timed "$case" mirvex "$r" "$bytes" "$files" "$mirvex" --one-way "$A/" "$B/" ;;
            cp) timed "$case" cp "$r" "$bytes" "$files" cp -a "$A/." "$B/" ;;
            rsync) timed "$case" rsync "$r" "$bytes" "$files" rsync -rt "$A/" "$B/" ;;
            esac
            check "$A" "$B" "$tool copy $case (run $r)"
        done
    done
}
if wants copy; then
    copy_case "copy${mib_files}x1MiB" "mib$mib_files" $((mib_files * 1048576)) "$mib_files"
    copy_case "copy1x${big_mib}MiB" "big$big_mib" $((big_mib * 1048576)) 1
fi
rm -rf "$work"

# --- Report ------------------------------------------------------------------
for c in "${checks[@]}"; do
    [[ $c == *"(run "[2-9]")"* ]] || echo "$c"
done
echo "(every timed sync and copy run was checked the same way; the lines above are the first runs')"
"$python" - "$results" "$cache" "$repeats" "$big_mib" <<'EOF'
import csv, statistics, sys
path, cache, repeats, big_mib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rows = list(csv.DictReader(open(path), delimiter="\t"))
runs = {}
for r in rows:
    key = (r["case"], r["tool"])
    runs.setdefault(key, []).append((int(r["wall_ns"]) / 1e9, int(r["rss_kib"]),
                                     int(r["bytes"]), int(r["files"])))

def best(case, tool):
    return min(w for w, _, _, _ in runs[(case, tool)])

cases = []
for case, tool in runs:
    if case not in cases:
        cases.append(case)

labels = {
    "mirvex-size": "mirvex-cli --by=size --no-sync --one-way",
    "mirvex-savelog": "mirvex-cli --by=size --no-sync --one-way --save-log=FILE.rtf",
    "mirvex-date": "mirvex-cli --by=date --no-sync --one-way",
    "mirvex": "mirvex-cli --one-way",
    "mirvex-keep": "mirvex-cli --by=date --one-way",
    "mirvex-delete": "mirvex-cli --by=date --one-way --replaced=delete",
    "rsync": "rsync -rt",
    "floor": "floor_walk (readdir, fstatat on each side)",
    "pfloor": "floor_walk on 16 threads (the same, in no order)",
    "cp": "cp -a",
}

print()
print("Wall time: best of %d runs (median beside it); peak RSS: highest of the runs; "
      "page cache: %s." % (repeats, "dropped before every run (cold), but kept in the "
                                     "compare cases named -warm" if cache == "cold"
                                     else "kept (warm)"))
print()
print("| case | command | best s | median s | MiB/s | peak RSS MiB | mirvex/rsync | mirvex/cp |")
print("|---|---|---:|---:|---:|---:|---:|---:|")
goals = []
for case in cases:
    order = ["mirvex-size", "mirvex-savelog", "mirvex-date", "mirvex", "mirvex-keep",
             "mirvex-delete", "cp", "rsync", "floor", "pfloor"]
    tools = sorted((t for (c, t) in runs if c == case), key=order.index)
    for tool in tools:
        rs = runs[(case, tool)]
        walls = [w for w, _, _, _ in rs]
        b, med = min(walls), statistics.median(walls)
        rss = max(m for _, m, _, _ in rs) / 1024
        nbytes = rs[0][2]
        label = labels[tool]
        if tool == "rsync" and case.startswith("compare"):
            label = "rsync -rt --dry-run"
        if tool == "rsync" and case.startswith("replace"):
            label = "rsync -rt --backup --backup-dir=DIR"
        rate = "%.0f" % (nbytes / 1048576 / b) if nbytes else ""
        vs_rsync = vs_cp = ""
        if tool.startswith("mirvex"):
            if (case, "rsync") in runs:
                ratio = b / best(case, "rsync")
                vs_rsync = "%.2f" % ratio
                if tool == "mirvex-savelog":
                    # Saving the log costs memory only while it is written.
                    plain = max(m for _, m, _, _ in runs[(case, "mirvex-size")]) / 1024
                    goals.append(("%s: peak RSS with --save-log <= without + 2 MiB" % case,
                                  rss - plain <= 2, "%.1f vs %.1f MiB" % (rss, plain)))
                elif not case.startswith("copy") and tool != "mirvex-delete":
                    # Comparing a large tree must stay well ahead of rsync.
                    limit = 0.75 if case.startswith("compare100000") else 1.0
                    goals.append(("%s, %s: time / rsync <= %.2f" % (case, label, limit),
                                  ratio <= limit, "%.2f" % ratio))
            if tool == "mirvex-keep" and (case, "mirvex-delete") in runs:
                ratio = b / best(case, "mirvex-delete")
                goals.append(("%s: keeping / --replaced=delete <= 1.10" % case, ratio <= 1.10,
                              "%.2f" % ratio))
            if (case, "cp") in runs:
                ratio = b / best(case, "cp")
                vs_cp = "%.2f" % ratio
                goals.append(("%s: time / cp <= 1.10" % case, ratio <= 1.10, "%.2f" % ratio))
            if case == "copy1x%dMiB" % big_mib:
                goals.append(("%s: peak RSS < 64 MiB" % case, rss < 64, "%.1f MiB" % rss))
        print("| %s | %s | %.3f | %.3f | %s | %.1f | %s | %s |"
              % (case, label, b, med, rate, rss, vs_rsync, vs_cp))

# Compare only, side by side: mirvex against rsync and against the floor, the
# least a compare can do. The goals for 100,000 files are those of a look-ahead
# that reads the next folders while the current one is compared.
lookahead = {"cold": (0.40, 0.70), "warm": (0.50, 1.10)}
compares = [c for c in cases if c.startswith("compare")]
if compares:
    print()
    print("Compare only, identical trees: best of %d runs." % repeats)
    print()
    print("| files | cache | by | mirvex s | rsync s | floor s | parallel floor s "
          "| mirvex/rsync | mirvex/floor | mirvex/parallel floor | parallel floor/rsync |")
    print("|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for case in compares:
        files, mode = case[len("compare"):].split("-")
        if (case, "rsync") not in runs or (case, "floor") not in runs:
            continue
        rs, fl, pf = best(case, "rsync"), best(case, "floor"), best(case, "pfloor")
        for by in ("size", "date"):
            m = best(case, "mirvex-" + by)
            print("| %s | %s | %s | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f | %.2f |"
                  % (files, mode, by, m, rs, fl, pf, m / rs, m / fl, m / pf, pf / rs))
            if files == "100000":
                to_rsync, to_floor = lookahead[mode]
                goals.append(("%s, by %s: time / rsync <= %.2f (look-ahead)" % (case, by, to_rsync),
                              m / rs <= to_rsync, "%.2f" % (m / rs)))
                goals.append(("%s, by %s: time / floor <= %.2f (look-ahead)" % (case, by, to_floor),
                              m / fl <= to_floor, "%.2f" % (m / fl)))

print()
print("Goals:")
for text, ok, figure in goals:
    print("  %-4s %s (%s)" % ("met" if ok else "MISS", text, figure))
EOF
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$root" diff --quiet HEAD -- 2>/dev/null || commit="$commit with uncommitted changes"
echo "mirvex-cli built from commit $commit; $(nproc) cores; raw figures: $results; logs: $logs"
