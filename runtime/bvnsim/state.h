// The run-time's own state, shared by its sources. Everything that objects
// constructed before main may touch is plain data, zero at start and
// allocated on first use; the rest hangs off one Runtime object made when the
// tables are read. Nothing is destroyed at exit, so the design's own
// destructors may still use it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bvnsim2.h"
#include "outputs.h"
#include "quantise.h"
#include "tables.h"

namespace bvnsim {

const unsigned kMagic = 0xB5A1C0DEu;
const size_t kMaxRefs = 1u << 20; // run 1's reference values kept for the later runs

// bvn_Obj::_bvn_kind: the class in the low bits, then flags
enum { KIND_CLASS = 3, KIND_BOUND = 4, KIND_SCRATCH = 8, KIND_SHADOW_UNSIGNED = 16 };

// The slot arena: one row of lanes per object (the reference in lane 0).
struct Arena {
    long double *vals;
    void **owner;
    unsigned used, cap, stride;
    unsigned *free_list;
    unsigned nfree, free_cap;
};
extern Arena g_arena;
size_t memory_budget(); // bytes the arena may take
// Ends a run whose lanes do not fit: the parent runs it again with fewer.
[[noreturn]] void lanes_exhausted();
extern int g_lanes; // K, the lanes after the reference

// Error measure of one port: largest |q - r| per lane, largest |r|.
struct PortAcc {
    long double R = 0;
    long double D[BVN_LMAX + 1] = {};
    long double SS[BVN_LMAX + 1] = {}; // sum of (q - r)^2: errors of independent sources add up in it
    unsigned long long N = 0;
};

// One call site of the evaluation hooks.
struct SiteAcc {
    int varNo = -1; // the port its simulated value belongs to, -1 when unknown
    double rate = 0;
    bool absolute = false;
    long double D = 0, E = 0; // largest |s - e|, largest |e|
    unsigned long long n = 0;
};

// A bound shadow block.
struct ShadowBlock {
    uintptr_t end;
    const void *obj;
    int varNo;
};

struct LaneCount {
    unsigned long long divergences = 0, taints = 0;
    // Fixed-point quotients whose divisor the lane's formats made 0: the
    // output built from them would divide by zero, so the lane cannot pass.
    unsigned long long zero_divisors = 0;
};

struct Runtime {
    Tables tables;
    bool have_tables = false;
    std::vector<std::vector<Format>> fmt; // [lane][variable number]; lane 0 unused
    std::vector<int> ret_of;              // variable number -> its function's return record, -1
    std::vector<char> is_const;           // constant records (__brivan_cnst_*)
    std::vector<VarResult> stat;          // by variable number: the control lane's figures
    std::vector<std::vector<long long>> lane_ovf; // [lane][variable number] overflows of lanes >= 2
    // [lane][variable number] of free records: the finest LSB exponent the
    // values needed before each lane rounded them (need_bits), or one more
    // than the lane's format when it had to round or overflowed
    std::vector<std::vector<int>> need;
    std::vector<char> free_var; // by variable number
    std::map<int, PortAcc> ports[4];      // by observation level 1..3
    // The reference at each observation of run 1, per level and port in the
    // order taken: later runs judge their k-th observation of a port against
    // run 1's k-th, so that every run is measured against the same values
    // even where its own control decided a branch otherwise.
    std::map<int, std::vector<long double>> refs[4];
    size_t ref_values = 0;    // recorded in run 1, at most kMaxRefs
    bool record_refs = false; // this run records them (run 1)
    std::map<uintptr_t, SiteAcc> sites;
    std::set<std::array<int, 3>> muls;
    std::map<uintptr_t, ShadowBlock> shadows;
    std::vector<std::pair<void *, void *>> pairs;
    std::vector<size_t> pair_marks;
    std::vector<std::pair<int, int>> announced; // (variable number, rounding) of the next * or /
    std::vector<int> var_ovf;                   // overflow mode last bound per variable number
    LaneCount lanes[BVN_LMAX + 1];
    std::set<int> unknown_reported;
    std::set<const void *> pair_missing_reported;
    std::map<const void *, double *> scratch;
    std::vector<std::vector<long long>> math_tables; // by BVN_M_* code, built on first use
    std::vector<char> math_tables_made;
    FILE *debug_log = nullptr;
    std::string last_debug_target;
    bool main_returned = false;
    int main_status = 0;
    int run = 1; // the number of the run this process is
};

Runtime &rt();

// rounding code as the run uses it: ceiling and floor act as truncation for
// back ends that get -rnd t for them
int effective_rnd(int rnd);

// element i of the block that starts at o
inline bvn_Obj *element(bvn_Obj *o, long i) { return (bvn_Obj *)((char *)o + i * (long)sizeof(bvn_Fixed)); }

bool valid(const bvn_Obj *o);
long double *row_of(const bvn_Obj *o); // the lanes, or a row of zeros
const long double *zero_row();

// x quantised to lane l's format of varNo; notes what the value needed
// (rounded: x is already a rounded form of the value)
long double quantise_lane(int l, int varNo, long double x, int rnd, int ovf, bool *overflowed, bool rounded = false);

// Statistics and observations
void note_bounds(long double b[4], long double x);
void record_value(int varNo, const long double *row);
void observe(int level, int port, const long double *q, long double r);
bool is_free(int varNo);
const VarRecord *record(int varNo);

// the value the shadow of a C type would hold
long double as_ctype(long double x, int ctype, bool uns);

void debug_line(const char *fmt, ...);

} // namespace bvnsim
