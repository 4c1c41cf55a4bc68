#!/bin/sh
# Speed of the simulation's lanes: the 16-tap FIR of tests/designs/fir through
# `brivan`, `brivan -i` and `brivan -g` (which builds qel_work/run_sim), then
# the same simulation program run with one lane (BVNSIM_LANES=1: the widest
# formats alone, one execution) and with up to 32 lanes (the format search).
# Each execution's wall time comes from qel_work/sim/search.log ("run k: K
# lanes, T s"); the table gives per run the lanes, the seconds and the
# seconds per lane, and the cost of run 1 against the one-lane run: how much
# weighing K configurations side by side saves over K separate executions.
#
#   sim_lanes.sh STAGE [SAMPLES]    STAGE: the installation tree (bin/, libbrivan/)
#
# SAMPLES (default 2000, the design's own) shortens the input: a full search
# on 2000 samples takes minutes under the -m32 emulation.
set -e
stage=$(cd "${1:?usage: sim_lanes.sh STAGE [SAMPLES]}" && pwd)
samples=${2:-2000}
here=$(cd "$(dirname "$0")" && pwd)
export BRIVAN="$stage" PATH="$stage/bin:$PATH"
work=$(mktemp -d "${TMPDIR:-/tmp}/brivan-lanes.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
sed "s/^#define SAMPLES 2000\$/#define SAMPLES $samples/" "$here/../tests/designs/fir/main.c" > main.c

phase() {
    "$@" > phase.txt 2>&1 < /dev/null || { echo "lanes: '$*' failed:" >&2; cat phase.txt >&2; exit 1; }
}
phase brivan main.c
phase brivan -i main.c
phase brivan -g -grun_level 0 main.c
# The program stays; the search's own options come back.
grep -v '^-grun_level' qel_work/simopt.txt > simopt.txt && mv simopt.txt qel_work/simopt.txt

# run LABEL LANES: the simulation program once more, its run lines kept.
run() {
    BVNSIM_LANES=$2 ./qel_work/run_sim < /dev/null > run.txt 2>&1 || { echo "lanes: run_sim ($1) failed:" >&2; cat run.txt >&2; exit 1; }
    grep '^run [0-9]*: ' qel_work/sim/search.log | sed "s/^/$1 /" >> runs.txt
}
: > runs.txt
run one 1
run search 32

echo "simulation lanes, tests/designs/fir with $samples samples"
awk '
    { label = $1; k = $3; sub(":", "", k); lanes = $4; s = $6 + 0
      if (label == "one" && k == 1) one = s
      printf "%-7s run %s %3d lanes %8.2f s %8.3f s/lane", label, k, lanes, s, s / lanes
      if (label == "search" && one > 0) printf "   %5.2f x the one-lane run for %d configurations", s / one, lanes
      printf "\n" }
' runs.txt
