/* Calls the converted product/quotient kernel with integers in the formats
   of the test's result table (a, b 8:12; d 16:16; c 8:12; p_out 12:20;
   q_out 8:16; the kernel writes them as _bvntmp_p_out and _bvntmp_q_out) and checks each result against the exact prediction of the
   form named on the command line:
   product  "fit"  (a >> 2) * (b >> 2), both operands cut to 10 bits;
            "rnd"  a * b with its 24 fraction bits rounded half away to 20;
   quotient "cut"  (d / c) << 12, the dividend shift cut at 32 bits;
            "cut40" ((d << 8) / c) << 4, cut at 40 bits;
            "exact" d * 2^12 / c truncated toward zero. */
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
        long long p = !strcmp(argv[1], "fit") ? (a >> 2) * (b >> 2) : rnd(a * b, 4);
        long long q;
        if (!strcmp(argv[2], "cut")) q = (long long)(int)(d / c) << 12;
        else if (!strcmp(argv[2], "cut40")) q = ((d << 8) / c) << 4;
        else q = (d << 12) / c;
        kmul(as[i], bs[i], ds[i], cs[i]);
        if (_bvntmp_p_out != (int)p || _bvntmp_q_out != (int)q) {
            printf("case %d: p %d (want %lld) q %d (want %lld)\n", i, _bvntmp_p_out, p, _bvntmp_q_out, q);
            ++failures;
        }
    }
    printf(failures ? "FAILED\n" : "OK\n");
    return failures != 0;
}
