#!/usr/bin/env python3
"""Shrinks a failing generated design with C-Vise, keeping its class.

    reduce.py CASE_DIR [--style STYLE] [--jobs J] [--timeout SEC] [--stage DIR]

CASE_DIR is a failing seed's folder of a fuzz run (seed_N, with design/ and
case.json). The failing run of the style (the first failing one without
--style) gives the options and the class; the design is copied to
CASE_DIR/reduce_<style>/ and C-Vise shrinks its sources for as long as the
variant still builds as a float program without warnings of uninitialised
or out-of-range reads, runs clean under the undefined-behaviour sanitizer
and fails in brivan with the same class (same phase, same first error line).
The phases before the one that failed are the only ones run on each variant
(brivan -i for a profile failure, -g for a bit-size failure).
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fuzz  # noqa: E402

STOP = {"check": "-s", "elaborate": "-s", "profile": "-i", "bitsize": "-g"}

# the float program of a variant must stay free of undefined behaviour
STRICT = ("gcc -m32 -O1 -Wall -Werror=uninitialized -Werror=maybe-uninitialized -Werror=array-bounds "
          "-Werror=implicit-function-declaration -Werror=return-type -Werror=div-by-zero -Werror=implicit-int "
          "-Werror=incompatible-pointer-types -Werror=int-conversion -Werror=sequence-point")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("case")
    ap.add_argument("--style", default=None)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=int, default=300, help="seconds per variant (C-Vise --timeout)")
    ap.add_argument("--stage", default=None)
    a = ap.parse_args()
    case = os.path.abspath(a.case)
    with open(os.path.join(case, "case.json")) as f:
        rec = json.load(f)
    failed = [r for r in rec["results"] if r["phase"] != "ok" and (a.style is None or r["style"] == a.style)]
    if not failed:
        print("reduce: no failing run" + (f" of style {a.style}" if a.style else ""), file=sys.stderr)
        return 2
    res = failed[0]
    if res["phase"] in ("gen", "float"):
        print("reduce: the design itself fails; nothing to reduce in brivan", file=sys.stderr)
        return 2
    stage = os.path.abspath(a.stage) if a.stage else fuzz.default_stage()
    if shutil.which("cvise") is None:
        print("reduce: cvise is not installed (apt-get install cvise)", file=sys.stderr)
        return 2
    design = os.path.join(case, "design")
    with open(os.path.join(design, "design.json")) as f:
        meta = json.load(f)
    run = next(r for r in meta["runs"] if r["style"] == res["style"])
    work = os.path.join(case, f"reduce_{res['style']}")
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    sources = [f for f in sorted(os.listdir(design)) if f.endswith((".c", ".h"))]
    for f in sources:
        shutil.copy(os.path.join(design, f), work)
    shutil.copy(os.path.join(design, "design.json"), os.path.join(work, "design.json.keep"))
    stop = STOP.get(res["phase"])
    check = [sys.executable, os.path.join(HERE, "fuzz.py"), "--check", ".", "--meta",
             os.path.join(work, "design.json.keep"), "--style", res["style"], "--options=" + run["options"],
             "--rate", str(run["rate"]), "--expect=" + res["class"], "--stage", stage, "--out", "./w"]
    if stop:
        check += ["--stop-after=" + stop]
    script = os.path.join(work, "interesting.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n# A variant is kept when its float program stays clean and brivan fails the same way.\n")
        f.write(f"{STRICT} *.c -o float_check -lm >/dev/null 2>&1 || exit 1\n")
        f.write("gcc -m32 -fsanitize=undefined -fno-sanitize-recover=all -O0 *.c -o float_ubsan -lm >/dev/null 2>&1 "
                "&& { timeout 20 ./float_ubsan >/dev/null 2>&1 || exit 1; }\n")
        f.write("exec " + " ".join(shlex.quote(x) for x in check) + " >/dev/null 2>&1\n")
    os.chmod(script, 0o755)
    print(f"reducing seed {rec['seed']}, {res['style']} {run['options']}: {res['class']}")
    st = subprocess.run(["sh", script], cwd=work).returncode
    if st != 0:
        print("reduce: the design does not fail the same way when checked again (flaky?)", file=sys.stderr)
        return 1
    cmd = ["cvise", "--n", str(a.jobs), "--timeout", str(a.timeout), script] + sources
    st = subprocess.run(cmd, cwd=work).returncode
    print(f"reduced design in {work}" if st == 0 else "reduce: cvise failed")
    return st


if __name__ == "__main__":
    sys.exit(main())
