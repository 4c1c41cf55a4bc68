// The format search's decisions without running a program: which records
// form groups, what run 1 probes, the model's candidate, the lanes of run 2
// and the choice that follows them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "search.h"

namespace {

using namespace bvnsim;

Group group(int FS, int Flo, int w = 1, int cls = 0, bool fzero = false) {
    Group g;
    g.FS = FS;
    g.Flo = Flo;
    g.w = w;
    g.cls = cls;
    g.fzero = fzero;
    for (int i = 0; i < w; ++i) g.members.push_back(i);
    return g;
}

struct CandidateCase {
    const char *what;
    std::vector<Group> groups;
    std::vector<double> thr, e0;
    std::vector<std::vector<double>> a; // [port][group]
    std::vector<int> probed;            // lowest probed F; empty: S
    bool simturn;
    Config expected;
};

TEST(Candidate, GreedyWithinTheBudget) {
    const CandidateCase cases[] = {
        // error 2^-F against a budget of 0.9: F = 1 costs 0.5, F = 0 would cost 1
        {"one group", {group(10, 0)}, {1.0}, {0.0}, {{1.0}}, {}, false, {1}},
        {"the lower bound holds", {group(10, 4)}, {1.0}, {0.0}, {{1e-9}}, {}, false, {4}},
        // equal ratios: classes 0 and 1 go first by default, products and
        // divisions first with -simturn
        {"tie, default order", {group(10, 0, 1, 2), group(10, 0, 1, 0)}, {1.0}, {0.0}, {{1.0, 1.0}}, {}, false, {2, 1}},
        {"tie, -simturn", {group(10, 0, 1, 2), group(10, 0, 1, 0)}, {1.0}, {0.0}, {{1.0, 1.0}}, {}, true, {1, 2}},
        // a bit of a three-record group is worth three of a single record
        {"weights", {group(10, 0, 3), group(10, 0, 1)}, {1.0}, {0.0}, {{1.0, 1.0}}, {}, false, {1, 2}},
        // the floor eats 0.9 of the threshold: the whole threshold is the budget
        {"floor above 0.9", {group(10, 0)}, {1.0}, {0.95}, {{1.0}}, {}, false, {5}},
        {"no budget left: S", {group(10, 0), group(12, 0)}, {1.0}, {1.0}, {{1.0, 1.0}}, {}, false, {10, 12}},
        // a group that moves no port keeps the precision it was probed at
        // (whole numbers lose their fraction); the others are searched
        {"zero gain", {group(30, 0), group(30, 0, 1, 0, true), group(10, 0)}, {1.0}, {0.0}, {{0.0, 0.0, 1.0}},
         {14, 14, 2}, false, {14, 0, 1}},
        // a port the groups cannot move (a zero output: threshold 0) does
        // not freeze the search
        {"unaffected port", {group(10, 0)}, {1.0, 0.0}, {0.0, 0.0}, {{1.0}, {0.0}}, {}, false, {1}},
        // two ports: the stricter one decides each group
        {"two ports", {group(20, 0), group(20, 0)}, {1.0, 1.0 / 64}, {0.0, 0.0}, {{1.0, 0.0}, {0.0, 1.0}}, {}, false,
         {1, 7}},
    };
    for (const CandidateCase &c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        for (size_t p = 0; p < c.thr.size(); ++p) m.ports.push_back((int)p);
        m.thr = c.thr;
        m.e0 = c.e0;
        m.a = c.a;
        m.probed = c.probed.empty() ? start_config(c.groups) : c.probed;
        Config C = candidate(m, c.groups, c.simturn);
        EXPECT_EQ(config_text(C), config_text(c.expected));
        // the candidate is within the model's budget at every port
        for (size_t p = 0; p < c.thr.size(); ++p)
            if (c.e0[p] < c.thr[p]) {
                EXPECT_LE(m.predict(p, c.groups, C), c.thr[p]);
            }
    }
}

TEST(Candidate, EachGroupAloneWithinTheBudget) {
    struct Case {
        const char *what;
        std::vector<Group> groups;
        std::vector<double> thr, e0;
        std::vector<std::vector<double>> a;
        Config C, expected;
    } cases[] = {
        // 2^-F against 0.9 each, where the sum of both would need a bit more
        {"errors that would add", {group(10, 0), group(10, 0)}, {1.0}, {0.0}, {{1.0, 1.0}}, {1, 2}, {1, 1}},
        {"never wider than C", {group(10, 0)}, {1.0}, {0.0}, {{1.0}}, {0}, {0}},
        {"the lower bound holds", {group(10, 4)}, {1.0}, {0.0}, {{1e-9}}, {6}, {4}},
        {"zero gain keeps C", {group(30, 0), group(10, 0)}, {1.0}, {0.0}, {{0.0, 1.0}}, {14, 3}, {14, 1}},
        {"the stricter port", {group(20, 0)}, {1.0, 1.0 / 64}, {0.0, 0.0}, {{1.0}, {1.0}}, {9}, {7}},
        {"no budget left: C", {group(10, 0)}, {1.0}, {1.0}, {{1.0}}, {10}, {10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        for (size_t p = 0; p < c.thr.size(); ++p) m.ports.push_back((int)p);
        m.thr = c.thr;
        m.e0 = c.e0;
        m.a = c.a;
        m.probed = start_config(c.groups);
        EXPECT_EQ(config_text(alone_config(m, c.groups, c.C)), config_text(c.expected));
    }
}

TEST(Groups, FreeRecordsAndTheirGroups) {
    Tables t;
    t.opt.min = 6;
    auto rec = [](int no, int I, int F, int mode, int directive, int is_float, int group, int cls = 0) {
        VarRecord v;
        v.no = no;
        v.name = "v" + std::to_string(no);
        v.I = I;
        v.F = F;
        v.mode = mode;
        v.directive = directive;
        v.is_float = is_float;
        v.group = group;
        v.cls = cls;
        v.vtype = is_float ? CT_DOUBLE : CT_INT;
        return v;
    };
    t.vars = {rec(0, 2, 30, 0, 0, 1, 5), rec(1, 4, 28, 0, 0, 1, 0, 3), rec(2, 2, 29, 0, 0, 1, 5, 2),
              rec(3, 2, 14, 0, 1, 1, 0), rec(4, 8, 0, 0, 0, 0, 0), rec(5, 0, 0, 0, 0, 1, 0),
              rec(6, 3, 12, 1, 0, 1, 0), rec(7, 3, 10, 2, 0, 1, 0), rec(8, 1, 31, 3, 0, 1, 0)};
    t.index.assign(9, -1);
    for (size_t i = 0; i < t.vars.size(); ++i) t.index[t.vars[i].no] = (int)i;
    std::vector<Group> g = free_groups(t);
    // directives, integers, unprofiled records and width modes 2 and 3 keep their formats
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].members, (std::vector<int>{0, 2})); // one group number, one F: the smaller
    EXPECT_EQ(g[0].FS, 29);
    EXPECT_EQ(g[0].Flo, 4); // -min 6 less 2 integer bits
    EXPECT_EQ(g[0].w, 2);
    EXPECT_EQ(g[0].cls, 2);
    EXPECT_EQ(g[1].members, (std::vector<int>{1}));
    EXPECT_EQ(g[1].Flo, 2);
    EXPECT_EQ(g[2].members, (std::vector<int>{6}));
    EXPECT_EQ(g[2].Flo, 1); // width mode 1 keeps a bit

    // a lane sets the F of every member, or runs them unquantised
    std::vector<Format> f = lane_formats(t, g, Config{20, kExactF, 7});
    EXPECT_EQ(f[0].F, 20);
    EXPECT_EQ(f[2].F, 20);
    EXPECT_EQ(f[1].kind, FK_EXACT);
    EXPECT_EQ(f[6].F, 7);
    EXPECT_EQ(f[3].F, 14);
    EXPECT_EQ(f[3].kind, FK_FIXED);
}

TEST(RunOne, ProbesAndTheModel) {
    // few groups: each alone 8 bits down, and 16 down where the bounds allow
    std::vector<Group> g = {group(30, 0), group(12, 6), group(5, 5)};
    std::vector<Probe> probes = probe_plan(g);
    ASSERT_EQ(probes.size(), 3u);
    std::vector<Config> lanes = run1_lanes(g, probes);
    ASSERT_EQ(lanes.size(), 5u);
    EXPECT_EQ(config_text(lanes[0]), "[30 12 5]");
    EXPECT_EQ(config_text(lanes[1]), "[- - -]");
    EXPECT_EQ(config_text(lanes[2]), "[22 - -]");
    EXPECT_EQ(config_text(lanes[3]), "[- 6 -]");
    EXPECT_EQ(config_text(lanes[4]), "[14 - -]");

    // many groups: consecutive clusters, no deeper probes
    std::vector<Group> many(45, group(20, 0));
    std::vector<Probe> packed = probe_plan(many);
    ASSERT_EQ(packed.size(), 30u);
    size_t covered = 0;
    for (const Probe &p : packed) covered += p.groups.size();
    EXPECT_EQ(covered, 45u);

    // gains: the excess over the base lane per LSB of the probe; the
    // deeper probe counts when it shows more; a cluster shares its excess
    std::vector<std::vector<double>> D = {{0.0, 0.25, 0.25 + std::ldexp(3.0, -22), 0.25 + std::ldexp(1.0, -6),
                                           0.25 + std::ldexp(8.0, -14)}};
    Model m = measure_model(g, probes, {7}, {1.0}, D);
    EXPECT_DOUBLE_EQ(m.e0[0], 0.25);
    EXPECT_DOUBLE_EQ(m.a[0][0], 8.0); // 3 at 22 bits, 8 at 14
    EXPECT_DOUBLE_EQ(m.a[0][1], 1.0);
    EXPECT_DOUBLE_EQ(m.a[0][2], 0.0);
    EXPECT_EQ(config_text(m.probed), "[14 6 5]");

    std::vector<Group> two = {group(10, 0), group(10, 0)};
    Model c = measure_model(two, {Probe{{0, 1}, 8}}, {1}, {1.0}, {{0.0, 0.0, 1.0}});
    EXPECT_DOUBLE_EQ(c.a[0][0], 1.0 / (2 * std::ldexp(1.0, -2)));
    EXPECT_DOUBLE_EQ(c.a[0][1], c.a[0][0]);
}

TEST(RunTwo, LanesAndTheChoice) {
    std::vector<Group> g = {group(10, 0, 1), group(10, 8, 1), group(10, 0, 2)};
    Model m;
    m.ports = {0};
    m.thr = {1.0};
    m.e0 = {0.0};
    m.a = {{1.0, 1.0, 0.0}};
    m.probed = {2, 8, 2};
    Config C = {3, 9, 2};
    std::vector<Lane> lanes = run2_lanes(m, g, C, false);
    ASSERT_GE(lanes.size(), 10u);
    EXPECT_LE(lanes.size(), 32u);
    EXPECT_EQ(lanes[0].name, "C");
    for (size_t i = 0; i < lanes.size(); ++i) {
        for (size_t k = 0; k < i; ++k) EXPECT_NE(lanes[i].F, lanes[k].F) << lanes[i].name << " repeats " << lanes[k].name;
        for (size_t x = 0; x < g.size(); ++x) {
            EXPECT_GE(lanes[i].F[x], g[x].Flo) << lanes[i].name;
            EXPECT_LE(lanes[i].F[x], g[x].FS) << lanes[i].name;
        }
    }
    auto find = [&](const std::string &name) -> const Lane * {
        for (const Lane &l : lanes)
            if (l.name == name) return &l;
        return nullptr;
    };
    ASSERT_NE(find("C+1"), nullptr);
    EXPECT_EQ(config_text(find("C+1")->F), "[4 10 3]");
    EXPECT_EQ(config_text(find("C+4")->F), "[7 10 6]"); // clamped to S
    ASSERT_NE(find("Z"), nullptr);
    EXPECT_EQ(config_text(find("Z")->F), "[3 9 0]"); // the zero-gain group at its lower bound
    EXPECT_EQ(config_text(find("C-2")->F), "[1 8 0]");
    EXPECT_NE(find("C-1g0"), nullptr);
    EXPECT_NE(find("C+1g0"), nullptr);
    EXPECT_EQ(find("C+1g2"), nullptr); // no gain: a wider format repairs nothing
    // towards each group alone within the budget, A = [1 8 2] (A+1 = [2 9 2]
    // is C-1g0 already), and A with one group a bit wider
    ASSERT_NE(find("A"), nullptr);
    EXPECT_EQ(config_text(find("A")->F), "[1 8 2]");
    ASSERT_NE(find("A+1g1"), nullptr);
    EXPECT_EQ(config_text(find("A+1g1")->F), "[1 9 2]");
    EXPECT_EQ(find("A+1g2"), nullptr); // no gain: A holds C's bits there

    // the choice
    auto pick = [&](std::vector<bool> passes, bool passed, bool own) {
        std::string why;
        int i = choose_after_run2(g, lanes, passes, passed, own, &why);
        return i < 0 ? std::string("none") : lanes[i].name;
    };
    std::vector<bool> all(lanes.size(), true), none(lanes.size(), false);
    std::vector<bool> wide_only = none;
    for (size_t i = 0; i < lanes.size(); ++i) wide_only[i] = lanes[i].name.compare(0, 2, "C+") == 0;
    // C passed: the cheapest passing lane
    long long cheapest = cost(g, lanes[0].F);
    std::string cheapest_name = "C";
    for (const Lane &l : lanes)
        if (cost(g, l.F) < cheapest) cheapest = cost(g, l.F), cheapest_name = l.name;
    EXPECT_EQ(pick(all, true, false), cheapest_name);
    EXPECT_EQ(pick(none, true, false), "C");
    // C over the rate: the cheapest widening that passes
    EXPECT_EQ(pick(wide_only, false, true), "C+1g0");
    EXPECT_EQ(pick(none, false, true), "none");
    // C crashed or failed an evaluation: C+2, else C+4, else nothing
    EXPECT_EQ(pick(wide_only, false, false), "C+2");
    std::vector<bool> only4 = none;
    for (size_t i = 0; i < lanes.size(); ++i) only4[i] = lanes[i].name == "C+4";
    EXPECT_EQ(pick(only4, false, false), "C+4");
    EXPECT_EQ(pick(none, false, false), "none");

    // run 3: one bit less in each group that has one to lose
    std::vector<Lane> singles = single_lanes(m, g, Config{3, 8, 2});
    ASSERT_EQ(singles.size(), 3u);
    EXPECT_EQ(config_text(singles[1].F), "[2 8 2]");
    EXPECT_EQ(config_text(singles[2].F), "[3 8 1]");
}

TEST(Failure, MajorContributors) {
    // parts at S (gain x 2^-10) against an excess of 1.0 over the threshold
    std::vector<Group> g(4, group(10, 0));
    Model m;
    m.ports = {0};
    m.thr = {0.5};
    m.e0 = {0.0};
    auto named = [&](std::vector<double> parts, double D) {
        m.a = {{}};
        for (double x : parts) m.a[0].push_back(std::ldexp(x, 10));
        std::string s;
        for (int i : contributors(m, g, 0, D)) s += std::to_string(i);
        return s;
    };
    EXPECT_EQ(named({0.5, 0.1, 0.09, 0.0}, 1.5), "01"); // a tenth of the excess or more
    EXPECT_EQ(named({0.02, 0.05, 0.03, 0.0}, 1.5), "12"); // none: half the largest or more
    EXPECT_EQ(named({0.0, 0.0, 0.0, 0.0}, 1.5), "");
    EXPECT_EQ(named({0.5, 0.1, 0.09, 0.0}, 0.4), ""); // within the threshold: no excess
}

TEST(Lanes, Verdicts) {
    // exact lanes as measured, the others with a fifth of the threshold to spare
    EXPECT_TRUE(lane_passes({1.0, 0.5}, {1.0, 1.0}, true));
    EXPECT_FALSE(lane_passes({1.0, 0.5}, {1.0, 1.0}, false));
    EXPECT_TRUE(lane_passes({0.8, 0.5}, {1.0, 1.0}, false));
    EXPECT_FALSE(lane_passes({NAN}, {1.0}, true));
}

} // namespace
