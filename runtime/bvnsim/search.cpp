// The format search's decisions; see search.h.
#include "search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace bvnsim {

std::vector<Group> free_groups(const Tables &t) {
    std::vector<Group> groups;
    std::map<int, size_t> by_number;
    for (const VarRecord &v : t.vars) {
        if (!v.free()) continue;
        size_t g;
        auto it = v.group ? by_number.find(v.group) : by_number.end();
        if (it != by_number.end()) {
            g = it->second;
        } else {
            g = groups.size();
            groups.push_back(Group());
            groups[g].FS = v.F;
            groups[g].fzero = true;
            if (v.group) by_number[v.group] = g;
        }
        Group &G = groups[g];
        Format f = record_format(v, t.opt.hw);
        G.members.push_back(v.no);
        ++G.w;
        G.FS = std::min(G.FS, v.F);
        // width mode 1 keeps at least one bit: F is its whole width there
        G.Flo = std::max(G.Flo, f.mode == 1 ? 1 : std::max(0, t.opt.min - v.I));
        G.lsb_off = f.mode == 1 ? f.shift : 0;
        G.cls = std::max(G.cls, v.cls);
        G.fzero = G.fzero && v.fzero != 0;
    }
    for (Group &G : groups) G.Flo = std::min(G.Flo, G.FS);
    return groups;
}

std::vector<Format> lane_formats(const Tables &t, const std::vector<Group> &groups, const Config &c) {
    std::vector<Format> f(t.index.size());
    for (const VarRecord &v : t.vars) f[v.no] = record_format(v, t.opt.hw);
    for (size_t g = 0; g < groups.size(); ++g)
        for (int no : groups[g].members) {
            if (c[g] == kExactF)
                f[no].kind = FK_EXACT;
            else
                f[no].F = c[g];
        }
    return f;
}

Config start_config(const std::vector<Group> &groups) {
    Config c;
    for (const Group &g : groups) c.push_back(g.FS);
    return c;
}

long long cost(const std::vector<Group> &groups, const Config &c) {
    long long s = 0;
    for (size_t g = 0; g < groups.size(); ++g) s += (long long)groups[g].w * c[g];
    return s;
}

std::vector<Probe> probe_plan(const std::vector<Group> &groups, size_t max) {
    std::vector<int> searched;
    for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g].searched()) searched.push_back((int)g);
    std::vector<Probe> probes;
    size_t n = searched.size(), k = std::min(n, max);
    for (size_t c = 0; c < k; ++c) // cluster c takes [c*n/k, (c+1)*n/k)
        probes.push_back({std::vector<int>(searched.begin() + c * n / k, searched.begin() + (c + 1) * n / k), 8});
    if (2 * n <= max)
        for (int g : searched)
            if (groups[g].FS - groups[g].Flo > 8) probes.push_back({{g}, 16});
    return probes;
}

std::vector<Config> run1_lanes(const std::vector<Group> &groups, const std::vector<Probe> &probes) {
    std::vector<Config> lanes;
    lanes.push_back(start_config(groups));
    Config base(groups.size(), kExactF);
    lanes.push_back(base);
    for (const Probe &pr : probes) {
        Config p = base;
        for (int g : pr.groups) p[g] = groups[g].probe(pr.depth);
        lanes.push_back(p);
    }
    return lanes;
}

namespace {

double lsb(const Group &g, int F) { return std::ldexp(1.0, -(F + g.lsb_off)); }

// Each port's budget for the free groups; false when some port that the
// groups affect has none left.
bool budgets(const Model &m, std::vector<double> *beta) {
    beta->assign(m.ports.size(), 0);
    bool ok = true;
    for (size_t p = 0; p < m.ports.size(); ++p) {
        bool affected = false;
        for (double a : m.a[p]) affected = affected || a > 0;
        double b = 0.9 * m.thr[p] - m.e0[p];
        if (b <= 0) b = m.thr[p] - m.e0[p];
        (*beta)[p] = b;
        if (affected && b <= 0) ok = false;
    }
    return ok;
}

// The error one more step down of group g costs, relative to the budgets:
// the largest share of any port's budget.
double step_share(const Model &m, const std::vector<Group> &groups, const std::vector<double> &beta, size_t g,
                  int F) {
    double worst = 0;
    for (size_t p = 0; p < m.ports.size(); ++p) {
        if (m.a[p][g] <= 0) continue;
        double b = beta[p] > 0 ? beta[p] : std::numeric_limits<double>::min();
        worst = std::max(worst, m.a[p][g] * lsb(groups[g], F) / b);
    }
    return worst;
}

int class_rank(int cls, bool simturn) {
    if (simturn) return cls >= 2 ? 4 - cls : 3;
    return cls <= 1 ? 0 : cls;
}

// The group whose next bit down is cheapest per weight; -1 when none may
// go down. Only steps that fits() allows are considered.
template <class Fits>
int best_step(const Model &m, const std::vector<Group> &groups, const std::vector<double> &beta, const Config &F,
              bool simturn, Fits fits) {
    int best = -1;
    double best_ratio = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (F[g] <= groups[g].Flo || m.zero_gain(g) || !fits(g)) continue;
        double share = step_share(m, groups, beta, g, F[g]);
        double ratio = share > 0 ? groups[g].w / share : std::numeric_limits<double>::infinity();
        if (best < 0) {
            best = (int)g;
            best_ratio = ratio;
            continue;
        }
        bool tie = ratio == best_ratio || std::fabs(ratio - best_ratio) <= 1e-12 * std::fabs(best_ratio);
        if (tie ? class_rank(groups[g].cls, simturn) < class_rank(groups[best].cls, simturn) : ratio > best_ratio) {
            best = (int)g;
            best_ratio = ratio;
        }
    }
    return best;
}

} // namespace

double Model::predict(size_t p, const std::vector<Group> &groups, const Config &c) const {
    double e = e0[p];
    for (size_t g = 0; g < groups.size(); ++g)
        if (c[g] != kExactF) e += a[p][g] * lsb(groups[g], c[g]);
    return e;
}

bool Model::zero_gain(size_t g) const {
    for (const std::vector<double> &row : a)
        if (row[g] > 0) return false;
    return true;
}

Model measure_model(const std::vector<Group> &groups, const std::vector<Probe> &probes,
                    const std::vector<int> &ports, const std::vector<double> &thr,
                    const std::vector<std::vector<double>> &D) {
    Model m;
    m.ports = ports;
    m.thr = thr;
    m.probed = start_config(groups);
    for (const Probe &pr : probes)
        for (int g : pr.groups) m.probed[g] = std::min(m.probed[g], groups[g].probe(pr.depth));
    for (size_t p = 0; p < ports.size(); ++p) {
        m.e0.push_back(D[p][1]);
        std::vector<double> a(groups.size(), 0);
        for (size_t c = 0; c < probes.size(); ++c) {
            double excess = std::max(0.0, D[p][2 + c] - D[p][1]);
            if (!(excess < INFINITY)) excess = std::numeric_limits<double>::max();
            double steps = 0; // a cluster shares its excess by the LSBs of its members
            for (int g : probes[c].groups) steps += lsb(groups[g], groups[g].probe(probes[c].depth));
            for (int g : probes[c].groups) a[g] = std::max(a[g], excess / steps);
        }
        m.a.push_back(a);
    }
    return m;
}

Config candidate(const Model &m, const std::vector<Group> &groups, bool simturn, std::string *why) {
    Config F = start_config(groups);
    std::vector<double> beta;
    if (!budgets(m, &beta)) {
        if (why) *why = "no budget left above the floor: C = S";
        return F;
    }
    // A group that changes no port keeps the precision at which that was
    // measured; below it the model knows nothing. Whole-number groups lose
    // their fraction entirely.
    for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g].searched() && m.zero_gain(g)) F[g] = groups[g].fzero ? groups[g].Flo : m.probed[g];
    auto within = [&](size_t g) {
        for (size_t p = 0; p < m.ports.size(); ++p) {
            if (m.a[p][g] <= 0) continue;
            double e = 0;
            for (size_t h = 0; h < groups.size(); ++h) e += m.a[p][h] * lsb(groups[h], F[h] - (h == g ? 1 : 0));
            if (e > beta[p]) return false;
        }
        return true;
    };
    int steps = 0;
    for (int g; (g = best_step(m, groups, beta, F, simturn, within)) >= 0; ++steps) --F[g];
    if (why) *why = "greedy: " + std::to_string(steps) + " steps within 0.9 of each threshold";
    return F;
}

Config alone_config(const Model &m, const std::vector<Group> &groups, const Config &C) {
    std::vector<double> beta;
    if (!budgets(m, &beta)) return C;
    Config A = C;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (m.zero_gain(g)) continue; // C already holds what the model can say of it
        auto fits = [&](int F) {
            for (size_t p = 0; p < m.ports.size(); ++p)
                if (m.a[p][g] > 0 && m.a[p][g] * lsb(groups[g], F) > beta[p]) return false;
            return true;
        };
        while (A[g] > groups[g].Flo && fits(A[g] - 1)) --A[g];
    }
    return A;
}

std::vector<Lane> run2_lanes(const Model &m, const std::vector<Group> &groups, const Config &C, bool simturn,
                             size_t max) {
    std::vector<Lane> lanes;
    auto add = [&](const Config &F, const std::string &name) {
        if (lanes.size() >= max) return;
        for (const Lane &l : lanes)
            if (l.F == F) return;
        lanes.push_back({F, name});
    };
    auto shifted = [&](int d) {
        Config F = C;
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].searched()) F[g] = std::min(groups[g].FS, std::max(groups[g].Flo, C[g] + d));
        return F;
    };
    add(C, "C");
    for (int d : {1, 2, 4}) add(shifted(d), "C+" + std::to_string(d));
    Config Z = C;
    for (size_t g = 0; g < groups.size(); ++g)
        if (m.zero_gain(g)) Z[g] = groups[g].Flo;
    add(Z, "Z");
    for (int d = 1; d <= 4; ++d) add(shifted(-d), "C-" + std::to_string(d));

    std::vector<double> beta;
    budgets(m, &beta);
    std::vector<std::pair<double, size_t>> order; // best ratio first; zero-gain groups lead
    for (size_t g = 0; g < groups.size(); ++g) {
        if (C[g] <= groups[g].Flo) continue;
        double share = step_share(m, groups, beta, g, C[g]);
        order.push_back({share > 0 ? groups[g].w / share : std::numeric_limits<double>::infinity(), g});
    }
    std::stable_sort(order.begin(), order.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    for (size_t i = 0; i < order.size() && i < 8; ++i) {
        Config F = C;
        --F[order[i].second];
        add(F, "C-1g" + std::to_string(order[i].second));
    }
    // Between the additive model (C) and errors that do not add up at all
    // (A): the uniform narrowings above stop at the first group C already
    // holds tight, so these descend from C only as far as A+1 per group, then
    // try A itself and A with the one group a bit wider that it may need.
    Config A = alone_config(m, groups, C);
    if (A != C) {
        Config A1 = A;
        int d = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            A1[g] = std::min(C[g], A[g] + 1);
            d = std::max(d, C[g] - A1[g]);
        }
        int steps = std::min(d, 4);
        for (int i = 1; i <= steps; ++i) {
            int k = (d * i + steps - 1) / steps;
            Config F = C;
            for (size_t g = 0; g < groups.size(); ++g) F[g] = std::max(A1[g], C[g] - k);
            add(F, i == steps ? std::string("A+1") : "C-" + std::to_string(k) + ">A+1");
        }
        add(A, "A");
        for (size_t i = 0, n = 0; i < order.size() && n < 4; ++i) {
            size_t g = order[i].second;
            if (A[g] >= C[g]) continue;
            Config F = A;
            ++F[g];
            add(F, "A+1g" + std::to_string(g));
            ++n;
        }
    }
    // One bit more in one of the groups that weigh most in the error: a
    // cheaper repair than widening every group when C just misses.
    std::vector<std::pair<double, size_t>> heavy;
    for (size_t g = 0; g < groups.size(); ++g)
        if (C[g] < groups[g].FS && !m.zero_gain(g)) heavy.push_back({step_share(m, groups, beta, g, C[g] + 1), g});
    std::stable_sort(heavy.begin(), heavy.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    for (size_t i = 0; i < heavy.size() && i < 8; ++i) {
        Config F = C;
        ++F[heavy[i].second];
        add(F, "C+1g" + std::to_string(heavy[i].second));
    }
    Config L = C;
    auto any = [](size_t) { return true; };
    for (int k = 1; lanes.size() < max; ++k) {
        int g = best_step(m, groups, beta, L, simturn, any);
        if (g < 0) break;
        --L[g];
        add(L, "L" + std::to_string(k));
    }
    return lanes;
}

std::vector<Lane> single_lanes(const Model &m, const std::vector<Group> &groups, const Config &X, size_t max) {
    std::vector<double> beta;
    budgets(m, &beta);
    std::vector<std::pair<double, size_t>> order;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (X[g] <= groups[g].Flo) continue;
        double share = step_share(m, groups, beta, g, X[g]);
        order.push_back({share > 0 ? groups[g].w / share : std::numeric_limits<double>::infinity(), g});
    }
    if (order.size() + 1 > max) {
        std::stable_sort(order.begin(), order.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
        order.resize(max - 1);
        std::sort(order.begin(), order.end(), [](const auto &x, const auto &y) { return x.second < y.second; });
    }
    std::vector<Lane> lanes{{X, "F*"}};
    for (const auto &o : order) {
        Config F = X;
        --F[o.second];
        lanes.push_back({F, "F*-1g" + std::to_string(o.second)});
    }
    return lanes;
}

bool lane_passes(const std::vector<double> &D, const std::vector<double> &thr, bool exact) {
    for (size_t p = 0; p < D.size(); ++p)
        if (!(D[p] <= (exact ? 1.0 : 0.8) * thr[p])) return false;
    return true;
}

int choose_after_run2(const std::vector<Group> &groups, const std::vector<Lane> &lanes,
                      const std::vector<bool> &passes, bool control_passed, bool control_own, std::string *why) {
    auto named = [&](const std::string &n) {
        for (size_t i = 0; i < lanes.size(); ++i)
            if (lanes[i].name == n) return (int)i;
        return -1;
    };
    if (control_passed) {
        int best = 0;
        for (size_t i = 1; i < lanes.size(); ++i)
            if (passes[i] && cost(groups, lanes[i].F) < cost(groups, lanes[best].F)) best = (int)i;
        *why = "C passed; cheapest passing lane " + lanes[best].name;
        return best;
    }
    if (control_own) {
        int best = -1;
        for (size_t i = 1; i < lanes.size(); ++i) // the widenings: of every group, or of one
            if (lanes[i].name.compare(0, 2, "C+") == 0 && passes[i] &&
                (best < 0 || cost(groups, lanes[i].F) < cost(groups, lanes[best].F)))
                best = (int)i;
        *why = best < 0 ? "C failed its error check and no widening passed" : "C failed its error check; widened to " + lanes[best].name;
        return best;
    }
    for (const char *n : {"C+2", "C+4"}) {
        int i = named(n);
        if (i >= 0 && passes[i]) {
            *why = std::string("C failed otherwise than by its error; widened to ") + n;
            return i;
        }
    }
    *why = "C failed otherwise than by its error and no widening passed";
    return -1;
}

std::vector<int> contributors(const Model &m, const std::vector<Group> &groups, size_t p, double D) {
    std::vector<int> named;
    double excess = D - m.thr[p];
    if (!(excess > 0)) return named;
    std::vector<double> parts;
    double largest = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        parts.push_back(m.a[p][g] * lsb(groups[g], groups[g].FS));
        largest = std::max(largest, parts.back());
    }
    double enough = std::min(0.1 * excess, 0.5 * largest);
    for (size_t g = 0; g < groups.size(); ++g)
        if (parts[g] > 0 && parts[g] >= enough) named.push_back((int)g);
    return named;
}

std::string config_text(const Config &c) {
    std::string s = "[";
    for (size_t g = 0; g < c.size(); ++g) s += (g ? " " : "") + (c[g] == kExactF ? std::string("-") : std::to_string(c[g]));
    return s + "]";
}

} // namespace bvnsim
