/* Calls the converted kernel with integers in the formats of the test's
   result table (a 4:12, b 4:8, c 4:10; acc_out 6:8, level_out 6:10) and
   checks each result against exact arithmetic with round-half-away helpers.
   The test bench of the design reads the results, so the kernel writes the
   fixed-point globals under their prefixed names. */
#include <stdio.h>

extern int _bvntmp_acc_out;
extern int _bvntmp_level_out;
void kern(int a, int b, int c);

/* v / 2^n rounded to nearest, ties away from zero. */
static long long rnd(long long v, int n)
{
    long long half = 1LL << (n - 1);
    return v >= 0 ? (v + half) >> n : -((-v + half) >> n);
}

int main(void)
{
    static const int as[] = {6144, -6144, 4099, 4098, -4098, 0, 10, 32767, -4099};
    static const int bs[] = {192, 192, -1, 1, -1, 0, -200, -3000, -300};
    static const int cs[] = {512, -512, 0, 700, -3, 256, 0, 1023, 5};
    int failures = 0;
    for (int i = 0; i < 9; ++i) {
        long long s = rnd((long long)as[i] + ((long long)bs[i] << 4), 2); /* 5:10 */
        long long d = s - cs[i];
        if (d < 256) d = 256; /* 0.25 at 10 bits */
        long long acc = rnd(d, 2);
        /* The narrowing branch rounds as an assignment of it would (-4099 gives -1025). */
        long long level = as[i] > (bs[i] << 4) ? rnd(as[i], 2) : cs[i];
        kern(as[i], bs[i], cs[i]);
        if (_bvntmp_acc_out != acc || _bvntmp_level_out != level) {
            printf("case %d: acc %d (want %lld) level %d (want %lld)\n", i, _bvntmp_acc_out, acc, _bvntmp_level_out, level);
            ++failures;
        }
    }
    printf(failures ? "FAILED\n" : "OK\n");
    return failures != 0;
}
