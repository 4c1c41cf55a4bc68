// Formats of the simulation and the one quantiser that every assignment,
// bind and shadow read goes through. Pure functions: compiled into the -m32
// run-time and, unchanged, into the host unit tests.
#pragma once

namespace bvnsim {

// The value-type codes of the variable table (column 15): 1 void .. 11 long double.
enum CType : signed char {
    CT_VOID = 1,
    CT_CHAR,
    CT_SHORT,
    CT_INT,
    CT_LONG,
    CT_LONG2,
    CT_BOOL,
    CT_FLOAT,
    CT_DOUBLE,
    CT_STRUCT,
    CT_LONGDOUBLE
};

enum FmtKind : signed char {
    FK_EXACT, // unquantised, in the declared C type (kept floating, unprofiled)
    FK_FIXED, // fixed point: LSB 2^-lsb, W bits
    FK_INT,   // integer of W = I bits
    FK_BOOL
};

// Rounding codes of the records: 0 toward zero, 1 nearest ties away, 2 nearest
// ties even, 3 ceiling, 4 floor. Overflow: 1 saturates, 0 wraps.
enum { RND_TRN = 0, RND_RND = 1, RND_EVEN = 2, RND_CEIL = 3, RND_FLOOR = 4 };

struct Format {
    signed char kind = FK_EXACT;
    signed char uns = 0;   // unsigned range
    signed char mode = 0;  // width mode 0..3 (variable table column 7)
    signed char ctype = CT_DOUBLE;
    int I = 0, F = 0, shift = 0;
};

// Exponent of the LSB: values are n * 2^-lsb_exponent.
int lsb_exponent(const Format &f);
// Bits of the raw value (at least 1).
int raw_width(const Format &f);
// Width in bits of a C type on the simulated (-m32) machine.
int ctype_bits(int ctype);
// x converted to the C type (the reference lane's arithmetic): floating types
// round, integer types truncate toward zero and wrap at their width, bool is
// x != 0.
long double to_ctype(long double x, int ctype, bool uns);

// n rounded to an integer by the rounding code.
long double round_by_mode(long double t, int rnd);

// x quantised to the format: scaled, rounded, then wrapped or saturated to the
// range. Integer formats truncate toward zero first. A zero result is +0
// (a word has no sign of zero). A non-finite x or a value outside the range
// sets *overflowed (which the caller must clear).
long double quantise(long double x, const Format &f, int rnd, int ovf, bool *overflowed);

// The LSB exponent that represents x exactly (x = n * 2^-result): kNeedNone
// for 0, kNeedWide for a value no format holds (not finite).
const int kNeedNone = -100000, kNeedWide = 100000;
int need_bits(long double x);

// The largest and smallest representable values of a fixed or integer format.
long double format_max(const Format &f);
long double format_min(const Format &f);

} // namespace bvnsim
