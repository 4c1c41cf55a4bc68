/* Conditions, loops of every form, break/continue, switch with fall-through
 * and goto: the control skeleton of a frame-based decoder. */
#include <stdio.h>

enum mode { IDLE, RUN = 3, STOP };

static int classify(int v)
{
    if (v < 0)
        return -1;
    else if (v == 0)
        return 0;
    else if (v < 10) {
        return 1;
    } else {
    }
    return 2;
}

static int decode(int code, char tag)
{
    int r = 0;
    switch (code) {
    case 0:
        r = 10;
        break;
    case 1:
    case 2:
        r = 20;
    /* Codes 1 and 2 fall in with r = 20 and leave with 42; code 3 enters with r = 0 and leaves
       with 2. */
    case 3: {
        int t = r + 1;
        r = t * 2;
        break;
    }
    default:
        r = -1;
        break;
    case RUN + 2:
        r = 50;
        break;
    }
    switch (tag) {
    case 'a': r += 1; break;
    case 'e': r += 2; break;
    default: break;
    }
    return r;
}

int main(int argc, char *argv[])
{
    int i, j, n = 0;
    float x = 0.5f;
    int *p = &n;

    for (i = -2; i < 13; i += 3)
        printf("%d ", classify(i));
    printf("\n");
    for (i = 0; i < 7; i++)
        printf("%d ", decode(i, (char)('a' + i)));
    printf("\n");
    i = 0;
    while (i < 10) {
        /* The increment must precede the continue, or the loop would stick at a multiple of 3. The
           passes add 1, 2, 4, 5, 7 and 8, so n becomes 27. */
        i++;
        if (i % 3 == 0)
            continue;
        if (i > 8)
            break;
        n += i;
    }
    /* Counts n down from 27 to 20, the first value that fails the test. */
    do {
        n--;
    } while (n > 20);
    /* Adds 0 + 9 + 16 + 21 + 24 and stops when both counters meet at 5, leaving n at 90. */
    for (i = 0, j = 10; i < j; i++, j--)
        n += i * j;
    for (;;) {
        /* The increment happens before the test, so n leaves as 201, which p then reads. */
        if (++n > 200)
            break;
    }
    if (p)
        printf("p %d\n", *p);
    if (x)
        printf("x set\n");
    if (!x) {
    } else {
        x = -x;
    }
    i = 0;
again:
    i++;
    if (i < 5)
        goto again;
    if (i == 5)
        goto done;
    printf("not reached\n");
done:
    printf("%d %d %.9g\n", n, i, x);
    return 0;
}
