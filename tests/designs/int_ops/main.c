/* Integer arithmetic of a fixed-point filter stage: every integer operator,
 * comparisons, shifts and unsigned wrap-around. */
#include <stdio.h>

static int saturate16(int v)
{
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return v;
}

static unsigned int mix(unsigned int a, unsigned int b)
{
    /* Shifted-out bits are lost and sums wrap modulo 2^32, as unsigned arithmetic defines; 017 is
       octal, so 15. */
    return (a ^ (b << 3)) + (a >> 2) - (b & 0xF0u) + (a | 017);
}

int main(int argc, char *argv[])
{
    int x = 1234, y = -567, q;
    unsigned int u = 4000000000u;
    short s = -3;
    unsigned char c = 250;
    long l = 100000L;
    int k;

    /* Division truncates toward zero: 1234 / -567 is -2, and the remainder 100 takes the
       dividend's sign. */
    printf("%d %d %d %d %d\n", x + y, x - y, x * y, x / y, x % y);
    printf("%d %d %d\n", -x, +y, ~x);
    printf("%d %d %d %d %d %d\n", x < y, x <= y, x > y, x >= y, x == y, x != y);
    printf("%d %d %d\n", !x, x && y, x || 0);
    printf("%d %d %d\n", x & y, x | y, x ^ y);
    printf("%d %d %d\n", x << 4, y >> 2, (int)(u >> 28));
    printf("%u %u\n", u + 500000000u, mix(u, 12345u));
    printf("%d %d %ld\n", s * 7, c + 10, l * 3);
    q = 0;
    /* q goes 0, 1000, 5000, 18000, then 58000 clips to 32767 at k = 4 and stays there; clipping on
       each pass keeps q * 3 within int. */
    for (k = 0; k < 40; k++)
        q = saturate16(q * 3 + k * 1000);
    printf("%d\n", q);
    printf("%d\n", (x > 0) + (y > 0) * 2 + (argc > 5) * 4);
    return 0;
}
