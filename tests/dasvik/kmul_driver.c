/* Calls the converted product/quotient kernel with integers in the formats
   of the test's result table (a, b 8:12; d 16:16; c 8:12; p_out 12:20;
   q_out 8:16; the kernel writes them as _bvntmp_p_out and _bvntmp_q_out) and checks each result against the exact prediction of the
   rounding named on the command line: every form computes the exact result
   and rounds it once, as the simulation does.
   product  "rnd"  a * b with its 24 fraction bits rounded half away to 20;
            "trn"  the same truncated toward zero;
   quotient "rnd"  d * 2^12 / c rounded half away from zero;
            "trn"  the same truncated toward zero. */
#include <stdio.h>
#include <string.h>

extern int _bvntmp_p_out;
extern int _bvntmp_q_out;
void kmul(int a, int b, int d, int c);

static long long rnd(long long v, int n)
{
    long long half = 1LL << (n - 1);
    return v >= 0 ? (v + half) >> n : -((-v + half) >> n);
}

/* n / d rounded half away from zero. */
static long long rdiv(long long n, long long d)
{
    long long an = n < 0 ? -n : n, ad = d < 0 ? -d : d, q = (2 * an + ad) / (2 * ad);
    return (n < 0) != (d < 0) ? -q : q;
}

int main(int argc, char *argv[])
{
    static const int as[] = {6144, -6144, 4099, -4099, 181000, -181000, 1, 0, 12345};
    static const int bs[] = {4096, 4095, -4097, -3, 185000, 185000, -1, 77, -23456};
    static const int ds[] = {3276800, -3276800, 65537, -1, 6553599, -6553600, 123456, 0, -99999};
    static const int cs[] = {10240, 10240, -4097, 4096, 4096, -4095, 77777, 5000, 4097};
    int failures = 0;
    if (argc != 3) return 2;
    for (int i = 0; i < 9; ++i) {
        long long a = as[i], b = bs[i], d = ds[i], c = cs[i];
        long long p = !strcmp(argv[1], "rnd") ? rnd(a * b, 4) : a * b / 16;
        long long q = !strcmp(argv[2], "rnd") ? rdiv(d << 12, c) : (d << 12) / c;
        kmul(as[i], bs[i], ds[i], cs[i]);
        if (_bvntmp_p_out != (int)p || _bvntmp_q_out != (int)q) {
            printf("case %d: p %d (want %lld) q %d (want %lld)\n", i, _bvntmp_p_out, p, _bvntmp_q_out, q);
            ++failures;
        }
    }
    printf(failures ? "FAILED\n" : "OK\n");
    return failures != 0;
}
