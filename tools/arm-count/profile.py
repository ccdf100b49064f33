#!/usr/bin/env python3
"""Instructions per message of one case on 32-bit ARM, by function and by
source line, from two runs of the counting driver under qemu-arm with the
icount plugin's per-address counts (N and 2N runs, so start-up cancels out).

    profile.py N RUN_N RUN_2N PROGRAM LIBRARY [SYMBOL]

With SYMBOL, also prints the library's disassembly of the functions whose
name holds SYMBOL, each instruction with its count per run.

Each RUN is a directory with `counts` (the plugin's "address count" lines)
and `log` (qemu's page log and the dynamic loader's file log, which give
where the program and its libraries were loaded)."""
import bisect
import collections
import os
import re
import subprocess
import sys

ADDR2LINE = "arm-linux-gnueabihf-addr2line"
OBJDUMP = "arm-linux-gnueabihf-objdump"
NM = "arm-linux-gnueabihf-nm"


def modules(run):
    """(base, path) of the program and each library the loader mapped."""
    mods, program, pending = [], None, None
    with open(os.path.join(run, "log")) as f:
        for line in f:
            m = re.search(r"start_code\s+0x([0-9a-f]+)", line)
            if m:
                mods.append((int(m.group(1), 16), "program"))
            m = re.search(r"file=(\S+) \[0\];  generating link map", line)
            if m:
                pending = m.group(1)
            m = re.search(r"base: 0x([0-9a-f]+)", line)
            if m and pending:
                mods.append((int(m.group(1), 16), pending))
                pending = None
    return sorted(mods)


def counts_by_place(run, program, libdirs):
    mods = modules(run)
    bases = [b for b, _ in mods]
    out = collections.Counter()
    with open(os.path.join(run, "counts")) as f:
        for line in f:
            a, c = line.split()
            a = int(a, 16)
            i = bisect.bisect_right(bases, a) - 1
            if i < 0:
                continue
            base, name = mods[i]
            out[(name, a - base)] += int(c)
    return out


def resolve(path, offsets):
    """offset -> (function, file:line) through addr2line, innermost frame."""
    if not offsets:
        return {}
    offsets = sorted(offsets)
    args = [ADDR2LINE, "-f", "-C", "-e", path] + [hex(o) for o in offsets]
    lines = subprocess.run(args, capture_output=True, text=True).stdout.splitlines()
    out = {}
    for i, o in enumerate(offsets):
        func, place = lines[2 * i], lines[2 * i + 1]
        out[o] = (func, os.path.relpath(place.split(" ")[0]) if place[0] == "/" else place)
    return out


def main():
    n = int(sys.argv[1])
    program, lib = sys.argv[4], sys.argv[5]
    once = counts_by_place(sys.argv[2], program, None)
    twice = counts_by_place(sys.argv[3], program, None)
    per = {k: (twice[k] - once.get(k, 0)) / n for k in twice if twice[k] != once.get(k, 0)}
    paths = {"program": program}
    libname = os.path.basename(lib)
    by_module = collections.defaultdict(list)
    for (name, off) in per:
        by_module[name].append(off)
    funcs, lines = collections.Counter(), collections.Counter()
    for name, offs in by_module.items():
        path = paths.get(name) or (lib if name.startswith(libname.split(".so")[0]) else None)
        names = resolve(path, offs) if path else {}
        for off in offs:
            # Other libraries' code (the C library's) is counted whole.
            func, place = names.get(off, (f"{name} (not resolved)", "?"))
            funcs[func] += per[(name, off)]
            if path:
                lines[place] += per[(name, off)]
    total = sum(per.values())
    print(f"{total:,.0f} instructions per run\n\nby function:")
    for func, c in funcs.most_common(25):
        print(f"{c:9.1f} {100 * c / total:5.1f}%  {func}")
    files = collections.Counter()
    for place, c in lines.items():
        files[place.rsplit(":", 1)[0]] += c
    print("\nby source file (program and library):")
    for f, c in files.most_common():
        print(f"{c:9.1f}  {f}")
    print("\nby source line (program and library):")
    for place, c in lines.most_common(60):
        print(f"{c:9.1f}  {place}")
    if len(sys.argv) > 6:
        own = {off: c for (name, off), c in per.items() if name.startswith(libname.split(".so")[0])}
        annotate(lib, own, sys.argv[6])


def annotate(lib, counts, symbol):
    """The disassembly of lib's functions matching symbol, with counts."""
    dump = subprocess.run([OBJDUMP, "-d", "-C", "--no-show-raw-insn", lib],
                          capture_output=True, text=True).stdout.splitlines()
    show = False
    for line in dump:
        m = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if m:
            show = symbol in m.group(2)
            if show:
                print(f"\n{m.group(2)}:")
            continue
        if not show:
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s*(.*)$", line)
        if m:
            c = counts.get(int(m.group(1), 16), 0)
            print(f"{c:7.1f}  {m.group(1)}  {m.group(2)}" if c else f"{'':7}  {m.group(1)}  {m.group(2)}")


if __name__ == "__main__":
    main()
