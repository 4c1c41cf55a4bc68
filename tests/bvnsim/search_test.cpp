// The format search's decisions without running a program: which records
// form groups, the uniform widths of run 1 and the floor they give, the free
// descent, the probes of run 2, the descent the measured steps allow and the
// groups named after a failed first run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "search.h"

namespace {

using namespace bvnsim;

Group group(int FS, int Flo, int w = 1, int cls = 0) {
    Group g;
    g.FS = FS;
    g.Flo = Flo;
    g.w = w;
    g.cls = cls;
    for (int i = 0; i < w; ++i) g.members.push_back(i);
    return g;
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

std::string widths(const std::vector<int> &ks) {
    std::string s;
    for (int k : ks) s += (s.empty() ? "" : " ") + std::to_string(k);
    return s;
}

TEST(RunOne, UniformWidthsAndTheFloor) {
    // every width below the widest S has a lane when they fit, widest first;
    // a group keeps its bounds
    std::vector<Group> few = {group(6, 0), group(4, 2), group(3, 3)};
    EXPECT_EQ(widths(uniform_widths(few, 31)), "5 4 3 2 1 0");
    EXPECT_EQ(config_text(uniform_config(few, 5)), "[5 4 3]");
    EXPECT_EQ(config_text(uniform_config(few, 1)), "[1 2 3]");
    // more widths than lanes: one per width from the bottom, wider steps above
    std::vector<Group> wide = {group(30, 0)};
    std::vector<int> ks = uniform_widths(wide, 8);
    EXPECT_EQ(widths(ks), "29 6 5 4 3 2 1 0");
    std::vector<int> wider = uniform_widths({group(32, 0)}, 31); // 23 one by one, 8 over 23 .. 31
    EXPECT_EQ(wider.size(), 31u);
    EXPECT_EQ(wider.front(), 31);
    EXPECT_EQ(wider[7], 23);
    EXPECT_EQ(wider[8], 22);
    // nothing to search: no uniform lane
    EXPECT_TRUE(uniform_widths({group(5, 5)}, 31).empty());

    // the floor: the last width of the leading run that passes
    struct {
        std::vector<bool> passes;
        int least;
    } rows[] = {
        {{true, true, true, false, false}, 2},
        {{true, false, true, true}, 0}, // a narrower width that passes again does not count
        {{false, true}, -1},
        {{true, true}, 1},
        {{}, -1},
    };
    for (const auto &r : rows) EXPECT_EQ(least_uniform(r.passes), r.least);
}

TEST(FreeDescent, EachGroupDownToWhatItsValuesNeeded) {
    std::vector<Group> g = {group(20, 0), group(20, 0), group(20, 4), group(20, 0), group(20, 0)};
    // needed less than held, more than held (the lane rounded), never
    // assigned, below the bound, and a group the lane ran exact
    Config c = free_descent(g, Config{12, 12, 12, 12, kExactF}, {7, 13, kNeedNone, 1, 3});
    EXPECT_EQ(config_text(c), "[7 12 4 1 -]");
    EXPECT_EQ(config_text(free_descent(g, Config{12, 12, 12, 12, 12}, {kNeedWide, -3, 2, 12, 0})), "[12 0 4 12 0]");
}

TEST(RunTwo, ProbesAroundTheFloor) {
    // groups at their bounds have nothing to lose; the others one unit each
    std::vector<Group> g = {group(20, 0, 2), group(20, 5), group(20, 0), group(20, 0)};
    Config X = {10, 5, 3, 12};
    std::vector<Unit> units = units_of(g, X, 31);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].groups, (std::vector<int>{0}));
    EXPECT_EQ(units[1].groups, (std::vector<int>{2}));
    // shallow probes first, then single groups at their bounds, the most
    // bits (weight x depth) first, as lanes allow
    std::vector<Probe> probes = probe_plan(g, units, X, 5, 2);
    ASSERT_EQ(probes.size(), 5u);
    EXPECT_EQ(config_text(lowered(g, units[probes[0].unit], X, probes[0].depth)), "[8 5 3 12]");
    EXPECT_EQ(config_text(lowered(g, units[probes[2].unit], X, probes[2].depth)), "[10 5 3 10]");
    EXPECT_EQ(config_text(lowered(g, units[probes[3].unit], X, probes[3].depth)), "[0 5 3 12]");  // 2 x 8 bits
    EXPECT_EQ(config_text(lowered(g, units[probes[4].unit], X, probes[4].depth)), "[10 5 3 0]");  // 10 bits
    std::vector<Probe> all = probe_plan(g, units, X, 31, 2); // and each one bit down
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(config_text(lowered(g, units[all[6].unit], X, all[6].depth)), "[9 5 3 12]");
    // more groups than lanes: clusters of consecutive groups, lowered together
    std::vector<Group> many(10, group(20, 0));
    std::vector<Unit> packed = units_of(many, Config(10, 8), 4);
    ASSERT_EQ(packed.size(), 4u);
    size_t covered = 0;
    for (const Unit &u : packed) covered += u.groups.size();
    EXPECT_EQ(covered, 10u);
    EXPECT_EQ(config_text(lowered(many, packed[0], Config(10, 8), 3)), "[5 5 8 8 8 8 8 8 8 8]");
    std::vector<Probe> singles = single_plan(packed);
    EXPECT_EQ(singles.size(), 4u);
    EXPECT_EQ(singles[3].depth, 1);
}

// One port unless said otherwise; lane 0 is the context.
struct ModelCase {
    const char *what;
    std::vector<Group> groups;
    Config X;
    std::vector<Probe> probes;                 // units: one per group
    std::vector<std::vector<double>> D, V;     // [lane][port]
    std::vector<double> thr;
    const char *expected;
};

TEST(Descent, WhatTheMeasuredStepsAllow) {
    std::vector<Group> two = {group(20, 0), group(20, 0)};
    std::vector<Group> one = {group(20, 0)};
    const ModelCase cases[] = {
        // a step measured alone at a port may use its whole threshold
        {"alone up to the threshold", one, {10}, {{0, 2}}, {{0.5}, {0.99}}, {{0.1}, {0.3}}, {1.0}, "[8]"},
        {"alone but over", one, {10}, {{0, 2}}, {{0.5}, {1.01}}, {{0.1}, {0.3}}, {1.0}, "[10]"},
        // one bit finer than measured costs what the measurement cost; one
        // bit below the deepest measurement at four times the squared error
        {"a finer step costs as much", one, {10}, {{0, 3}}, {{0.1}, {0.6}}, {{0.01}, {0.1}}, {1.0}, "[7]"},
        {"one bit beyond", one, {10}, {{0, 2}}, {{0.1}, {0.3}}, {{0.01}, {0.02}}, {1.0}, "[7]"},
        // steps that combine at a port keep within the margin
        {"two steps combine", two, {10, 10}, {{0, 2}, {1, 2}}, {{0.5}, {0.7}, {0.7}}, {{0.1}, {0.15}, {0.15}}, {1.0},
         "[8 10]"},
        {"two ports, each alone", two, {10, 10}, {{0, 2}, {1, 2}}, {{0.5, 0.5}, {0.99, 0.5}, {0.5, 0.99}},
         {{0.1, 0.1}, {0.3, 0.1}, {0.1, 0.3}}, {1.0, 1.0}, "[8 8]"},
        // the mean squared error adds up where the largest error did not move
        {"the spread adds up", two, {10, 10}, {{0, 2}, {1, 2}}, {{0.7}, {0.7}, {0.7}}, {{0.1}, {0.2}, {0.2}}, {1.0},
         "[8 10]"},
        // a group whose probes moved nothing goes down to its deepest probe
        {"unmoved down to the deep probe", one, {10}, {{0, 2}, {0, 10}}, {{0.5}, {0.5}, {0.5}},
         {{0.1}, {0.1}, {0.1}}, {1.0}, "[0]"},
        {"unmoved, no deeper probe", one, {10}, {{0, 2}}, {{0.5}, {0.5}}, {{0.1}, {0.1}}, {1.0}, "[8]"},
        {"unmoved, but the deep probe grew", one, {10}, {{0, 2}, {0, 10}}, {{0.5}, {0.5}, {5.0}},
         {{0.1}, {0.1}, {9.0}}, {1.0}, "[8]"},
        // a threshold of 0 allows no error at all
        {"exact port", one, {10}, {{0, 2}}, {{0.0}, {0.1}}, {{0.0}, {0.01}}, {0.0}, "[10]"},
    };
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Unit> units;
        for (size_t g = 0; g < c.groups.size(); ++g) units.push_back({{(int)g}});
        Measured m;
        m.thr = c.thr;
        m.D = c.D;
        m.V = c.V;
        m.exact.assign(c.D.size(), true);
        DescentModel model(c.groups, units, c.X, c.probes, m);
        EXPECT_EQ(config_text(model.descend(0.85, false)), c.expected);
    }

    // approximate probes only estimate: never the whole threshold
    std::vector<Unit> u1 = {{{0}}};
    Measured m;
    m.thr = {1.0};
    m.D = {{0.5}, {0.99}};
    m.V = {{0.1}, {0.3}};
    m.exact = {true, false};
    EXPECT_EQ(config_text(DescentModel(one, u1, {10}, {{0, 2}}, m).descend(0.85, false)), "[10]");

    // equal steps: classes 0 and 1 first, products and divisions first with -simturn
    std::vector<Group> classes = {group(20, 0, 1, 2), group(20, 0, 1, 0)};
    std::vector<Unit> u2 = {{{0}}, {{1}}};
    m.D = {{0.5}, {0.7}, {0.7}};
    m.V = {{0.1}, {0.15}, {0.15}};
    m.exact = {true, true, true};
    EXPECT_EQ(config_text(DescentModel(classes, u2, {10, 10}, {{0, 2}, {1, 2}}, m).descend(0.85, false)), "[10 8]");
    EXPECT_EQ(config_text(DescentModel(classes, u2, {10, 10}, {{0, 2}, {1, 2}}, m).descend(0.85, true)), "[8 10]");

    // groups whose probes moved nothing and could go deeper are named for a try at their bounds
    std::vector<Probe> pr = {{0, 2}, {1, 2}};
    Measured mu;
    mu.thr = {1.0};
    mu.D = {{0.5}, {0.5}, {0.7}};
    mu.V = {{0.1}, {0.1}, {0.2}};
    mu.exact = {true, true, true};
    std::vector<size_t> low = unmoved(two, u2, {10, 10}, pr, mu);
    EXPECT_EQ(low, (std::vector<size_t>{0}));
}

TEST(Failure, MajorContributors) {
    // lanes: S, every free group exact (0.25 left), then each unit alone at
    // S; the excess over 0.5 is 1.0
    auto named = [](std::vector<double> D) {
        Measured m;
        m.thr = {0.5};
        for (double d : D) m.D.push_back({d});
        std::string s;
        for (size_t i : contributors(m, 0)) s += std::to_string(i);
        return s;
    };
    EXPECT_EQ(named({1.5, 0.25, 0.75, 0.36, 0.34, 0.25}), "01"); // a tenth of the excess alone, or more
    EXPECT_EQ(named({1.5, 0.25, 0.27, 0.3, 0.28, 0.25}), "12"); // none: half the largest or more
    EXPECT_EQ(named({1.5, 0.25, 0.25, 0.2}), "");
    EXPECT_EQ(named({0.4, 0.1, 0.3}), ""); // within the threshold: no excess
}

TEST(RunThree, TheEarlierStepsOfTheDescent) {
    // the descent's path: X, then one configuration per step, the descent last
    std::vector<Group> two = {group(20, 0), group(20, 0)};
    std::vector<Unit> u2 = {{{0}}, {{1}}};
    Measured m;
    m.thr = {1.0};
    m.D = {{0.1}, {0.2}, {0.3}};
    m.V = {{0.01}, {0.02}, {0.03}};
    m.exact = {true, true, true};
    std::vector<Config> path;
    Config d = DescentModel(two, u2, {10, 10}, {{0, 2}, {1, 2}}, m).descend(0.85, false, nullptr, &path);
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(config_text(path.front()), "[10 10]");
    EXPECT_EQ(path.back(), d);
    for (size_t i = 1; i < path.size(); ++i) {
        EXPECT_LT(cost(two, path[i]), cost(two, path[i - 1]));
        for (size_t g = 0; g < 2; ++g) EXPECT_LE(path[i][g], path[i - 1][g]);
    }

    // the lanes it gets: the descent left out; when they do not all fit, half
    // on the last steps and the rest spread over the path before them
    auto steps = [](int n) {
        std::vector<Config> p;
        for (int i = 0; i < n; ++i) p.push_back({100 - i});
        return p;
    };
    auto text = [](const std::vector<Config> &l) {
        std::string s;
        for (const Config &c : l) s += config_text(c);
        return s;
    };
    const struct {
        int n;
        size_t max;
        const char *expected;
    } rows[] = {
        {4, 10, "[100][99][98]"},
        {1, 10, ""},
        {5, 0, ""},
        {11, 4, "[100][96][92][91]"},
        {12, 5, "[100][97][94][91][90]"},
    };
    for (const auto &r : rows) EXPECT_EQ(text(ladder(steps(r.n), r.max)), r.expected) << r.n << " " << r.max;
}

TEST(Lanes, Verdicts) {
    // exact lanes as measured, the others with a fifth of the threshold to spare
    EXPECT_TRUE(lane_passes({1.0, 0.5}, {1.0, 1.0}, true));
    EXPECT_FALSE(lane_passes({1.0, 0.5}, {1.0, 1.0}, false));
    EXPECT_TRUE(lane_passes({0.8, 0.5}, {1.0, 1.0}, false));
    EXPECT_FALSE(lane_passes({NAN}, {1.0}, true));
}

} // namespace
