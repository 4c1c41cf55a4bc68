/* A struct of converted code handed to library functions that read and
 * write doubles: a local by address and by value, a pointer parameter as
 * it is, a local array whole, a struct result; and free() of a converted pointer (never reached when run), which
 * is no library call to convert. The library half lives in
 * libstruct_lib.c, outside the design. */
#include <stdlib.h>

struct pt {
    double x;
    double y;
    int n;
};

struct pt pt_make(double x, double y);
void pt_move(struct pt *p);
void pt_scale(struct pt *v, int count);
double pt_sum(struct pt p);
void report(struct pt *a, struct pt *b, double s);

void work(double *io, struct pt *q)
{
    struct pt s;
    struct pt two[2];
    double r;
    s = pt_make(io[0], io[1]);
    s.n = 3;
    pt_move(&s);
    r = pt_sum(s);
    pt_move(q);
    io[0] = s.x + q->x;
    io[1] = s.y - q->y;
    two[0].x = s.x;
    two[0].y = q->y;
    two[0].n = 1;
    two[1].x = q->x;
    two[1].y = s.y;
    two[1].n = 2;
    pt_scale(two, 2);
    pt_move(&two[1]);
    io[2] = r + two[0].x - two[1].y;
    if (s.n < 0)
        free(io);
}

int main(int argc, char *argv[])
{
    double io[3] = {1.5, -0.75, 0};
    struct pt q = {0.25, 0.5, 1};
    work(io, &q); //brivan module
    report(&q, &q, io[0] + io[1] + io[2]);
    return 0;
}
