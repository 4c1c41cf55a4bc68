#!/bin/sh
# The format search against two references, on every design of the
# end-to-end table (the rows of tests/designs/*/e2e.rows and
# tests/e2e/example_fir.rows that convert something) at -erate 0.5 and 0.1,
# then on a cascade of 16 biquad sections (cascade_gen.sh, 400+ free groups)
# at 0.5.
#
#   search_run.sh STAGE SOURCE [DESIGN...]   STAGE: the installation tree,
#                                            SOURCE: the project; DESIGN: only
#                                            these rows (and "cascade")
#
# Per design and rate: the bits the search wrote (`brivan -g`, the figure of
# its closing line), the runs of the program it made, the least uniform bits
# (one fraction width F for every free group, within the group's bounds: the
# smallest F from which every wider uniform width passes) and the bits of a
# greedy descent from the search's answer (each group in turn one bit lower
# while the program still passes, until a whole round lowers none). Both
# references are computed here with single-configuration runs: the simulation
# program the search used, run again with the search off (-grun_level 0) on a
# variable table whose free records carry the configuration's fraction bits.
# Then the search's own computing time (from its log) against the time of its
# runs and the whole `brivan -g`, and the checks the search must meet.
set -e
stage=$(cd "${1:?usage: search_run.sh STAGE SOURCE [DESIGN...]}" && pwd)
src=$(cd "${2:?usage: search_run.sh STAGE SOURCE [DESIGN...]}" && pwd)
shift 2
only="$*"
here=$(cd "$(dirname "$0")" && pwd)
export BRIVAN="$stage" PATH="$stage/bin:$PATH"
work=$(mktemp -d "${TMPDIR:-/tmp}/brivan-search.XXXXXX")
trap 'rm -rf "$work"' EXIT

# "name|folder|options" for every row that converts (no refused codes); the
# row's own -erate is left out, the bench sets the rate.
rows() {
    for f in "$src"/tests/designs/*/e2e.rows "$src"/tests/e2e/example_fir.rows; do
        awk -v home="$(dirname "$f")" '
            function flush() {
                if (name != "" && !refused) print name "|" dir "|" options
                name = ""; dir = home; options = ""; refused = 0
            }
            BEGIN { flush() }
            $1 == "row" { flush(); name = $2 }
            $1 == "dir" { dir = home "/" $2 }
            $1 == "refused" { refused = 1 }
            $1 == "options" {
                for (i = 2; i <= NF; i++) {
                    if ($i == "-erate") { i++; continue }
                    options = options " " $i
                }
            }
            END { flush() }' "$f"
    done
}

wanted() {
    [ -z "$only" ] && return 0
    for w in $only; do [ "$w" = "$1" ] && return 0; done
    return 1
}

# groups.txt from the search log: "index FS Flo weight var..." per free group
groups_of() {
    sed -n 's/^group \([0-9]*\) (.*) S \([0-9]*\) lo \([0-9]*\) weight \([0-9]*\) class [0-9]* vars\(.*\)$/\1 \2 \3 \4\5/p' \
        qel_work/sim/search.log > groups.txt
}

# try F...: runs the simulation program once with these fraction bits per
# group (in the log's group order); prints the bits when it passes.
try() {
    echo "$*" > config.txt
    awk 'FILENAME == "config.txt" { for (i = 1; i <= NF; i++) F[i - 1] = $i; next }
         FILENAME == "groups.txt" { for (i = 5; i <= NF; i++) of[$i] = $1; next }
         FNR > 1 && ($1 in of) { $6 = F[of[$1]] }
         { print }' config.txt groups.txt simvar.orig > qel_work/simvar.lst
    echo "$*" >> tries.txt
    timeout 120 ./qel_work/run_sim < /dev/null > try.out 2>&1 || true
    sed -n 's/^bvnsim: 1 run, .* -> \([0-9]*\) bits, .*: passed$/\1/p' try.out
}

# uniform: the least uniform width; sets ubits and uk
uniform() {
    top=$(awk '$2 > m { m = $2 } END { print m + 0 }' groups.txt)
    k=$top ubits= uk=
    while [ "$k" -ge 0 ]; do
        cfg=$(awk -v k="$k" '{ f = k > $2 ? $2 : (k < $3 ? $3 : k); printf "%s%d", (NR > 1 ? " " : ""), f }' groups.txt)
        b=$(try $cfg)
        [ -n "$b" ] || break
        ubits=$b uk=$k
        k=$((k - 1))
    done
}

# greedy F...: a greedy descent from these fraction bits; sets gbits
greedy() {
    set -- $*
    cfg="$*"
    gbits=$(try $cfg)
    [ -n "$gbits" ] || return 0
    n=$(wc -l < groups.txt)
    changed=1
    while [ "$changed" = 1 ]; do
        changed=0
        g=0
        while [ "$g" -lt "$n" ]; do
            lo=$(awk -v g="$g" 'NR == g + 1 { print $3 }' groups.txt)
            while :; do
                f=$(echo "$cfg" | awk -v g="$g" '{ print $(g + 1) }')
                [ "$f" -gt "$lo" ] || break
                next=$(echo "$cfg" | awk -v g="$g" '{ $(g + 1) = $(g + 1) - 1; print }')
                b=$(try $next)
                [ -n "$b" ] || break
                cfg=$next gbits=$b changed=1
            done
            g=$((g + 1))
        done
    done
}

seconds_of() { sed -n "s/^time: runs \([0-9.]*\) s, search computing \([0-9.]*\) s$/$1/p" qel_work/sim/search.log; }

# design NAME FOLDER RATE... [-- OPTIONS]: one design at each rate
results="$work/results.txt"
: > "$results"
design() {
    name=$1 from=$2 rates=$3 opts=$4 refs=$5
    dir="$work/$name"
    mkdir -p "$dir"
    cp -r "$from"/. "$dir"
    cd "$dir"
    sources=$(ls *.c)
    if ! brivan $opts $sources < /dev/null > check.out 2>&1 || ! brivan -i $opts $sources < /dev/null > profile.out 2>&1; then
        echo "$name: check or profile failed" >&2
        cd "$work"
        return 0
    fi
    for rate in $rates; do
        start=$(date +%s%N)
        status=0
        brivan -g $opts -erate "$rate" $sources < /dev/null > search.out 2>&1 || status=$?
        wall=$(( ($(date +%s%N) - start) / 1000000 ))
        line=$(grep '^bvnsim: ' search.out | tail -1)
        if [ "$status" -ne 0 ] || [ -z "$line" ]; then
            echo "$name $rate: brivan -g ended with status $status" >&2
            echo "$name $rate - - - - - - - - $wall" >> "$results"
            continue
        fi
        bits=$(echo "$line" | sed -n 's/.* -> \([0-9]*\) bits.*/\1/p')
        runs=$(echo "$line" | sed -n 's/^bvnsim: \([0-9]*\) run.*/\1/p')
        groups_of
        ngroups=$(wc -l < groups.txt)
        answer=$(sed -n 's/^final: [^[]*\[\(.*\)\].*/\1/p' qel_work/sim/search.log)
        rsec=$(seconds_of '\1') csec=$(seconds_of '\2')
        cp qel_work/simvar.lst simvar.orig
        cp qel_work/simopt.txt simopt.orig
        echo "-grun_level 0" >> qel_work/simopt.txt
        : > tries.txt
        ubits=- uk=- gbits=-
        uniform
        [ "$refs" = greedy ] && greedy "$answer"
        cp simvar.orig qel_work/simvar.lst
        cp simopt.orig qel_work/simopt.txt
        tries=$(wc -l < tries.txt)
        echo "$name $rate $ngroups $bits $runs ${ubits:--} ${uk:--} ${gbits:--} $tries $rsec $csec $wall" >> "$results"
    done
    cd "$work"
}

rows > "$work/rows.txt"
while IFS='|' read -r name from opts; do
    wanted "$name" || continue
    design "$name" "$from" "0.5 0.1" "$opts" greedy
done < "$work/rows.txt"
if wanted cascade; then
    mkdir -p "$work/cascade.src"
    sh "$here/cascade_gen.sh" 16 > "$work/cascade.src/main.c"
    design cascade16 "$work/cascade.src" 0.5 "" uniform
fi

awk '
    function pct(a, b) { return b > 0 ? sprintf("%.1f", 100 * (b - a) / b) : "-" }
    BEGIN {
        printf "%-18s %5s %6s %6s %4s %8s %3s %7s %7s %7s %7s %8s %8s %8s\n", "design", "rate%", "groups", "search",
            "runs", "uniform", "F", "greedy", "vs unif", "vs grdy", "tries", "runs s", "search s", "-g s"
    }
    {
        name = $1; rate = $2
        printf "%-18s %5s %6s %6s %4s %8s %3s %7s %6s%% %6s%% %7s %8s %8s %8.1f\n", name, rate, $3, $4, $5, $6, $7, $8,
            pct($4, $6), $8 == "-" ? "-" : sprintf("%.1f", 100 * ($4 - $8) / $8), $9, $10, $11, $12 / 1000
        if ($4 == "-") { bad = bad "\n  " name " at " rate "%: no answer"; next }
        if ($6 != "-" && $4 > $6) bad = bad "\n  " name " at " rate "%: more bits than uniform"
        if ($8 != "-" && $4 > 1.03 * $8) bad = bad "\n  " name " at " rate "%: more than 3% above the greedy descent"
        if ($5 > 3) bad = bad "\n  " name " at " rate "%: " $5 " runs"
        if ($6 != "-" && name != "cascade16") saving[rate] = saving[rate] " " 100 * ($6 - $4) / $6
        at[name, rate] = $4
        if (!(name in seen)) { seen[name] = 1; order[++n] = name }
        if (name == "cascade16") {
            if ($11 > 60) bad = bad "\n  cascade16: search computing " $11 " s"
            if ($11 > 0.1 * $12 / 1000) bad = bad "\n  cascade16: search computing over 10% of brivan -g"
        }
    }
    END {
        for (i = 1; i <= n; i++)
            if (((order[i], "0.1") in at) && ((order[i], "0.5") in at) && at[order[i], "0.1"] < at[order[i], "0.5"])
                bad = bad "\n  " order[i] ": fewer bits at 0.1% than at 0.5%"
        for (r in saving) {
            m = split(substr(saving[r], 2), s, " ")
            for (a = 1; a <= m; a++) for (b = a + 1; b <= m; b++) if (s[b] < s[a]) { t = s[a]; s[a] = s[b]; s[b] = t }
            med = m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
            printf "median saving against uniform at %s%%: %.1f%% over %d designs\n", r, med, m
        }
        print "search, uniform, greedy: bits (closing line of bvnsim); F: the least uniform width; vs: how far the"
        print "search is below uniform and above the greedy descent from its answer; tries: single-configuration runs"
        print "of the references; runs s / search s: the search log'\''s run time and own computing; -g s: brivan -g"
        print bad == "" ? "checks: all met" : "checks not met:" bad
    }' "$results"
