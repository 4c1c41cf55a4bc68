/* Mixed float and double arithmetic, literal forms and conversions, as in
 * the gain stage of an audio path. */
#include <stdio.h>

float gain_db(float g)
{
    float half = .5f;
    double tenth = 1e-1;
    return (float)(g * half + tenth * 2.);
}

int main(int argc, char *argv[])
{
    float f = 1.5f;
    double d = 2.25;
    float samples[4] = {0.25f, -0.5f, 0.75f, -1.0f};
    double acc = 0;
    int i, hex = 0x1F, oct = 017;
    unsigned long ul = 10UL;

    for (i = 0; i < 4; i++)
        acc = acc + samples[i] * f - d / 3.0;
    printf("%.9g %.9g\n", acc, gain_db(f));
    printf("%.9g %.9g %.9g\n", f * d, f / 3, d - 1e3);
    printf("%d %d %lu %d\n", hex, oct, ul, (int)(f * 10.7));
    printf("%.9g %.9g\n", (double)hex / oct, (float)i / 7.0f);
    printf("%a\n", 1.0 / 3.0);
    return 0;
}
