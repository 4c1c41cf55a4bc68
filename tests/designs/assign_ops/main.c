/* Compound assignments, increments, chained assignments and assignments used
 * as values in conditions, arguments and indices. */
#include <stdio.h>

static int count;

static int next(int v)
{
    count++;
    return v + 1;
}

int main(int argc, char *argv[])
{
    int a = 5, b, c, i = 0;
    int buf[8];
    float acc = 1.0f;

    /* From 5 this line steps through 8, 7, 28, 9 and 4; the next goes 16, 8, 8, 264 and ends at
       349. */
    a += 3; a -= 1; a *= 4; a /= 3; a %= 5;
    a <<= 2; a >>= 1; a &= 0x3F; a |= 0x100; a ^= 0x55;
    printf("%d\n", a);
    b = c = a;
    printf("%d %d\n", b, c);
    b = ++a;
    c = a++;
    printf("%d %d %d\n", a, b, c);
    b = --a;
    c = a--;
    printf("%d %d %d\n", a, b, c);
    /* b enters as 350, so the first call returns 351 and the body never runs: acc stays 1 and
       count becomes 1. */
    while ((b = next(b)) < 20)
        acc *= 1.5f;
    printf("%d %.9g %d\n", b, acc, count);
    if ((c = a * 2) > 10)
        printf("big %d\n", c);
    printf("%d\n", next(a = 7));
    /* a is 7, so && skips the call and count stays 2. */
    if (a > 100 && next(a) > 0)
        printf("not reached\n");
    /* The left side is false, so next must run: c goes from 698 to 699. */
    if (a < 0 || (c = next(c)) > 0)
        printf("c %d %d\n", c, count);
    /* Only the chosen next(1) runs, raising count once to 4. */
    b = a > 5 ? (c > 2 ? next(1) : 2) : a < 0 ? 3 : next(4);
    printf("%d %d\n", b, count);
    for (i = 0; i < 8; i++)
        buf[i] = i * i;
    printf("%d %d\n", buf[i = 3], i);
    b = buf[2] += 10;
    printf("%d %d\n", b, buf[2]);
    acc = 0.5f;
    acc += buf[1] * 0.25f;
    printf("%.9g\n", acc);
    return 0;
}
