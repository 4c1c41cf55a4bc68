/* Declarations after statements (C99), in main and in converted code: main
 * builds its input, then declares the arrays it passes to the module; the
 * module declares its locals where it first needs them, also inside a loop
 * body. The evaluation compares the output with a reference, so a port the
 * simulation never saw fails it. Prints "y <v>" per sample and "total <v>". */
#include <stdio.h>

#define LEN 16

void smooth(const double *x, double *y, int n, double *total)
{
    double sum = 0.0;
    int i;
    for (i = 0; i < n; i++) {
        double prev = i > 0 ? x[i - 1] : x[i];
        double avg = 0.5 * (x[i] + prev);
        y[i] = avg;
        sum = sum + avg;
    }
    double scale = 1.0 / n;
    *total = sum * scale;
}

/* 0 when every output is within 1% of the reference's peak. */
int check(const double *y, const double *ref, int n)
{
    double peak = 0.0, worst = 0.0, d;
    int i;
    for (i = 0; i < n; i++) {
        d = ref[i] < 0 ? -ref[i] : ref[i];
        if (d > peak) peak = d;
        d = y[i] - ref[i];
        if (d < 0) d = -d;
        if (d > worst) worst = d;
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    int i;
    printf("start\n");
    double x[LEN];
    for (i = 0; i < LEN; i++)
        x[i] = 0.25 * (i % 4) - 0.375 + 0.0625 * (i % 3);
    double ref[LEN];
    for (i = 0; i < LEN; i++)
        ref[i] = 0.5 * (x[i] + x[i > 0 ? i - 1 : i]);
    double y[LEN];
    double total;
    smooth(x, y, LEN, &total); //brivan module
    check(y, ref, LEN); //brivan evFunc
    for (i = 0; i < LEN; i++)
        printf("y %.9g\n", y[i]);
    printf("total %.9g\n", total);
    return 0;
}
