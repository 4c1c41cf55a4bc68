/* Side effects that C runs only under a condition, loop conditions with side
 * effects, and values whose exact type matters: a conversion step must keep
 * every one of them as the original computes it. */
#include <stdio.h>

static int calls;
static int budget;

static int bump(int v)
{
    calls++;
    return v + 1;
}

static int take(void)
{
    /* The decrement happens even when the answer is false, so a loop that runs out leaves budget
       at -1. */
    return budget-- > 0;
}

static void note(int v)
{
    calls += v;
}

static int safe_div(int n, int d)
{
    /* The zero test has to come first, since && then skips the division; quotients of 1 or less
       also give 0. */
    return d != 0 && n / d > 1 ? n / d : 0;
}

/* Counts each character other than a space, so "a bc  d e" gives 5. */
static int count_words(const char *s)
{
    int words = 0;
    char c;
    while ((c = *s++) != 0) {
        if (c == ' ')
            continue;
        words++;
    }
    return words;
}

static int pick(int n)
{
    return n > 0 ? bump(n) : bump(-n) * 2;
}

int main(int argc, char *argv[])
{
    int arr[6] = {1, 2, 3, 4, 5, 6};
    int *p = 0, *q;
    float *fp = 0;
    float f1 = 0.1f;
    double d2 = 0.25, dd, big = 16777217.0;
    int i = 0, n = 3, m = 0, x, y, k;
    unsigned u;

    if (p && *p > 0)
        printf("never\n");
    /* The left operands decide both results, so neither bump() runs and calls is still 0 when
       printed. */
    x = n > 2 || bump(1);
    y = n < 2 && bump(2);
    printf("%d %d %d\n", x, y, calls);
    x = pick(4);
    y = pick(-4);
    printf("%d %d %d\n", x, y, calls);
    if (n > 0 && (m = bump(n)) > 3)
        printf("m %d\n", m);
    n > 1 ? note(10) : note(20);
    printf("%d %d\n", safe_div(7, 0), safe_div(9, 2));
    printf("%s %s\n", n > 2 ? "many" : "few", m ? "set" : "clear");

    budget = 3;
    k = 0;
    for (; take(); )
        k++;
    budget = 2;
    /* The body runs before take() is asked, so a budget of 2 gives three passes and k goes from 3
       to 33. */
    do {
        k += 10;
    } while (take());
    printf("%d %d %d\n", k, budget, count_words("a bc  d e"));

    x = arr[i++] = 7;
    printf("%d %d %d\n", x, i, arr[0]);
    q = arr;
    y = *q++;
    *q++ = 9;
    *q++;
    printf("%d %d %d %d\n", y, arr[1], (int)(q - arr), *q);
    k = (q - arr) / 2;
    /* sizeof makes this unsigned: with a 4-byte int, 8 - 10 wraps to a huge value before the
       halving. */
    u = (sizeof(int) * 2 - 10) / 2;
    printf("%d %u\n", k, u);

    dd = fp ? *fp : 1.5;
    printf("%.9g ", dd);
    dd = n ? f1 : d2;
    printf("%.9g ", dd);
    /* A float cannot hold 16777217, so the inner cast rounds it and the sum is 16777216. */
    dd = (float)(int)d2 + (int)(float)big;
    printf("%.9g\n", dd);
    return calls > 100;
}
