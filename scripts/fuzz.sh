#!/bin/sh
# Runs every fuzz target of the table readers for a while and gives the
# figures of each: inputs run and peak memory.
#   fuzz.sh <folder of the targets> <tests/fuzz> <seconds> [parallel jobs]
# Each target starts from its seed corpus (tests/fuzz/corpus/<target>, from
# real runs) and the dictionary of edge numbers; a crash, a hang of 10 s or
# memory above 2 GB fails it, and the input that did is kept in
# <folder>/findings/<target>/.
set -u
# Absolute: each target works in a directory of its own.
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
seconds=$3
jobs=${4:-1}
work=$bin/work
rm -rf "$work" && mkdir -p "$work"

run_one() {
    t=$1
    corpus=$work/$t/corpus
    mkdir -p "$corpus" "$work/$t/tmp" "$bin/findings/$t"
    [ -d "$src/corpus/$t" ] && cp "$src/corpus/$t"/* "$corpus"/ 2>/dev/null
    # stdout carries the readers' messages: closed to keep the log readable.
    TMPDIR=$work/$t/tmp "$bin/$t" "$corpus" -dict="$src/edge_numbers.dict" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=4096 -close_fd_mask=1 \
        -print_final_stats=1 -artifact_prefix="$bin/findings/$t/" >"$work/$t.log" 2>&1
    echo $? >"$work/$t.status"
}

targets=$(cd "$bin" && ls *_fuzz)
running=0
for t in $targets; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=0
printf '%-22s %12s %10s %8s  %s\n' target inputs peak_MB corpus result
for t in $targets; do
    status=$(cat "$work/$t.status")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -1)
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$work/$t.log" | tail -1)
    size=$(ls "$work/$t/corpus" | wc -l)
    if [ "$status" = 0 ]; then result=ok; else result="FAILED (see $work/$t.log)"; failed=1; fi
    printf '%-22s %12s %10s %8s  %s\n' "$t" "${runs:-?}" "${rss:-?}" "$size" "$result"
done
exit $failed
