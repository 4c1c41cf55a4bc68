/* Struct types of two modules in two files. mv: one struct type whose
 * variables hold its members in a narrow and a wide format, one whose
 * variables are wide in different members, a tagged struct used under its
 * tag and under its typedef, struct assignments between equal and between
 * differing formats. pt is defined here and in sgold_b.c, with a narrow
 * variable here and a wide one there. */
#include <stdio.h>

struct pt {
    float x;
    float y;
};

struct point {
    float x;
    float y;
};

struct trio {
    float a;
    float b;
    float c;
};

typedef struct tagged {
    float v;
    float w;
} T;

void mw(float k, float *out);

void mv(float k, float *out)
{
    struct tagged r;
    T t;
    struct point u, v, e;
    struct trio m, n;
    struct pt p;
    u.x = k;
    u.y = k * 0.5f;
    v.x = u.x * 64.0f;
    v.y = u.y * 64.0f;
    e = u;
    u = v;
    m.a = k * 64.0f;
    m.b = k;
    m.c = k;
    n.a = k;
    n.b = k * 64.0f;
    n.c = k;
    p.x = k;
    p.y = e.y;
    t.v = k;
    t.w = p.x;
    r.v = t.w;
    r.w = k;
    *out = u.x + e.x + m.a + n.b + m.c + p.y + t.v + r.w;
}

int main(int argc, char *argv[])
{
    float o1, o2;
    mv(0.5f, &o1); //brivan module
    mw(0.25f, &o2); //brivan module
    printf("%f %f\n", o1, o2);
    return 0;
}
