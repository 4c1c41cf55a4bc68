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
echo "demo: the formats the search chose (result.pfl; I integer bits with the sign, F fraction bits;"
echo "      the compiler's own temporaries __brivan_* left out):"
awk '/^[!?]/ {
        name = substr($1, 2)
        if (name ~ /^__brivan_/) { tmp++; next }
        if ($4 ~ /float$/) { fmt = sprintf("fixed %s %d:%d  (%d bits)", $4 == "ufloat" ? "U" : "S", $2, $3, $2 + $3); fn = $6 }
        else { fmt = "integer, " $2 " bits"; fn = $5 }
        printf "  %-6s %-9s %s%s\n", name, fn == "_GLOBAL_" ? "(global)" : fn, fmt,
               substr($1, 1, 1) == "?" ? "  (marked: overflow seen)" : ""
     }
     END { printf "  and %d compiler temporaries\n", tmp }' result.pfl
echo
echo "demo: the converted module function in c/result_fir.c (integers, formats in the comments):"
sed -n '/^void fir(/,/^}/p' c/result_fir.c
echo
echo "demo: building the fixed-point program (gcc -m32, fix_b.h) and running it; its evaluation prints the SNR"
gcc -m32 -I c -I "$DIST/libbrivan/include" c/result_fir.c -o fir_fixed -lm
./fir_fixed > fixed.out
cat fixed.out
echo "demo: the fixed-point program's evaluation passed"
echo
echo "demo: the error reached against the float program, per output port (all 64 values of y compared):"
# the same programs once more, printing every value of y with nine digits
sed -i 's/for (i = 0; i < LEN; i += 8)/for (i = 0; i < LEN; i++)/; s/%9\.6f/%.9f/' fir.c
gcc -m32 fir.c -o fir_all -lm && ./fir_all > original_all.out
sed -i 's/for( i = 0; (i < 64); i += 8 )/for( i = 0; (i < 64); i++ )/; s/%9\.6f/%.9f/' c/result_fir.c
gcc -m32 -I c -I "$DIST/libbrivan/include" c/result_fir.c -o fir_fixed_all -lm && ./fir_fixed_all > fixed_all.out
if ! grep -q '^y\[63\]' fixed_all.out; then
    echo "demo: could not make the fixed-point program print every value" >&2
    exit 1
fi
paste original_all.out fixed_all.out | awk -F '\t' '$1 ~ /^y\[/ {
        na = split($1, a, " "); nb = split($2, b, " ")
        d = a[na] - b[nb]; if (d < 0) d = -d; v = a[na] < 0 ? -a[na] : a[na]
        if (d > err) err = d; if (v > peak) peak = v; n++
     }
     END { printf "  y: %d values, peak %.6f, largest error %.6f = %.3f%% of the peak (the run asked for 0.5%%)\n",
                  n, peak, err, 100 * err / peak }'


echo
echo "demo: the DSP style at a 16-bit word (brivan -all_dsp -max 16): products of two 16-bit values are formed"
echo "      in a long and sums into the wider accumulator in the double word, so the C computes what was simulated"
mkdir dsp16 && cp "$here/fir/fir.c" dsp16/ && cd dsp16
brivan -all_dsp -max 16 fir.c > brivan.log
echo "  the simulation: $(grep -B20 '^bvnsim: ' brivan.log | grep '^SNR' | tail -1)"
grep '^bvnsim: ' brivan.log | sed 's/^/  /'
echo "  the product and the sum in c/result_fir.c:"
sed -n '/^void fir(/,/^}/p' c/result_fir.c | grep -E ' = .*(\*|acc \+)' | sed 's/^ */    /'
gcc -m32 -I c c/result_fir.c -o fir_dsp16 -lm
./fir_dsp16 > dsp16.out
echo "  the DSP program: $(grep '^SNR' dsp16.out)"
awk '/^SNR/ { if ($2 < 40) { print "demo: the DSP program misses the evaluation" > "/dev/stderr"; exit 1 } }' dsp16.out
echo "demo: the DSP program's evaluation passed"
