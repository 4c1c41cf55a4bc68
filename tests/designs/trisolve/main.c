/* Triangular solves: forward substitution with a lower triangular matrix,
 * then back substitution with an upper one (L U z = b). The solver is
 * converted; check() puts the solution back into the product. Prints the
 * intermediate and the final solution as "x <value>" and "z <value>". */
#include <stdio.h>
#include <math.h>

#define N 6

static void forward(double l[N][N], const double *b, double *x)
{
    int i, j;
    for (i = 0; i < N; i++) {
        double s = b[i];
        for (j = 0; j < i; j++)
            s -= l[i][j] * x[j];
        x[i] = s / l[i][i];
    }
}

static void backward(double u[N][N], const double *x, double *z)
{
    int i, j;
    for (i = N - 1; i >= 0; i--) {
        double s = x[i];
        for (j = i + 1; j < N; j++)
            s -= u[i][j] * z[j];
        z[i] = s / u[i][i];
    }
}

void tri_solve(double l[N][N], double u[N][N], const double b[N], double x[N], double z[N])
{
    forward(l, b, x);
    backward(u, x, z);
}

/* 0 when L U z reproduces b within 1% of its largest element. */
int check(double l[N][N], double u[N][N], const double *b, const double *z)
{
    double uz[N], peak = 0.0, worst = 0.0;
    int i, j;
    for (i = 0; i < N; i++) {
        uz[i] = 0.0;
        for (j = i; j < N; j++)
            uz[i] += u[i][j] * z[j];
    }
    for (i = 0; i < N; i++) {
        double s = 0.0;
        for (j = 0; j <= i; j++)
            s += l[i][j] * uz[j];
        if (fabs(b[i]) > peak) peak = fabs(b[i]);
        if (fabs(s - b[i]) > worst) worst = fabs(s - b[i]);
    }
    return worst > 0.01 * peak;
}

int main(int argc, char *argv[])
{
    double l[N][N], u[N][N];
    int i, j;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++) {
            l[i][j] = j < i ? 0.2 * cos(i + 2.0 * j) : 0.0;
            u[i][j] = j > i ? 0.15 * sin(1.0 * i - j) : 0.0;
        }
    for (i = 0; i < N; i++) {
        l[i][i] = 1.5 + 0.1 * i;
        u[i][i] = 2.0 - 0.125 * i;
    }
    double b[N];
    for (i = 0; i < N; i++)
        b[i] = (i % 2 ? -0.5 : 0.75) + 0.1 * i;
    double x[N], z[N];
    tri_solve(l, u, b, x, z); //brivan module
    check(l, u, b, z); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("x %.9g\n", x[i]);
    for (i = 0; i < N; i++)
        printf("z %.9g\n", z[i]);
    return 0;
}
