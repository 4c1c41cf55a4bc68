#!/usr/bin/env python3
"""What the converted code costs to run: per end-to-end row (the row files
tests/designs/*/e2e.rows and tests/e2e/*.rows) and output style, the
instructions of the converted functions against those of the float original,
counted by callgrind on 64-bit -O2 builds; and, for the example FIR, built
with 4096 samples, the instructions per multiply-accumulate.

    output_cost.py STAGE SOURCE [ROW...]

STAGE: the installation tree of the tools; SOURCE: the project. ROW: only
these rows (by name). The cost of a build is the inclusive count of the
converted functions that no other converted function calls. Both builds keep
the user's functions out of line (the header helpers are still inlined), so
the functions named by the row are there to be measured.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

CFLAGS = ["-O2", "-fno-inline-functions", "-fno-inline-small-functions", "-fno-inline-functions-called-once",
          "-fno-partial-inlining"]
STYLES = ["ansic", "dsp", "algoc"]
FIR_SAMPLES = 4096
FIR_TAPS = 8
# where a style's output cost is judged, against the float original: the example FIR, and every other row
LIMITS = {"ansic": (3.0, 6.0), "dsp": (2.0, 4.0), "algoc": (4.0, 8.0)}


def read_rows(path):
    """The rows of a row file, as dictionaries (the keys this script needs)."""
    rows = []
    home = os.path.dirname(path)
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            key, values = words[0], words[1:]
            if key == "row":
                rows.append({"name": values[0], "dir": home, "options": "", "converted": [], "styles": STYLES,
                             "refused": False, "not_yet": set(), "heavy": False})
            elif not rows:
                continue
            elif key == "dir":
                rows[-1]["dir"] = os.path.normpath(os.path.join(home, values[0]))
            elif key == "options":
                rows[-1]["options"] = " ".join(values)
            elif key == "converted":
                rows[-1]["converted"] = values
            elif key == "styles":
                rows[-1]["styles"] = values
            elif key == "refused":
                rows[-1]["refused"] = True
            elif key == "not_yet" and values:
                rows[-1]["not_yet"].add(values[0])
            elif key == "heavy":
                rows[-1]["heavy"] = True
    return rows


def all_rows(src):
    files = sorted(os.path.join(src, "tests/e2e", f) for f in os.listdir(os.path.join(src, "tests/e2e"))
                   if f.endswith(".rows"))
    designs = os.path.join(src, "tests/designs")
    files += sorted(os.path.join(designs, d, "e2e.rows") for d in os.listdir(designs)
                    if os.path.exists(os.path.join(designs, d, "e2e.rows")))
    rows = []
    for f in files:
        rows += read_rows(f)
    return rows


def base_name(name):
    """A function's own name: without C++ parameters and compiler clone suffixes."""
    name = name.split("(")[0].strip()
    name = name.split("'")[0]
    return re.sub(r"\.(constprop|isra|part|cold|lto_priv)(\.\d+)?", "", name).split(".")[0]


def inclusive_costs(path):
    """Per function: (inclusive instructions, set of functions it calls)."""
    names, self_cost, calls, callees = {}, {}, {}, {}
    current, pending_call = None, None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line)
            if m:
                kind, ident, text = m.groups()
                if text is not None:
                    names[ident] = base_name(text)
                if kind == "fn":
                    current = names.get(ident, ident)
                    self_cost.setdefault(current, 0)
                else:
                    pending_call = names.get(ident, ident)
                continue
            if line.startswith("calls="):
                continue
            if line and (line[0].isdigit() or line[0] in "+-*"):
                parts = line.split()
                if len(parts) < 2 or current is None:
                    continue
                cost = int(parts[1])
                if pending_call is not None:
                    calls[current] = calls.get(current, 0) + cost
                    callees.setdefault(current, set()).add(pending_call)
                    pending_call = None
                else:
                    self_cost[current] = self_cost.get(current, 0) + cost
    return {fn: (self_cost.get(fn, 0) + calls.get(fn, 0), callees.get(fn, set())) for fn in self_cost}


def measured(program, converted, work):
    out = os.path.join(work, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "./" + program],
                   cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    costs = inclusive_costs(out)
    present = [f for f in converted if f in costs]
    if not present:
        return None
    called = set()
    for f in present:
        called |= costs[f][1] & set(present) - {f}
    return sum(costs[f][0] for f in present if f not in called)


def run(cmd, cwd, env=None):
    return subprocess.run(cmd, cwd=cwd, shell=True, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)


def copy_design(row, dest):
    shutil.copytree(row["dir"], dest)
    if row["name"] == "example_fir":
        path = os.path.join(dest, "fir.c")
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(re.sub(r"#define LEN \d+", "#define LEN %d" % FIR_SAMPLES, text))
    return sorted(f for f in os.listdir(dest) if f.endswith(".c"))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    stage, src, only = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), set(sys.argv[3:])
    if shutil.which("valgrind") is None:
        sys.exit("output cost: valgrind is not installed (scripts/setup.sh installs it)")
    ac = os.environ.get("BRIVAN_AC_TYPES_INCLUDE", os.path.join(src, "..", "shared/third_party/ac_types/include"))
    env = dict(os.environ, BRIVAN=stage, PATH=os.path.join(stage, "bin") + ":" + os.environ["PATH"])
    work = tempfile.mkdtemp(prefix="brivan-cost.")
    flags = " ".join(CFLAGS)
    print("%-20s %10s %21s %21s %21s" % ("design", "float", "ansic", "dsp", "algoc"))
    over = []
    try:
        for row in all_rows(src):
            if row["refused"] or row["heavy"] or not row["converted"] or (only and row["name"] not in only):
                continue
            base = os.path.join(work, row["name"])
            sources = copy_design(row, base + "_float")
            b = run("gcc %s %s -o float -lm" % (flags, " ".join(sources)), base + "_float")
            original = measured("float", row["converted"], base + "_float") if b.returncode == 0 else None
            cells, mac = [], {}
            for style in STYLES:
                if style not in row["styles"]:
                    cells.append("-")
                    continue
                if style in row["not_yet"] or "all" in row["not_yet"]:
                    cells.append("(not yet)")
                    continue
                if style == "algoc" and not os.path.exists(os.path.join(ac, "ac_fixed.h")):
                    cells.append("(no AC headers)")
                    continue
                d = base + "_" + style
                copy_design(row, d)
                r = run("brivan -all_%s %s %s" % (style, row["options"], " ".join(sources)), d, env)
                outputs = " ".join("c/result_" + s for s in sources)
                if r.returncode != 0:
                    cells.append("(brivan failed)")
                    continue
                if style == "algoc":
                    b = run("g++ %s -x c++ -I '%s' -I c %s -o fixed -lm" % (flags, ac, outputs), d)
                else:
                    b = run("gcc %s -I c %s -o fixed -lm" % (flags, outputs), d)
                cost = measured("fixed", row["converted"], d) if b.returncode == 0 else None
                if cost is None or not original:
                    cells.append("(not measured)")
                    continue
                ratio = cost / original
                limit = LIMITS[style][0 if row["name"] == "example_fir" else 1]
                mark = "" if ratio <= limit else " !"
                if mark:
                    over.append("%s %s: %.1fx, at most %.1fx" % (row["name"], style, ratio, limit))
                cells.append("%9d %6.2fx%s" % (cost, ratio, mark))
                mac[style] = cost
            print("%-20s %10s %21s %21s %21s" % (row["name"], original if original else "-", *cells))
            if row["name"] == "example_fir" and original:
                n = FIR_SAMPLES * FIR_TAPS
                print("  example_fir per multiply-accumulate (%d samples, %d taps): float %.1f, %s" % (
                    FIR_SAMPLES, FIR_TAPS, original / n,
                    ", ".join("%s %.1f" % (s, c / n) for s, c in mac.items())))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("instructions of the converted functions (callgrind, 64-bit, %s); ratio against float;" % flags)
    print("'!' over the limit: example FIR ansic 3x, dsp 2x, algoc 4x, the other designs twice that")
    for o in over:
        print("over the limit: " + o)


if __name__ == "__main__":
    main()
