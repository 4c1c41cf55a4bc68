/* The biquad cascade with its state in structs, reached by pointer: a const
 * coefficient struct, an array of state structs, the sample passed by
 * address, and the module call inside a function that main calls. */
#include <stdio.h>

typedef struct {
    float b0, b1, b2; //brivan fixedP S 16:14
    float a1, a2;     //brivan fixedP S 16:14
} coeffs_t;

typedef struct {
    float x1, x2; //brivan fixedP S 16:12
    float y1, y2; //brivan fixedP S 16:12
} state_t;

static const coeffs_t lowpass = {0.2066f, 0.4131f, 0.2066f, -0.3695f, 0.1958f};
static state_t sections[2];

void biquad(const coeffs_t *c, state_t *s, float *io)
{
    float x = *io;
    float y; //brivan fixedP S 24:16
    y = c->b0 * x + c->b1 * s->x1 + c->b2 * s->x2 - c->a1 * s->y1 - c->a2 * s->y2;
    s->x2 = s->x1;
    s->x1 = x;
    s->y2 = s->y1;
    s->y1 = y;
    *io = y;
}

static float step(float x)
{
    int k;
    for (k = 0; k < 2; k++)
        biquad(&lowpass, &sections[k], &x); //brivan module
    return x;
}

int check(float y)
{
    return y > 100.0f;
}

int main(int argc, char *argv[])
{
    int n;
    float y = 0;
    for (n = 0; n < 16; n++) {
        y = step(n == 0 ? 1.0f : 0.0f);
        check(y); //brivan evFunc
        printf("%2d %.7f\n", n, y);
    }
    return 0;
}
