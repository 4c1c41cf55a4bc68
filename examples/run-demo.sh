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

echo
echo "demo: the whole flow to fixed-point ANSI-C: profile, format search by simulation, output (brivan -all_ansic)"
brivan -all_ansic fir.c
echo
echo "demo: the converted module function in c/result_fir.c (integers, formats in the comments):"
sed -n '/^void fir(/,/^}/p' c/result_fir.c
echo
echo "demo: building the fixed-point program (gcc -m32, fix_b.h) and running it; its evaluation prints the SNR"
gcc -m32 -I c -I "$DIST/libbrivan/include" c/result_fir.c -o fir_fixed -lm
./fir_fixed > fixed.out
cat fixed.out
echo "demo: the fixed-point program's evaluation passed"
