// The three-tap moving sum of the search tests, computed natively at given
// formats: the design's statements mirrored with the run-time's quantiser
// modes 0 0 (truncation toward zero, wrapping), without the run-time. The
// hand-written simulation program (fixtures/tiny) and the real design run
// through the driver share it.
//
//   void ma(double *h, double x, double *out) { double s;
//       h[2] = h[1]; h[1] = h[0]; h[0] = x; s = h[0] + h[1]; s = s + h[2]; *out = s - h[1]; }
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace moving_sum {

using ld = long double;
// One entry per free group: h, x, y (with out), s.
typedef std::array<int, 4> Vec;

inline ld q(ld x, int I, int F) {
    ld n = std::trunc(std::ldexp(x, F)), span = std::ldexp(1.0L, I + F), lo = -span / 2;
    n = lo + std::fmod(std::fmod(n - lo, span) + span, span);
    return std::ldexp(n, -F);
}

// The design's input: exact in every arithmetic (integers, then a power-of-two scale).
inline std::vector<double> samples(int n) {
    std::vector<double> x;
    unsigned seed = 12345u;
    for (int k = 0; k < n; ++k) {
        seed = seed * 1103515245u + 12345u;
        int tri = k % 64 < 32 ? (k % 64) * 1500 : (64 - k % 64) * 1500;
        int noise = (int)((seed >> 16) % 8001u) - 4000;
        x.push_back((tri - 24000 + noise) / 131072.0);
    }
    return x;
}

struct Errors {
    ld D[2] = {0, 0}; // ports h (main) and y (main)
    ld R[2] = {0, 0};
};

// The moving sum at integer bits I and fraction bits F; stops early once
// past the limits (when given).
inline Errors oracle(const Vec &F, const std::vector<double> &x, const ld *limit = nullptr,
                     const Vec &I = {2, 2, 3, 3}) {
    Errors e;
    ld h[3] = {0, 0, 0}, rh[3] = {0, 0, 0};
    for (double xk : x) {
        ld qx = q(xk, I[1], F[1]);
        h[2] = h[1];
        h[1] = h[0];
        h[0] = q(qx, I[0], F[0]);
        ld s = q(h[0] + h[1], I[3], F[3]);
        s = q(s + h[2], I[3], F[3]);
        ld y = q(s - h[1], I[2], F[2]);
        rh[2] = rh[1];
        rh[1] = rh[0];
        rh[0] = xk;
        ld ry = (double)((double)(rh[0] + rh[1]) + rh[2]) - rh[1];
        for (int i = 0; i < 3; ++i) {
            e.D[0] = std::fmax(e.D[0], std::fabs(h[i] - rh[i]));
            e.R[0] = std::fmax(e.R[0], std::fabs(rh[i]));
        }
        e.D[1] = std::fmax(e.D[1], std::fabs(y - ry));
        e.R[1] = std::fmax(e.R[1], std::fabs(ry));
        if (limit && (e.D[0] > limit[0] || e.D[1] > limit[1])) break;
    }
    return e;
}

// Every vector in [lo, hi] (per group) of least sum whose errors stay within
// rate x the peak of the widest formats' reference, by increasing sum.
inline std::vector<Vec> least_sum_vectors(const std::vector<double> &x, const Vec &lo, const Vec &hi, const Vec &I,
                                          ld rate) {
    Errors ref = oracle(hi, x, nullptr, I);
    ld limit[2] = {rate * ref.R[0], rate * ref.R[1]};
    int top = 0, bottom = 0;
    for (int g = 0; g < 4; ++g) top += hi[g], bottom += lo[g];
    std::vector<Vec> best;
    for (int sum = bottom; sum <= top && best.empty(); ++sum)
        for (int a = lo[0]; a <= hi[0]; ++a)
            for (int b = lo[1]; b <= hi[1]; ++b)
                for (int c = lo[2]; c <= hi[2]; ++c) {
                    int d = sum - a - b - c;
                    if (d < lo[3] || d > hi[3]) continue;
                    Vec v = {a, b, c, d};
                    Errors e = oracle(v, x, limit, I);
                    if (e.D[0] <= limit[0] && e.D[1] <= limit[1]) best.push_back(v);
                }
    return best;
}

} // namespace moving_sum
