/* The library half of libstruct.c: plain double code outside the design. */
#include <stdio.h>

struct pt {
    double x;
    double y;
    int n;
};

void pt_move(struct pt *p)
{
    p->x = p->x + 0.125 * p->n;
    p->y = p->y - 0.0625;
}

double pt_sum(struct pt p)
{
    return p.x + p.y;
}

void report(struct pt *a, struct pt *b, double s)
{
    printf("%.6f %.6f %.6f\n", a->x, b->y, s);
}
