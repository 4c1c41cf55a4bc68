// Whole-number helpers of the format computations.
#pragma once

#include <cstdint>

// x truncated toward zero to a 64-bit integer; a value outside the 64-bit
// range, an infinity or NaN gives the most negative 64-bit integer (what the
// hardware conversion yields, made defined).
int64_t sim_trunc_int64(long double x);
// The smallest b from 1 to 64 with 2^b - 1 >= v (1 for 0 and 1).
int sim_bits_for_magnitude(uint64_t v);
// The smallest b from 1 to 64 with v >= -2^(b-1) (1 for -1, 2 for -2, 3 for -3 and -4).
int sim_bits_for_negative(int64_t v);
