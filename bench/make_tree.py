#!/usr/bin/env python3
"""Make deterministic folder trees for the mirvex benchmarks.

The same arguments always give the same tree, byte for byte: names, folder
layout, contents and the last-write times of files and folders (set
explicitly, in whole seconds).

    make_tree.py A --files 100000 --dirs 1000
        one tree of 100,000 small files spread over 1,000 nested folders.

    make_tree.py A --files 10000 --side2 B --differ 0.10
        a second tree B that equals A except for 10 % of the files: some
        missing (a share of them as whole missing sub-folders), some larger,
        some newer and some older.

    make_tree.py A --files 1000 --dirs 1 --size 1048576
        1,000 files of exactly 1 MiB in one folder.

Folders form a tree in which every folder has up to --fanout sub-folders
(breadth first), so --dirs 1000 --fanout 4 nests five levels deep. Files are
dealt to the folders in turn. Sizes are "small" (0 to 4 KiB), "mixed" (mostly
small, one in ten up to 1 MiB, one in a hundred up to 16 MiB) or fixed with
--size.

A summary of what was made goes to standard error; with --manifest the same
facts are written as JSON.
"""

import argparse
import json
import os
import random
import sys

BASE_TIME = 1_672_531_200  # 2023-01-01 00:00:00 UTC
TIME_SPREAD = 2 * 365 * 86400  # file dates spread over two years
SHIFT = 3600  # newer / older files differ by one hour
GROW = 100  # larger files gain this many bytes
CHUNK = 1 << 20


class Content:
    """Deterministic file contents cut from one seeded pool of bytes."""

    def __init__(self, seed):
        rng = random.Random(seed * 7919 + 1)
        self.pool = rng.randbytes(2 * CHUNK)
        self.view = memoryview(self.pool)

    def write(self, path, size, offset):
        offset %= CHUNK
        with open(path, "wb", buffering=0) as f:
            left = size
            while left > 0:
                n = min(left, CHUNK)
                f.write(self.view[offset:offset + n])
                left -= n


def folder_layout(dirs, fanout):
    """Relative paths of `dirs` folders ("" is the top), breadth first."""
    names = [""]
    parent = 0
    while len(names) < dirs:
        for k in range(fanout):
            if len(names) >= dirs:
                break
            top = names[parent]
            names.append(os.path.join(top, "d%02d" % k) if top else "d%02d" % k)
        parent += 1
    return names


def draw_size(rng, sizes, fixed):
    if fixed is not None:
        return fixed
    if sizes == "small":
        return rng.randint(0, 4096)
    r = rng.random()
    if r < 0.01:
        return rng.randint(1 << 20, 16 << 20)
    if r < 0.10:
        return rng.randint(4096, 1 << 20)
    return rng.randint(0, 4096)


def plan_files(args):
    rng = random.Random(args.seed)
    folders = folder_layout(max(1, args.dirs), max(1, args.fanout))
    files = []
    for i in range(args.files):
        folder = folders[i % len(folders)]
        name = "f%07d.dat" % i
        rel = os.path.join(folder, name) if folder else name
        size = draw_size(rng, args.sizes, args.size)
        mtime = BASE_TIME + rng.randrange(0, TIME_SPREAD // 2) * 2
        files.append((rel, size, mtime, rng.randrange(CHUNK)))
    return folders, files


def plan_differences(args, folders, files):
    """Which files of side 2 differ, and how.

    Returns (missing_folders, kinds) where kinds maps a file index to one of
    "missing", "larger", "newer", "older". A fifth of the budget goes to whole
    leaf folders left out of side 2 (their files count as missing); the rest
    is split evenly over the four kinds.
    """
    rng = random.Random(args.seed * 31 + 17)
    budget = round(args.differ * len(files))
    kinds = {}
    if budget == 0:
        return set(), kinds

    by_folder = {}
    for i, (rel, _, _, _) in enumerate(files):
        by_folder.setdefault(os.path.dirname(rel), []).append(i)
    has_child = {os.path.dirname(f) for f in folders if f}
    leaves = [f for f in folders if f and f not in has_child]
    rng.shuffle(leaves)
    missing_folders = set()
    folder_budget = budget // 5
    used = 0
    for leaf in leaves:
        count = len(by_folder.get(leaf, []))
        if count == 0 or used + count > folder_budget:
            continue
        missing_folders.add(leaf)
        for i in by_folder[leaf]:
            kinds[i] = "missing"
        used += count

    rest = [i for i in range(len(files)) if i not in kinds]
    chosen = rng.sample(rest, min(budget - used, len(rest)))
    cycle = ("missing", "larger", "newer", "older")
    for n, i in enumerate(chosen):
        kinds[i] = cycle[n % 4]
    return missing_folders, kinds


def set_folder_times(root, folders, seed):
    # Deepest first, so that setting a child's time cannot disturb a parent's.
    rng = random.Random(seed * 13 + 5)
    stamps = {f: BASE_TIME + rng.randrange(0, TIME_SPREAD // 2) * 2 for f in folders}
    for f in sorted(folders, key=lambda p: p.count(os.sep) + (1 if p else 0), reverse=True):
        path = os.path.join(root, f) if f else root
        if os.path.isdir(path):
            os.utime(path, (stamps[f], stamps[f]))


def make_side(root, folders, files, content, kinds=None, missing_folders=()):
    if os.path.exists(root) and os.listdir(root):
        sys.exit("make_tree.py: %s exists and is not empty" % root)
    os.makedirs(root, exist_ok=True)
    made = [f for f in folders if f not in missing_folders]
    for f in made:
        if f:
            os.makedirs(os.path.join(root, f), exist_ok=True)
    counts = {"same": 0, "missing": 0, "larger": 0, "newer": 0, "older": 0}
    total_bytes = 0
    for i, (rel, size, mtime, offset) in enumerate(files):
        kind = kinds.get(i, "same") if kinds is not None else "same"
        counts[kind] += 1
        if kind == "missing":
            continue
        if kind == "larger":
            size += GROW
        elif kind == "newer":
            mtime += SHIFT
        elif kind == "older":
            mtime -= SHIFT
        path = os.path.join(root, rel)
        content.write(path, size, offset)
        os.utime(path, (mtime, mtime))
        total_bytes += size
    return made, counts, total_bytes


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("root", help="side 1: folder to create (must be absent or empty)")
    p.add_argument("--files", type=int, required=True, help="number of files")
    p.add_argument("--dirs", type=int, default=1, help="number of folders, the top included")
    p.add_argument("--fanout", type=int, default=4, help="sub-folders per folder")
    p.add_argument("--sizes", choices=("small", "mixed"), default="small")
    p.add_argument("--size", type=int, help="every file exactly this many bytes")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--side2", help="also make this folder as side 2")
    p.add_argument("--differ", type=float, default=0.0,
                   help="fraction of side 2's files that differ (0 = identical copy)")
    p.add_argument("--manifest", help="write a JSON summary to this file")
    args = p.parse_args()
    if not 0.0 <= args.differ <= 1.0:
        p.error("--differ must lie between 0 and 1")
    if args.differ and not args.side2:
        p.error("--differ needs --side2")

    folders, files = plan_files(args)
    content = Content(args.seed)
    _, counts1, bytes1 = make_side(args.root, folders, files, content)
    set_folder_times(args.root, folders, args.seed)
    summary = {"side1": {"root": args.root, "folders": len(folders), "files": len(files),
                         "bytes": bytes1}}

    if args.side2:
        missing_folders, kinds = plan_differences(args, folders, files)
        made, counts2, bytes2 = make_side(args.side2, folders, files, content, kinds,
                                          missing_folders)
        # A folder left out of side 2 takes its sub-folders with it.
        set_folder_times(args.side2, made, args.seed)
        summary["side2"] = {"root": args.side2, "folders": len(made), "bytes": bytes2,
                            "missing_folders": len(missing_folders), **counts2}

    print(json.dumps(summary), file=sys.stderr)
    if args.manifest:
        with open(args.manifest, "w") as f:
            json.dump(summary, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
