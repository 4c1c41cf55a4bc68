// A small design through the whole driver with the real tools: the check and
// elaboration, the pointer profile and profile, then the bit-size phase, in
// which selvik's simulation program (the user's main as test bench, the
// filter in fixed point) runs and leaves qel_work/result.pfl.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using testutil::RunResult;

const char kDesign[] = R"(#include <stdio.h>
#include <math.h>

#define N 12

static const double w[3] = {0.25, 0.5, 0.25};

void smooth(const double *in, double *out, int n)
{
    double acc; //brivan fixedP S 20:16
    int i, k;
    for (i = 0; i < n; i++) {
        acc = 0.0;
        for (k = 0; k < 3; k++)
            if (i - k >= 0)
                acc += w[k] * in[i - k];
        out[i] = acc;
    }
}

static void smooth_reference(const double *in, double *ref, int n)
{
    int i;
    for (i = 0; i < n; i++)
        ref[i] = 0.25 * (i >= 2 ? in[i - 2] : 0.0) + 0.5 * (i >= 1 ? in[i - 1] : 0.0) + 0.25 * in[i];
}

int check(const double *out, const double *ref, int n)
{
    double err = 0.0;
    int i;
    for (i = 0; i < n; i++)
        err += fabs(out[i] - ref[i]);
    printf("error %.6f\n", err);
    return err > 0.01;
}

int main(int argc, char *argv[])
{
    double in[N], out[N], ref[N];
    int i;
    for (i = 0; i < N; i++) {
        in[i] = 0.5 * sin(0.4 * i);
        out[i] = 0.0;
    }
    smooth_reference(in, ref, N);
    smooth(in, out, N); //brivan module
    check(out, ref, N); //brivan evFunc
    for (i = 0; i < N; i += 4)
        printf("out[%d] = %.5f\n", i, out[i]);
    return 0;
}
)";

RunResult brivan(const testutil::ScratchDir &dir, const std::string &args) {
    std::string stage = BRIVAN_STAGE;
    return testutil::run("env BRIVAN='" + stage + "' PATH='" + stage + "/bin':\"$PATH\" '" + testutil::tool("brivan") +
                             "' " + args + " </dev/null",
                         dir.path());
}

// The "out[i] = v" lines and the "error e" line of a run's output.
std::map<std::string, double> values_of(const std::string &out) {
    std::map<std::string, double> v;
    std::istringstream in(out);
    std::string line;
    char name[32];
    double x;
    while (std::getline(in, line)) {
        if (std::sscanf(line.c_str(), "out[%31[0-9]] = %lf", name, &x) == 2) v[std::string("out") + name] = x;
        if (std::sscanf(line.c_str(), "error %lf", &x) == 1) v["error"] = x;
    }
    return v;
}

TEST(SelvikPipeline, SmallFilterRunsThroughTheBitSizePhase) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("smooth.c"), kDesign);
    RunResult check = brivan(dir, "smooth.c");
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    RunResult profile = brivan(dir, "-i smooth.c");
    ASSERT_EQ(profile.status, 0) << profile.out << profile.err;
    RunResult bits = brivan(dir, "-g smooth.c");
    ASSERT_EQ(bits.status, 0) << bits.out << bits.err;

    // The simulation judged the fixed-point filter good enough.
    EXPECT_NE(bits.out.find(": passed"), std::string::npos) << bits.out;
    std::string result = testutil::read_file(dir.file("qel_work/result.pfl"));
    EXPECT_NE(result.find("!acc "), std::string::npos) << result;

    // The profile run computes in double, the simulation in fixed point: the
    // bench's check sees a small error, not none, and the printed outputs
    // stay close to the double ones.
    std::map<std::string, double> exact = values_of(profile.out), fixed = values_of(bits.out);
    ASSERT_EQ(exact.size(), 4u) << profile.out;
    ASSERT_EQ(fixed.size(), 4u) << bits.out;
    EXPECT_EQ(exact["error"], 0.0);
    EXPECT_GT(fixed["error"], 0.0) << bits.out;
    EXPECT_LT(fixed["error"], 0.01) << bits.out;
    for (const char *k : {"out0", "out4", "out8"}) EXPECT_NEAR(fixed[k], exact[k], 1e-3) << k;
    EXPECT_NE(exact["out4"], 0.0);
}

// Struct shapes that reach the module through pointers, each a small real
// design through the three phases: the simulation compiles, runs, writes
// result.pfl, and prints what the double program printed (within the
// formats' error); its source holds the copies' statements around the call.
struct PointerShape {
    const char *what;
    const char *source;
    std::vector<std::string> statements;
};

const PointerShape kPointerShapes[] = {
    {"array of struct pointers", R"(#include <stdio.h>
struct st { double v; double w; };
struct st a, b;
void f(struct st *q[2])
{
    q[0]->w = q[0]->v * 0.5 + q[1]->v * 0.25;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct st *q[2];
    int i;
    q[0] = &a;
    q[1] = &b;
    for (i = 0; i < 8; i++) {
        a.v = 0.25 * i;
        b.v = 0.125 * i;
        f(q); //brivan module
        check(a.w); //brivan evFunc
    }
    printf("result %f\n", a.w);
    return 0;
}
)",
     {"_bvntmp_CA_q[0] = &_bvntmp_a ;", "_bvntmp_CA_q[1] = &_bvntmp_b ;", "_bvntmp_b.v.bind(",
      "_bvntmp_a.w.FromShadowData(0) ;", "f( _bvntmp_CA_q )", "_bvntmp_a.w.ToShadowData(1) ;"}},
    {"pointer-to-struct member", R"(#include <stdio.h>
struct st { double v; double w; };
struct outer { struct st *ps; double k; };
void f(struct outer *o)
{
    o->ps->w = o->ps->v * o->k;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct st s;
    struct outer o;
    int i;
    o.ps = &s;
    o.k = 0.75;
    for (i = 0; i < 8; i++) {
        s.v = 0.25 * i;
        f(&o); //brivan module
        check(s.w); //brivan evFunc
    }
    printf("result %f\n", s.w);
    return 0;
}
)",
     {"_bvntmp_o.ps = &_bvntmp_s ;", "_bvntmp_s.v.bind( ", ", (void*)&(s.v) ) ;", "_bvntmp_o.k.FromShadowData(0) ;",
      "f( &_bvntmp_o )", "_bvntmp_s.w.ToShadowData(1) ;"}},
    {"self-referencing struct", R"(#include <stdio.h>
struct node { double v; struct node *next; };
void f(struct node *n)
{
    n->v = n->v * 0.5 + n->next->v * 0.25;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct node a, b;
    int i;
    a.next = &b;
    b.next = 0;
    for (i = 0; i < 8; i++) {
        a.v = 0.25 * i;
        b.v = 0.125 * i;
        f(&a); //brivan module
        check(a.v); //brivan evFunc
    }
    printf("result %f\n", a.v);
    return 0;
}
)",
     {"struct node *_oRg_next;", "_oRg_next = a.next ;", ", (void*)&(_oRg_next->v) ) ;", "_bvntmp_a.next = &_bvntmp_b ;",
      "_bvntmp_b.next = NULL ;", "f( &_bvntmp_a )", "_bvntmp_b.v.ToShadowData(1) ;"}},
    {"array of pointers as member", R"(#include <stdio.h>
struct two { double *p[2]; double k; };
double u;
void f(struct two *t)
{
    *t->p[0] = *t->p[0] * t->k + 0.125;
    if (t->p[1])
        *t->p[1] = *t->p[0] * 0.5;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct two t;
    int i;
    t.p[0] = &u;
    t.p[1] = 0;
    t.k = 0.5;
    for (i = 0; i < 8; i++) {
        u = 0.25 * i;
        f(&t); //brivan module
        check(u); //brivan evFunc
    }
    printf("result %f\n", u);
    return 0;
}
)",
     {"_bvntmp_t.p[0] = &_bvntmp_u ;", ", (void*)t.p[0] ) ;", "_bvntmp_u.FromShadowData(0) ;", "_bvntmp_t.p[1] = NULL ;",
      "f( &_bvntmp_t )", "_bvntmp_u.ToShadowData(1) ;"}},
    {"pointer to pointers as parameter", R"(#include <stdio.h>
void f(double **rows)
{
    int i;
    for (i = 0; i < 4; i++)
        rows[1][i] = rows[0][i] * 0.5 + rows[1][i] * 0.25;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    double b0[4], b1[4];
    double *rows[2];
    int i, n;
    rows[0] = b0;
    rows[1] = b1;
    for (n = 0; n < 4; n++) {
        for (i = 0; i < 4; i++) {
            b0[i] = 0.25 * (i + n);
            b1[i] = 0.125 * i;
        }
        f(rows); //brivan module
        check(b1[3]); //brivan evFunc
    }
    printf("result %f\n", b1[3]);
    return 0;
}
)",
     {"_bvntmp_CA_rows[0] = _bvntmp_CA_b0 ;", "_bvntmp_CA_b0->bind( ", ", 4, 0, 0, (void*)rows[0] ) ;",
      "_bvntmp_CA_rows[1] = _bvntmp_CA_b1 ;", "f( _bvntmp_CA_rows )", "_bvntmp_CA_b1->ToShadowData(1) ;"}},
    {"members that point to pointers", R"(#include <stdio.h>
struct st { double v; double w; };
struct tab { double **rows; struct st **items; double k; };
void f(struct tab *t)
{
    int i;
    for (i = 0; i < 4; i++)
        t->rows[1][i] = t->rows[0][i] * t->k + t->items[0]->v;
    t->items[1]->w = t->items[1]->v * t->k + t->rows[1][3];
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    double b0[4], b1[4];
    double *rows[2];
    struct st a, b;
    struct st *items[2];
    struct tab t;
    int i, n;
    rows[0] = b0;
    rows[1] = b1;
    items[0] = &a;
    items[1] = &b;
    t.rows = rows;
    t.items = items;
    t.k = 0.5;
    a.w = 0.0;
    b.w = 0.0;
    for (n = 0; n < 4; n++) {
        for (i = 0; i < 4; i++)
            b0[i] = 0.25 * (i + n);
        a.v = 0.125 * n;
        b.v = 0.375 - 0.0625 * n;
        f(&t); //brivan module
        check(b.w); //brivan evFunc
    }
    printf("result %f\n", b.w + b1[3]);
    return 0;
}
)",
     {"_bvntmp_t.rows = _bvntmp_CA_rows ;", "_bvntmp_t.rows[1] = _bvntmp_b1 ;", ", 4, 0, 0, (void*)t.rows[1] ) ;",
      "_bvntmp_t.items = _bvntmp_CA_items ;", "_bvntmp_t.items[1] = &_bvntmp_b ;", ", (void*)&(b.v) ) ;",
      "f( &_bvntmp_t )", "_bvntmp_b1->ToShadowData(1) ;", "_bvntmp_b.w.ToShadowData(1) ;"}},
    {"const local from struct pointers calling a function nowhere else called", R"(#include <stdio.h>
struct st { double v; double w; };
static double level(double x)
{
    return x < 0.0 ? -x * 2.5 : x * 2.5;
}
void f(struct st *p, const struct st *c)
{
    const double lim = level(p->v) + c->w;
    p->w = lim * 0.5;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct st a, c;
    int i;
    c.v = 0.0;
    c.w = 0.75;
    for (i = 0; i < 8; i++) {
        a.v = 0.25 * i - 1.0;
        f(&a, &c); //brivan module
        check(a.w); //brivan evFunc
    }
    printf("result %f\n", a.w);
    return 0;
}
)",
     // The kept initialiser runs behind the binds, the call's result through
     // the temporary that records the function's return value.
     {"bvn_Fixed lim;", "lim = ((_bvn_FNC_level = level( p->v )) + c->w) ;"}},
    // Every call site binds and moves the data behind the struct's pointer:
    // the loop's call runs first, though the later site is reworked first.
    {"one struct holding a pointer passed at two call sites", R"(#include <stdio.h>
struct hold { double *c; double k; };
double tab[4] = {0.5, 0.25, -0.125, 0.0625};
void f(struct hold *h)
{
    int i;
    for (i = 0; i < 4; i++)
        h->c[i] = h->c[i] * h->k - 0.125;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct hold h;
    double s;
    int i;
    h.c = tab;
    h.k = 0.5;
    s = 0.0;
    for (i = 0; i < 4; i++) {
        f(&h); //brivan module
        s = s + tab[i];
        check(s); //brivan evFunc
    }
    tab[1] = -0.75;
    f(&h); //brivan module
    printf("result %f\n", s + tab[1] * 4.0 + tab[3]);
    return 0;
}
)",
     {}},
    // The same through a pointer variable, the struct reaching another of its
    // own type: each call saves the bench's pointer under a name of its own.
    {"self-referencing struct through a pointer variable at two call sites", R"(#include <stdio.h>
struct node { double v; struct node *next; };
void f(struct node *n)
{
    n->v = n->v * 0.5 + n->next->v * 0.25;
    n->next->v = n->next->v - 0.0625;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct node a, b;
    struct node *q;
    int i;
    a.next = &b;
    b.next = 0;
    b.v = 0.5;
    q = &a;
    for (i = 0; i < 4; i++) {
        a.v = 0.25 * i;
        f(q); //brivan module
        check(a.v); //brivan evFunc
    }
    b.v = -0.25;
    f(q); //brivan module
    printf("result %f\n", a.v * 4.0 + b.v);
    return 0;
}
)",
     {"struct node *_oRg_next;", "struct node *_oRg__next_000;", "(void*)&(_oRg__next_000->v) ) ;",
      "(void*)&(_oRg_next->v) ) ;"}},
    // Kept initialisers reading through the struct pointers: a pointer local
    // at function level (the profiling run set only its plain pointer, from
    // parameters it never set) and const locals of a loop body (the
    // simulation kept them as initialisers, in front of their binds and
    // outside the index casts).
    {"pointer and block-local const initialisers reading struct pointers", R"(#include <stdio.h>
struct st { double x; double y; double *buf; };
double data[4] = {0.5, 0.25, -0.5, 0.125};
void f(struct st *p, const struct st *c)
{
    const double *head = p->buf;
    const double lim = p->x + c->y;
    int i;
    for (i = 0; i < 4; i++) {
        const double *src = &p->buf[i];
        const double w = head[0] * c->y;
        p->buf[i] = *src * lim + w;
    }
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct st a, c;
    int i;
    a.buf = data;
    a.y = 0.0;
    c.x = 0.0;
    c.y = 0.25;
    c.buf = 0;
    for (i = 0; i < 4; i++) {
        a.x = 0.25 * i + 0.5;
        f(&a, &c); //brivan module
        check(data[0]); //brivan evFunc
    }
    printf("result %f\\n", data[0] + data[1] * 2.0 + data[3] * 4.0);
    return 0;
}
)",
     {"head = p->buf ;", "src = &(p->buf[(int)i]) ;", "w = (head[0] * c->y) ;"}},
    // One array reached from its third element by a struct's pointer member
    // and by an element of an array of pointers: the profiling run steps back
    // to the array's start through that element, and the copy the
    // pointer-to-pointer argument made (the whole array) is bound over the
    // four reachable elements at the struct's call too.
    {"an array reached inside by a struct member and an array of pointers", R"(#include <stdio.h>
struct hold { double *c; double k; };
double tab[6] = {9.0, 9.0, 0.5, 0.25, -0.125, 0.0625};
double hist[2] = {0.5, 0.25};
void f(struct hold *h)
{
    int i;
    for (i = 0; i < 4; i++)
        h->c[i] = h->c[i] * h->k - 0.125;
}
void mix(double **pp)
{
    int i;
    for (i = 0; i < 2; i++)
        pp[i][0] = pp[i][0] * 0.5 + pp[i][1] * 0.25;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    struct hold h;
    double *rows[2];
    double s;
    int i;
    h.c = &tab[2];
    h.k = 0.5;
    s = 0.0;
    for (i = 0; i < 4; i++) {
        f(&h); //brivan module
        s = s + tab[2 + i];
        check(s); //brivan evFunc
    }
    rows[0] = hist;
    rows[1] = &tab[2];
    mix(rows); //brivan module
    printf("result %f\\n", s + hist[0] * 2.0 + hist[1] + tab[2] * 4.0 + tab[0] + tab[5]);
    return 0;
}
)",
     {", 4, 0, 0, (void*)h.c ) ;", ", 4, 0, 0, (void*)rows[1] ) ;"}},
    // A plain pointer argument at two call sites: the loop's call (reworked
    // last) points, binds and moves the copy too; it passed an unset pointer.
    {"a pointer argument at two call sites", R"(#include <stdio.h>
double tab[4] = {0.5, 0.25, -0.125, 0.0625};
void scale(double *p, double k)
{
    int i;
    for (i = 0; i < 4; i++)
        p[i] = p[i] * k + 0.125;
}
int check(double y) { return y > 100.0 || y < -100.0; }
int main(int argc, char *argv[])
{
    double *q;
    double s;
    int i;
    q = tab;
    s = 0.0;
    for (i = 0; i < 4; i++) {
        scale(q, 0.5); //brivan module
        s = s + tab[i];
        check(s); //brivan evFunc
    }
    tab[1] = -0.75;
    scale(q, 0.25); //brivan module
    printf("result %f\\n", s + tab[1] * 4.0 + tab[3]);
    return 0;
}
)",
     {"        _bvntmp_CA_p = _bvntmp_CA_tab ;\n        _bvntmp_CA_tab->bind( "}},
};

double printed_result(const std::string &out) {
    size_t at = out.find("result ");
    return at == std::string::npos ? -1e9 : std::stod(out.substr(at + 7));
}

TEST(SelvikPipeline, StructPointerShapesRunThroughTheBitSizePhase) {
    for (const PointerShape &shape : kPointerShapes) {
        SCOPED_TRACE(shape.what);
        testutil::ScratchDir dir;
        testutil::write_file(dir.file("m.c"), shape.source);
        RunResult check = brivan(dir, "m.c");
        ASSERT_EQ(check.status, 0) << check.out << check.err;
        RunResult profile = brivan(dir, "-i m.c");
        ASSERT_EQ(profile.status, 0) << profile.out << profile.err;
        RunResult bits = brivan(dir, "-g m.c");
        EXPECT_EQ(bits.status, 0) << bits.out << bits.err;
        EXPECT_TRUE(testutil::file_exists(dir.file("qel_work/result.pfl")));
        // Within the relative error rate the search worked to, as its run
        // reports it (the widths it picks are its own choice).
        const size_t rate_at = bits.out.find(", rate ");
        ASSERT_NE(rate_at, std::string::npos) << bits.out;
        const double rate = std::stod(bits.out.substr(rate_at + 7));
        EXPECT_GT(rate, 0.0);
        EXPECT_LT(rate, 0.05);
        EXPECT_NEAR(printed_result(bits.out), printed_result(profile.out), rate * std::fabs(printed_result(profile.out)))
            << profile.out << bits.out;
        std::string sim = testutil::read_file(dir.file("qel_work/brivaner_work/_bvn_m.c"));
        for (const std::string &statement : shape.statements)
            EXPECT_NE(sim.find(statement), std::string::npos) << statement << "\n" << sim;
    }
}

} // namespace
