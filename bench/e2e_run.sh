#!/bin/sh
# Whole-flow benchmark: `brivan -all_ansic` on the example and the small real
# designs, one run each. Per design it prints the wall time, how that time
# splits between brivan's own tools, the compilers building the generated
# programs and everything else (mostly the generated programs running: the
# instrumented and the simulation builds of the user's program, 32-bit,
# emulated on some machines), the number of times the user's program ran
# (the profiling run and each simulation run) and the bits per variable of
# the formats chosen (result.pfl, the compiler's temporaries included).
#
#   e2e_run.sh STAGE SOURCE    STAGE: the installation tree, SOURCE: the project
#
# The tools and compilers are timed through small wrappers put in front of
# them on PATH; each appends "<kind> <nanoseconds>" to a log.
set -e
stage=$(cd "${1:?usage: e2e_run.sh STAGE SOURCE}" && pwd)
src=$(cd "${2:?usage: e2e_run.sh STAGE SOURCE}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/brivan-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
export BRIVAN="$stage"

# wrapper KIND PROGRAM: a script named like PROGRAM that times the real one
mkdir "$work/shims"
wrapper() {
    real=$(PATH="$stage/bin:$PATH" command -v "$2") || return 0
    cat > "$work/shims/$2" <<WRAP
#!/bin/sh
s=\$(date +%s%N)
"$real" "\$@"
rc=\$?
echo "$1 \$((\$(date +%s%N) - s))" >> "\$BENCH_TIME_LOG"
exit \$rc
WRAP
    chmod +x "$work/shims/$2"
}
for t in "$stage"/bin/*; do
    name=$(basename "$t")
    [ "$name" = brivan ] || wrapper tool "$name"
done
wrapper compile gcc
wrapper compile g++
export PATH="$work/shims:$stage/bin:$PATH"

seconds() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e9 }'; }

printf '%-16s %8s %8s %8s %8s %6s %6s %6s %8s\n' design "wall s" "tools" "compile" "programs" runs vars bits "bits/var"
for d in "$src/examples/fir" "$src/tests/designs/fft16" "$src/tests/designs/newton_kepler" \
         "$src/tests/designs/shared_globals" "$src/tests/designs/biquad_cascade"; do
    name=$(basename "$d")
    [ "$name" = fir ] && name=example_fir
    dir="$work/$name"
    cp -r "$d" "$dir"
    log="$dir/times.log"
    : > "$log"
    start=$(date +%s%N)
    status=0
    (cd "$dir" && BENCH_TIME_LOG="$log" brivan -all_ansic $(cd "$dir" && ls *.c) > brivan.out 2>&1) || status=$?
    wall=$(($(date +%s%N) - start))
    tools=$(awk '$1 == "tool" { s += $2 } END { printf "%d", s }' "$log")
    compile=$(awk '$1 == "compile" { s += $2 } END { printf "%d", s }' "$log")
    rest=$((wall - tools - compile))
    # one profiling run, then as many simulation runs as the search made
    sims=$(sed -n 's/^bvnsim: \([0-9]*\) run.*/\1/p' "$dir/brivan.out" | tail -1)
    runs=$((1 + ${sims:-0}))
    set -- $( [ -f "$dir/result.pfl" ] && awk '/^[!?]/ { n++; b += ($4 ~ /float$/) ? $2 + $3 : $2 }
                                            END { printf "%d %d %.1f", n, b, n ? b / n : 0 }' "$dir/result.pfl")
    vars=${1:--} bits=${2:--} per=${3:--}
    printf '%-16s %8s %7s%% %7s%% %7s%% %6s %6s %6s %8s' "$name" "$(seconds $wall)" \
        $((100 * tools / wall)) $((100 * compile / wall)) $((100 * rest / wall)) "$runs" "$vars" "$bits" "$per"
    [ "$status" -eq 0 ] && echo || echo "  (brivan ended with status $status)"
done
echo "tools: brivan's own programs; compile: gcc/g++ building the generated programs;"
echo "programs: the rest of the wall time, mostly the generated programs running"
