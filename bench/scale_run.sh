#!/bin/sh
# Scale benchmark of the check and elaboration phases: generates designs of N,
# 2N and 4N functions (scale_gen.sh), runs every tool of the two phases on each
# the way the driver does, and prints per tool the time, the growth per
# doubling and the peak memory beside the size of the graph it reads; then
# `brivan a.c` against `gcc -O0 -c a.c` on the same source.
#
#   scale_run.sh STAGE [N]     STAGE: the installation tree (bin/, libbrivan/)
#
# Growth near 2.0 per doubling is linear; 4.0 is quadratic. Each step runs
# BENCH_SCALE_REPEAT times (default 3) and counts its fastest run, so that a
# busy machine disturbs the figures less. With GNU time the figures are CPU
# seconds (user + system, children included), which a machine shared with
# other work disturbs far less than the wall clock; without it, wall seconds.
set -e
stage=$(cd "${1:?usage: scale_run.sh STAGE [N]}" && pwd)
n=${2:-${BENCH_SCALE_N:-1000}}
repeat=${BENCH_SCALE_REPEAT:-3}
here=$(cd "$(dirname "$0")" && pwd)
export BRIVAN="$stage" PATH="$stage/bin:$PATH"
work=$(mktemp -d "${TMPDIR:-/tmp}/brivan-scale.XXXXXX")
trap 'rm -rf "$work"' EXIT
gnutime=
if /usr/bin/time -f '%U %S %M' true >/dev/null 2>&1; then gnutime=/usr/bin/time; fi

now() { date +%s%N; }

# step NAME INPUT COMMAND...: runs COMMAND in the current directory, records
# its best time in milliseconds, its peak memory in kilobytes and the size of
# INPUT.
step() {
    name=$1 input=$2
    shift 2
    insize=-
    [ -n "$input" ] && [ -f "$input" ] && insize=$(($(wc -c < "$input") / 1024))
    best= rss=-
    i=0
    while [ "$i" -lt "$repeat" ]; do
        i=$((i + 1))
        start=$(now)
        if [ -n "$gnutime" ]; then
            "$gnutime" -f '%U %S %M' -o rss.txt "$@" > out.txt 2>&1 || { echo "scale: '$*' failed:" >&2; cat out.txt >&2; exit 1; }
            cpu=$(tail -n 1 rss.txt | awk '{ printf "%d", ($1 + $2) * 1000 }')
            rss=$(tail -n 1 rss.txt | awk '{ print $3 }')
        else
            "$@" > out.txt 2>&1 || { echo "scale: '$*' failed:" >&2; cat out.txt >&2; exit 1; }
        fi
        ms=$((($(now) - start) / 1000000))
        [ -n "$gnutime" ] && ms=$cpu
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$size $name $best $rss $insize" >> "$work/results.txt"
}

for size in "$n" $((2 * n)) $((4 * n)); do
    dir="$work/d$size"
    mkdir -p "$dir"
    cd "$dir"
    sh "$here/scale_gen.sh" "$size" > a.c
    lines=$(wc -l < a.c)
    echo "$size $lines" >> "$work/lines.txt"
    mkdir -p qel_work/elb
    step norvik "" norvik -notitle -o qel_work/elb/norvik.cfi a.c -i "$BRIVAN/libbrivan/include/stdinclude"
    step tessel "" tessel -pf -notitle -o qel_work/elb/norvik.cdfg qel_work/elb/norvik.cfi
    step brivanChk qel_work/elb/norvik.cdfg brivanChk qel_work/elb/norvik.cdfg qel_work/checkInput.inf -dsp -mev
    step hedrin-read "" hedrin -read -inc qel_work/infoinclude.icd a.c
    step marnox qel_work/elb/norvik.cdfg marnox qel_work/elb/norvik.cdfg qel_work/checkInput.inf qel_work/elb/elb_norvik.cdfg
    step gastor qel_work/elb/elb_norvik.cdfg gastor -notitle qel_work/elb/elb_norvik.cdfg -mfile qel_work/elb/elb_
    step brivanChk-nochk qel_work/elb/elb_norvik.cdfg brivanChk qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf -nochk -dsp -mev
    step hedrin-write "" hedrin -write -inc qel_work/infoinclude.icd qel_work/elb/elb_a.c -s _elb.c -add
    step "brivan a.c" "" brivan a.c
    step "gcc -O0 -c" "" gcc -O0 -c a.c -o a.o
    cd "$work"
done

awk -v n="$n" -v rss="${gnutime:+yes}" -v unit="${gnutime:+CPU s}" '
    FILENAME ~ /lines/ { lines[$1] = $2; next }
    {
        size = $1; ms = $(NF - 2); mem = $(NF - 1); in_kb = $NF
        name = $2; for (i = 3; i <= NF - 3; i++) name = name " " $i
        if (!(name in seen)) { seen[name] = 1; order[++count] = name }
        t[name, size] = ms; m[name, size] = mem; g[name, size] = in_kb
    }
    END {
        n2 = 2 * n; n4 = 4 * n
        printf "designs: %d, %d, %d functions (%d, %d, %d lines of C)\n\n", n, n2, n4, lines[n], lines[n2], lines[n4]
        if (unit == "") unit = "wall s"
        printf "times in %s, fastest of the runs\n\n", unit
        printf "%-16s %9s %9s %9s %7s %7s %12s %12s\n", "step", "N", "2N", "4N", "2N/N", "4N/2N", "4N peak KB", "4N input KB"
        for (k = 1; k <= count; k++) {
            s = order[k]
            r1 = t[s, n] > 0 ? sprintf("%.2f", t[s, n2] / t[s, n]) : "-"
            r2 = t[s, n2] > 0 ? sprintf("%.2f", t[s, n4] / t[s, n2]) : "-"
            printf "%-16s %9.3f %9.3f %9.3f %7s %7s %12s %12s\n", s, t[s, n] / 1000, t[s, n2] / 1000, t[s, n4] / 1000,
                r1, r2, rss ? m[s, n4] : "-", g[s, n4]
        }
        b = t["brivan a.c", n4]; c = t["gcc -O0 -c", n4]
        if (c > 0) printf "\nbrivan a.c / gcc -O0 -c at 4N: %.2f\n", b / c
    }' "$work/lines.txt" "$work/results.txt"
