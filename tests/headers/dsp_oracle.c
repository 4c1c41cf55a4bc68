/* Reads calls of the DSP helper headers from standard input, one a line, and
   prints each result on a line of its own. Integers are written as signed or
   unsigned decimal numbers, doubles as hexadecimal floating-point text.
     L|K stem mode x n       Lsft | Mask; stem 0 Int, 1 Int64, 2 UInt, 3 UInt64; mode 0..4
     W|X kind x w            Wrp | Sat; kind 0 Int32, 1 Int64, 2 UInt32, 3 UInt64
     D width mode d          _doubleToInt<width><Rnd|Even|Ceiling|Floor> (mode 1..4)
     m signs width a b n rnd _BVNSIM_mulLeftCalc; signs 0 UU, 1 US, 2 SU, 3 SS; width 32 or 64
     x signs width a b fp fr rnd              _BVNSIM_Mul32x2_
     d signs width a aI aF b bI bF w qF        _BVNSIM_div
     e signs width a aF b bF qF rnd           _BVNSIM_divRnd
     t long x wm F S          _bvn_to_double_int (long 0) or _long (1)
     f long d wm F S rnd      _bvn_to_fixed_int or _long
     u a b | s a b            _bvnArithMulU | MulS: prints hi lo
     r hi lo n rnd | R hi lo n rnd | l hi lo n | q hi lo b    ShrU | ShrS | Shl | DivU (hi lo rem) */
#include <stdio.h>
#include <stdlib.h>
#include "dsp_rnd.h"
#include "dsp_mul.h"
#include "dsp_div.h"
#include "dsp_arith.h"
#include "dsp_mul_dw.h"
#include "dsp_ecalc.h"

/* Turns each text request into one helper call and one printed answer line, so another program can
   compare the helpers' results with values it computed itself. The first character of a line picks
   the branch in main, and a cursor p then goes by address to sv, uv and iv, which each consume one
   field and leave p behind it. Fields must therefore be read in exactly the order they were
   written. Operands travel as 64-bit patterns and are cast to the width and signedness of the
   chosen helper just before the call. */
typedef _BVN_DW_T DW;
typedef _BVN_UDW_T UDW;

/* The request's mode is the index in this and the following tables, so it must lie in 0..4 and the
   order Trn, Rnd, RndEven, Ceiling, Floor must be the same in each of them. */
static int (*const lsft_i[5])(int, int) = {_fixedIntLsftTrn, _fixedIntLsftRnd, _fixedIntLsftRndEven,
                                           _fixedIntLsftCeiling, _fixedIntLsftFloor};
static DW (*const lsft_l[5])(DW, int) = {_fixedInt64LsftTrn, _fixedInt64LsftRnd, _fixedInt64LsftRndEven,
                                         _fixedInt64LsftCeiling, _fixedInt64LsftFloor};
static unsigned (*const lsft_u[5])(unsigned, int) = {_fixedUIntLsftTrn, _fixedUIntLsftRnd, _fixedUIntLsftRndEven,
                                                     _fixedUIntLsftCeiling, _fixedUIntLsftFloor};
static UDW (*const lsft_ul[5])(UDW, int) = {_fixedUInt64LsftTrn, _fixedUInt64LsftRnd, _fixedUInt64LsftRndEven,
                                            _fixedUInt64LsftCeiling, _fixedUInt64LsftFloor};
static int (*const mask_i[5])(int, int) = {_fixedIntMaskTrn, _fixedIntMaskRnd, _fixedIntMaskRndEven,
                                           _fixedIntMaskCeiling, _fixedIntMaskFloor};
static DW (*const mask_l[5])(DW, int) = {_fixedInt64MaskTrn, _fixedInt64MaskRnd, _fixedInt64MaskRndEven,
                                         _fixedInt64MaskCeiling, _fixedInt64MaskFloor};
static unsigned (*const mask_u[5])(unsigned, int) = {_fixedUIntMaskTrn, _fixedUIntMaskRnd, _fixedUIntMaskRndEven,
                                                     _fixedUIntMaskCeiling, _fixedUIntMaskFloor};
static UDW (*const mask_ul[5])(UDW, int) = {_fixedUInt64MaskTrn, _fixedUInt64MaskRnd, _fixedUInt64MaskRndEven,
                                            _fixedUInt64MaskCeiling, _fixedUInt64MaskFloor};
/* Slot 0 is null because this family has no truncating entry here. Keeping the slot lets modes
   1..4 mean the same as in the shift tables, and a D request must never carry mode 0. */
static int (*const dtoi_i[5])(double) = {0, _doubleToInt32Rnd, _doubleToInt32Even, _doubleToInt32Ceiling,
                                         _doubleToInt32Floor};
static DW (*const dtoi_l[5])(double) = {0, _doubleToInt64Rnd, _doubleToInt64Even, _doubleToInt64Ceiling,
                                        _doubleToInt64Floor};

/* Signed numbers, or unsigned ones up to 2^64 - 1 taken as their bit pattern. */
static long long sv(char **p)
{
    /* strtoll and strtoull skip blanks on their own, but the sign test below looks at a single
       character and would miss the minus behind a space. */
    while (**p == ' ')
        ++*p;
    if (**p == '-')
        return strtoll(*p, p, 10);
    /* strtoll would clamp anything above 2^63 - 1. Read this way, 18446744073709551615 keeps all
       its bits and comes back as -1. */
    return (long long)strtoull(*p, p, 10);
}
/* The cursor serves as both start and end pointer, so a successful read moves it past the digits.
   With no digits left the result is 0 and the cursor stays put. */
static unsigned long long uv(char **p) { return strtoull(*p, p, 10); }
static int iv(char **p) { return (int)strtol(*p, p, 10); }

/* Prints no newline, which lets the q request append its remainder to the same line. */
static void print128(_bvnArith128 v) { printf("%llu %llu", v.hi, v.lo); }

int main(void)
{
    static char line[1024];
    /* Static because stdout still uses this buffer when it is flushed at exit, after main's
       automatic variables are gone. */
    static char outbuf[1 << 16];
    /* Must run before anything is written to stdout. With full buffering, answers appear once 64
       KiB have gathered or at exit, so a caller should send its whole batch and close the input
       rather than wait for each reply. */
    setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    while (fgets(line, sizeof line, stdin)) {
        char op = line[0];
        char *p = line + 1;
        if (op == 'L' || op == 'K') {
            /* Declarators are evaluated left to right, while the order of function arguments is
               unspecified. Fields are therefore read into variables first and not inside the
               helper calls. */
            int stem = iv(&p), mode = iv(&p);
            if (stem == 0 || stem == 1) {
                long long x = sv(&p);
                int n = iv(&p);
                long long r = stem == 0 ? (op == 'L' ? lsft_i : mask_i)[mode]((int)x, n)
                                        : (long long)(op == 'L' ? lsft_l : mask_l)[mode]((DW)x, n);
                printf("%lld\n", r);
            } else {
                /* The unsigned stems have their own path so that a 32-bit result such as
                   4294967295 widens without a sign and prints as written. */
                unsigned long long x = uv(&p);
                int n = iv(&p);
                unsigned long long r = stem == 2 ? (op == 'L' ? lsft_u : mask_u)[mode]((unsigned)x, n)
                                                 : (unsigned long long)(op == 'L' ? lsft_ul : mask_ul)[mode]((UDW)x, n);
                printf("%llu\n", r);
            }
        } else if (op == 'W' || op == 'X') {
            int kind = iv(&p);
            long long x = sv(&p);
            int w = iv(&p);
            switch (kind) {
            case 0: printf("%d\n", op == 'W' ? _fixedInt32Wrp((int)x, w) : _fixedInt32Sat((int)x, w)); break;
            /* The cast makes the argument match %lld whatever integer type the headers choose for
               DW. */
            case 1: printf("%lld\n", (long long)(op == 'W' ? _fixedInt64Wrp((DW)x, w) : _fixedInt64Sat((DW)x, w)));
                break;
            /* x is passed without a cast here, unlike in the other kinds, so the helper itself
               determines how a negative value or one above 2^31 - 1 is taken. */
            case 2: printf("%u\n", op == 'W' ? _fixedUInt32Wrp(x, w) : _fixedUInt32Sat(x, w)); break;
            default:
                printf("%llu\n", (unsigned long long)(op == 'W' ? _fixedUInt64Wrp((DW)x, w) : _fixedUInt64Sat((DW)x, w)));
                break;
            }
        } else if (op == 'D') {
            int width = iv(&p), mode = iv(&p);
            /* strtod accepts hexadecimal floating-point text as well as nan and inf, so a double
               arrives without decimal rounding. */
            double d = strtod(p, &p);
            if (width == 32)
                printf("%d\n", dtoi_i[mode](d));
            else
                printf("%lld\n", (long long)dtoi_l[mode](d));
        } else if (op == 'm' || op == 'x') {
            int signs = iv(&p), width = iv(&p);
            long long a = sv(&p), b = sv(&p);
            /* For x, n holds fp and one more field, fr, precedes rnd; for m, fr must not be read
               or rnd would be lost. "x 3 32 -3 5 2 0 1" gives n = 2, fr = 0, rnd = 1: -15 / 4 =
               -3.75, answered as -4. */
            int n = iv(&p), fr = op == 'x' ? iv(&p) : 0, rnd = iv(&p);
            long long r = 0;
            if (op == 'm' && width == 32) {
                /* signs / 2 tells whether a is signed and signs % 2 whether b is. The casts
                   matter: the field 4294967295 is 2^32 - 1 as unsigned but -1 as int. */
                switch (signs) {
                case 0: r = _BVNSIM_mulLeftCalcUU32((unsigned)a, (unsigned)b, n, rnd); break;
                case 1: r = _BVNSIM_mulLeftCalcUS32((unsigned)a, (int)b, n, rnd); break;
                case 2: r = _BVNSIM_mulLeftCalcSU32((int)a, (unsigned)b, n, rnd); break;
                default: r = _BVNSIM_mulLeftCalcSS32((int)a, (int)b, n, rnd); break;
                }
            } else if (op == 'm') {
                switch (signs) {
                case 0: r = _BVNSIM_mulLeftCalcUU64((UDW)a, (UDW)b, n, rnd); break;
                case 1: r = _BVNSIM_mulLeftCalcUS64((UDW)a, (DW)b, n, rnd); break;
                case 2: r = _BVNSIM_mulLeftCalcSU64((DW)a, (UDW)b, n, rnd); break;
                default: r = _BVNSIM_mulLeftCalcSS64((DW)a, (DW)b, n, rnd); break;
                }
            } else if (width == 32) {
                switch (signs) {
                case 0: r = _BVNSIM_Mul32x2_UU32((unsigned)a, (unsigned)b, n, fr, rnd); break;
                case 1: r = _BVNSIM_Mul32x2_US32((unsigned)a, (int)b, n, fr, rnd); break;
                case 2: r = _BVNSIM_Mul32x2_SU32((int)a, (unsigned)b, n, fr, rnd); break;
                default: r = _BVNSIM_Mul32x2_SS32((int)a, (int)b, n, fr, rnd); break;
                }
            } else {
                switch (signs) {
                case 0: r = _BVNSIM_Mul32x2_UU64((UDW)a, (UDW)b, n, fr, rnd); break;
                case 1: r = _BVNSIM_Mul32x2_US64((UDW)a, (DW)b, n, fr, rnd); break;
                case 2: r = _BVNSIM_Mul32x2_SU64((DW)a, (UDW)b, n, fr, rnd); break;
                default: r = _BVNSIM_Mul32x2_SS64((DW)a, (DW)b, n, fr, rnd); break;
                }
            }
            /* Answers are printed signed even for the UU names, so expected values must be wrapped
               to the signed range: (2^32 - 1)^2 shifted right by 32 is 4294967294, expected as -2. */
            printf("%lld\n", r);
        } else if (op == 'd') {
            int signs = iv(&p), width = iv(&p);
            long long a = sv(&p);
            int aI = iv(&p), aF = iv(&p);
            long long b = sv(&p);
            /* "d 3 32 65536 16 16 2048 8 12 32 16" reads a = 1.0 with 16 fraction bits and b = 0.5
               with 12; the quotient 2.0 at qF = 16 is 131072. */
            int bI = iv(&p), bF = iv(&p), w = iv(&p), qF = iv(&p);
            long long r = 0;
            if (width == 32) {
                switch (signs) {
                case 0: r = _BVNSIM_divUU32((unsigned)a, aI, aF, (unsigned)b, bI, bF, w, qF); break;
                case 1: r = _BVNSIM_divUS32((unsigned)a, aI, aF, (int)b, bI, bF, w, qF); break;
                case 2: r = _BVNSIM_divSU32((int)a, aI, aF, (unsigned)b, bI, bF, w, qF); break;
                default: r = _BVNSIM_divSS32((int)a, aI, aF, (int)b, bI, bF, w, qF); break;
                }
            } else {
                switch (signs) {
                case 0: r = _BVNSIM_divUU64((UDW)a, aI, aF, (UDW)b, bI, bF, w, qF); break;
                case 1: r = _BVNSIM_divUS64((UDW)a, aI, aF, (DW)b, bI, bF, w, qF); break;
                case 2: r = _BVNSIM_divSU64((DW)a, aI, aF, (UDW)b, bI, bF, w, qF); break;
                default: r = _BVNSIM_divSS64((DW)a, aI, aF, (DW)b, bI, bF, w, qF); break;
                }
            }
            printf("%lld\n", r);
        } else if (op == 'e') {
            int signs = iv(&p), width = iv(&p);
            long long a = sv(&p);
            int aF = iv(&p);
            long long b = sv(&p);
            /* This form has no integer-bit counts and no w, but ends in a rounding mode. "e 3 32
               -5 0 2 0 0 1" is -2.5 rounded away from zero, -3. */
            int bF = iv(&p), qF = iv(&p), rnd = iv(&p);
            long long r = 0;
            if (width == 32) {
                switch (signs) {
                case 0: r = _BVNSIM_divRndUU32((unsigned)a, aF, (unsigned)b, bF, qF, rnd); break;
                case 1: r = _BVNSIM_divRndUS32((unsigned)a, aF, (int)b, bF, qF, rnd); break;
                case 2: r = _BVNSIM_divRndSU32((int)a, aF, (unsigned)b, bF, qF, rnd); break;
                default: r = _BVNSIM_divRndSS32((int)a, aF, (int)b, bF, qF, rnd); break;
                }
            } else {
                switch (signs) {
                case 0: r = _BVNSIM_divRndUU64((UDW)a, aF, (UDW)b, bF, qF, rnd); break;
                case 1: r = _BVNSIM_divRndUS64((UDW)a, aF, (DW)b, bF, qF, rnd); break;
                case 2: r = _BVNSIM_divRndSU64((DW)a, aF, (UDW)b, bF, qF, rnd); break;
                default: r = _BVNSIM_divRndSS64((DW)a, aF, (DW)b, bF, qF, rnd); break;
                }
            }
            printf("%lld\n", r);
        } else if (op == 't') {
            int lng = iv(&p);
            long long x = sv(&p);
            int wm = iv(&p), F = iv(&p), S = iv(&p);
            /* %a writes the double exactly, so comparing the text compares the full value: x = 3
               with wm = 2 and S = 3 is 24, printed as 0x1.8p+4. */
            printf("%a\n", lng ? _bvn_to_double_long((DW)x, wm, F, S) : _bvn_to_double_int((int)x, wm, F, S));
        } else if (op == 'f') {
            int lng = iv(&p);
            double d = strtod(p, &p);
            int wm = iv(&p), F = iv(&p), S = iv(&p), rnd = iv(&p);
            if (lng)
                printf("%lld\n", (long long)_bvn_to_fixed_long(d, wm, F, S, rnd));
            else
                printf("%d\n", _bvn_to_fixed_int(d, wm, F, S, rnd));
        } else if (op == 'u' || op == 's') {
            /* sv serves both operations, since the unsigned operands may also be sent as signed
               decimals: -1 becomes 2^64 - 1 again in the cast for u. */
            long long a = sv(&p), b = sv(&p);
            print128(op == 'u' ? _bvnArithMulU((unsigned long long)a, (unsigned long long)b) : _bvnArithMulS(a, b));
            printf("\n");
        } else if (op == 'r' || op == 'R' || op == 'l' || op == 'q') {
            _bvnArith128 v;
            v.hi = uv(&p);
            v.lo = uv(&p);
            if (op == 'q') {
                /* Starts at a value other than 0 so that a call leaving rem unwritten shows up,
                   notably for a zero divisor, where the expected remainder is 0. */
                unsigned long long rem = 7;
                /* The quotient is printed in its own statement because rem is valid only after the
                   call has returned. */
                print128(_bvnArithDivU(v, uv(&p), &rem));
                printf(" %llu\n", rem);
            } else {
                /* l carries no rounding field, so nothing is read for it and rnd is just a filler. */
                int n = iv(&p), rnd = op == 'l' ? 0 : iv(&p);
                print128(op == 'r' ? _bvnArithShrU(v, n, rnd) : (op == 'R' ? _bvnArithShrS(v, n, rnd)
                                                                           : _bvnArithShl(v, n)));
                printf("\n");
            }
        } else {
            /* An unknown or empty request still yields one line, which keeps later answers paired
               with their requests by position. */
            printf("bad request\n");
        }
    }
    return 0;
}
