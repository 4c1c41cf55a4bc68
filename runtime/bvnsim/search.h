// The format search: which fraction bits each group of free variables gets.
// Pure functions over the variable table and the figures runs measured, so
// that the host unit tests drive them without running a program.
//
// Run 1 verifies the widest formats S and, in its other lanes, every uniform
// fraction width at once: the least uniform width that passes is a floor the
// answer never exceeds. Every lane also tells how many fraction bits each
// group's values needed; a configuration with each group lowered to that
// computes exactly what the lane computed (the free descent). Run 2 verifies
// the floor so descended, while each of its other lanes lowers one group (or
// a cluster of them) from it; a model made of those measurements chooses the
// descent run 3 verifies, whose lanes say, group by group, whether one bit
// less still passes.
#pragma once

#include <string>
#include <vector>

#include "quantise.h"
#include "tables.h"

namespace bvnsim {

// F of a lane for a group that runs unquantised.
const int kExactF = -1000;

struct Group {
    std::vector<int> members; // variable numbers, table order
    int w = 0;                // records: the weight of one bit
    int FS = 0, Flo = 0;      // widest and narrowest fraction bits
    int lsb_off = 0;          // LSB exponent = F + lsb_off (the shift in width mode 1)
    int cls = 0;              // the largest class of its members (2..4: products, divisions)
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
std::string config_text(const Config &c);

// A lane's verdict from its errors: exact lanes count as measured, the others
// need a margin.
bool lane_passes(const std::vector<double> &D, const std::vector<double> &thr, bool exact);

// --- run 1: the uniform widths ------------------------------------------------------

// Every group at fraction width k, within its bounds.
Config uniform_config(const std::vector<Group> &groups, int k);
// The widths of run 1's uniform lanes, widest first: every width below the
// widest group's S, as many as `max` lanes hold (the widest ones at wider
// steps when they do not all fit).
std::vector<int> uniform_widths(const std::vector<Group> &groups, size_t max);
// Of uniform lanes in the order of uniform_widths: the last of the leading
// run that passes (the least width from which every wider one passes), -1
// when the widest already fails.
int least_uniform(const std::vector<bool> &passes);

// The free descent: each group lowered to the finest fraction width its
// values needed in the lane that ran c (need, per group, in F; kNeedNone for
// a group that was never assigned), never below its lower bound. The lane's
// values were exact at those widths, so this configuration computes exactly
// what c computed.
Config free_descent(const std::vector<Group> &groups, const Config &c, const std::vector<int> &need);

// --- probes around a configuration --------------------------------------------------

// What a probe lane lowers: one group or, with more groups than lanes, a
// cluster of consecutive ones (lowered together).
struct Unit {
    std::vector<int> groups;
};

// A probe lane: the unit `depth` bits below the context (each member no
// lower than its bound).
struct Probe {
    size_t unit;
    int depth;
};

// The units of the groups that can still lose a bit in context X, at most max.
std::vector<Unit> units_of(const std::vector<Group> &groups, const Config &X, size_t max);
// The deepest a unit goes in context X: its members all at their bounds.
int max_depth(const std::vector<Group> &groups, const Unit &u, const Config &X);
Config lowered(const std::vector<Group> &groups, const Unit &u, const Config &X, int depth);

// Run 2's probes: each unit `shallow` bits down; then, as lanes allow, single
// groups all the way down (those with the most bits to lose first: a group
// whose values stop mattering somewhere below shows it there), then each
// unit one bit down.
std::vector<Probe> probe_plan(const std::vector<Group> &groups, const std::vector<Unit> &units, const Config &X,
                              size_t max, int shallow);

// What a run measured at its ports: per lane (0 = the context) the largest
// error D and the mean squared error V; the thresholds.
struct Measured {
    std::vector<double> thr;
    std::vector<std::vector<double>> D, V; // [lane][port]
    std::vector<bool> exact;               // per lane: no divergence, no taint
    std::vector<bool> diverged;            // per lane: decided a branch otherwise than the control (empty: none)
};

// The errors of a configuration built from steps measured around a context X:
// each step (a unit some bits down) adds its measured growth of D^2 and of V;
// the prediction at a port is the larger of sqrt(D0^2 + sum) and D0 scaled by
// the growth of the root mean square (the largest error follows the spread
// of the error when the sources are independent). Depths between and beyond
// measured ones are bounded conservatively: no better than the next deeper
// measurement, a step finer than measured costs as much as the measured one,
// and a unit goes one bit past a depth that grew an error at most, at four
// times the squared error per bit.
class DescentModel {
public:
    DescentModel(const std::vector<Group> &groups, const std::vector<Unit> &units, const Config &X,
                 const std::vector<Probe> &probes, const Measured &m);

    // The descent from X: repeatedly the step with the most bits per growth of
    // error that keeps every port's prediction within its threshold (a step
    // measured alone at a port may use the whole threshold, steps that combine
    // at a port `margin` of it). Ties go to classes 0 and 1 first, products
    // and divisions last (-simturn: the other way round). path, when given,
    // receives the configuration after each step, the last one returned.
    Config descend(double margin, bool simturn, std::string *why = nullptr, std::vector<Config> *path = nullptr) const;


    // For the log: the measured growth of D at each port of each probe.
    size_t ports() const { return thr_.size(); }

private:
    struct Step {
        bool known = false, measured = false;
        std::vector<double> dD2, dV; // per port
    };
    Step step(size_t u, int depth) const;

    const std::vector<Group> &groups_;
    std::vector<Unit> units_;
    Config X_;
    std::vector<double> thr_, D0_, V0_;
    std::vector<std::vector<std::pair<int, Step>>> points_; // per unit: measured depths, shallow first
};

// At most `max` configurations of a descent's path (X first, the descent
// last), the descent left out: all of them when they fit, otherwise half the
// lanes on the last steps and the rest spread over the path before them.
// Run 3 carries them as lanes beside the descent: when the model took a few
// steps too far, the log names the cheapest of them that still passed, and a
// further run verifies it instead of ending at the floor.
std::vector<Config> ladder(const std::vector<Config> &path, size_t max);

// Singles: X less one bit in each group (or cluster) that can lose one.
std::vector<Probe> single_plan(const std::vector<Unit> &units);

// The first `count` units whose probe showed no growth at any port and that
// could go deeper: for trying them at their bounds.
std::vector<size_t> unmoved(const std::vector<Group> &groups, const std::vector<Unit> &units, const Config &X,
                            const std::vector<Probe> &probes, const Measured &m);

// After a failed run 1, from a run whose lanes are S (0), every free group
// exact (1) and then each unit at S alone with the others exact: the units
// whose error alone makes up a good part of port p's excess over its
// threshold; when none makes a tenth, the largest parts.
std::vector<size_t> contributors(const Measured &m, size_t p);

} // namespace bvnsim
