/* Prints, per function of the integer math core, a digest of its results over
 * a dense, deterministic set of raw arguments and fractions.  The digests are
 * pinned in build_test.cpp: the core's speed-ups must leave every result bit
 * as it was, with and without 128-bit integers, in 64-bit and -m32 builds. */
#include <stdio.h>

#include "qel_core.h"

#define N_ARGS 3000

static unsigned long long digest;
static unsigned long long state = 0x9e3779b97f4a7c15ULL;

static void mix(long long v) {
    digest ^= (unsigned long long)v;
    digest *= 0x100000001b3ULL;
    digest ^= digest >> 31;
}

/* xorshift64: raw values of every magnitude, the low ones as dense as the high */
static long long arg(int i) {
    static const long long edges[] = {0, 1, -1, 2, -2, 3, QEL_LL_MAX, QEL_LL_MIN, QEL_LL_MIN + 1, 1LL << 62,
                                      -(1LL << 62), (1LL << 40) - 1, 0x5555555555555555LL, 1LL << 31};
    unsigned long long r;
    if (i < (int)(sizeof edges / sizeof edges[0])) return edges[i];
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    r = state >> (state % 64);
    return (state >> 63) ? -(long long)(r >> 1) : (long long)(r >> 1);
}

static const int fas[] = {0, 4, 13, 24, 31, 40, 52, 60, 62, -3, 90, 130};
static const int frs[] = {0, 7, 15, 30, 45, 61, 64, -5, 100};
#define N_FA ((int)(sizeof fas / sizeof fas[0]))
#define N_FR ((int)(sizeof frs / sizeof frs[0]))

typedef long long (*one_fn)(long long, int, int);
typedef long long (*two_fn)(long long, int, long long, int, int);

static void one(const char *name, one_fn f) {
    int i;
    digest = 0xcbf29ce484222325ULL;
    for (i = 0; i < N_ARGS; i++) mix(f(arg(i), fas[i % N_FA], frs[(i / N_FA) % N_FR]));
    printf("%s %016llx\n", name, digest);
}

static void two(const char *name, two_fn f) {
    int i;
    digest = 0xcbf29ce484222325ULL;
    for (i = 0; i < N_ARGS; i++) {
        long long a = arg(i), b = arg(i + 3);
        mix(f(a, fas[i % N_FA], b >> (i % 50), fas[(i / 3) % N_FA], frs[(i / N_FA) % N_FR]));
    }
    printf("%s %016llx\n", name, digest);
}

static long long pow_small(long long a, int fa, long long b, int fb, int fr) {
    /* integral and small exponents take the repeated-squaring path */
    (void)fb;
    return qel_core_pow(a, fa, (b % 9) << 4, 4, fr);
}

static long long modf_both(long long a, int fa, int fr) {
    long long ip = 0, f = qel_core_modf(a, fa, &ip, fr / 2, fr);
    return f ^ (ip * 31);
}

static long long frexp_both(long long a, int fa, int fr) {
    long long e = 0, m = qel_core_frexp(a, fa, &e, 3, fr);
    return m ^ (e * 31);
}

/* |x| < 2^7, at the fractions the converted designs round to: the region
 * where e^x and ln x take a quick 64-bit evaluation instead of the series
 * wherever it proves the same result */
static void small(const char *name, one_fn f, int positive) {
    unsigned long long saved = state; /* the digests after this one draw the arguments they always drew */
    int i;
    digest = 0xcbf29ce484222325ULL;
    for (i = 0; i < 4 * N_ARGS; i++) {
        long long a = arg(i) >> (i % 60);
        unsigned long long mag = a < 0 ? 0 - (unsigned long long)a : (unsigned long long)a;
        int bits = 0;
        while (bits < 64 && (mag >> bits)) bits++;
        mix(f(positive ? (long long)(mag >> 1) : a, bits - 7 + i % 23, i % 53 - 4));
    }
    state = saved;
    printf("%s %016llx\n", name, digest);
}

static void tables(void) {
    static const int funcs[] = {QEL_TBL_SIN, QEL_TBL_COS, QEL_TBL_TAN, QEL_TBL_ASIN, QEL_TBL_ATAN};
    static const int periods[] = {90, 180, 360};
    long long tbl[129];
    int k, i, j, p;
    for (k = 0; k < 5; k++)
        for (p = 0; p < 3; p++) {
            int size = p == 1 ? 64 : 128, bits = p == 2 ? 32 : 16;
            digest = 0xcbf29ce484222325ULL;
            for (j = 0; j <= size; j++) mix(tbl[j] = qel_core_tbl_entry(funcs[k], j, size, bits, periods[p]));
            for (i = 0; i < N_ARGS / 4; i++) {
                long long a = arg(i);
                int fa = fas[i % N_FA], fr = frs[(i / N_FA) % N_FR];
                switch (funcs[k]) {
                case QEL_TBL_SIN:
                    mix(qel_core_sin_t(a, fa, fr, tbl, size, bits, periods[p]));
                    break;
                case QEL_TBL_COS:
                    mix(qel_core_cos_t(a, fa, fr, tbl, size, bits, periods[p]));
                    break;
                case QEL_TBL_TAN:
                    mix(qel_core_tan_t(a, fa, fr, tbl, size, bits));
                    break;
                case QEL_TBL_ASIN:
                    mix(qel_core_asin_t(a, fa, fr, tbl, size, bits));
                    mix(qel_core_acos_t(a, fa, fr, tbl, size, bits));
                    break;
                default:
                    mix(qel_core_atan_t(a, fa, fr, tbl, size, bits));
                    mix(qel_core_atan2_t(a, fa, arg(i + 5), fas[(i / 3) % N_FA], fr, tbl, size, bits));
                    break;
                }
            }
            printf("table %d/%d %016llx\n", funcs[k], periods[p], digest);
        }
}

int main(void) {
    one("fabs", qel_core_fabs);
    one("floor", qel_core_floor);
    one("ceil", qel_core_ceil);
    one("sqrt", qel_core_sqrt);
    one("modf", modf_both);
    one("frexp", frexp_both);
    one("sin", qel_core_sin);
    one("cos", qel_core_cos);
    one("tan", qel_core_tan);
    one("asin", qel_core_asin);
    one("acos", qel_core_acos);
    one("atan", qel_core_atan);
    one("exp", qel_core_exp);
    small("exp_small", qel_core_exp, 0);
    one("log", qel_core_log);
    small("log_small", qel_core_log, 1);
    one("log10", qel_core_log10);
    one("sinh", qel_core_sinh);
    one("cosh", qel_core_cosh);
    one("tanh", qel_core_tanh);
    two("fmod", qel_core_fmod);
    two("ldexp", qel_core_ldexp);
    two("pow", qel_core_pow);
    two("pow_int", pow_small);
    two("atan2", qel_core_atan2);
    tables();
    return 0;
}
