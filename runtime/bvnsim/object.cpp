// The objects: slots of lanes, assignment with quantisation, binds, shadow
// transfers and the conversions to plain numbers.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "state.h"

namespace bvnsim {

Arena g_arena;
// The number of lanes beside the reference. A row holds g_lanes + 1 values: lane 0 is the
// reference, lane 1 the control that the program follows, and the rest are alternatives. It must
// be set before the first object exists, because slot_alloc then fixes the row length.
int g_lanes = 1;

static_assert(sizeof(bvn_Fixed) == sizeof(bvn_Obj) && sizeof(bvn_Int) == sizeof(bvn_Obj) &&
                  sizeof(bvn_UInt) == sizeof(bvn_Obj),
              "the classes add no data: bound blocks are walked as arrays of bvn_Obj");

Runtime &rt() {
    // Allocated on first use and not deleted, so that objects with static storage can still reach
    // it when they are destroyed at exit.
    static Runtime *r = new Runtime;
    return *r;
}

// Anything outside 0 to 4 means truncation, and ceiling and floor are honoured only when hw is 0.
// Pass modes through here before they reach quantise_lane.
int effective_rnd(int rnd) {
    if (rnd < 0 || rnd > 4) return RND_TRN;
    if ((rnd == RND_CEIL || rnd == RND_FLOOR) && rt().tables.opt.hw != 0) return RND_TRN;
    return rnd;
}

// One shared row of zeros, which row_of hands out for objects without a slot. It must not be
// written: writers call ensure or test valid first.
const long double *zero_row() {
    static long double zeros[BVN_LMAX + 1];
    return zeros;
}

bool valid(const bvn_Obj *o) {
    // The owner test is what catches bitwise copies: such a copy has the magic and a slot in
    // range, but the slot names another address. The range test must come first, as it guards the
    // index.
    return o->_bvn_magic == kMagic && o->_bvn_slot < g_arena.used && g_arena.owner[o->_bvn_slot] == o;
}

long double *row_of(const bvn_Obj *o) {
    if (!valid(o)) return const_cast<long double *>(zero_row());
    // The pointer holds only until the next slot is allocated, since growing the arena may move
    // all rows.
    return g_arena.vals + (size_t)o->_bvn_slot * g_arena.stride;
}

size_t memory_budget() {
    // The program refused a bad setting before the first run; here it only
    // keeps the default.
    EnvSettings env;
    std::string error;
    bool given = read_env_settings(BVN_LMAX, &env, &error) && env.memory > 0;
    // The setting counts units of 1048576 bytes, so 256 gives 268435456 bytes. Without a usable
    // setting the limit is 2^30 bytes.
    return given ? (size_t)(env.memory * 1048576.0) : (size_t)1 << 30;
}

void lanes_exhausted() {
    std::fprintf(stderr, "bvnsim: lanes exhausted (%u objects)\n", g_arena.used);
    // std::_Exit runs no destructors or exit handlers, so the message is flushed by hand.
    std::fflush(stderr);
    std::_Exit(3);
}

namespace {

unsigned slot_alloc(void *owner) {
    Arena &a = g_arena;
    // The row length is taken once, from the first allocation on; a later change of g_lanes would
    // make loops run past their rows.
    if (!a.stride) a.stride = (unsigned)g_lanes + 1;
    unsigned s;
    if (a.nfree) {
        s = a.free_list[--a.nfree];
    } else {
        if (a.used == a.cap) {
            unsigned cap = a.cap ? a.cap * 2 : 4096;
            // Only the array of values is held against the budget. With one lane and a 16-byte
            // long double an object takes 32 bytes, so the default limit lets the arena double up
            // to 33554432 slots.
            if ((size_t)cap * a.stride * sizeof(long double) > memory_budget()) lanes_exhausted();
            long double *v = (long double *)std::realloc(a.vals, (size_t)cap * a.stride * sizeof(long double));
            void **o = (void **)std::realloc(a.owner, (size_t)cap * sizeof(void *));
            if (!v || !o) {
                std::fprintf(stderr, "bvnsim: out of memory\n");
                std::_Exit(3);
            }
            a.vals = v;
            a.owner = o;
            a.cap = cap;
        }
        s = a.used++;
    }
    a.owner[s] = owner;
    long double *row = a.vals + (size_t)s * a.stride;
    // A reused slot still holds the numbers of its former owner, and realloc does not clear new
    // memory, so the row is zeroed here.
    for (unsigned l = 0; l < a.stride; ++l) row[l] = 0;
    return s;
}

void slot_free(unsigned s) {
    Arena &a = g_arena;
    // Clearing the owner first makes valid fail for anything that still carries this slot number,
    // even if the slot never gets onto the free list.
    a.owner[s] = nullptr;
    if (a.nfree == a.free_cap) {
        unsigned cap = a.free_cap ? a.free_cap * 2 : 1024;
        unsigned *f = (unsigned *)std::realloc(a.free_list, cap * sizeof(unsigned));
        if (!f) return; // the slot is simply not reused
        a.free_list = f;
        a.free_cap = cap;
    }
    a.free_list[a.nfree++] = s;
}

// Takes a new slot without giving back an old one, so it is meant for raw memory or for an object
// that ensure found invalid. The result is unbound, has no shadow and counts as an array of one.
void init_object(bvn_Obj *o, int cls) {
    o->varNo = -1;
    o->f_width.bits = o->i_width.bits = 0;
    o->f_width.varNo = o->i_width.varNo = -1;
    o->_bvn_magic = kMagic;
    o->_bvn_slot = slot_alloc(o);
    o->_bvn_sh = nullptr;
    o->_bvn_rest = 1;
    o->_bvn_ovf = o->_bvn_rnd = 0;
    o->_bvn_kind = (signed char)cls;
    o->_bvn_shType = 0;
}

// An object whose slot is not its own (never constructed, copied bitwise)
// starts afresh with the value 0.
void ensure(bvn_Obj *o, int cls) {
    if (!valid(o)) init_object(o, cls);
}

// Test this flag and not varNo: copies and values made from expressions carry a variable number
// without being bound to it.
bool bound(const bvn_Obj *o) { return (o->_bvn_kind & KIND_BOUND) != 0; }

size_t shadow_size(int ctype) {
    switch (ctype) {
    case CT_CHAR:
    case CT_BOOL:
        return 1;
    case CT_SHORT:
        return 2;
    case CT_INT:
    // long is held in 4 bytes like int, whatever its size on the host; put_shadow and get_shadow
    // must agree with this.
    case CT_LONG:
    case CT_FLOAT:
        return 4;
    case CT_LONGDOUBLE:
        return sizeof(long double);
    default:
        return 8;
    }
}

// Bytes that carry the value (long double has padding).
size_t shadow_bytes(int ctype) { return ctype == CT_LONGDOUBLE ? 10 : shadow_size(ctype); }

// as_ctype converts the value to the declared type before the cast, because casting a floating
// value that does not fit an integer type is undefined.
void put_shadow(void *p, int ctype, bool uns, long double v) {
    switch (ctype) {
    case CT_CHAR:
        if (uns)
            *(unsigned char *)p = (unsigned char)(long long)as_ctype(v, ctype, uns);
        else
            *(signed char *)p = (signed char)(long long)as_ctype(v, ctype, uns);
        break;
    case CT_BOOL:
        *(bool *)p = v != 0;
        break;
    case CT_SHORT:
        if (uns)
            *(unsigned short *)p = (unsigned short)(long long)as_ctype(v, ctype, uns);
        else
            *(short *)p = (short)(long long)as_ctype(v, ctype, uns);
        break;
    case CT_INT:
    case CT_LONG:
        if (uns)
            *(unsigned int *)p = (unsigned int)(long long)as_ctype(v, ctype, uns);
        else
            *(int *)p = (int)(long long)as_ctype(v, ctype, uns);
        break;
    // The unsigned case casts straight to unsigned long long: values from 2^63 up would not fit
    // the long long used for the narrower types.
    case CT_LONG2:
        if (uns)
            *(unsigned long long *)p = (unsigned long long)as_ctype(v, ctype, uns);
        else
            *(long long *)p = (long long)as_ctype(v, ctype, uns);
        break;
    case CT_FLOAT:
        *(float *)p = (float)v;
        break;
    case CT_LONGDOUBLE:
        *(long double *)p = v;
        break;
    default:
        *(double *)p = (double)v;
        break;
    }
}

long double get_shadow(const void *p, int ctype, bool uns) {
    switch (ctype) {
    case CT_CHAR:
        return uns ? (long double)*(const unsigned char *)p : (long double)*(const signed char *)p;
    case CT_BOOL:
        return *(const bool *)p ? 1 : 0;
    case CT_SHORT:
        return uns ? (long double)*(const unsigned short *)p : (long double)*(const short *)p;
    case CT_INT:
    case CT_LONG:
        return uns ? (long double)*(const unsigned int *)p : (long double)*(const int *)p;
    case CT_LONG2:
        return uns ? (long double)*(const unsigned long long *)p : (long double)*(const long long *)p;
    case CT_FLOAT:
        return *(const float *)p;
    case CT_LONGDOUBLE:
        return *(const long double *)p;
    default:
        return *(const double *)p;
    }
}

bool shadow_uns(const bvn_Obj *o) { return (o->_bvn_kind & KIND_SHADOW_UNSIGNED) != 0; }

// Assignment to a bound object: every lane quantised to its format, the
// reference rounded to the declared C type.
void store_bound(bvn_Obj *o, const long double *src) {
    Runtime &R = rt();
    int v = o->varNo;
    // rec is used without a test: binding is what sets the bound flag, and it does so only for
    // numbers that have a record.
    const VarRecord *rec = record(v);
    long double *row = row_of(o);
    int rnd = effective_rnd(o->_bvn_rnd), ovf = o->_bvn_ovf;
    bool grun_float = R.tables.opt.grun_float && R.is_const[v];
    // src may be the object's own row, as in a self-assignment. That works because each lane is
    // read before it is written and no lane depends on another.
    for (int l = 1; l <= g_lanes; ++l) {
        long double x = grun_float ? (long double)(float)src[l] : src[l];
        bool over = false;
        row[l] = quantise_lane(l, v, x, rnd, ovf, &over);
        // Lane 1 counts towards the variable's own statistic, the alternatives towards a count per
        // lane and variable.
        if (over) {
            if (l == 1)
                ++R.stat[R.tables.index[v]].overflows;
            else
                ++R.lane_ovf[l][v];
        }
    }
    row[0] = to_ctype(src[0], rec->vtype, rec->uns != 0);
    ++R.stat[R.tables.index[v]].assignments;
    // This has to come last, as it reads the finished row, reference included.
    record_value(v, row);
}

void store(bvn_Obj *o, int cls, const long double *src) {
    ensure(o, cls);
    if (bound(o)) {
        store_bound(o, src);
        // Announcements that the statement did not use must not reach the next one. Unbound
        // objects, such as temporaries inside an expression, return later and leave the queue
        // alone.
        rt().announced.clear();
        return;
    }
    long double *row = row_of(o);
    // Without a binding there is no format to apply: a fixed object keeps each lane in full, an
    // integer object drops the fraction.
    for (int l = 0; l <= g_lanes; ++l) row[l] = cls == BVN_CLS_FIXED ? src[l] : std::trunc(src[l]);
}

void store_scalar(bvn_Obj *o, int cls, long double v) {
    long double lanes[BVN_LMAX + 1];
    for (int l = 0; l <= g_lanes; ++l) lanes[l] = v;
    store(o, cls, lanes);
}

void copy_value(bvn_Obj *o, int cls, const bvn_Obj *src) {
    long double lanes[BVN_LMAX + 1];
    const long double *s = row_of(src);
    // The lanes are copied out first because store may allocate a slot for o, which can move the
    // arena and leave s dangling.
    for (int l = 0; l <= g_lanes; ++l) lanes[l] = s[l];
    store(o, cls, lanes);
}

} // namespace

long double as_ctype(long double x, int ctype, bool uns) { return to_ctype(x, ctype, uns); }

long double quantise_lane(int l, int varNo, long double x, int rnd, int ovf, bool *overflowed, bool rounded) {
    Runtime &R = rt();
    const Format &f = R.fmt[l][varNo];
    // Overflow is added to the caller's flag and not assigned, so the caller must start it at
    // false.
    bool over = false;
    long double q = quantise(x, f, rnd, ovf, &over);
    if ((size_t)varNo < R.free_var.size() && R.free_var[varNo]) {
        // For free variables the largest fraction needed per lane is tracked. If a fixed format
        // changed the value, the true need is unknown and one bit more than it has is asked for:
        // with 4 bits, k is 5. An unchanged value reports its own need.
        int k = f.kind != FK_FIXED ? need_bits(q) : (over || rounded || q != x ? lsb_exponent(f) + 1 : need_bits(x));
        int &n = R.need[l][varNo];
        if (k > n) n = k;
    }
    *overflowed = *overflowed || over;
    return q;
}

// Null until the tables are loaded, so callers must test the result unless the number is already
// known to be recorded.
const VarRecord *record(int varNo) { return rt().have_tables ? rt().tables.find(varNo) : nullptr; }

bool is_free(int varNo) {
    const VarRecord *v = record(varNo);
    return v && v->free();
}

// b holds the largest and smallest positive value, then the negative value nearest to zero and the
// one farthest from it. Zero marks an empty entry and is not recorded itself. The values 3, 0.5,
// -2 and -7 give {3, 0.5, -2, -7}.
void note_bounds(long double b[4], long double x) {
    if (x > 0) {
        if (x > b[0]) b[0] = x;
        if (b[1] == 0 || x < b[1]) b[1] = x;
    } else if (x < 0) {
        if (b[2] == 0 || x > b[2]) b[2] = x;
        if (x < b[3]) b[3] = x;
    }
}

void record_value(int varNo, const long double *row) {
    Runtime &R = rt();
    VarResult &s = R.stat[R.tables.index[varNo]];
    note_bounds(s.q, row[1]);
    note_bounds(s.r, row[0]);
    // Free variables are also compared with the reference at every assignment, under level 3. Both
    // sides are converted to the declared C type first, so the error is the one seen in that type.
    if (is_free(varNo)) {
        const VarRecord *v = record(varNo);
        long double q[BVN_LMAX + 1];
        for (int l = 1; l <= g_lanes; ++l) q[l] = as_ctype(row[l], v->vtype, v->uns != 0);
        observe(3, varNo, q, as_ctype(row[0], v->vtype, v->uns != 0));
    }
}

void observe(int level, int port, const long double *q, long double r) {
    Runtime &R = rt();
    PortAcc &p = R.ports[level][port];
    // A recording run stores its reference values, up to kMaxRefs over all ports together. Other
    // runs use the stored value at the same position in place of their own, so the n-th
    // observation of a port must mean the same thing in both; past the end their own r is kept.
    if (R.record_refs) {
        if (R.ref_values < kMaxRefs) {
            R.refs[level][port].push_back(r);
            ++R.ref_values;
        }
    } else {
        auto it = R.refs[level].find(port);
        if (it != R.refs[level].end() && p.N < it->second.size()) r = it->second[p.N];
    }
    for (int l = 1; l <= g_lanes; ++l) {
        long double d = std::fabs(q[l] - r);
        // The negated test is also true for nan, which then counts as an infinite error. A plain d
        // > p.D[l] would let nan slip by unnoticed.
        if (!(d <= p.D[l])) p.D[l] = std::isnan(d) ? INFINITY : d;
        p.SS[l] += std::isnan(d) ? INFINITY : d * d;
    }
    if (std::fabs(r) > p.R) p.R = std::fabs(r);
    // N is the position used for the lookup above as well as the count, so it may advance only at
    // the end.
    ++p.N;
}

} // namespace bvnsim

using namespace bvnsim;

void _bvn_rt_init(bvn_Obj *o, int cls) { init_object(o, cls); }

void _bvn_rt_init_scalar(bvn_Obj *o, int cls, long double v, int integral) {
    (void)integral;
    init_object(o, cls);
    store_scalar(o, cls, v);
}

void _bvn_rt_init_obj(bvn_Obj *o, int cls, const bvn_Obj *src, int srccls) {
    init_object(o, cls);
    copy_value(o, cls, src);
    if (cls == srccls && valid(src)) { // a copy keeps what the value belongs to, not the binding
        o->varNo = src->varNo;
        o->f_width = src->f_width;
        o->i_width = src->i_width;
        o->_bvn_ovf = src->_bvn_ovf;
        o->_bvn_rnd = src->_bvn_rnd;
    }
}

void _bvn_rt_init_val(bvn_Obj *o, int cls, const bvn_Val *src) {
    init_object(o, cls);
    store(o, cls, src->_bvn_v);
    // unbound, but it remembers whose value it is: a function's return value
    // made from an expression still finds the function's return record
    o->varNo = src->_bvn_from;
}

void _bvn_rt_destroy(bvn_Obj *o) {
    if (!valid(o)) return;
    if (o->_bvn_sh) {
        auto &m = rt().shadows;
        auto it = m.find((uintptr_t)o->_bvn_sh);
        // Only the object registered for the block may remove it. Later elements of an array have
        // shadows that start inside the block, and a block bound anew belongs to another object.
        if (it != m.end() && it->second.obj == o) m.erase(it);
    }
    slot_free(o->_bvn_slot);
    // With the magic gone, a second destroy returns at once and does not free the slot twice.
    o->_bvn_magic = 0;
}

void _bvn_rt_assign_scalar(bvn_Obj *o, int cls, long double v, int integral) {
    (void)integral;
    store_scalar(o, cls, v);
}

void _bvn_rt_assign_obj(bvn_Obj *o, int cls, const bvn_Obj *src, int srccls) {
    (void)srccls;
    if (o == src) {
        ensure(o, cls);
        // Assigning a bound object to itself still counts as an assignment: it is quantised and
        // recorded again. An unbound one is left as it is.
        if (bound(o)) store_bound(o, row_of(o));
        return;
    }
    copy_value(o, cls, src);
}

void _bvn_rt_assign_val(bvn_Obj *o, int cls, const bvn_Val *src) { store(o, cls, src->_bvn_v); }

void _bvn_rt_bind(bvn_Obj *o, int cls, int varNo, long n, int ovf, int rnd, void *sh) {
    Runtime &R = rt();
    // A negative n means a single object, otherwise n is the number of array elements.
    long count = n < 0 ? 1 : n;
    const VarRecord *rec = record(varNo);
    if (!rec) {
        // The insert succeeds only the first time, so each unknown number is reported once however
        // often the bind runs. The elements are still made usable below.
        if (R.unknown_reported.insert(varNo).second)
            std::fprintf(stderr, "bvnsim: variable number %d is not in qel_work/simvar.lst; left unbound\n", varNo);
        for (long i = 0; i < count; ++i) ensure(element(o, i), cls);
        return;
    }
    size_t esz = shadow_size(rec->vtype);
    // The widths that the objects show come from lane 1's format; the other lanes keep theirs in
    // R.fmt.
    const Format &ctl = R.fmt[1][varNo];
    for (long i = 0; i < count; ++i) {
        bvn_Obj *e = element(o, i);
        // This may allocate and move the arena, so the row is fetched only afterwards and anew for
        // each element.
        ensure(e, cls);
        e->varNo = varNo;
        e->f_width.bits = ctl.kind == FK_FIXED ? lsb_exponent(ctl) : 0;
        e->i_width.bits = ctl.kind == FK_EXACT ? 0 : ctl.I;
        e->f_width.varNo = e->i_width.varNo = varNo;
        e->_bvn_ovf = (signed char)ovf;
        e->_bvn_rnd = (signed char)rnd;
        e->_bvn_shType = (signed char)rec->vtype;
        e->_bvn_kind = (signed char)(cls | KIND_BOUND | (rec->uns ? KIND_SHADOW_UNSIGNED : 0));
        e->_bvn_sh = sh ? (char *)sh + i * esz : nullptr;
        // The number of elements from this one to the end. Element 2 of 5 gets 3, so a transfer
        // that starts there covers just the tail.
        e->_bvn_rest = (int)(count - i);
        // the value is kept and requantised; the reference stays as it was.
        // An integer handed over from unconverted code (a bench's int array passed to
        // a module) keeps its value: its profile only saw the elements the module
        // read, so wrapping it to that width here would judge a program nobody runs.
        // The ANSI-C and DSP outputs leave ints as they are, and the AlgorithmicC
        // output carries such ports at the full width of their C type.
        long double *row = row_of(e);
        for (int l = 1; l <= g_lanes && cls == BVN_CLS_FIXED; ++l) {
            bool over = false;
            row[l] = quantise_lane(l, varNo, row[l], effective_rnd(rnd), ovf, &over);
            if (over && l == 1) ++R.stat[R.tables.index[varNo]].overflows;
        }
        ++R.stat[R.tables.index[varNo]].assignments;
        record_value(varNo, row);
    }
    VarResult &s = R.stat[R.tables.index[varNo]];
    s.bound = true;
    s.rnd = rnd;
    s.ovf = ovf;
    // Kept per variable because to_target rounds for a variable number alone, with no object at
    // hand to ask for the overflow mode.
    R.var_ovf[varNo] = ovf;
    if (sh) {
        uintptr_t start = (uintptr_t)sh, end = start + count * esz;
        // Blocks in the map must not overlap, so those that touch the new range are removed first.
        // Given [100,120) and [120,140), a new [110,130) finds 120, steps back because 120 > 110,
        // and erases both.
        auto it = R.shadows.lower_bound(start);
        if (it != R.shadows.begin() && std::prev(it)->second.end > start) --it;
        while (it != R.shadows.end() && it->first < end) it = R.shadows.erase(it);
        R.shadows[start] = ShadowBlock{end, o, varNo};
    }
}

void _bvn_rt_to_shadow(bvn_Obj *o, int cls, int k) {
    (void)cls;
    if (!valid(o)) return;
    // Walks from o to the end of its array and writes the control value to the memory that
    // ordinary C code reads. Elements without a shadow are passed over.
    for (long i = 0; i < o->_bvn_rest; ++i) {
        bvn_Obj *e = element(o, i);
        if (!valid(e) || !e->_bvn_sh || (!bound(e) && !(e->_bvn_kind & KIND_SCRATCH))) continue;
        const long double *row = row_of(e);
        int ct = e->_bvn_shType;
        bool uns = shadow_uns(e);
        put_shadow(e->_bvn_sh, ct, uns, row[1]);
        // A scratch shadow belongs to no port, so its value is written but not observed.
        if (e->_bvn_kind & KIND_SCRATCH) continue;
        long double q[BVN_LMAX + 1];
        for (int l = 1; l <= g_lanes; ++l) q[l] = as_ctype(row[l], ct, uns);
        // k selects the level under which the error is collected: 1 for k = 1, otherwise 2.
        observe(k == 1 ? 1 : 2, e->varNo, q, as_ctype(row[0], ct, uns));
    }
}

void _bvn_rt_from_shadow(bvn_Obj *o, int cls, int k) {
    Runtime &R = rt();
    if (!valid(o)) return;
    for (long i = 0; i < o->_bvn_rest; ++i) {
        bvn_Obj *e = element(o, i);
        if (!valid(e) || !e->_bvn_sh) continue;
        int ct = e->_bvn_shType;
        bool uns = shadow_uns(e);
        long double *row = row_of(e);
        // a shadow that still holds what the control value gives changed nothing
        unsigned char now[sizeof(long double)];
        std::memset(now, 0, sizeof now);
        put_shadow(now, ct, uns, row[1]);
        // Skipping matters for more than speed: storing the shadow's value would replace every
        // lane and the reference by the control value, and the differences between them would be
        // lost.
        if (std::memcmp(now, e->_bvn_sh, shadow_bytes(ct)) == 0) continue;
        long double v = get_shadow(e->_bvn_sh, ct, uns), lanes[BVN_LMAX + 1];
        // The plain value from outside overwrites lanes that had moved away from the control, so
        // their own history ends here; each such lane is charged a taint.
        if (k == 1)
            for (int l = 2; l <= g_lanes; ++l)
                if (row[l] != row[1]) ++R.lanes[l].taints;
        for (int l = 0; l <= g_lanes; ++l) lanes[l] = v;
        // A bound fixed object goes through store_bound and is quantised and counted. The others
        // are written directly, with no statistics.
        if (bound(e) && cls == BVN_CLS_FIXED) // integers keep their value (see _bvn_rt_bind)
            store_bound(e, lanes);
        else
            for (int l = 0; l <= g_lanes; ++l) row[l] = cls == BVN_CLS_FIXED ? v : std::trunc(v);
    }
}

void *_bvn_rt_getadr(bvn_Obj *o, int cls) {
    ensure(o, cls);
    if (o->_bvn_sh) return o->_bvn_sh;
    // no shadow (constants, return values): a scratch double of its own
    double *&s = rt().scratch[o];
    if (!s) s = (double *)std::calloc(1, sizeof(long double));
    o->_bvn_sh = s;
    o->_bvn_shType = CT_DOUBLE;
    o->_bvn_kind = (signed char)((o->_bvn_kind & ~KIND_SHADOW_UNSIGNED) | KIND_SCRATCH);
    if (!bound(o)) o->_bvn_rest = 1;
    *s = (double)row_of(o)[1];
    return s;
}

long double _bvn_rt_control(const bvn_Obj *o) { return row_of(o)[1]; }

long double _bvn_rt_decide(const bvn_Obj *o) {
    const long double *row = row_of(o);
    // Only the whole part matters to the decision: lanes holding 2.3 and 2.9 agree, 2.9 and 3.0
    // diverge. The program goes on with lane 1 in either case.
    for (int l = 2; l <= g_lanes; ++l)
        if (std::trunc(row[l]) != std::trunc(row[1])) ++rt().lanes[l].divergences;
    return row[1];
}

long double _bvn_rt_decide_val(const bvn_Val *v) {
    for (int l = 2; l <= g_lanes; ++l)
        if (std::trunc(v->_bvn_v[l]) != std::trunc(v->_bvn_v[1])) ++rt().lanes[l].divergences;
    return v->_bvn_v[1];
}

// A converted function's value reaching unconverted code: quantised to the
// function's return format and observed as that port.
long double _bvn_rt_returned(const bvn_Obj *o) {
    Runtime &R = rt();
    const long double *row = row_of(o);
    int v = valid(o) ? o->varNo : -1;
    // The object's number leads to the record of the function's return value. If there is none,
    // the control value goes out unrounded and nothing is observed.
    int rho = v >= 0 && v < (int)R.ret_of.size() ? R.ret_of[v] : -1;
    if (rho < 0) return row[1];
    const VarRecord *rr = record(rho);
    long double q[BVN_LMAX + 1], conv[BVN_LMAX + 1];
    int rnd = effective_rnd(o->_bvn_rnd);
    for (int l = 1; l <= g_lanes; ++l) {
        bool over = false;
        q[l] = quantise_lane(l, rho, row[l], rnd, o->_bvn_ovf, &over);
        if (over && l == 1) ++R.stat[R.tables.index[rho]].overflows;
        // q keeps the quantised value, which is returned and bounded, while conv holds it as the
        // declared C type, which is what the port comparison uses.
        conv[l] = as_ctype(q[l], rr->vtype, rr->uns != 0);
    }
    q[0] = as_ctype(row[0], rr->vtype, rr->uns != 0);
    // The statistics are kept by hand because the object is not bound to rho; store_bound would
    // file them under the object's own number.
    ++R.stat[R.tables.index[rho]].assignments;
    note_bounds(R.stat[R.tables.index[rho]].q, q[1]);
    note_bounds(R.stat[R.tables.index[rho]].r, q[0]);
    observe(1, rho, conv, q[0]);
    return q[1];
}

void _bvn_rt_opnd(const bvn_Obj *o, int cls, bvn_Opnd *out) {
    bool ok = valid(o);
    // The operand borrows the arena row and does not copy it, so it must be used before another
    // object is created.
    out->lanes = row_of(o);
    out->s = 0;
    out->kind = cls == BVN_CLS_FIXED ? 0 : 1;
    // varNo is given only for bound objects, from also for copies that merely remember their
    // variable.
    out->varNo = ok && bound(o) ? o->varNo : -1;
    out->from = ok ? o->varNo : -1;
    out->uns = cls == BVN_CLS_UINT;
    out->wide = ok && o->_bvn_shType == CT_LONG2;
}

void _bvn_rt_load(const bvn_Obj *o, int cls, bvn_Val *out) {
    bvn_Opnd op;
    _bvn_rt_opnd(o, cls, &op);
    // The lanes are copied, so unlike an operand the value outlives changes to the object and
    // moves of the arena.
    for (int l = 0; l <= g_lanes; ++l) out->_bvn_v[l] = op.lanes[l];
    out->_bvn_kind = op.kind;
    out->_bvn_varNo = op.varNo;
    out->_bvn_from = op.from;
    out->_bvn_uns = op.uns;
    out->_bvn_wide = op.wide;
}
