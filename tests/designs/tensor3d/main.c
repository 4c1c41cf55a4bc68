/* Products over a 3-D array: a tensor t[P][R][C] contracted with a vector
 * (y[p][r] = sum over c of t[p][r][c] v[c]) and blended over its first
 * index into a matrix reached through a pointer to rows. Both functions are
 * converted; check() judges them against double sums. Prints "y <value>"
 * and "m <value>". */
#include <stdio.h>
#include <math.h>

#define P 3
#define R 4
#define C 4

void contract(double t[P][R][C], const double v[C], double y[P][R])
{
    int p, r, c;
    for (p = 0; p < P; p++)
        for (r = 0; r < R; r++) {
            double s = 0.0;
            for (c = 0; c < C; c++)
                s = s + t[p][r][c] * v[c];
            y[p][r] = s;
        }
}

void blend(double t[][R][C], const double *w, double (*m)[C])
{
    int p, r, c;
    for (r = 0; r < R; r++)
        for (c = 0; c < C; c++) {
            m[r][c] = 0.0;
            for (p = 0; p < P; p++)
                m[r][c] += w[p] * t[p][r][c];
        }
}

static double ramp(int p, int r, int c)
{
    return 0.25 * (p + 1) - 0.125 * r + 0.0625 * c * (r % 2 ? -1 : 1);
}

/* 0 when every value is within 2% of the largest. */
int check(double y[P][R], double m[R][C], double yref[P][R], double mref[R][C])
{
    double peak = 0.0, worst = 0.0;
    int i, j;
    for (i = 0; i < P; i++)
        for (j = 0; j < R; j++) {
            if (fabs(yref[i][j]) > peak) peak = fabs(yref[i][j]);
            if (fabs(y[i][j] - yref[i][j]) > worst) worst = fabs(y[i][j] - yref[i][j]);
        }
    for (i = 0; i < R; i++)
        for (j = 0; j < C; j++) {
            if (fabs(mref[i][j]) > peak) peak = fabs(mref[i][j]);
            if (fabs(m[i][j] - mref[i][j]) > worst) worst = fabs(m[i][j] - mref[i][j]);
        }
    return worst > 0.02 * peak;
}

int main(int argc, char *argv[])
{
    double t[P][R][C];
    int p, r, c;
    for (p = 0; p < P; p++)
        for (r = 0; r < R; r++)
            for (c = 0; c < C; c++)
                t[p][r][c] = ramp(p, r, c);
    double v[C], w[P];
    for (c = 0; c < C; c++)
        v[c] = cos(0.9 * c);
    for (p = 0; p < P; p++)
        w[p] = 1.0 / (p + 2);

    double yref[P][R], mref[R][C];
    for (p = 0; p < P; p++)
        for (r = 0; r < R; r++) {
            yref[p][r] = 0.0;
            for (c = 0; c < C; c++)
                yref[p][r] += t[p][r][c] * v[c];
        }
    for (r = 0; r < R; r++)
        for (c = 0; c < C; c++) {
            mref[r][c] = 0.0;
            for (p = 0; p < P; p++)
                mref[r][c] += w[p] * t[p][r][c];
        }

    double y[P][R], m[R][C];
    contract(t, v, y); //brivan module
    blend(t, w, m); //brivan module
    check(y, m, yref, mref); //brivan evFunc
    for (p = 0; p < P; p++)
        for (r = 0; r < R; r++)
            printf("y %.9g\n", y[p][r]);
    for (r = 0; r < R; r++)
        printf("m %.9g %.9g %.9g %.9g\n", m[r][0], m[r][1], m[r][2], m[r][3]);
    return 0;
}
