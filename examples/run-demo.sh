#!/bin/sh
# Runs brivan on the bundled example design in a scratch copy, then builds the
# elaborated sources it leaves in qel_work/elb/ and shows that they behave like
# the original program.
set -e
DIST="$1"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cp -r "$here/fir/." "$work/"
cd "$work"
export BRIVAN="$DIST" PATH="$DIST/bin:$PATH"

echo "demo: running brivan on examples/fir/fir.c in $work"
brivan fir.c

echo
echo "demo: the elaborated module function, as the later phases see it:"
sed -n '/^void fir(/,/^}/p' qel_work/elb/elb_fir.c_elb.c

echo
echo "demo: building the original and the elaborated program (gcc -m32) and comparing their output"
gcc -m32 fir.c -o fir_original -lm
gcc -m32 qel_work/elb/elb_fir.c_elb.c -o fir_elaborated -lm
./fir_original > original.out
./fir_elaborated > elaborated.out
cat elaborated.out
if cmp -s original.out elaborated.out; then
    echo "demo: the elaborated program prints the same as the original"
else
    echo "demo: the elaborated program prints something else:" >&2
    diff original.out elaborated.out >&2 || true
    exit 1
fi
