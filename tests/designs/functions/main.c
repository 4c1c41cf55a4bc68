/* Functions in every form a DSP library uses: prototypes, static helpers,
 * f(void), recursion, pointer returns and function pointers (callbacks). */
#include <stdio.h>

static int fact(int n);
int apply2(int (*op)(int, int), int a, int b);
static float *pick(float *v, int n, int first);
static int unused(void);

static int add(int a, int b) { return a + b; }
static int mul(int a, int b) { return a * b; }

static int fact(int n)
{
    /* Zero and negative n also stop here and give 1, so the recursion always ends; fact(6) unwinds
       to 720. */
    if (n <= 1)
        return 1;
    return n * fact(n - 1);
}

int apply2(int (*op)(int, int), int a, int b)
{
    /* Both spellings call the same function, with the operands swapped the second time: mul with 3
       and 4 gives 12 + 12 = 24. */
    return op(a, b) + (*op)(b, a);
}

static float *pick(float *v, int n, int first)
{
    /* The result points into the caller's array; n must be at least 1 when first is 0. */
    return first ? v : v + n - 1;
}

static int counter(void)
{
    static int calls = 0;
    return ++calls;
}

static void fill(float *v, int n, float (*gen)(int))
{
    int i;
    for (i = 0; i < n; i++)
        v[i] = gen(i);
}

static float ramp(int i) { return i * 0.25f; }

int main(int argc, char *argv[])
{
    int (*ops[2])(int, int) = {add, mul};
    int (*f)(int, int);
    float v[4];

    f = mul;
    fill(v, 4, ramp);
    printf("%d %d\n", fact(6), apply2(add, 3, 4));
    printf("%d %d %d\n", apply2(f, 3, 4), ops[0](2, 5), ops[1](2, 5));
    printf("%.9g %.9g\n", *pick(v, 4, 1), *pick(v, 4, 0));
    /* These two discarded calls advance the static count, so the printf below shows 3. */
    counter();
    counter();
    printf("%d\n", counter());
    return 0;
}
