/* Constant expressions of every C type in a converted function, in the
 * globals it uses and in array sizes: the folded program must print what
 * the original prints. */
#include <stdio.h>

#define TAPS 4
#define SCALE (1 << 4)

int gain = 10 * 10;
unsigned int mask = 0xFF00u | 0x00F0u;
long long wide = 1LL << 40;
double ratio = 1.0 / 3.0;
float coef[TAPS * 2] = {0.5f * 1, 0.25f + 0.125f, 1.0f / 3.0f, -2.5f};
int unused_global = 6 * 7;

static int helper(int v)
{
    // The literal 010 is octal, so 8 is subtracted: helper(1) gives 5 - 8 = -3.
    return v * (2 + 3) - 010;
}

int filter(const int in[TAPS * 2], int out[2 * TAPS], int n)
{
    int i, acc = 0;
    int weights[TAPS] = {1 + 0, 2 * 1, 9 / 3, 0x8 >> 1};
    long long big = 0x1 - 0x2;           /* an int -1, not 0xffffffff */
    // The sum wraps in unsigned int before it is widened, so with 32-bit int this holds
    // 4294967294, not -2.
    long long uns = (0x1U + 0x2) - 5;    /* unsigned arithmetic */
    unsigned int neg = -5U;
    // The negated operand is unsigned and wraps to a large value, so the comparison gives 1.
    int cmp = -5U > 0;
    unsigned int half = ~0U >> 1;
    long lsum = 2147483000L + 600L;
    // Wraps to the largest unsigned long, so the printed digits depend on the width of long.
    unsigned long ul = 10UL - 11;
    // Here 3U converts to signed long long, so the product stays -30.
    long long mix = -10LL * 3U;
    unsigned long long umix = 10ULL * 3 - 31;
    double d = 0.1 * 3 + 1e3;
    float f = 1.0f / 3.0f + 2;
    long double ld = 1.5L * 2;
    int octal = 017 + 0x11 + 0;
    int shifted = -64 >> 3;
    // The terms are 1 + 0 + 100 + 1000 + 8, giving 1109.
    int logic = (3 > 2) + (2 && 0) * 10 + (0 || 5) * 100 + !0 * 1000 + (~7 & 0xF);

    for (i = 0; i < TAPS * 2 && i < n; i++) {
        // The integer quotient is 100 / 10, so each pass adds 10 besides the weighted input.
        acc += in[i] * weights[i % TAPS] + gain / (SCALE - 6);
        out[i] = acc * (1 + 1) - helper(i + 2 * 2);
    }
    // The cap comes after the loop, so it limits the return value but not the outputs already
    // stored.
    if (acc > 100 * 100)
        acc = 100 * 100;
    printf("%lld %lld %u %d %u %ld %lu %lld %llu\n", big, uns, neg, cmp, half, lsum, ul, mix, umix);
    printf("%.17g %.9g %Lf %d %d %d\n", d, f, ld, octal, shifted, logic);
    printf("%u %lld %.17g %.9g\n", mask & (0xF0F0u ^ 0x0F00u), wide + 1, ratio * 3, coef[2] + coef[1]);
    return acc + (int)(wide >> (32 + 8));
}

int main(void)
{
    int in[TAPS * 2], out[TAPS + TAPS];
    int i, r;

    for (i = 0; i < TAPS * 2; i++)
        in[i] = i * 3 - 5;
    r = filter(in, out, TAPS * 2); //brivan module
    for (i = 0; i < TAPS * 2; i++)
        printf("%d ", out[i]);
    printf("\n%d %d %d\n", r, unused_global, helper(1));
    return 0;
}
