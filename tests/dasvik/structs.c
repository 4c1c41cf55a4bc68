/* Struct variables of main passed to a module: by address (inout), a
 * typedef struct with an array member, const by address (input only), an
 * array of structs; a struct global main shares; a const local computed
 * from the ports, a product compared on the right of &&, a struct
 * assignment between a local and an element, a struct passed by address to
 * another converted function and a struct returned by value. */
#include <stdio.h>

struct pt {
    float x;
    float y;
    int n;
};

typedef struct {
    float a;
    float b[2];
} S;

struct pt gp;

static void bump(struct pt *t)
{
    t->x = t->x + 0.25f;
    t->y = t->y * 0.5f;
}

static struct pt half(const struct pt *v)
{
    struct pt h;
    h.x = v->x * 0.5f;
    h.y = v->y + 0.125f;
    h.n = v->n;
    return h;
}

void mv(struct pt *p, S *s, const struct pt *c, struct pt arr[2])
{
    const float lim = p->x + c->y;
    int k = 0;
    struct pt q;
    while (k < 2 && arr[k].x < lim * 2.0f) {
        arr[k].y = arr[k].x + s->b[1];
        k = k + 1;
    }
    q = arr[1];
    bump(&q);
    q = half(&q);
    p->y = s->a + gp.x + q.y;
    gp.y = lim;
}

/* Judges the result: 0 when it is finite. */
int evaluate(float v)
{
    printf("bad %d\n", v != v);
    return v != v;
}

int main(int argc, char *argv[])
{
    struct pt a, c, arr[2];
    S s;
    int r;
    gp.x = 0.25f;
    gp.n = 3;
    for (r = 0; r < 2; r++) {
        a.x = 0.5f + r;
        a.n = 4;
        c.x = 0.0f;
        c.y = 0.75f;
        s.a = 1.5f;
        s.b[0] = 0.0f;
        s.b[1] = 0.125f * r;
        arr[0].x = 1.0f;
        arr[1].x = 2.0f + r;
        arr[0].y = arr[1].y = 0.0f;
        mv(&a, &s, &c, arr); //brivan module
        printf("%f %f %f %f %d\n", a.y, arr[0].y, arr[1].y, gp.y, gp.n);
    }
    evaluate(gp.y); //brivan evFunc
    return 0;
}
