/* Sample buffers handled through pointers: dereference, address-of, pointer
 * arithmetic, walking pointers, pointers to pointers and NULL. */
#include <stdio.h>
#include <stddef.h>

static void scale(float *dst, const float *src, int n, float k)
{
    /* The test uses n before the decrement, so a zero or negative count writes nothing. */
    while (n-- > 0)
        *dst++ = *src++ * k;
}

static int sum_ptrs(int **rows, int n)
{
    int i, s = 0;
    /* Each row must hold at least two ints; {1, 2} and {10, 20} add up to 33. */
    for (i = 0; i < n; i++)
        s += **(rows + i) + rows[i][1];
    return s;
}

static void swap(int *a, int *b)
{
    int t = *a;
    *a = *b;
    *b = t;
}

int main(int argc, char *argv[])
{
    float in[5] = {1, 2, 3, 4, 5}, out[5];
    int a = 3, b = 9;
    int r0[2] = {1, 2}, r1[2] = {10, 20};
    int *rows[2];
    int **pp = rows;
    int *p = NULL;
    float *q = in + 1;
    int (*grid)[2] = &r0;

    scale(out, in, 5, 0.5f);
    printf("%.9g %.9g\n", out[0], *(out + 4));
    swap(&a, &b);
    printf("%d %d\n", a, b);
    rows[0] = r0;
    rows[1] = r1;
    printf("%d %d\n", sum_ptrs(rows, 2), **pp);
    if (p == NULL)
        p = &a;
    printf("%d %d\n", *p, p != NULL);
    *(q + 1) = 7.5f;
    /* q still points at in[1], so this raises in[3] from 4 to 5. */
    q[2] += 1;
    printf("%.9g %.9g %d\n", in[2], in[3], (int)(q - in));
    printf("%d %d\n", (*grid)[1], grid[0][0]);
    /* After the swap a is 9 and b is 3, so the second value is in[1], which is 2. */
    printf("%.9g %.9g\n", (in + 1)[2], *(in + (a > b ? 1 : 2)));
    fprintf(stderr, "done\n");
    return 0;
}
