// The tables the simulation inserter leaves for the run-time: the options
// (qel_work/simopt.txt), the variable table (simvar.lst), the profiled bounds
// (simvaldata.txt), the division list (simexp.lst) and the block information
// (bs2_info.txt). Readers only: they refuse a damaged line with its file and
// line, and never stop at a warning.
#pragma once

#include <string>
#include <vector>

#include "quantise.h"

namespace bvnsim {

// A math-table option: mode 0 not given, 1 off, 2 given with its numbers.
struct TableOption {
    int mode = 0;
    int size = 0, bits = 0, period = 0;
};

struct Options {
    int max = 32, maxt = 32, min = 0;
    char maxt_suffix = 0;
    bool debug = false, debug3 = false;
    int hw = 0; // 0 none (DSP), 1 algoc, 2 ansic
    bool simturn = false, mul_func = false, mul_dword = false, div_func = false, grun_float = false, bs_mode = false;
    int grun_level = -1;
    bool has_erate = false;
    std::string erate_text;
    double erate = 0.005; // the rate: a fraction of the peak (relative) or a value (absolute)
    bool erate_absolute = false;
    TableOption mathtbl, costbl, acostbl, tantbl, atantbl, atan2tbl;
    int sqrttbl = 0;
    std::vector<std::string> logged; // lines read that change nothing
};

// One line of the variable table.
struct VarRecord {
    int no = 0, cls = 0, pmark = 0;
    std::string name;
    int I = 0, F = 0, mode = 0, shift = 0;
    int directive = 0, uns = 0, is_float = 0, line = 0;
    std::string func, file; // func "$" for a global
    int vtype = CT_INT;
    int fzero = 0, group = 0; // group 0: none
    bool unprofiled() const { return I == 0 && F == 0; }
    // Floating, no directive, width mode 0 or 1, a profiled format: its fraction bits may be searched.
    bool free() const { return is_float && !directive && (mode == 0 || mode == 1) && I + F > 0; }
};

struct Division {
    int target, left, right;
};

struct Tables {
    Options opt;
    std::vector<VarRecord> vars;      // in table order
    std::vector<int> index;           // variable number -> position in vars, -1 when absent
    std::vector<long double> vbounds; // 4 per position: the profiled bounds
    std::vector<char> has_vbounds;
    std::vector<Division> divisions;
    int blocks = 0; // blocks of the block information
    std::vector<std::string> warnings;

    const VarRecord *find(int no) const {
        return no >= 0 && no < (int)index.size() && index[no] >= 0 ? &vars[index[no]] : nullptr;
    }
};

// Parses the error-rate text as the inserter does: V or V:m relative (V/100),
// V:a absolute. False for a text the inserter would refuse.
bool parse_erate(const std::string &text, double *value, bool *absolute);

// The simulation format of a record: unprofiled and kept-floating records run
// unquantised in their C type; integer records are W = I bits.
Format record_format(const VarRecord &v, int hw);

// Each reader returns false with a message "<file>:<line>: ..." in *error for
// a line it refuses: a NUL byte, an over-long line, a wrong word count, a
// number that is malformed or outside what the inserter writes. What the
// tables disagree on (a bound or a division of an unknown variable) is a
// warning.
bool read_simopt(const std::string &path, Options *opt, std::string *error);
bool read_simvar(const std::string &path, Tables *t, std::string *error);
bool read_simvaldata(const std::string &path, Tables *t, std::string *error);
bool read_simexp(const std::string &path, Tables *t, std::string *error);
bool read_bs2_info(const std::string &path, Tables *t, std::string *error);

// The largest variable number a variable table of that many records may use.
long long simvar_number_limit(size_t records);

// The settings the environment may give the run: 0 for one not set (or set
// to the empty text).
struct EnvSettings {
    int lanes = 0;       // BVNSIM_LANES: at most this many lanes, 1 to max_lanes
    double deadline = 0; // BVNSIM_DEADLINE: seconds a later run may take, above 0
    double memory = 0;   // BVNSIM_MEM: megabytes the value arena may take, above 0 and below 4096
};
// False with the message for a setting that is not a number in its range.
bool read_env_settings(int max_lanes, EnvSettings *s, std::string *error);

// All tables of qel_work/ under dir; false with the message of the first setup error.
bool read_tables(const std::string &dir, Tables *t, std::string *error);

} // namespace bvnsim
