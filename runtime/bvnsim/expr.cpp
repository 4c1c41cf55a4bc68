// Operations on lanes. Floating operations are exact per lane (formats up to
// 32 bits keep every sum and product exact in long double); a * or / that the
// inserter announced is rounded once, exactly, to its target's format.
// Integral operations follow C on long long.
#include <cmath>

#include "state.h"

namespace bvnsim {

namespace {

// An operand without a lanes array is a plain number: s then stands for every lane, the reference
// in lane 0 included.
long double lane(const bvn_Opnd *o, int l) { return o->lanes ? o->lanes[l] : o->s; }

// x as the C integer the operation works on: truncated, wrapped to 32 or 64 bits.
long double c_integer(long double x, bool uns, bool wide) {
    return to_ctype(x, wide ? CT_LONG2 : CT_INT, uns);
}

// n with 0 <= a 2^lsb - n b < |b| (n = floor of the exact quotient), then
// rounded by the mode: the quotient rounded exactly, while |n b| < 2^64.
long double divide_to_grid(long double a, long double b, int lsb, int rnd) {
    // Scaling by 2^lsb makes one step of the target's grid equal to 1, so n counts grid steps.
    // With a = 1, b = 3 and lsb = 4, A is 16, n is 5 and r is 1: nearest keeps 5/16, ceiling gives
    // 6/16.
    long double A = std::ldexp(a, lsb);
    // Flipping both signs leaves the quotient alone and makes b positive, so the test 0 <= r < b
    // below serves for either sign.
    if (b < 0) {
        A = -A;
        b = -b;
    }
    long double n = std::floor(A / b), r = 0;
    // A / b is itself rounded in long double, so its floor can miss by one; the remainder shows
    // which way to step. The count is bounded because a huge n no longer changes when 1 is added.
    for (int i = 0; i < 4; ++i) {
        r = A - n * b;
        if (r < 0)
            n -= 1;
        else if (r >= b)
            n += 1;
        else
            break;
    }
    r = A - n * b;
    switch (rnd) {
    case RND_FLOOR:
        break;
    case RND_CEIL:
        if (r != 0) n += 1;
        break;
    // n is a floor, so r measures upward from it. Ties go away from zero: 2.5 has n = 2 and
    // becomes 3, while -2.5 has n = -3 and stays there.
    case RND_RND:
        if (2 * r > b || (2 * r == b && n >= 0)) n += 1;
        break;
    case RND_EVEN:
        if (2 * r > b || (2 * r == b && std::fmod(n, 2.0L) != 0)) n += 1;
        break;
    // Only a negative floor with a remainder lies on the far side from zero: -2.5 has n = -3 and
    // moves up to -2.
    default: // toward zero
        if (r != 0 && n < 0) n += 1;
        break;
    }
    return std::ldexp(n, -lsb);
}

// The exact result of a lane, rounded to the announced target's format.
long double to_target(long double exact, long double a, long double b, bool div, int lane_no, int target, int rnd) {
    Runtime &R = rt();
    const Format &f = R.fmt[lane_no][target];
    int ovf = R.var_ovf[target];
    long double x = exact;
    // For a fixed target the quotient is worked out again from the operands, since exact has
    // already been rounded once by long double and a second rounding could tip a tie. A zero
    // divisor or an infinite or nan dividend skips this and leaves the quotient to quantise_lane.
    if (div && f.kind == FK_FIXED && b != 0 && std::isfinite(a)) x = divide_to_grid(a, b, lsb_exponent(f), rnd);
    bool over = false;
    // The last argument says that x was already rounded to the grid. Without it quantise_lane
    // would see x unchanged by the format and conclude that no further fraction bits are needed.
    long double q = quantise_lane(lane_no, target, x, rnd, ovf, &over, x != exact);
    if (over && lane_no == 1) ++R.stat[R.tables.index[target]].overflows;
    return q;
}

long double float_op(int op, long double a, long double b) {
    switch (op) {
    case BVN_OP_ADD:
        return a + b;
    case BVN_OP_SUB:
        return a - b;
    case BVN_OP_MUL:
        return a * b;
    default:
        return a / b; // +-inf or nan for b = 0: the assignment saturates (0 for 0/0)
    }
}

// Operands are converted first, the work is done in 64 bits and the result is converted again. A
// signed 32-bit 2147483647 + 1 is 2147483648 in z and leaves as -2147483648.
long double int_op(int op, long double a, long double b, bool uns, bool wide, bool *divzero) {
    a = c_integer(a, uns, wide);
    b = c_integer(b, uns, wide);
    long double r;
    if (uns) {
        unsigned long long x = (unsigned long long)a, y = (unsigned long long)b, z = 0;
        switch (op) {
        case BVN_OP_ADD: z = x + y; break;
        case BVN_OP_SUB: z = x - y; break;
        case BVN_OP_MUL: z = x * y; break;
        case BVN_OP_DIV: z = y ? x / y : (*divzero = true, (x ? ~0ULL : 0)); break;
        case BVN_OP_MOD: z = y ? x % y : (*divzero = true, 0); break;
        case BVN_OP_AND: z = x & y; break;
        case BVN_OP_OR: z = x | y; break;
        case BVN_OP_XOR: z = x ^ y; break;
        // C++ leaves shifts by 64 or more undefined, hence the explicit 0. Counts of 32 to 63 on a
        // narrow operand need no case: the final conversion drops the bits above 32.
        case BVN_OP_SHL: z = y >= 64 ? 0 : x << y; break;
        default: z = y >= 64 ? 0 : x >> y; break;
        }
        r = (long double)z;
    } else {
        long long x = (long long)a, y = (long long)b, z = 0;
        // These limits stand in for the quotient when a nonzero dividend meets a zero divisor, by
        // the sign of the dividend; 0 / 0 gives 0.
        const long long hi = wide ? 0x7fffffffffffffffLL : 0x7fffffffLL, lo = -hi - 1;
        switch (op) {
        // Going through unsigned makes overflow wrap modulo 2^64; on signed operands it would be
        // undefined.
        case BVN_OP_ADD: z = (long long)((unsigned long long)x + (unsigned long long)y); break;
        case BVN_OP_SUB: z = (long long)((unsigned long long)x - (unsigned long long)y); break;
        case BVN_OP_MUL: z = (long long)((unsigned long long)x * (unsigned long long)y); break;
        case BVN_OP_DIV:
            if (y == 0) {
                *divzero = true;
                z = x > 0 ? hi : (x < 0 ? lo : 0);
            } else {
                // lo / -1 has no representable result and can trap at 64 bits, so lo is returned,
                // as wrapping would give.
                z = (x == lo && y == -1) ? lo : x / y;
            }
            break;
        case BVN_OP_MOD:
            if (y == 0) *divzero = true;
            // Any remainder by -1 is 0; answering it here avoids lo % -1, which overflows like the
            // division.
            z = (y == 0 || y == -1) ? 0 : x % y;
            break;
        case BVN_OP_AND: z = x & y; break;
        case BVN_OP_OR: z = x | y; break;
        case BVN_OP_XOR: z = x ^ y; break;
        case BVN_OP_SHL: z = y < 0 || y >= 64 ? 0 : (long long)((unsigned long long)x << y); break;
        // An oversized or negative count yields the pure sign fill, -1 or 0, the limit of shifting
        // right step by step.
        default: z = y < 0 || y >= 64 ? (x < 0 ? -1 : 0) : x >> y; break;
        }
        r = (long double)z;
    }
    return c_integer(r, uns, wide);
}

bool compare(int op, long double a, long double b) {
    switch (op) {
    case BVN_OP_LT: return a < b;
    case BVN_OP_LE: return a <= b;
    case BVN_OP_GT: return a > b;
    case BVN_OP_GE: return a >= b;
    case BVN_OP_EQ: return a == b;
    default: return a != b;
    }
}

} // namespace

} // namespace bvnsim

using namespace bvnsim;

void _bvn_rt_binop(bvn_Val *r, int op, const bvn_Opnd *a, const bvn_Opnd *b) {
    Runtime &R = rt();
    // This relies on the operators from BVN_OP_MOD to BVN_OP_SHR being one contiguous range. They
    // work on integers even when an operand is floating.
    bool integral_op = op >= BVN_OP_MOD && op <= BVN_OP_SHR;
    bool floating = !integral_op && (a->kind == 0 || b->kind == 0);
    bool uns = a->uns || b->uns, wide = a->wide || b->wide;
    r->_bvn_kind = floating ? 0 : 1;
    r->_bvn_varNo = -1;
    r->_bvn_from = a->from >= 0 ? a->from : b->from;
    r->_bvn_uns = (unsigned char)(!floating && uns);
    r->_bvn_wide = (unsigned char)(!floating && wide);
    int target = -1, rnd = 0;
    // Announcements are matched to operations purely by order: each floating * or / takes the
    // front entry, while sums and integral operations leave the queue alone. The entry is removed
    // even if its number has no record, or later operations would get the wrong target.
    if (floating && (op == BVN_OP_MUL || op == BVN_OP_DIV) && !R.announced.empty()) {
        target = R.announced.front().first;
        rnd = effective_rnd(R.announced.front().second);
        R.announced.erase(R.announced.begin());
        if (!record(target)) target = -1;
        if (target >= 0 && op == BVN_OP_MUL && a->varNo >= 0 && b->varNo >= 0 && R.muls.size() < 1000)
            R.muls.insert({target, a->varNo, b->varNo});
    }
    bool divzero = false;
    for (int l = 0; l <= g_lanes; ++l) {
        long double x = lane(a, l), y = lane(b, l);
        if (floating) {
            long double v = float_op(op, x, y);
            // Lane 0 is the reference and keeps the unrounded result; the other lanes are rounded
            // to the target if one was announced.
            if (l > 0 && target >= 0) {
                // A divisor the float program saw nonzero that these formats
                // make 0: the output would divide by zero.
                if (op == BVN_OP_DIV && y == 0 && lane(b, 0) != 0 && R.fmt[l][target].kind == FK_FIXED)
                    ++R.lanes[l].zero_divisors;
                v = to_target(v, x, y, op == BVN_OP_DIV, l, target, rnd);
            }
            r->_bvn_v[l] = v;
        } else {
            r->_bvn_v[l] = int_op(op, x, y, uns, wide, &divzero);
        }
    }
    // The flag gathers all lanes, so one operation prints at most one message.
    if (divzero) debug_line("division by zero in an integral operation\n");
}

bool _bvn_rt_compare(int op, const bvn_Opnd *a, const bvn_Opnd *b) {
    // Lane 1 alone decides what the program does. A lane that would have answered otherwise still
    // follows it, and is charged a divergence; lane 0 takes no part.
    bool floating = a->kind == 0 || b->kind == 0, uns = a->uns || b->uns, wide = a->wide || b->wide;
    bool result[BVN_LMAX + 1];
    for (int l = 1; l <= g_lanes; ++l) {
        long double x = lane(a, l), y = lane(b, l);
        if (!floating) {
            x = c_integer(x, uns, wide);
            y = c_integer(y, uns, wide);
        }
        result[l] = compare(op, x, y);
        if (l > 1 && result[l] != result[1]) ++rt().lanes[l].divergences;
    }
    return result[1];
}

void _bvn_rt_unop(bvn_Val *r, int op, const bvn_Opnd *a) {
    r->_bvn_kind = a->kind;
    r->_bvn_varNo = op == BVN_OP_PLUS ? a->varNo : -1;
    r->_bvn_from = a->from;
    r->_bvn_uns = a->uns;
    r->_bvn_wide = a->wide;
    for (int l = 0; l <= g_lanes; ++l) {
        // Unary plus leaves the value and its variable number as they are. Complement uses ~x = -x
        // - 1: for a 32-bit unsigned 0 this is -1, wrapped to 4294967295.
        long double x = lane(a, l);
        if (op == BVN_OP_NEG)
            x = a->kind == 0 ? -x : c_integer(-x, a->uns, a->wide);
        else if (op == BVN_OP_NOT)
            x = a->uns ? c_integer(-c_integer(x, true, a->wide) - 1, true, a->wide) : -c_integer(x, false, a->wide) - 1;
        r->_bvn_v[l] = x;
    }
}

void __bvnsim_calcResultVar(int varNo, int rnd) {
    std::vector<std::pair<int, int>> &q = rt().announced;
    // Calls must come in the order in which the operations run. Beyond 64 waiting entries new ones
    // are dropped; assigning to a bound object empties the queue.
    if (q.size() < 64) q.push_back({varNo, rnd});
}
