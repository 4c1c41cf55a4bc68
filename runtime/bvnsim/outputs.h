// The texts of the files the simulation leaves for later tools: result.pfl,
// sim/erate.lst, sim/sim_usedflg.txt, the 41 sim/qel_<f>_sw.def files and,
// after a failure, varsOfBits_error.txt. Pure text builders; writing goes
// through bvnsim_pfl::pfl_write_file.
#pragma once

#include <string>
#include <vector>

#include "tables.h"

namespace bvnsim {

// What the run measured of one variable in the configuration written.
struct VarResult {
    long long assignments = 0, overflows = 0;
    long double q[4] = {0, 0, 0, 0}; // bounds of the fixed-point values (V1..V4)
    long double r[4] = {0, 0, 0, 0}; // bounds of the reference values
    bool bound = false;
    int rnd = 0, ovf = 0; // the modes of its last bind
};

// The format written for a record: its own, or, for an unprofiled record, one
// that holds the reference values it took (1 + the bits of the range as
// integer bits, the rest of the width as fraction).
void result_format(const VarRecord &v, const VarResult &r, const Options &opt, int *I, int *F);

// result.pfl: one line per variable record, in table order. False with the
// name in *bad when a name cannot be written.
bool result_pfl_text(const Tables &t, const std::vector<VarResult> &res, std::string *out, std::string *bad);

// sim/erate.lst: the rate as one plain decimal, no line end.
std::string erate_text(const Options &opt);

// sim/sim_usedflg.txt: the helper families the DSP output needs.
std::string usedflg_text(const Options &opt, bool rounding_or_overflow);

// The 41 math names whose definition files the back ends read.
extern const char *const kMathNames[41];

// The table setting of a math function (by its name without the f suffix):
// *size 0 means no table.
void table_setting(const Options &opt, const std::string &func, int *size, int *bits, int *period);

// The table of a table function (sin cos tan asin acos atan atan2), SIZE + 1
// entries; empty when the function has no table.
std::vector<long long> math_table(const Options &opt, const std::string &func);

// The text of qel_<called>_sw.def.
std::string def_text(const Options &opt, const std::string &called);

// A variable or expression of the error file.
struct ErrorEntry {
    int no;
    int cause; // 1 port over the rate, 2 overflow, 4 major contributor, 8 no attributable cause
};

// A multiplication or division of the error file: target, left and right operand.
struct ExpEntry {
    bool div;
    int target, left, right;
};

// varsOfBits_error.txt: the listed variables in table order, then the
// expressions whose target is listed.
std::string error_file_text(const Tables &t, const std::vector<VarResult> &res, const std::vector<ErrorEntry> &vars,
                            const std::vector<ExpEntry> &exps, const std::string &headline);

} // namespace bvnsim
