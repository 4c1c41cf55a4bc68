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

std::string config_text(const Config &c) {
    std::string s = "[";
    for (size_t g = 0; g < c.size(); ++g) s += (g ? " " : "") + (c[g] == kExactF ? std::string("-") : std::to_string(c[g]));
    return s + "]";
}

bool lane_passes(const std::vector<double> &D, const std::vector<double> &thr, bool exact) {
    for (size_t p = 0; p < D.size(); ++p)
        if (!(D[p] <= (exact ? 1.0 : 0.8) * thr[p])) return false;
    return true;
}

// --- run 1 ---------------------------------------------------------------------------

Config uniform_config(const std::vector<Group> &groups, int k) {
    Config c;
    for (const Group &g : groups) c.push_back(std::min(g.FS, std::max(g.Flo, k)));
    return c;
}

std::vector<int> uniform_widths(const std::vector<Group> &groups, size_t max) {
    int top = 0, bottom = std::numeric_limits<int>::max();
    for (const Group &g : groups)
        if (g.searched()) top = std::max(top, g.FS), bottom = std::min(bottom, g.Flo);
    std::vector<int> ks;
    if (top == 0 || max == 0) return ks;
    // Below the widest S, one lane per width from the bottom up as far as
    // the lanes go; what is left above is covered at wider steps, so that
    // every width near S still has a lane not far above it.
    int n = top - bottom; // widths bottom .. top - 1
    if ((size_t)n <= max) {
        for (int k = top - 1; k >= bottom; --k) ks.push_back(k);
        return ks;
    }
    size_t dense = max * 3 / 4;
    int sparse_from = bottom + (int)dense; // widths >= this get the remaining lanes
    int rest = (int)(max - dense), span = top - sparse_from; // span > rest widths share rest lanes
    for (int i = 0; i < rest; ++i) ks.push_back(top - 1 - (rest > 1 ? i * (span - 1) / (rest - 1) : 0));
    for (int k = sparse_from - 1; k >= bottom; --k) ks.push_back(k);
    return ks;
}

int least_uniform(const std::vector<bool> &passes) {
    int last = -1;
    for (size_t i = 0; i < passes.size() && passes[i]; ++i) last = (int)i;
    return last;
}

Config free_descent(const std::vector<Group> &groups, const Config &c, const std::vector<int> &need) {
    Config d = c;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (c[g] == kExactF) continue;
        int n = need[g] == kNeedNone ? groups[g].Flo : need[g];
        d[g] = std::max(groups[g].Flo, std::min(c[g], n));
    }
    return d;
}

// --- probes --------------------------------------------------------------------------

std::vector<Unit> units_of(const std::vector<Group> &groups, const Config &X, size_t max) {
    std::vector<int> active;
    for (size_t g = 0; g < groups.size(); ++g)
        if (X[g] > groups[g].Flo) active.push_back((int)g);
    std::vector<Unit> units;
    size_t n = active.size(), k = std::min(n, max);
    for (size_t c = 0; c < k; ++c) // unit c takes [c*n/k, (c+1)*n/k)
        units.push_back({std::vector<int>(active.begin() + c * n / k, active.begin() + (c + 1) * n / k)});
    return units;
}

int max_depth(const std::vector<Group> &groups, const Unit &u, const Config &X) {
    int d = 0;
    for (int g : u.groups) d = std::max(d, X[g] - groups[g].Flo);
    return d;
}

Config lowered(const std::vector<Group> &groups, const Unit &u, const Config &X, int depth) {
    Config c = X;
    for (int g : u.groups) c[g] = std::max(groups[g].Flo, X[g] - depth);
    return c;
}

std::vector<Probe> probe_plan(const std::vector<Group> &groups, const std::vector<Unit> &units, const Config &X,
                              size_t max, int shallow) {
    std::vector<Probe> probes;
    std::vector<std::pair<long long, size_t>> deep; // bits a single group may still lose below its shallow probe
    for (size_t u = 0; u < units.size() && probes.size() < max; ++u) {
        int m = max_depth(groups, units[u], X);
        probes.push_back({u, std::min(shallow, m)});
        if (units[u].groups.size() == 1 && m > shallow)
            deep.push_back({(long long)groups[units[u].groups[0]].w * (m - shallow), u});
    }
    std::stable_sort(deep.begin(), deep.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (size_t i = 0; i < deep.size() && probes.size() < max; ++i)
        probes.push_back({deep[i].second, max_depth(groups, units[deep[i].second], X)});
    // then a single bit down, where the shallow probe went further: what the
    // last bit of a tight group costs
    for (size_t u = 0; u < units.size() && probes.size() < max; ++u)
        if (shallow > 1 && max_depth(groups, units[u], X) > 1) probes.push_back({u, 1});
    return probes;
}

std::vector<Config> ladder(const std::vector<Config> &path, size_t max) {
    std::vector<Config> out;
    if (path.size() < 2 || max == 0) return out;
    size_t n = path.size() - 1; // candidates: path[0 .. n-1], path[n] is the descent
    if (n <= max) return std::vector<Config>(path.begin(), path.end() - 1);
    // the last half of the lanes on the last steps, one each; the rest spread
    // evenly over the path before them, X included
    size_t tail = max / 2, head = max - tail;
    size_t from = n - tail;
    for (size_t i = 0; i < head; ++i) out.push_back(path[i * from / head]);
    for (size_t i = from; i < n; ++i) out.push_back(path[i]);
    return out;
}

std::vector<Probe> single_plan(const std::vector<Unit> &units) {
    std::vector<Probe> probes;
    for (size_t u = 0; u < units.size(); ++u) probes.push_back({u, 1});
    return probes;
}

namespace {

bool any_positive(const std::vector<double> &v) {
    for (double x : v)
        if (x > 0) return true;
    return false;
}

int class_rank(int cls, bool simturn) {
    if (simturn) return cls >= 2 ? 4 - cls : 3;
    return cls <= 1 ? 0 : cls;
}

} // namespace

DescentModel::DescentModel(const std::vector<Group> &groups, const std::vector<Unit> &units, const Config &X,
                           const std::vector<Probe> &probes, const Measured &m)
    : groups_(groups), units_(units), X_(X), thr_(m.thr), points_(units.size()) {
    D0_ = m.D[0];
    V0_ = m.V[0];
    size_t P = thr_.size();
    for (size_t i = 0; i < probes.size(); ++i) {
        const std::vector<double> &D = m.D[i + 1], &V = m.V[i + 1];
        Step s;
        s.known = true;
        s.measured = m.exact[i + 1]; // an approximate lane only estimates: it never uses a whole threshold
        // a lane that took another branch than its formats would have measured
        // another program: as if that step broke every port
        bool diverged = i + 1 < m.diverged.size() && m.diverged[i + 1];
        for (size_t p = 0; p < P && diverged; ++p) {
            s.dD2.push_back(INFINITY);
            s.dV.push_back(INFINITY);
        }
        for (size_t p = 0; p < P && !diverged; ++p) {
            // growth only: a step that happened to lower an error gives no credit
            double d2 = D[p] * D[p] - D0_[p] * D0_[p];
            s.dD2.push_back(std::isfinite(d2) ? std::max(0.0, d2) : INFINITY);
            double dv = V[p] - V0_[p];
            s.dV.push_back(std::isfinite(dv) ? std::max(0.0, dv) : INFINITY);
        }
        points_[probes[i].unit].push_back({probes[i].depth, s});
    }
    for (auto &pts : points_)
        std::sort(pts.begin(), pts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

DescentModel::Step DescentModel::step(size_t u, int depth) const {
    size_t P = thr_.size();
    Step s;
    if (depth <= 0) {
        s.known = s.measured = true;
        s.dD2.assign(P, 0);
        s.dV.assign(P, 0);
        return s;
    }
    const auto &pts = points_[u];
    const Step *above = nullptr, *below = nullptr; // the nearest shallower and deeper measurements
    int da = 0, db = 0;
    for (const auto &pt : pts) {
        if (pt.first == depth) return pt.second;
        if (pt.first < depth) above = &pt.second, da = pt.first;
        if (pt.first > depth && !below) below = &pt.second, db = pt.first;
    }
    (void)db;
    if (!above) { // finer than every measurement: as costly as the shallowest
        if (!below) return s;
        s = *below;
        s.measured = false;
        return s;
    }
    bool grew = any_positive(above->dD2) || any_positive(above->dV);
    if (!grew) { // nothing moved down to `da`; below it only a deeper measurement speaks
        if (!below) return s;
        s = *below;
        s.measured = false;
        return s;
    }
    // One bit past the last depth that grew, at four times its squared
    // error: further the growth is no longer that regular (a value loses its
    // last bits, a branch turns).
    double f = std::pow(4.0, depth - da);
    if (depth > da + 1) return s;
    s.known = true;
    s.measured = false;
    for (size_t p = 0; p < P; ++p) {
        double x = above->dD2[p] * f, y = above->dV[p] * f;
        // and the largest error keeps at least its measured ratio to the spread
        double va = V0_[p] + above->dV[p];
        if (va > 0) x = std::max(x, (D0_[p] * D0_[p] + above->dD2[p]) / va * (V0_[p] + y) - D0_[p] * D0_[p]);
        if (below) x = std::min(x, below->dD2[p]), y = std::min(y, below->dV[p]);
        s.dD2.push_back(x);
        s.dV.push_back(y);
    }
    return s;
}

Config DescentModel::descend(double margin, bool simturn, std::string *why, std::vector<Config> *path) const {
    size_t P = thr_.size(), U = units_.size();
    // every step a unit can take, worked out once: the loop below only adds them up
    std::vector<std::vector<Step>> table(U);
    for (size_t u = 0; u < U; ++u)
        for (int d = 0, m = max_depth(groups_, units_[u], X_); d <= m; ++d) {
            table[u].push_back(step(u, d));
            if (!table[u].back().known) break;
        }
    std::vector<int> depth(U, 0);
    std::vector<Step> at(U, step(0, 0));
    std::vector<double> sumD2(P, 0), sumV(P, 0);
    std::vector<std::vector<size_t>> growers(P); // per port: the units whose steps grew its error
    // The largest error of a step over the root of its mean squared error:
    // combined steps are taken to keep the largest such ratio among them.
    auto peak_ratio = [&](size_t p, const Step &s) {
        double v = V0_[p] + s.dV[p];
        return v > 0 ? std::sqrt(std::max(0.0, D0_[p] * D0_[p] + s.dD2[p]) / v) : 0.0;
    };
    auto predict = [&](size_t p, double dD2, double dV, double ratio) {
        double a = std::sqrt(std::max(0.0, D0_[p] * D0_[p] + sumD2[p] + dD2));
        double b = std::sqrt(std::max(0.0, V0_[p] + sumV[p] + dV)) * ratio;
        return std::max(a, b);
    };
    auto set_ratio = [&](size_t p, long skip) { // over the units that have stepped, but `skip`
        double r = 0;
        for (size_t h = 0; h < U; ++h)
            if ((long)h != skip && depth[h] > 0) r = std::max(r, peak_ratio(p, at[h]));
        return r;
    };
    auto bits = [&](size_t u, int from, int to) {
        long long b = 0;
        for (int g : units_[u].groups)
            b += (long long)groups_[g].w * (std::max(groups_[g].Flo, X_[g] - from) - std::max(groups_[g].Flo, X_[g] - to));
        return b;
    };
    auto rank = [&](size_t u) {
        int r = 0;
        for (int g : units_[u].groups) r = std::max(r, class_rank(groups_[g].cls, simturn));
        return r;
    };
    auto at_depths = [&](const std::vector<int> &d) {
        Config F = X_;
        for (size_t u = 0; u < U; ++u) F = lowered(groups_, units_[u], F, d[u]);
        return F;
    };
    if (path) path->assign(1, X_);
    int steps = 0;
    std::vector<double> ratio_now(P, 0);
    std::vector<std::vector<double>> ratio_without(U, std::vector<double>(P, 0));
    for (;;) {
        for (size_t p = 0; p < P; ++p) {
            ratio_now[p] = set_ratio(p, -1);
            for (size_t u = 0; u < U; ++u) ratio_without[u][p] = depth[u] > 0 ? set_ratio(p, (long)u) : ratio_now[p];
        }
        long best_u = -1;
        int best_d = 0;
        double best_ratio = -1;
        Step best_step;
        for (size_t u = 0; u < U; ++u) {
            for (int d = depth[u] + 1; d < (int)table[u].size(); ++d) {
                const Step &s = table[u][d];
                if (!s.known) break;
                long long gain = bits(u, depth[u], d);
                if (gain <= 0) continue;
                double share = 0;
                bool fits = true;
                for (size_t p = 0; p < P && fits; ++p) {
                    double dD2 = s.dD2[p] - at[u].dD2[p], dV = s.dV[p] - at[u].dV[p];
                    bool alone = true;
                    for (size_t h : growers[p]) alone = alone && h == u;
                    double before = predict(p, 0, 0, ratio_now[p]);
                    double after = predict(p, dD2, dV, std::max(ratio_without[u][p], peak_ratio(p, s)));
                    if (!(after > before)) continue;
                    alone = alone && s.measured;
                    if (!(after <= (alone ? 1.0 : margin) * thr_[p])) fits = false;
                    share = std::max(share, (after - before) / thr_[p]);
                }
                if (!fits) continue;
                double ratio = share > 0 ? gain / share : std::numeric_limits<double>::max() / 2 + gain;
                bool better = ratio > best_ratio * (1 + 1e-12) ||
                              (ratio >= best_ratio * (1 - 1e-12) && best_u >= 0 && rank(u) < rank((size_t)best_u));
                if (best_u < 0 || better) {
                    best_u = (long)u;
                    best_d = d;
                    best_ratio = ratio;
                    best_step = s;
                }
            }
        }
        if (best_u < 0) break;
        size_t u = (size_t)best_u;
        for (size_t p = 0; p < P; ++p) {
            sumD2[p] += best_step.dD2[p] - at[u].dD2[p];
            sumV[p] += best_step.dV[p] - at[u].dV[p];
            if ((best_step.dD2[p] > 0 || best_step.dV[p] > 0) &&
                std::find(growers[p].begin(), growers[p].end(), u) == growers[p].end())
                growers[p].push_back(u);
        }
        at[u] = best_step;
        depth[u] = best_d;
        ++steps;
        if (path) path->push_back(at_depths(depth));
    }
    Config F = at_depths(depth);
    if (why) *why = std::to_string(steps) + " steps, combined steps within " + std::to_string(margin).substr(0, 4) +
                    " of each threshold";
    return F;
}

std::vector<size_t> unmoved(const std::vector<Group> &groups, const std::vector<Unit> &units, const Config &X,
                            const std::vector<Probe> &probes, const Measured &m) {
    std::vector<int> deepest(units.size(), 0);
    std::vector<char> grew(units.size(), 0);
    for (size_t i = 0; i < probes.size(); ++i) {
        size_t u = probes[i].unit;
        deepest[u] = std::max(deepest[u], probes[i].depth);
        for (size_t p = 0; p < m.thr.size(); ++p)
            if (!(m.D[i + 1][p] <= m.D[0][p]) || !(m.V[i + 1][p] <= m.V[0][p]) || !m.exact[i + 1]) grew[u] = 1;
    }
    std::vector<size_t> out;
    for (size_t u = 0; u < units.size(); ++u)
        if (!grew[u] && deepest[u] > 0 && deepest[u] < max_depth(groups, units[u], X)) out.push_back(u);
    return out;
}

std::vector<size_t> contributors(const Measured &m, size_t p) {
    std::vector<size_t> named;
    double excess = m.D[0][p] - m.thr[p];
    if (!(excess > 0) || m.D.size() < 2) return named;
    std::vector<double> part;
    double largest = 0;
    for (size_t i = 2; i < m.D.size(); ++i) {
        part.push_back(std::max(0.0, m.D[i][p] - m.D[1][p]));
        largest = std::max(largest, part.back());
    }
    double enough = std::min(0.1 * excess, 0.5 * largest);
    for (size_t i = 0; i < part.size(); ++i)
        if (part[i] > 0 && part[i] >= enough) named.push_back(i);
    return named;
}

} // namespace bvnsim
