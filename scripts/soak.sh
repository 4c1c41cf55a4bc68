#!/bin/sh
# The wide differential sweep: every end-to-end design under every option
# that changes how the DSP output computes (tests/e2e/differential_test.cpp
# with BRIVAN_SOAK=1), in parallel shards of the test program.
# Usage: scripts/soak.sh <test build folder> [jobs]
set -u
build=${1:?usage: soak.sh <test build folder> [jobs]}
jobs=${2:-2}
program=$build/tests/bin/e2e_test
if [ ! -x "$program" ]; then
    echo "soak: $program is missing; build the test build first" >&2
    exit 2
fi
logs=$build/soak
rm -rf "$logs"
mkdir -p "$logs"
status=0
pids=
i=0
while [ $i -lt "$jobs" ]; do
    BRIVAN_SOAK=1 GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i \
        "$program" --gtest_filter='Options/Differential.*' >"$logs/shard$i.log" 2>&1 &
    pids="$pids $!"
    i=$((i + 1))
done
for pid in $pids; do
    wait "$pid" || status=1
done
grep -h '^\[  FAILED  \] Options' "$logs"/shard*.log | sort -u
grep -h '^\[  PASSED  \]' "$logs"/shard*.log
[ $status -eq 0 ] && echo "soak: every case passed" || echo "soak: failures above; logs in $logs"
exit $status
