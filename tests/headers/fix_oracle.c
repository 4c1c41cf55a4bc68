/* Reads calls of fix_b.h (or fix_b64.h with ORACLE_FIX64) from standard input,
   one a line, and prints each result on a line of its own. The tests generate
   the calls and check the answers against an exact reference. Doubles travel
   as hexadecimal floating-point text, so no bit is lost on the way.
     S|M x sS wS fS sD wD fD ovf rnd          fix_set | fix_minus
     + - * / a sA wA fA b sB wB fB sR wR fR ovf rnd
     < [ > ] = ! a sA wA fA b sB wB fB        les leq gre geq eq neq
     ? c a sA wA fA b sB wB fB sR wR fR ovf rnd
     F x f rnd | T x i f rnd ovf | I x f      __syn_ftoi | __syn_ftoi2 | __syn_itof */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef ORACLE_FIX64
#include "fix_b64.h"
#else
#include "fix_b.h"
#endif

typedef __FIX_VALUE_T V;

static V val(char **p)
{
    /* Values arrive as the bit pattern of V, written as a signed number. */
    return (V)strtoll(*p, p, 10);
}

static int num(char **p)
{
    return (int)strtol(*p, p, 10);
}

int main(void)
{
    static char line[1024];
    static char outbuf[1 << 16];
    setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    while (fgets(line, sizeof line, stdin)) {
        char op = line[0];
        char *p = line + 1;
        if (op == 'S' || op == 'M') {
            V x = val(&p);
            int sS = num(&p), wS = num(&p), fS = num(&p), sD = num(&p), wD = num(&p), fD = num(&p);
            int ovf = num(&p), rnd = num(&p);
            V r = op == 'S' ? fix_set(x, sS, wS, fS, sD, wD, fD, ovf, rnd)
                            : fix_minus(x, sS, wS, fS, sD, wD, fD, ovf, rnd);
            printf("%lld\n", (long long)r);
        } else if (strchr("+-*/?", op)) {
            int c = op == '?' ? num(&p) : 0;
            V a = val(&p);
            int sA = num(&p), wA = num(&p), fA = num(&p);
            V b = val(&p);
            int sB = num(&p), wB = num(&p), fB = num(&p), sR = num(&p), wR = num(&p), fR = num(&p);
            int ovf = num(&p), rnd = num(&p);
            V r = 0;
            switch (op) {
            case '+': r = fix_add(a, sA, wA, fA, b, sB, wB, fB, sR, wR, fR, ovf, rnd); break;
            case '-': r = fix_sub(a, sA, wA, fA, b, sB, wB, fB, sR, wR, fR, ovf, rnd); break;
            case '*': r = fix_mul(a, sA, wA, fA, b, sB, wB, fB, sR, wR, fR, ovf, rnd); break;
            case '/': r = fix_div(a, sA, wA, fA, b, sB, wB, fB, sR, wR, fR, ovf, rnd); break;
            default: r = fix_cond(c, a, sA, wA, fA, b, sB, wB, fB, sR, wR, fR, ovf, rnd); break;
            }
            printf("%lld\n", (long long)r);
        } else if (strchr("<[>]=!", op)) {
            V a = val(&p);
            int sA = num(&p), wA = num(&p), fA = num(&p);
            V b = val(&p);
            int sB = num(&p), wB = num(&p), fB = num(&p);
            int r = 0;
            switch (op) {
            case '<': r = fix_les(a, sA, wA, fA, b, sB, wB, fB); break;
            case '[': r = fix_leq(a, sA, wA, fA, b, sB, wB, fB); break;
            case '>': r = fix_gre(a, sA, wA, fA, b, sB, wB, fB); break;
            case ']': r = fix_geq(a, sA, wA, fA, b, sB, wB, fB); break;
            case '=': r = fix_eq(a, sA, wA, fA, b, sB, wB, fB); break;
            default: r = fix_neq(a, sA, wA, fA, b, sB, wB, fB); break;
            }
            printf("%d\n", r);
        } else if (op == 'F' || op == 'T' || op == 'I') {
            double x;
            V r;
            if (op == 'I') {
                V v = val(&p);
                int f = num(&p);
                printf("%a\n", __syn_itof(v, f));
                continue;
            }
            x = strtod(p, &p);
            if (op == 'F') {
                int f = num(&p), rnd = num(&p);
                r = __syn_ftoi(x, f, rnd);
            } else {
                int i = num(&p), f = num(&p), rnd = num(&p), ovf = num(&p);
                r = __syn_ftoi2(x, i, f, rnd, ovf);
            }
            printf("%lld\n", (long long)r);
        } else {
            printf("bad request\n");
        }
    }
    return 0;
}
