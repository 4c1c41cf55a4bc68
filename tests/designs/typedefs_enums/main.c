/* Sample and state types named by typedefs (scalar, pointer, struct, chained,
 * anonymous struct, array) and enums (tagged, anonymous, typedef'd). */
#include <stdio.h>

/* Puts the type names to work in small printed computations: a scaled sample, a squared distance,
   a byte that wraps and an array sized by enum constants. */
typedef float sample_t;
typedef sample_t *sample_ptr;
typedef unsigned char u8;
typedef struct point { int x, y; } point_t, *point_ptr;
typedef point_t vertex_t;
typedef struct { sample_t gain; int shift; } gain_t;
typedef int vec3[3];
typedef enum { SLOW, FAST = 4, TURBO } speed_t;
enum channel { LEFT, RIGHT, NCHAN };
enum { NTAPS = 5 };

static sample_t apply(const gain_t *g, sample_t s)
{
    /* The divisor is two to the power of shift: gain 0.5 and shift 1 turn 3 into 0.75. */
    return g->gain * s / (1 << g->shift);
}

static int dist(point_ptr a, vertex_t b)
{
    /* No root is taken: (1,2) and (4,6) give 9 + 16 = 25. */
    return (a->x - b.x) * (a->x - b.x) + (a->y - b.y) * (a->y - b.y);
}

int main(int argc, char *argv[])
{
    sample_t buf[NTAPS] = {1, 2, 3, 4, 5};
    sample_ptr p = buf + 2;
    u8 level = 200;
    point_t a = {1, 2};
    vertex_t b = {4, 6};
    gain_t g = {0.5f, 1};
    vec3 v = {7, 8, 9};
    speed_t sp = FAST;
    enum channel ch = RIGHT;
    int taps[NCHAN + NTAPS];
    int i;

    for (i = 0; i < NCHAN + NTAPS; i++)
        taps[i] = i * ch;
    printf("%.9g %.9g\n", apply(&g, *p), apply(&g, buf[4]));
    /* The sum is computed as int and prints 300; the cast wraps it to 44. */
    printf("%d %d %d\n", dist(&a, b), level + 100, (u8)(level + 100));
    printf("%d %d %d %d\n", v[0] + v[2], sp, TURBO, taps[6]);
    sp = SLOW;
    printf("%d %d\n", sp == SLOW, (int)sizeof(vec3));
    return 0;
}
