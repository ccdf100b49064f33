#!/usr/bin/env python3
"""Turns the suite's timings (Google Benchmark JSON) and instruction counts
(name, iterations, total instructions from callgrind) into the report:
ns per message, MB/s, instructions per message, and the ratios against
each peer and limit, as Markdown tables. A third file, the same layout
counted on 32-bit ARM under qemu-arm (tools/bench-count-arm.sh), adds the
library against the hand-written limit on that target."""
import json
import sys


def load_times(path):
    with open(path) as f:
        data = json.load(f)
    times, rates, errors = {}, {}, {}
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "error")
            continue
        # Aggregated runs carry the median; a single run carries itself.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6}[b.get("time_unit", "ns")]
        times[name] = b["real_time"] * scale
        if "bytes_per_second" in b:
            rates[name] = b["bytes_per_second"] / 1e6
    return times, rates, errors, data.get("context", {})


def load_counts(path):
    raw = {}
    with open(path) as f:
        for line in f:
            parts = line.split("\t")
            if len(parts) == 3 and parts[2].strip():
                raw[(parts[0], int(parts[1]))] = int(parts[2])
    base = {n: ir for (name, n), ir in raw.items() if name == "overhead/empty"}
    counts = {}
    for (name, n), ir in raw.items():
        if name != "overhead/empty" and n in base:
            counts[name] = (ir - base[n]) / n
    return counts


def fmt(v, digits=0):
    if v is None:
        return "-"
    if digits == 0:
        return f"{v:,.0f}"
    return f"{v:,.{digits}f}"


def ratio(a, b):
    if a is None or b is None or b == 0:
        return None
    return a / b


class Report:
    def __init__(self, times, rates, counts):
        self.t, self.r, self.c = times, rates, counts

    def shapes(self):
        out = ["## Shapes: the library against the peers and the limits", "",
               "ns: median wall time per message; instr: instructions per message "
               "(callgrind, exact); MB/s of each codec's own payload. Ratios are "
               "the other codec over the library (above 1: the library is faster), "
               "except zel/hand and zel/memcpy (above 1: the library is slower). "
               "S and M are judged on instructions, B on time.", "",
               "| case | zel ns | zel instr | zel MB/s | hand ns | hand instr | zel/hand "
               "| memcpy ns | zel/memcpy | protobuf-c ns | protobuf-c instr | protobuf-c/zel "
               "| nanopb ns | nanopb instr | nanopb/zel | goal |",
               "|" + "---|" * 16]
        for shape in "SMB":
            for d in ("encode", "decode"):
                key = lambda codec: f"shape/{shape}/{d}/{codec}"
                on_time = shape == "B"
                measure = self.t if on_time else self.c
                zel = measure.get(key("zel"))
                hand_ratio = ratio(zel, measure.get(key("hand")))
                limit = 1.2 if on_time else 1.5
                goal = "-" if hand_ratio is None else (
                    f"{'met' if hand_ratio <= limit else 'missed'} (≤{limit}×)")
                mem = self.t.get(f"shape/{shape}/memcpy")
                out.append("| " + " | ".join([
                    f"{shape} {d}",
                    fmt(self.t.get(key("zel")), 1), fmt(self.c.get(key("zel"))),
                    fmt(self.r.get(key("zel"))),
                    fmt(self.t.get(key("hand")), 1), fmt(self.c.get(key("hand"))),
                    fmt(hand_ratio, 2),
                    fmt(mem, 1), fmt(ratio(self.t.get(key("zel")), mem), 2),
                    fmt(self.t.get(key("protobuf-c")), 1), fmt(self.c.get(key("protobuf-c"))),
                    fmt(ratio(measure.get(key("protobuf-c")), zel), 1),
                    fmt(self.t.get(key("nanopb")), 1), fmt(self.c.get(key("nanopb"))),
                    fmt(ratio(measure.get(key("nanopb")), zel), 1),
                    goal]) + " |")
        out += ["", "Clearing the C structure (every decoder above does it first):", "",
                "| shape | clear ns | clear instr | share of zel decode time |", "|---|---|---|---|"]
        for shape in "SMB":
            clear = self.t.get(f"shape/{shape}/clear")
            out.append(f"| {shape} | {fmt(clear, 1)} | {fmt(self.c.get(f'shape/{shape}/clear'))} | "
                       f"{fmt(ratio(clear, self.t.get(f'shape/{shape}/decode/zel')), 2)} |")
        return out

    def series(self, title, prefix, points, unit):
        out = ["", f"## {title}", "",
               f"| {unit} | " + " | ".join(f"{p} ns | {p} instr" for p in prefix[1]) + " |",
               "|---|" + "---|---|" * len(prefix[1])]
        for point in points:
            cells = []
            for p in prefix[1]:
                name = f"{prefix[0]}/{p}/{point}"
                cells += [fmt(self.t.get(name), 1), fmt(self.c.get(name))]
            out.append(f"| {point} | " + " | ".join(cells) + " |")
        return out

    def tlv_lookup(self):
        a = self.c.get("tlvs/decode/in_order/4")
        b = self.c.get("tlvs/decode/in_order/32")
        ra = self.c.get("tlvs/decode/reversed/32")
        call = self.c.get("call/decode/one_byte_tlv")
        out = ["", "## Decoder lookup: 32 optional TLVs against 4, in list order", ""]
        if a is None or b is None:
            return out + ["(not measured)"]
        per = (b - a) / 28
        out.append(f"- 4 TLVs: {fmt(a)} instr; 32 TLVs: {fmt(b)} instr; "
                   f"ratio {b / a:.2f} for 8× the TLVs; marginal cost {per:,.1f} instr per TLV.")
        if ra is not None:
            out.append(f"- 32 TLVs in reverse list order: {fmt(ra)} instr "
                       f"({ra / b:.2f}× the in-order payload).")
        if call is not None:
            out.append(f"- fixed cost of a decode call (one 1-byte TLV): {fmt(call)} instr.")
        return out

    def fixed(self):
        names = sorted(n for n in set(self.t) | set(self.c)
                       if n.startswith(("call/", "query/", "fail/")))
        out = ["", "## Fixed costs", "", "| case | ns | instr |", "|---|---|---|"]
        for n in names:
            out.append(f"| {n} | {fmt(self.t.get(n), 1)} | {fmt(self.c.get(n))} |")
        ok = self.c.get("shape/S/decode/zel")
        bad = self.c.get("fail/decode/S_first_tlv_unknown")
        if ok is not None and bad is not None:
            out += ["", f"A decode of S's payload rejected at its first TLV costs {fmt(bad)} instr; "
                        f"the successful decode of the same 53 bytes {fmt(ok)} instr."]
        return out


def arm_section(arm):
    out = ["", "## 32-bit ARM: instructions per message",
           "", "Thumb-2, gcc -O2, counted under qemu-arm (tools/bench-count-arm.sh); "
           "the peers have no ARM build here. zel/hand above 1: the library is slower.", "",
           "| case | zel instr | hand instr | zel/hand | goal (S, M) |", "|---|---|---|---|---|"]
    for shape in "SMB":
        for d in ("encode", "decode"):
            zel = arm.get(f"shape/{shape}/{d}/zel")
            hand = arm.get(f"shape/{shape}/{d}/hand")
            r = ratio(zel, hand)
            goal = "-" if shape == "B" or r is None else (
                f"{'met' if r <= 1.5 else 'missed'} (≤1.5×)")
            out.append(f"| {shape} {d} | {fmt(zel)} | {fmt(hand)} | {fmt(r, 2)} | {goal} |")
    out += ["", "| case | instr |", "|---|---|"]
    for n in ("call/encode/one_byte_tlv", "call/decode/one_byte_tlv",
              "fail/decode/S_first_tlv_unknown", "tlvs/decode/in_order/64",
              "tlvs/decode/reversed/64", "depth/encode/8", "depth/decode/8",
              "array/encode/61440", "array/decode/61440"):
        out.append(f"| {n} | {fmt(arm.get(n))} |")
    return out


def main():
    times, rates, errors, context = load_times(sys.argv[1])
    counts = load_counts(sys.argv[2]) if len(sys.argv) > 2 else {}
    rep = Report(times, rates, counts)
    lines = ["# Benchmark report", "",
             f"Host: {context.get('host_name', '?')}, {context.get('num_cpus', '?')} CPUs at "
             f"{context.get('mhz_per_cpu', '?')} MHz; library build: "
             f"{context.get('library_build_type', '?')} (of Google Benchmark itself).", ""]
    lines += rep.shapes()
    lines += rep.series("Scaling: number of TLVs (optional u32 each)",
                        ("tlvs", ["encode", "decode/in_order", "decode/reversed"]),
                        [1, 2, 4, 8, 16, 32, 64], "TLVs")
    lines += rep.tlv_lookup()
    lines += rep.series("Scaling: aggregate nesting depth (one TLV)",
                        ("depth", ["encode", "decode"]), range(1, 9), "depth")
    lines += rep.series("Scaling: array length (one variable u8 array)",
                        ("array", ["encode", "decode"]),
                        [16, 64, 256, 1024, 4096, 16384, 61440], "bytes")
    lines += rep.fixed()
    if len(sys.argv) > 3:
        lines += arm_section(load_counts(sys.argv[3]))
    if errors:
        lines += ["", "## Cases that did not run", ""]
        lines += [f"- {n}: {e}" for n, e in sorted(errors.items())]
    print("\n".join(lines))


if __name__ == "__main__":
    main()
