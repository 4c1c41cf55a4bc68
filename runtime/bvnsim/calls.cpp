// The calls the inserted statements make besides the class members: the
// struct pair table, the evaluation hooks of the generated test bench and
// the debug calls.
#include <cmath>
#include <cstdarg>
#include <cstdint>

#include "state.h"

// Backs the calls that instrumented code makes while a simulation runs. The evaluation hooks fold
// pairs of expected and simulated values into one running record per call site and leave judging
// to the end of the run. The struct pair table works as a stack: a push marks its height,
// registrations and lookups follow, and a pop drops what was added since the mark. The debug calls
// write one statement's trace to a per-run log, storing the target's name first so that a later
// object dump can use it. All of this state lives in the shared object returned by rt().
int __bvnsim_error;

namespace bvnsim {

// Opens the log on the first line written, so a run without debug output creates no file. If
// opening fails, the line is dropped and the next call tries again.
void debug_line(const char *fmt, ...) {
    Runtime &R = rt();
    if (!R.tables.opt.debug) return;
    if (!R.debug_log) {
        std::string path = "qel_work/sim/debug_run" + std::to_string(R.run) + ".log";
        R.debug_log = std::fopen(path.c_str(), "w");
        if (!R.debug_log) return;
    }
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(R.debug_log, fmt, ap);
    va_end(ap);
}

namespace {

// One record per call site: the port is the variable whose shadow the
// simulated value is, when the registry knows the address.
int hook(const double &e, const double &s, double rate, bool absolute, void *site, bool by_reference) {
    Runtime &R = rt();
    // The caller's return address is the key, so repeated calls from one statement add to the same
    // record.
    SiteAcc &a = R.sites[(uintptr_t)site];
    // Rate, mode and variable number are taken from the first call at a site; later calls change
    // only the maxima and the count.
    if (a.n == 0) {
        a.rate = rate;
        a.absolute = absolute;
        if (by_reference) {
            uintptr_t p = (uintptr_t)&s;
            // upper_bound finds the first range starting above p, so the one before it is the only
            // candidate. With ranges 100-108 and 120-128, p = 104 steps back to 100 and matches,
            // while p = 110 does too but fails the end test.
            auto it = R.shadows.upper_bound(p);
            if (it != R.shadows.begin() && p < (--it)->second.end) a.varNo = it->second.varNo;
        }
    }
    long double d = std::fabs((long double)s - (long double)e);
    // The negated test also lets a NaN difference through; it is stored as infinity, which no
    // later difference can lower.
    if (!(d <= a.D)) a.D = std::isnan(d) ? INFINITY : d;
    if (std::fabs((long double)e) > a.E) a.E = std::fabs((long double)e);
    ++a.n;
    return 0; // the verdict comes at the end of the run
}

// Codes 14 and 15 give the same text as 1 and 2, which is why the callers print the number as
// well.
const char *op_text(int op) {
    switch (op) {
    case 1: return "+";
    case 2: return "-";
    case 3: return "!";
    case 4: return "~";
    case 14: return "+";
    case 15: return "-";
    case 11: return "*";
    case 12: return "/";
    default: return "op";
    }
}

void debug_object(const bvn_Obj *o) {
    Runtime &R = rt();
    if (!R.tables.opt.debug) return;
    const long double *row = row_of(o);
    if (!valid(o) || !(o->_bvn_kind & KIND_BOUND)) {
        debug_line("  %s = %.10Lf (unbound)\n", R.last_debug_target.c_str(), row[1]);
        return;
    }
    const VarRecord *v = record(o->varNo);
    debug_line("  %s = %.10Lf q, %.10Lf r [v%d %c%d.%d]", v ? v->name.c_str() : "?", row[1], row[0], o->varNo,
               v && v->uns ? 'u' : 's', v ? v->I : 0, v ? v->F : 0);
    if (R.tables.opt.debug3)
        for (int l = 2; l <= g_lanes; ++l) debug_line(" l%d %.10Lf", l, row[l]);
    debug_line("\n");
}

} // namespace

} // namespace bvnsim

using namespace bvnsim;

int _BVNSIM_evFunc_rate(const double &e, const double &s, double rate) {
    // The return address must be read here, not inside hook, where it would point into this
    // wrapper instead of the user's statement.
    return hook(e, s, rate, false, __builtin_return_address(0), true);
}
int _BVNSIM_evFunc_add(const double &e, const double &s, double rate) {
    return hook(e, s, rate, true, __builtin_return_address(0), true);
}
// The by-value forms serve the block-scope prototypes that generated global
// evaluation functions write; no shadow address is known there.
int _BVNSIM_evFunc_rate(double e, double s, double rate) {
    return hook(e, s, rate, false, __builtin_return_address(0), false);
}
int _BVNSIM_evFunc_add(double e, double s, double rate) {
    return hook(e, s, rate, true, __builtin_return_address(0), false);
}

void _BVNSIM_SttPush() {
    Runtime &R = rt();
    if (R.pair_marks.size() < 1000000) R.pair_marks.push_back(R.pairs.size());
}

void _BVNSIM_SttPop() {
    Runtime &R = rt();
    if (R.pair_marks.empty()) return;
    // Three pairs at the push and two registered since make five; this cuts the table back to
    // three.
    if (R.pair_marks.back() < R.pairs.size()) R.pairs.resize(R.pair_marks.back());
    R.pair_marks.pop_back();
}

void _BVNSIM_SttSetAddr(void *obj, void *shadow) { rt().pairs.push_back({obj, shadow}); }

bvn_Addr _BVNSIM_SttGetAddr(void *obj) {
    Runtime &R = rt();
    bvn_Addr a;
    a._bvn_p = obj;
    // Searching from the newest entry lets an inner registration of the same object hide an outer
    // one.
    for (size_t i = R.pairs.size(); i-- > 0;)
        if (R.pairs[i].first == obj) {
            a._bvn_p = R.pairs[i].second;
            return a;
        }
    // The set limits the message to once per object, however often the lookup fails.
    if (R.pair_missing_reported.insert(obj).second)
        std::fprintf(stderr, "bvnsim: no shadow struct for %p; the object itself is passed\n", obj);
    return a;
}

void _BVNSIM_debug_exp(int op, const char *target, const char *operand, const char *file, int line) {
    // Stored even with debugging off, since the option is tested only in debug_line.
    rt().last_debug_target = target;
    debug_line("%s:%d: %s = %s%s (op %d)\n", file, line, target, op_text(op), operand, op);
}

void _BVNSIM_debug_exp(int op, const char *target, const char *left, const char *right, const char *file, int line) {
    rt().last_debug_target = target;
    debug_line("%s:%d: %s = %s %s %s (op %d)\n", file, line, target, left, op_text(op), right, op);
}

void _BVNSIM_debug_exp(const char *target, const char *cond, const char *left, const char *right, const char *file,
                       int line) {
    rt().last_debug_target = target;
    debug_line("%s:%d: %s = %s ? %s : %s\n", file, line, target, cond, left, right);
}

void _BVNSIM_debug_asgn(const char *target, const char *value, const char *file, int line) {
    rt().last_debug_target = target;
    debug_line("%s:%d: %s = %s\n", file, line, target, value);
}

void _BVNSIM_debug_call(int after, const char *target, const char *func, const char *file, int line) {
    rt().last_debug_target = target;
    // An empty target leaves out the " for " part, as for a call whose result is not assigned.
    debug_line("%s:%d: %s %s%s%s\n", file, line, after ? "returned from" : "calling", func, *target ? " for " : "",
               target);
}

void _BVNSIM_debug_var(const bvn_Fixed *p) { debug_object(p); }
void _BVNSIM_debug_var(const bvn_Int *p) { debug_object(p); }
void _BVNSIM_debug_var(const bvn_UInt *p) { debug_object(p); }

void _bvn_rt_debug_plain(const void *p, long double value, int has_value) {
    if (has_value)
        debug_line("  %p = %.10Lf (plain)\n", p, value);
    else
        debug_line("  %p (plain)\n", p);
}
