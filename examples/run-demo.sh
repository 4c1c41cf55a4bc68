#!/bin/sh
# Runs brivan on the bundled example design in a scratch copy.
set -e
DIST="$1"
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$DIST/bin/brivan" ]; then
    echo "demo: the driver brivan is not built yet; nothing to run."
    exit 0
fi
if [ ! -f "$here/fir/fir.c" ]; then
    echo "demo: the example design examples/fir/fir.c is not there yet; nothing to run."
    exit 0
fi
# The programs a default run (check and elaboration) starts.
missing=""
for tool in norvik tessel brivanChk hedrin marnox gastor; do
    [ -x "$DIST/bin/$tool" ] || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "demo: not built yet:$missing; brivan cannot run the example yet."
    exit 0
fi
work=$(mktemp -d)
cp -r "$here/fir/." "$work/"
cd "$work"
export BRIVAN="$DIST" PATH="$DIST/bin:$PATH"
echo "demo: running brivan in $work"
brivan fir.c
