// Writer of profile-result records (profile.pfl, result.pfl).
//
// One source shared by the run-time libraries that write such files. Each
// library compiles it into a namespace of its own so that a program linking
// several of them never sees a symbol twice:
//
//     #define PFL_WRITE_NAMESPACE kolmar
//     #include "pfl_write.cpp"            // or pfl_write.h for the declarations
//
// Every line written reads back through the project's profile reader with the
// same values: the texts are single NAME tokens, the numbers plain decimals
// (never an exponent, "nan", "inf", a '+' or a leading '.'), float bounds the
// shortest decimal that reads back as the same double.
#ifndef PFL_WRITE_H
#define PFL_WRITE_H

#ifndef PFL_WRITE_NAMESPACE
#error "define PFL_WRITE_NAMESPACE before including pfl_write.h"
#endif

#include <string>

namespace PFL_WRITE_NAMESPACE {

// One record. Integer records (is_float false) are written with ten words:
//   <mark><name> I <s|u>int <line> <function> <file> V1 V2 V3 V4 ;
// float records with eleven:
//   <mark><name> I F <s|u>float <line> <function> <file> V1 V2 V3 V4 ;
// or, when width_mode is not 0, with thirteen (I F mode shift).
struct PflRecord {
    bool overflow = false; // '?' instead of '!'
    std::string name;      // dotted member path for a member
    std::string function;  // "_GLOBAL_" for a file-scope variable (the caller maps it)
    std::string file;
    int line = 0;
    int int_bits = 0;
    int frac_bits = 0;                // float records only
    int width_mode = 0, shift = 0;    // float records only; mode 0 leaves both out
    bool is_unsigned = false;
    bool is_float = false;
    // Largest positive, smallest positive, largest negative (closest to 0),
    // smallest negative; 0 for a bound that was never seen.
    long double bound[4] = {0, 0, 0, 0};
};

// True when the text is one NAME token of the profile grammar: letters,
// digits and "_#$/.-" only, and not a number as a whole ("12", "-3.5" are
// numbers; "12a", "-", "1e5", "s.m" are names).
bool pfl_is_name(const std::string &text);

// Appends the shortest plain decimal that reads back as v. A value that is
// not finite cannot be written: NaN appends "0", an infinity the largest
// double of its sign; the result is then false.
bool pfl_append_float(double v, std::string &out);

// Appends v rounded to a whole number, in plain decimal. Not finite: "0" and
// false.
bool pfl_append_integer(long double v, std::string &out);

// Appends the record's line, '\n' included. A float bound beyond the double
// range or not finite is written as the nearest writable value and turns the
// mark into '?'. False, with nothing appended, when the name, function or
// file is not a NAME.
bool pfl_append_record(const PflRecord &record, std::string &out);

// Writes text to path through "<path>.tmp" and a rename, so a failure never
// leaves a half-written file under the final name. 0, or the errno value of
// the step that failed (the temporary file is removed then).
int pfl_write_file(const char *path, const std::string &text);

} // namespace PFL_WRITE_NAMESPACE

#endif
