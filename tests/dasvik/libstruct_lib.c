/* The library half of libstruct.c: plain double code outside the design. */
#include <stdio.h>

struct pt {
    double x;
    double y;
    int n;
};

struct pt pt_make(double x, double y)
{
    /* n starts at 0, so pt_move leaves x unchanged until the caller sets n. */
    struct pt p = {x, y, 0};
    return p;
}

void pt_move(struct pt *p)
{
    p->x = p->x + 0.125 * p->n;
    p->y = p->y - 0.0625;
}

void pt_scale(struct pt *v, int count)
{
    int i;
    for (i = 0; i < count; i++) {
        /* The factor is n / 2: n = 2 keeps x, n = 1 halves it. */
        v[i].x = v[i].x * 0.5 * v[i].n;
        v[i].y = v[i].y + 0.25;
    }
}

double pt_sum(struct pt p)
{
    return p.x + p.y;
}

/* Takes x from a but y from b. */
void report(struct pt *a, struct pt *b, double s)
{
    printf("%.6f %.6f %.6f\n", a->x, b->y, s);
}
