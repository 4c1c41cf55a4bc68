/* Wide accumulators on the 32-bit target: long long, limits, hexadecimal and
 * octal constants above 2^31, shifts by 31. */
#include <stdio.h>
#include <limits.h>
#include <stdint.h>

static int64_t mac(const int32_t *a, const int32_t *b, int n)
{
    int64_t acc = 0;
    int i;
    /* The cast widens before the multiply: INT_MAX * 2 is 4294967294, more than a 32-bit int
       product can hold. */
    for (i = 0; i < n; i++)
        acc += (int64_t)a[i] * b[i];
    return acc;
}

int main(int argc, char *argv[])
{
    int32_t a[3] = {INT_MAX, INT_MIN, 123456789};
    int32_t b[3] = {2, 3, -4};
    unsigned int big = 0xFFFFFFF0u, oct = 037777777777;
    long long ll = 0x123456789LL;
    unsigned long long ull = 18446744073709551615ULL;
    int x = 1;

    /* The three products sum to -2641310806, below INT_MIN, so the accumulator has to be 64-bit
       too. */
    printf("%lld\n", (long long)mac(a, b, 3));
    printf("%d %d %ld\n", INT_MIN, INT_MAX, LONG_MIN);
    printf("%u %u %lld %llu\n", big, oct, ll, ull);
    printf("%d %u %d\n", x << 31, 1u << 31, (INT_MIN >> 31));
    /* The shift drops the last hex digit, leaving 0x12345678 (305419896); the mask keeps 0x89,
       printed as 137. */
    printf("%lld %d\n", ll >> 4, (int)(ll & 0xFF));
    printf("%d\n", (int)sizeof(long));
    return 0;
}
