#!/bin/sh
# Runs brivan on the bundled example design in a scratch copy.
set -e
DIST="$1"
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$DIST/bin/brivan" ]; then
    echo "demo: the driver brivan is not built yet; nothing to run."
    exit 0
fi
work=$(mktemp -d)
cp -r "$here/fir/." "$work/"
cd "$work"
export BRIVAN="$DIST" PATH="$DIST/bin:$PATH"
echo "demo: running brivan in $work"
brivan fir.c
