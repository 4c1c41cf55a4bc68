// Constant quantisation: a floating constant as the integer that holds it
// with a given number of fraction bits, rounded like the value's format.
#include <cmath>
#include <limits>

#include "ostrin.h"

namespace {

// The rounded, scaled value as a double with an integral value; ties are
// decided on the magnitude so every mode is symmetric about zero.
double scale_and_round(double value, int fraction_bits, int rounding) {
    // ldexp is exact for every width, also outside 0..63.
    double v = std::ldexp(value, fraction_bits);
    double n = std::fabs(v);
    double i = std::trunc(n);
    double r = n - i;
    if ((rounding == FIX_ROUND_HALF_EVEN && (r > 0.5 || (r == 0.5 && std::fmod(i, 2.0) != 0.0))) ||
        (rounding == FIX_ROUND_HALF_AWAY && r >= 0.5))
        i += 1.0;
    return v < 0 ? -i : i;
}

template <typename T> T quantize(double value, int fraction_bits, int rounding, bool *clamped) {
    if (clamped) *clamped = false;
    if (std::isnan(value)) {
        if (clamped) *clamped = true;
        return 0;
    }
    double q = scale_and_round(value, fraction_bits, rounding);
    // 2^(digits) is exact; the largest T is one below it.
    const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (q >= limit) {
        if (clamped) *clamped = true;
        return std::numeric_limits<T>::max();
    }
    if (q < -limit) {
        if (clamped) *clamped = true;
        return std::numeric_limits<T>::min();
    }
    return T(q);
}

} // namespace

int32_t ansi_quantize_constant(double value, int fraction_bits, int rounding, bool *clamped) {
    return quantize<int32_t>(value, fraction_bits, rounding, clamped);
}

int64_t ansi_quantize_constant64(double value, int fraction_bits, int rounding, bool *clamped) {
    return quantize<int64_t>(value, fraction_bits, rounding, clamped);
}
