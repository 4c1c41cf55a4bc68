#!/usr/bin/env python3
"""Differential runs of generated designs through brivan.

    fuzz.py [--seed S] [--n N] [--jobs J] [--out DIR] [--avoid SHAPES] [--stage DIR]
    fuzz.py --check DESIGN_DIR --style STYLE [--options "..."] [--expect CLASS]

For each seed from S to S+N-1 the generator (gen.py) writes a design; the
float program is built and run, its output is the reference; then every run
the design asks for (brivan -all_<style> with its options) is made, the
output is built as its style needs (ANSI-C and DSP with gcc -m32 and a 64-bit
gcc, AlgorithmicC with g++ against the AC Datatypes headers), run and judged
port by port against the float program: the largest error on a port within
the rate times the port's peak. ANSI-C and DSP output must hold no
floating-point instruction in the converted functions, AlgorithmicC output no
float or double type outside the blocks that never ran (compiled out under
"#if 0"); the 32-bit ANSI-C program must print what the
simulation printed. A failure is sorted into a class by the first phase that
failed and its first error line (numbers and paths taken out). Failing seeds
keep their design and logs under the output folder; the table of classes is
printed at the end and written to OUT/classes.txt, every result to
OUT/results.json. The exit status is 1 when any run failed.

--check runs one style on a design folder (main.c ... and design.json) and
prints its class; with --expect it exits 0 only when the class is that one
(the interestingness test of reduce.py).
"""
import argparse
import concurrent.futures
import json
import math
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import gen  # noqa: E402

# brivan's exit status by the phase that failed
PHASES = {0: "ok", 255: "start", 254: "check", 253: "elaborate", 252: "profile", 251: "bitsize", 250: "output",
          249: "output", 248: "output"}

BRIVAN_TIMEOUT = 1800
PROGRAM_TIMEOUT = 60


def sh(cmd, cwd, timeout, env=None):
    """Runs a shell command; (status, out, err); status -9 after the time limit."""
    try:
        p = subprocess.run(cmd, shell=True, cwd=cwd, env=env, capture_output=True, timeout=timeout,
                           text=True, errors="replace")
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        err = e.stderr.decode(errors="replace") if isinstance(e.stderr, bytes) else (e.stderr or "")
        return -9, out, err


def c_files(d):
    return sorted(f for f in os.listdir(d) if f.endswith(".c"))


# ---- judging ------------------------------------------------------------------------------
def number(w):
    try:
        return float(w)
    except ValueError:
        return None


def port_values(out, ports):
    """The numbers on the lines that start with each port's name."""
    v = {}
    for line in out.splitlines():
        words = line.split()
        if not words:
            continue
        first = words[0]
        port = next((p for p in ports if first == p or first.startswith(p + "[")), None)
        if port is None:
            continue
        v.setdefault(port, [])
        for w in words[1:]:
            x = number(w)
            if x is not None:
                v[port].append(x)
    return v


def judge(ports, rate, original, fixed):
    """Per port: as many values, the largest error within rate x the port's peak."""
    want, got = port_values(original, ports), port_values(fixed, ports)
    faults = []
    for p in ports:
        a, b = want.get(p, []), got.get(p, [])
        if not a and p not in want and p not in got:
            continue  # neither program prints it
        if not a or len(a) != len(b):
            faults.append(f"port {p}: {len(b)} values, the float program printed {len(a)}")
            continue
        peak = max(abs(x) for x in a)
        worst = max(abs(x - y) if not (math.isnan(y) or math.isinf(y)) else math.inf for x, y in zip(a, b))
        bound = rate * peak + 1e-8 * max(peak, 1.0)
        if not worst <= bound:
            faults.append(f"port {p}: error {worst:g} > {bound:g} (peak {peak:g})")
    return faults


def simulation_output(brivan_out, lines):
    """What the simulation printed in the run whose formats were written: the lines before 'bvnsim: '."""
    all_lines = brivan_out.splitlines()
    for k, l in enumerate(all_lines):
        if l.startswith("bvnsim: "):
            if k < lines:
                return ""
            return "".join(x + "\n" for x in all_lines[k - lines:k])
    return ""


# objdump mnemonics: x87, SSE conversions and arithmetic; moves and logic on XMM do not count
FP_OPS = {op + t for op in ("add", "sub", "mul", "div", "sqrt", "max", "min", "comi", "ucomi", "round", "rcp", "rsqrt")
          for t in ("ss", "sd", "ps", "pd")}


def floating_point_in(disassembly, function):
    found, inside = [], False
    for line in disassembly.splitlines():
        if ">:" in line:
            inside = f"<{function}>:" in line
        if not inside or "\t" not in line:
            continue
        m = line.split("\t", 1)[1].split()
        if m and (m[0][0] == "f" or m[0].startswith("cvt") or m[0] in FP_OPS):
            found.append(line.strip())
    return found


def definition(source, function):
    m = re.search(r"(^|\n)[A-Za-z_][^;{}\n]*\b" + re.escape(function) + r"\s*\([^;{]*\{", source)
    if not m:
        return ""
    close = source.find("\n}", m.end())
    return source[m.start():close + 2 if close >= 0 else None]


# ---- classes ------------------------------------------------------------------------------
ERROR_WORDS = re.compile(r"error|Error|ERROR|cannot|can not|not supported|Segmentation|Aborted|core dumped|"
                         r"AddressSanitizer|runtime error|Assertion|terminate called|failed|over the rate|"
                         r"exceeds|overflow", re.I)


def first_error(text):
    """The first line that says what went wrong."""
    lines = [l for l in text.splitlines() if not re.match(r"\s*\d+ error\(s\), \d+ warning\(s\)", l)]
    for pat in (r"E\d\d\d:Error:", r"runtime error:|AddressSanitizer|Assertion|terminate called", r"\berror\b",
                r"Error", ERROR_WORDS.pattern):
        for l in lines:
            if re.search(pat, l, re.I if pat == ERROR_WORDS.pattern else 0):
                return l.strip()
    for l in reversed(lines):
        if l.strip() and not l.startswith("command stopped"):
            return l.strip()
    return ""


def normalise(line):
    """An error line with what changes from design to design taken out."""
    s = line
    s = re.sub(r"/[\w./+-]*/", "", s)  # directories
    s = re.sub(r"\b[\w.+-]+\.(c|h|cpp|o)(:\d+)*(:)?", "F:", s)  # file:line:col
    s = re.sub(r"0x[0-9a-fA-F]+", "N", s)
    s = re.sub(r"(?<![A-Za-z_])([EWM])(\d\d\d):", r"\1#\2:", s)  # keep the checker's codes
    s = re.sub(r"(?<![\w#.])\d+(\.\d+)?(e[+-]?\d+)?", "N", s)
    s = re.sub(r"([A-Za-z_])(?<!#)\d+", r"\1N", s)  # t12, coef1, __brivan_tmp_000012
    s = re.sub(r"==N==", "", s).replace("#", "")
    s = re.sub(r"\s+", " ", s).strip()
    return s[:160]


def class_of(res):
    phase = res["phase"]
    if phase in ("gen", "float"):
        return f"{phase}: {normalise(res['error'])}"
    if phase in ("start", "check", "elaborate", "profile", "bitsize"):
        return f"{phase}: {normalise(res['error'])}"
    tag = res["style"] + (" -amdl" if "-amdl" in res.get("options", "") else "")
    if phase in ("judge", "simdiff", "fp"):
        return f"{phase} {tag}"
    return f"{phase} {tag}: {normalise(res['error'])}"


# ---- one run ------------------------------------------------------------------------------
def environment(stage):
    env = dict(os.environ)
    env["BRIVAN"] = stage
    env["PATH"] = os.path.join(stage, "bin") + ":" + env.get("PATH", "")
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    return env


def float_reference(design, work):
    """Builds and runs the float program; (output, None) or (None, error line)."""
    os.makedirs(work, exist_ok=True)
    srcs = " ".join(os.path.join(design, f) for f in c_files(design))
    # C99 without undefined behaviour: a design that is not is the generator's fault
    st, out, err = sh(f"gcc -m32 -std=c99 -pedantic-errors -O1 -Wall -Werror=uninitialized "
                      f"-Werror=maybe-uninitialized -Werror=array-bounds -I '{design}' {srcs} -o float_check -lm",
                      work, 120)
    if st != 0:
        return None, "build: " + first_error(err)
    st, out, err = sh(f"gcc -m32 -O0 -I '{design}' {srcs} -o float_prog -lm", work, 120)
    if st != 0:
        return None, "build: " + first_error(err)
    st, out, err = sh("./float_prog", work, PROGRAM_TIMEOUT)
    if st != 0:
        return None, f"run: status {st} " + first_error(err)
    if re.search(r"\b(nan|inf)\b", out, re.I):
        return None, "run: prints nan or inf"
    return out, None


def live_code(text):
    """The source without the #if 0 regions (code that never ran while profiling)."""
    out, depth = [], 0
    for line in text.splitlines():
        t = line.strip()
        if depth:
            if t.startswith("#if"):
                depth += 1
            elif t.startswith("#endif"):
                depth -= 1
            continue
        if re.match(r"#if\s+0\b", t):
            depth = 1
            continue
        out.append(line)
    return "\n".join(out)


def called(sources, function):
    """Whether live code calls the function (a helper reached only from blocks
    that never ran is left as it was, floating point and all)."""
    pattern = re.compile(r"\b" + re.escape(function) + r"\s*\(")
    for text in sources:
        live = live_code(text)
        for m in pattern.finditer(live):
            start = live.rfind("\n", 0, m.start()) + 1
            line = live[start:live.find("\n", m.start())]
            # the head of its own definition or a prototype is no call
            if not re.match(r"\s*(static\s+)?[A-Za-z_][\w\s\*<>,]*\b" + re.escape(function) + r"\s*\(", line):
                return True
    return False


def live_functions(sources, functions):
    """The functions live code calls, directly or through each other: a
    helper whose only caller is itself reached from nowhere but blocks that
    never ran is left as it was too."""
    live, texts = list(functions), list(sources)
    changed = True
    while changed:
        changed = False
        for f in list(live):
            if called(texts, f):
                continue
            live.remove(f)
            texts = [t.replace(definition(t, f), "") for t in texts]
            changed = True
    return live


MAX_WIDTHS = (16, 24, 32)


def width_needed(rate, ports, reference):
    """The widest format any output port of the float program needs at the
    rate, and that port: its fraction bits at rate x its peak, its integer
    bits (at least 2) and 2 more for the products and sums that compute it."""
    need, worst = 0, None
    for port, values in port_values(reference, ports).items():
        peak = max((abs(x) for x in values), default=0.0)
        if peak <= 0 or math.isinf(peak) or math.isnan(peak):
            continue
        fraction = math.ceil(math.log2(1.0 / (rate * peak)))
        integer = max(2, math.ceil(math.log2(peak)) + 2)
        if fraction + integer + 2 > need:
            need, worst = fraction + integer + 2, (port, peak)
    return need, worst


def fitted_max(options, rate, ports, reference):
    """The run's options with a -max wide enough for the float program's
    smallest output. A port whose values stay near 0 needs many fraction bits
    to stay within rate x its peak; at a narrow -max no format can hold them
    and brivan rightly refuses, which says nothing about the converter. The
    next of 16, 24, 32 that holds the width needed replaces a narrower -max."""
    words = options.split()
    if "-max" not in words:
        return options
    at = words.index("-max")
    try:
        width = int(words[at + 1])
    except (IndexError, ValueError):
        return options
    need, _ = width_needed(rate, ports, reference)
    if need <= width:
        return options
    wider = next((w for w in MAX_WIDTHS if w >= need), None)
    if wider is None:
        del words[at:at + 2]
    else:
        words[at + 1] = str(wider)
    return " ".join(words)


def ill_conditioned(rate, ports, reference):
    """Why no fixed-point format can meet the rate, or None: a port whose
    float values are rounding residue of a cancellation (a value that is 0
    in exact arithmetic printed as 4e-17) needs more than 32 bits at any
    rate. The generator means to avoid such designs; one that slips through
    is the generator's, not the converter's."""
    need, worst = width_needed(rate, ports, reference)
    if need <= MAX_WIDTHS[-1]:
        return None
    port, peak = worst
    return f"ill-conditioned float program: port {port} peaks at {peak:g} (needs {need} bits at {rate * 100:g}%)"


def run_style(design, meta, run, work, stage, reference, ac_include, stop_after=None):
    """One brivan run on a copy of the design: a result dict with phase 'ok' or the failing one."""
    style, options, rate = run["style"], run.get("options", ""), run["rate"]
    res = {"style": style, "options": options, "phase": "ok", "error": "", "detail": ""}
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    for f in os.listdir(design):
        if f.endswith((".c", ".h")) and os.path.isfile(os.path.join(design, f)):
            shutil.copy(os.path.join(design, f), work)
    srcs = c_files(work)
    env = environment(stage)
    files = " ".join(srcs)
    # a run that stops early goes on from the work folder of a fresh check run
    if not stop_after:
        cmd = f"brivan -all_{style} {options} {files}"
    else:
        kinds = {"-s": [""], "-i": ["", "-i"], "-g": ["", "-i", "-g"]}[stop_after]
        cmd = " && ".join(f"brivan {k} {options} {files}" for k in kinds)
    t0 = time.time()
    st, out, err = sh(cmd, work, BRIVAN_TIMEOUT, env)
    res["seconds"] = round(time.time() - t0, 1)
    with open(os.path.join(work, "brivan.log"), "w") as f:
        f.write(out + err)
    if st != 0:
        res["phase"] = PHASES.get(st, f"status {st}") if st != -9 else "timeout"
        res["error"] = first_error(out + err) if st != -9 else "brivan did not finish"
        return res
    if stop_after:
        return res
    outputs = " ".join("c/result_" + s for s in srcs)
    # the 64-bit builds compute the design's own double arithmetic on the x87,
    # as the float program, the profile and the simulation did (with SSE a
    # caller's 0.3 * 6 - 0.3 is one bit below 1.5, and a truncating entry
    # conversion makes that bit a unit of the input's format)
    if style == "algoc":
        builds = [(f"g++ -mfpmath=387 -x c++ -I '{ac_include}' -I c", "fixed_ac", "ac")]
    else:
        builds = [("gcc -m32 -I c", "fixed32", "32"), ("gcc -mfpmath=387 -I c", "fixed64", "64")]
    for compiler, program, tag in builds:
        st, bout, berr = sh(f"{compiler} {outputs} -o {program} -lm", work, 300)
        if st != 0:
            res.update(phase=f"build{tag}", error=first_error(berr), detail=berr[-4000:])
            return res
        st, pout, perr = sh(f"./{program}", work, PROGRAM_TIMEOUT)
        with open(os.path.join(work, program + ".out"), "w") as f:
            f.write(pout)
        if st != 0:
            res.update(phase=f"run{tag}", error=f"status {st} " + first_error(perr), detail=perr[-4000:])
            return res
        faults = judge(meta["ports"], rate, reference, pout)
        if faults:
            res.update(phase="judge", error=faults[0], detail="\n".join(faults) + f"\n({program})")
            return res
        if program == "fixed32" and style == "ansic" and "-amdl" not in options:
            sim = simulation_output(out, pout.count("\n"))
            if sim != pout:
                res.update(phase="simdiff", error="the 32-bit ANSI-C program does not print what the simulation printed",
                           detail="simulation:\n" + sim[:2000] + "\nprogram:\n" + pout[:2000])
                return res
    outputs_text = []
    for s in srcs:
        with open(os.path.join(work, "c", "result_" + s), errors="replace") as fh:
            outputs_text.append(fh.read())
    converted = live_functions(outputs_text, meta["converted"])
    if style == "algoc":
        for f in converted:
            text = ""
            for s in srcs:
                with open(os.path.join(work, "c", "result_" + s), errors="replace") as fh:
                    d = definition(fh.read(), f)
                if d:
                    text = d
            # blocks that never ran while profiling stand in #if 0 as the design wrote them
            bad = [l for l in live_code(text).splitlines() if re.search(r"\b(float|double)\b", l)]
            if not text or bad:
                res.update(phase="fp", error=f"{f}: " + ("not found" if not text else bad[0].strip()))
                return res
        return res
    for flags in ("-m32", "-m64"):
        every = ""
        for s in srcs:
            obj = f"obj_{s}{flags}.o"
            st, o, e = sh(f"gcc -c {flags} -I c c/result_{s} -o {obj}", work, 300)
            if st != 0:
                res.update(phase="build" + flags[2:], error=first_error(e))
                return res
            st, dis, e = sh(f"objdump -d --no-show-raw-insn {obj}", work, 120)
            every += dis
            for f in converted:
                fp = floating_point_in(dis, f)
                if fp:
                    res.update(phase="fp", error=f"{f} ({flags}): {fp[0]}", detail="\n".join(fp[:20]))
                    return res
        for f in converted:
            if f"<{f}>:" not in every:
                res.update(phase="fp", error=f"{f} ({flags}): not in the object code")
                return res
    return res


def run_case(seed, out_root, stage, avoid, ac_include, keep):
    """Generates the seed's design and makes all its runs; the case record."""
    case = os.path.join(out_root, f"seed_{seed}")
    if os.path.exists(case):
        shutil.rmtree(case)
    design = os.path.join(case, "design")
    rec = {"seed": seed, "results": []}
    try:
        meta = gen.generate(seed, design, avoid)
    except Exception as e:  # a fault of the generator
        rec["results"].append({"style": "-", "options": "", "phase": "gen", "error": f"{type(e).__name__}: {e}"})
        rec["results"][-1]["class"] = class_of(rec["results"][-1])
        return rec
    rec["shapes"] = meta["shapes"]
    reference, err = float_reference(design, os.path.join(case, "float"))
    if reference is None:
        r = {"style": "-", "options": "", "phase": "float", "error": err}
        r["class"] = class_of(r)
        rec["results"].append(r)
    else:
        with open(os.path.join(design, "expected.out"), "w") as f:
            f.write(reference)
        for run in meta["runs"]:
            run = dict(run, options=fitted_max(run.get("options", ""), run["rate"], meta["ports"], reference))
            why = ill_conditioned(run["rate"], meta["ports"], reference)
            if why:
                rec["results"].append({"style": run["style"], "options": run["options"], "phase": "skip",
                                       "error": why, "detail": "", "class": "skip"})
                continue
            r = run_style(design, meta, run, os.path.join(case, run["style"]), stage, reference, ac_include)
            r["class"] = class_of(r) if r["phase"] != "ok" else "ok"
            rec["results"].append(r)
    failed = [r for r in rec["results"] if r["phase"] not in ("ok", "skip")]
    with open(os.path.join(case, "case.json"), "w") as f:
        json.dump(rec, f, indent=1)
    if not failed and not keep:
        shutil.rmtree(case)
    else:
        # the work folders of passing styles are not needed to see the fault
        for r in rec["results"]:
            w = os.path.join(case, r["style"])
            if r["phase"] == "ok" and os.path.isdir(w) and not keep:
                shutil.rmtree(w)
    return rec


def class_table(records):
    classes = {}
    for rec in records:
        for r in rec["results"]:
            if r["phase"] in ("ok", "skip"):
                continue
            c = classes.setdefault(r["class"], {"count": 0, "seeds": []})
            c["count"] += 1
            if rec["seed"] not in c["seeds"]:
                c["seeds"].append(rec["seed"])
    lines = []
    runs = sum(len(rec["results"]) for rec in records)
    bad = sum(1 for rec in records for r in rec["results"] if r["phase"] not in ("ok", "skip"))
    skipped = [rec["seed"] for rec in records if any(r["phase"] == "skip" for r in rec["results"])]
    lines.append(f"{len(records)} designs, {runs} runs, {bad} failed, {len(classes)} classes")
    if skipped:
        lines.append(f"not run (ill-conditioned float program, a fault of the generator): seeds "
                     + " ".join(str(s) for s in skipped))
    for name, c in sorted(classes.items(), key=lambda kv: (-kv[1]["count"], kv[0])):
        seeds = " ".join(str(s) for s in c["seeds"][:8]) + (" ..." if len(c["seeds"]) > 8 else "")
        lines.append(f"{c['count']:5}  {name}\n       seeds: {seeds}")
    return "\n".join(lines) + "\n", classes


def default_stage():
    for d in (os.environ.get("BRIVAN"), os.path.join(ROOT, "build-test", "stage"), os.path.join(ROOT, "dist")):
        if d and os.path.isdir(os.path.join(d, "bin")):
            return os.path.abspath(d)
    return None


def default_ac():
    return os.environ.get("AC_TYPES_INCLUDE") or os.path.normpath(
        os.path.join(ROOT, "..", "shared", "third_party", "ac_types", "include"))


def check_mode(a, stage):
    design = os.path.abspath(a.check)
    with open(a.meta or os.path.join(design, "design.json")) as f:
        meta = json.load(f)
    work = os.path.abspath(a.out or os.path.join(design, "..", "check_work"))
    reference, err = float_reference(design, os.path.join(work, "float"))
    if reference is None:
        r = {"style": a.style, "options": a.options, "phase": "float", "error": err}
    else:
        rate = a.rate if a.rate is not None else next(
            (x["rate"] for x in meta["runs"] if x["style"] == a.style), 0.005)
        run = {"style": a.style, "options": a.options, "rate": rate}
        r = run_style(design, meta, run, os.path.join(work, a.style), stage, reference, a.ac, a.stop_after)
    c = class_of(r) if r["phase"] != "ok" else "ok"
    print(c)
    if r.get("detail"):
        print(r["detail"][:3000])
    if a.expect is not None:
        return 0 if c == a.expect else 1
    return 0 if c == "ok" else 1


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, default=1, help="first seed (default 1)")
    ap.add_argument("--n", type=int, default=1, help="number of seeds (default 1)")
    ap.add_argument("--seeds", default="", help="explicit seeds, comma-separated (instead of --seed/--n)")
    ap.add_argument("--jobs", type=int, default=2, help="designs run in parallel (default 2)")
    ap.add_argument("--out", default=None, help="output folder (default fuzz-out/<first seed>)")
    ap.add_argument("--avoid", default="", help="shapes the generator never draws, comma-separated")
    ap.add_argument("--stage", default=None, help="installation tree (BRIVAN); default build-test/stage")
    ap.add_argument("--ac", default=default_ac(), help="AC Datatypes include folder")
    ap.add_argument("--keep", action="store_true", help="keep the folders of passing designs too")
    ap.add_argument("--quiet", action="store_true", help="no line per design")
    ap.add_argument("--check", default=None, help="run one style on this design folder and print its class")
    ap.add_argument("--meta", default=None, help="with --check: the design.json (default: the folder's)")
    ap.add_argument("--style", default="ansic")
    ap.add_argument("--options", default="")
    ap.add_argument("--rate", type=float, default=None)
    ap.add_argument("--expect", default=None)
    ap.add_argument("--stop-after", default=None, help="with --check: a brivan phase option (-i, -g) to stop at")
    a = ap.parse_args()
    stage = os.path.abspath(a.stage) if a.stage else default_stage()
    if not stage:
        print("fuzz: no brivan installation (build-test/stage or --stage)", file=sys.stderr)
        return 2
    if a.check:
        return check_mode(a, stage)
    seeds = [int(s) for s in a.seeds.split(",") if s] if a.seeds else list(range(a.seed, a.seed + a.n))
    out_root = os.path.abspath(a.out or os.path.join("fuzz-out", str(seeds[0])))
    os.makedirs(out_root, exist_ok=True)
    avoid = [s for s in a.avoid.split(",") if s]
    records = []
    t0 = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futs = {pool.submit(run_case, s, out_root, stage, avoid, a.ac, a.keep): s for s in seeds}
        for fut in concurrent.futures.as_completed(futs):
            rec = fut.result()
            records.append(rec)
            if not a.quiet:
                bad = [r for r in rec["results"] if r["phase"] != "ok"]
                status = "ok" if not bad else "; ".join(f"{r['style']}: {r['class']}" for r in bad)
                print(f"seed {rec['seed']}: {status}", flush=True)
    records.sort(key=lambda r: r["seed"])
    table, classes = class_table(records)
    with open(os.path.join(out_root, "results.json"), "w") as f:
        json.dump(records, f, indent=1)
    with open(os.path.join(out_root, "classes.txt"), "w") as f:
        f.write(table)
    print(table, end="")
    print(f"({time.time() - t0:.0f} s; failing designs kept in {out_root})")
    return 1 if classes else 0


if __name__ == "__main__":
    sys.exit(main())
