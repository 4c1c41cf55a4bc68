/* The kernel: a two-dimensional table of its own, the bench's gain through
 * extern, and a small struct taken and returned by value. */
struct P { double x; double y; };

extern double gain_a;
double tab_b[2][3] = {{0.5, 0.25, 0.125}, {0.0625, 0.5, 0.75}};

struct P kern(struct P p, double s)
{
    struct P q;
    int k;
    q.x = p.x * s;
    q.y = 0.0;
    for (k = 0; k < 3; k++)
        q.y = q.y + tab_b[1][k] * p.y + tab_b[0][k] * s;
    return q;
}

void kern_run(double *out, struct P w, double x)
{
    struct P p, r;
    p.x = x + w.y;
    p.y = w.x;
    r = kern(p, 0.5);
    *out = (r.x + r.y) * gain_a;
}
