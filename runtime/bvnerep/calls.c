/* The calls the instrumented program makes. */
#include <stdlib.h>
#include <string.h>

#include "bvnerep.h"
#include "report_state.h"

/* Collects, while the instrumented program runs, what its variables, expressions and constants did
   compared with their bit-size formats. A _ref call leaves the operands pending on a track, and
   the _upd call for the same track folds them into the source site where the value arose. Each
   update is also quantised to the track's format, which yields the error, the overflow count and
   the worst site. Everything is kept in bvne_state, whose error-file counts bound the indices the
   calls pass. */
BvneState bvne_state;

/* A track holds one pending pair, so a second _ref before the _upd replaces the first. */
static void keep_pending(BvneTrack *t, int k1, double v1, int k2, double v2) {
    t->pending = 1;
    t->pending_kind[0] = k1;
    t->pending_value[0] = v1;
    t->pending_kind[1] = k2;
    t->pending_value[1] = v2;
}

/* An index outside the error file is counted and gives null, on which the callers record nothing. */
static BvneTrack *track(BvneTrack *tracks, int count, int no) {
    if (no < 0 || no >= count || !tracks) {
        ++bvne_state.unknown_calls;
        return NULL;
    }
    return &tracks[no];
}

/* A site is identified by line, op and file name; the function is only stored. The name pointers
   are kept, not copied, so the strings must outlive the track. Adding a site can move the array,
   so a returned pointer holds only until the next addition. */
static BvneSite *site_of(BvneTrack *t, const char *file, const char *function, int line, int op) {
    int i;
    BvneSite *grown, *s;
    for (i = 0; i < t->site_count; ++i) {
        s = &t->sites[i];
        if (s->line == line && s->op == op && strcmp(s->file, file) == 0) return s;
    }
    grown = realloc(t->sites, (size_t)(t->site_count + 1) * sizeof *grown);
    if (!grown) return NULL;
    /* The worst site points into the array that just moved. */
    if (t->worst) t->worst = grown + (t->worst - t->sites);
    t->sites = grown;
    s = &grown[t->site_count++];
    memset(s, 0, sizeof *s);
    s->file = file;
    s->function = function;
    s->line = line;
    s->op = op;
    /* Kind -1 means no operand, and it stays until widen sees a real one. */
    s->operands[0].kind = s->operands[1].kind = -1;
    return s;
}

static void widen(BvneOperandRange *r, int kind, double v) {
    if (kind < 0) return;
    r->kind = kind;
    /* The first value sets both ends, since the zeroed bounds are not data: 3 and then 5 give 3 to
       5, not 0 to 5. */
    if (r->count == 0 || v < r->low) r->low = v;
    if (r->count == 0 || v > r->high) r->high = v;
    ++r->count;
}

static void update(BvneTrack *t, const char *file, const char *function, int line, int op, double v) {
    BvneSite *s = site_of(t, file ? file : "", function ? function : "-", line, op);
    int overflowed;
    double q = (double)bvne_quantise(&t->format, v, &overflowed);
    double error = v > q ? v - q : q - v;
    double magnitude = v < 0 ? -v : v;
    if (t->updates == 0 || v < t->low) t->low = v;
    if (t->updates == 0 || v > t->high) t->high = v;
    if (magnitude > t->peak) t->peak = magnitude;
    ++t->updates;
    if (overflowed) ++t->overflows;
    /* Without memory for the site, the range and overflow totals above are still kept. */
    if (!s) return;
    ++s->count;
    /* The first update makes its site the worst even with error 0; later a tie keeps the earlier
       site. */
    if (!t->worst || error > t->max_error) {
        t->worst = s;
        t->max_error = error;
    }
    if (t->pending) {
        widen(&s->operands[0], t->pending_kind[0], t->pending_value[0]);
        widen(&s->operands[1], t->pending_kind[1], t->pending_value[1]);
        t->pending = 0;
    }
}

void _bvnerep_var_ref(int no, int k1, int t1, double v1, int k2, int t2, double v2) {
    BvneTrack *t = track(bvne_state.variables, bvne_state.errors.variable_count, no);
    (void)t1;
    (void)t2;
    if (bvne_state.debug) fprintf(stderr, "bvnerep: var_ref %d (%d) %g (%d) %g\n", no, k1, v1, k2, v2);
    if (t) keep_pending(t, k1, v1, k2, v2);
}

void _bvnerep_var_upd(int no, const char *file, const char *func, int line, int op, int type, double v) {
    BvneTrack *t = track(bvne_state.variables, bvne_state.errors.variable_count, no);
    (void)type;
    if (bvne_state.debug) fprintf(stderr, "bvnerep: var_upd %d %s:%d (%s) op %d = %g\n", no, file, line, func, op, v);
    if (t) update(t, file, func, line, op, v);
}

void _bvnerep_exp_ref(int no, int k1, int t1, double v1, int k2, int t2, double v2) {
    BvneTrack *t = track(bvne_state.expressions, bvne_state.errors.expression_count, no);
    (void)t1;
    (void)t2;
    if (bvne_state.debug) fprintf(stderr, "bvnerep: exp_ref %d (%d) %g (%d) %g\n", no, k1, v1, k2, v2);
    if (!t) return;
    keep_pending(t, k1, v1, k2, v2);
    /* The index was checked by track above. The smallest divisor is kept by absolute value, so
       -0.5 and then 2 leave 0.5, and it is recorded here without waiting for the _upd call. */
    if (k2 >= 0 && bvne_state.errors.expressions[no].is_div) {
        double divisor = v2 < 0 ? -v2 : v2;
        if (!t->has_divisor || divisor < t->min_divisor) t->min_divisor = divisor;
        t->has_divisor = 1;
    }
}

void _bvnerep_exp_upd(int no, const char *file, const char *func, int line, int isdiv, int type, double v) {
    BvneTrack *t = track(bvne_state.expressions, bvne_state.errors.expression_count, no);
    (void)type;
    if (bvne_state.debug)
        fprintf(stderr, "bvnerep: exp_upd %d %s:%d (%s) %s = %g\n", no, file, line, func, isdiv ? "div" : "mul", v);
    /* Op 6 stands for a division and 5 for a multiplication, which keeps the two apart as sites on
       the same line. */
    if (t) update(t, file, func, line, isdiv ? 6 : 5, v);
}

void _bvnerep_const(int no, const char *lit, const char *file, const char *func, int line, int type, double v) {
    BvneTrack *t = track(bvne_state.variables, bvne_state.errors.variable_count, no);
    BvneConstUse *use = NULL;
    int i;
    (void)type;
    if (bvne_state.debug) fprintf(stderr, "bvnerep: const %d %s %s:%d (%s) = %g\n", no, lit, file, line, func, v);
    if (!t) return;
    for (i = 0; i < bvne_state.constant_count; ++i) {
        BvneConstUse *c = &bvne_state.constants[i];
        /* A use is added only when none matches, so at most one entry can match here. */
        if (c->variable == no && c->line == line && strcmp(c->file, file ? file : "") == 0) use = c;
    }
    if (!use) {
        BvneConstUse *grown =
            realloc(bvne_state.constants, (size_t)(bvne_state.constant_count + 1) * sizeof *grown);
        if (!grown) return;
        bvne_state.constants = grown;
        use = &grown[bvne_state.constant_count++];
        memset(use, 0, sizeof *use);
        use->variable = no;
        use->literal = lit ? lit : "";
        use->file = file ? file : "";
        use->function = func ? func : "-";
        use->line = line;
        /* The value and its quantised form are taken once, at the first call; later calls for this
           use only raise the count. */
        use->value = v;
        use->quantised = (double)bvne_quantise(&t->format, v, &use->overflowed);
    }
    ++use->count;
}
