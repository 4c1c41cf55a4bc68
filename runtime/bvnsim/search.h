// The format search: which fraction bits each group of free variables gets.
// Pure functions over the variable table and the figures runs measured, so
// that the host unit tests drive them without running a program.
//
// Run 1 verifies the widest formats S and, in the same run, measures what
// each group costs in error (a base lane with every free group exact, one
// probe lane per group some bits lower). A linear model of the error then
// gives a candidate C; run 2 verifies C with variants around it as lanes;
// run 3 verifies the cheapest passing variant and tells, group by group,
// whether one bit less would still pass.
#pragma once

#include <string>
#include <vector>

#include "quantise.h"
#include "tables.h"

namespace bvnsim {

// F of a lane for a group that runs unquantised (the base lane of run 1).
const int kExactF = -1000;

struct Group {
    std::vector<int> members; // variable numbers, table order
    int w = 0;                // records: the weight of one bit
    int FS = 0, Flo = 0;      // widest and narrowest fraction bits
    int lsb_off = 0;          // LSB exponent = F + lsb_off (the shift in width mode 1)
    int cls = 0;              // the largest class of its members (2..4: products, divisions)
    bool fzero = false;       // every member held whole numbers in the profile
    int probe(int depth) const { return FS - (FS - Flo < depth ? FS - Flo : depth); } // F of a probe lane
    bool searched() const { return FS > Flo; }
};

typedef std::vector<int> Config; // F per group

// The free groups of the table: records sharing a group number form one,
// every other free record is its own.
std::vector<Group> free_groups(const Tables &t);

// Formats of every variable number for one lane; free members take the
// lane's F (or run unquantised for kExactF).
std::vector<Format> lane_formats(const Tables &t, const std::vector<Group> &groups, const Config &c);

Config start_config(const std::vector<Group> &groups);
long long cost(const std::vector<Group> &groups, const Config &c); // sum of w * F

// --- run 1 -----------------------------------------------------------------------

// A probe lane of run 1: these groups `depth` bits below S (not below
// their lower bound), every other free group exact.
struct Probe {
    std::vector<int> groups;
    int depth;
};

// Each searched group alone 8 bits down or, with more groups than lanes,
// consecutive clusters of them. When the lanes allow, every group is probed
// a second time 16 bits down: a group whose values arrive from a coarser
// format shows no error 8 bits down, and would otherwise keep those bits.
std::vector<Probe> probe_plan(const std::vector<Group> &groups, size_t max = 30);
// Lanes of run 1: S, the base, then the probes.
std::vector<Config> run1_lanes(const std::vector<Group> &groups, const std::vector<Probe> &probes);

// What run 1 measured, per port p: its threshold, the floor (the base lane's
// error) and, per group, the gain a[p][g]: the error one LSB of the group adds.
struct Model {
    std::vector<int> ports;
    std::vector<double> thr, e0;
    std::vector<std::vector<double>> a; // [p][g]
    std::vector<int> probed;            // per group: the lowest F a probe measured
    double predict(size_t p, const std::vector<Group> &groups, const Config &c) const;
    bool zero_gain(size_t g) const;
};

// The model from run 1's errors D[p][lane] (lanes numbered from 0 = S);
// a group's gain is the largest its probes show.
Model measure_model(const std::vector<Group> &groups, const std::vector<Probe> &probes,
                    const std::vector<int> &ports, const std::vector<double> &thr,
                    const std::vector<std::vector<double>> &D);

// --- the candidate -----------------------------------------------------------------

// The greedy minimisation of sum w*F within the model's budget (0.9 of each
// threshold, above the floor). *why says how it ended.
Config candidate(const Model &m, const std::vector<Group> &groups, bool simturn, std::string *why = nullptr);

// --- runs 2 and 3 --------------------------------------------------------------

struct Lane {
    Config F;
    std::string name;
};

// The other end of the model: the formats if the groups' errors did not add
// up at all, each group alone taking a whole port's budget (never wider than
// C). Where errors overlap (a value quantised twice on its way, a sum of
// values already on a coarser grid) the passing formats lie between A and C.
Config alone_config(const Model &m, const std::vector<Group> &groups, const Config &C);

// Run 2: C, its widenings, Z, uniform narrowings, single steps down, then
// the way from C towards A (A+1, the steps between, A, A with one group a
// bit wider), single steps up in the heaviest groups and the greedy
// continued past the budget; no duplicates, at most max lanes.
std::vector<Lane> run2_lanes(const Model &m, const std::vector<Group> &groups, const Config &C, bool simturn,
                             size_t max = 32);

// Run 3 (and later): X, then X less one bit in each group that can lose one.
std::vector<Lane> single_lanes(const Model &m, const std::vector<Group> &groups, const Config &X, size_t max = 32);

// A lane's verdict from its errors: exact lanes count as measured, the others
// need a margin.
bool lane_passes(const std::vector<double> &D, const std::vector<double> &thr, bool exact);

// The choice after run 2, given each lane's verdict (lane 0 = C as control).
// control_own: C failed only its own error check (not a crash, a time-out,
// an evaluation). Returns the index of F*, or -1: keep the best so far.
int choose_after_run2(const std::vector<Group> &groups, const std::vector<Lane> &lanes,
                      const std::vector<bool> &passes, bool control_passed, bool control_own, std::string *why);

// After a failed run 1: the groups that make up a good part of port p's
// excess over its threshold (D: its control error at S), by the probes'
// gains. A probe that lost every bit underrates its group, so when none
// reaches a tenth of the excess, the largest parts are named.
std::vector<int> contributors(const Model &m, const std::vector<Group> &groups, size_t p, double D);

std::string config_text(const Config &c);

} // namespace bvnsim
