/* A converted function that reads its samples as text: it opens the file
 * main names in a char array, reads it line by line into a char buffer with
 * fgets and scales the integers it finds; a string local names it in its
 * message. Text is no number: it stays as it is, the samples are
 * converted. Prints "x <value>" per element. */
#include <stdio.h>
#include <stdlib.h>

#define N 8

void load(float *a, int n, const char *path)
{
    char line[32];
    const char *what = "load";
    FILE *in;
    int i;
    in = fopen(path, "r");
    if (in != NULL) {
        for (i = 0; i < n; i++) {
            if (fgets(line, sizeof line, in) == NULL)
                break;
            a[i] = a[i] * 0.5f + atoi(line) * 0.0625f;
        }
        fclose(in);
    } else {
        printf("%s: no samples\n", what);
    }
}

/* 0 while the result stays small. */
int check(const float *v, int n)
{
    double e = 0.0;
    int i;
    for (i = 0; i < n; i++)
        e += (double)v[i] * v[i];
    return e > 1000.0;
}

int main(int argc, char *argv[])
{
    float x[N];
    char name[16] = "samples.txt";
    FILE *out;
    int i, r;

    out = fopen(name, "w");
    for (i = 0; i < N; i++)
        fprintf(out, "%d\n", 3 * i - 10);
    fclose(out);
    for (i = 0; i < N; i++)
        x[i] = 0.25f * i;
    for (r = 0; r < 2; r++)
        load(x, N, name); //brivan module
    check(x, N); //brivan evFunc
    for (i = 0; i < N; i++)
        printf("x %.9g\n", x[i]);
    return 0;
}
