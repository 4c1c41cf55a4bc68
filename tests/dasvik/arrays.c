/* Arrays inside converted code: a local array passed to a design function
 * whose pointer parameter has another format, and to a library function
 * that reads and writes doubles, whole and through a pointer into it. */
#include <stdio.h>

void show(float *v, int n);

static void twice(float *v)
{
    int i;
    for (i = 0; i < 3; i++)
        v[i] = v[i] * 2.0f;
}

void work(float *x)
{
    float w[3];
    float *p;
    int i;
    for (i = 0; i < 3; i++)
        w[i] = x[i] * 0.5f;
    twice(w);
    show(w, 3);
    p = &w[1];
    show(p, 2);
    for (i = 0; i < 3; i++)
        x[i] = w[i];
}

int evaluate(const float *v)
{
    printf("%f\n", v[0]);
    return v[0] != v[0];
}

int main(int argc, char *argv[])
{
    float x[3] = {0.5f, 1.0f, 1.5f};
    work(x); //brivan module
    evaluate(x); //brivan evFunc
    return 0;
}
