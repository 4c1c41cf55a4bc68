#include "outputs.h"

#include <array>
#include <cmath>
#include <map>
#include <cstdio>

#include "../mathcore/qel_core.h"
#include "pfl_record.h"

namespace bvnsim {

namespace {

std::string float_text(double v) {
    std::string s;
    bvnsim_pfl::pfl_append_float(v, s);
    return s;
}

char rnd_letter(int rnd) { return "trecf"[rnd >= 0 && rnd <= 4 ? rnd : 0]; }

std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return s;
}

// The function a math name stands for ("sinf" is "sin").
std::string base_function(const std::string &called) {
    static const char *const twenty_two[] = {"acos", "asin", "atan", "atan2", "ceil", "cos",   "cosh", "exp",
                                             "fabs", "floor", "fmod", "frexp", "ldexp", "log", "log10", "modf",
                                             "pow",  "sin",   "sinh", "sqrt",  "tan",  "tanh"};
    for (const char *f : twenty_two)
        if (called == f) return called;
    return called.substr(0, called.size() - 1);
}

// Bits that hold every value of [lo, hi] (two's complement with a sign bit, or
// plain for unsigned).
int range_bits(long double lo, long double hi, bool uns) {
    int I = 1;
    if (uns)
        while (I < 200 && hi >= std::ldexp(1.0L, I)) ++I;
    else
        while (I < 200 && (lo < -std::ldexp(1.0L, I - 1) || hi >= std::ldexp(1.0L, I - 1))) ++I;
    return I;
}

} // namespace

const char *const kMathNames[41] = {"acos",  "asin",  "atan",   "atan2", "ceil",   "cos",    "cosh",  "exp",   "fabs",
                                     "floor", "fmod",  "frexp",  "ldexp", "log",    "log10",  "modf",  "pow",   "sin",
                                     "sinh",  "sqrt",  "tan",    "tanh",  "acosf",  "asinf",  "atan2f", "atanf", "ceilf",
                                     "cosf",  "expf",  "fabsf",  "floorf", "fmodf", "frexpf", "ldexpf", "log10f", "logf",
                                     "modff", "powf",  "sinf",   "sqrtf", "tanf"};

void result_format(const VarRecord &v, const VarResult &r, const Options &opt, int *I, int *F) {
    *I = v.I;
    *F = v.F;
    if (!v.unprofiled()) return;
    *I = 1 + range_bits(r.r[3], r.r[0], v.uns != 0);
    int type_width = ctype_bits(v.vtype);
    if (!v.is_float) {
        if (*I > type_width) *I = type_width;
        *F = 0;
        return;
    }
    int W = type_width < opt.max ? type_width : opt.max;
    if (*I > W) *I = W;
    *F = W - *I;
    if (*F > 48) *F = 48;
    if (*I + *F >= 64 && *F > 2) *F -= 2;
}

bool result_pfl_text(const Tables &t, const std::vector<VarResult> &res, std::string *out, std::string *bad) {
    for (size_t i = 0; i < t.vars.size(); ++i) {
        const VarRecord &v = t.vars[i];
        const VarResult &r = res[i];
        bvnsim_pfl::PflRecord rec;
        rec.overflow = r.overflows > 0;
        rec.name = v.name;
        rec.function = v.func == "$" ? "_GLOBAL_" : v.func;
        rec.file = v.file;
        rec.line = v.line;
        result_format(v, r, t.opt, &rec.int_bits, &rec.frac_bits);
        rec.is_unsigned = v.uns != 0;
        rec.is_float = v.is_float != 0;
        if (rec.is_float && t.opt.hw != 2 && v.mode != 0) {
            rec.width_mode = v.mode;
            rec.shift = v.shift;
        }
        bool exact = record_format(v, t.opt.hw).kind == FK_EXACT;
        for (int k = 0; k < 4; ++k)
            rec.bound[k] = r.assignments == 0 ? t.vbounds[i * 4 + k] : (exact ? r.r[k] : r.q[k]);
        if (!bvnsim_pfl::pfl_append_record(rec, *out)) {
            *bad = v.name;
            return false;
        }
    }
    return true;
}

std::string erate_text(const Options &opt) { return float_text(opt.erate); }

std::string usedflg_text(const Options &opt, bool rounding_or_overflow) {
    std::string s, wide = opt.max > 32 ? "_longlong" : "";
    if (opt.mul_func) s += "mul_func" + wide + "\n";
    if (opt.mul_dword) s += "mul_dword\n";
    if (opt.div_func) s += "div_func" + wide + "\n";
    if (rounding_or_overflow) s += "rnd_func\n";
    return s;
}

void table_setting(const Options &opt, const std::string &func, int *size, int *bits, int *period) {
    const TableOption *own = nullptr;
    if (func == "sin" || func == "cos")
        own = &opt.costbl;
    else if (func == "tan")
        own = &opt.tantbl;
    else if (func == "asin" || func == "acos")
        own = &opt.acostbl;
    else if (func == "atan")
        own = &opt.atantbl;
    else if (func == "atan2")
        own = &opt.atan2tbl;
    *size = *bits = *period = 0;
    if (!own) return;
    const TableOption *use = own->mode ? own : &opt.mathtbl;
    if (use->mode == 1) return;
    *size = use->mode == 2 ? use->size : 1024;
    *bits = use->mode == 2 ? use->bits : 32;
    *period = use->mode == 2 && use->period ? use->period : 90;
    if (func != "sin" && func != "cos") *period = 0;
}

std::vector<long long> math_table(const Options &opt, const std::string &func) {
    int size, bits, period;
    table_setting(opt, func, &size, &bits, &period);
    if (!size) return std::vector<long long>();
    int kind = func == "sin"                     ? QEL_TBL_SIN
               : func == "cos"                   ? QEL_TBL_COS
               : func == "tan"                   ? QEL_TBL_TAN
               : func == "asin" || func == "acos" ? QEL_TBL_ASIN
                                                  : QEL_TBL_ATAN;
    // sin and sinf, asin and acos, atan and atan2 share their tables: each is computed once
    static std::map<std::array<int, 4>, std::vector<long long>> *made = new std::map<std::array<int, 4>, std::vector<long long>>;
    std::vector<long long> &cached = (*made)[{kind, size, bits, period}];
    if (cached.empty()) {
        cached.resize(size + 1);
        for (int j = 0; j <= size; ++j) cached[j] = qel_core_tbl_entry(kind, j, size, bits, period);
    }
    return cached;
}

std::string def_text(const Options &opt, const std::string &called) {
    std::string f = base_function(called), F = upper(f);
    int size, bits, period;
    table_setting(opt, f, &size, &bits, &period);
    std::string s = "/* qel_" + called + "_sw.def - written by the simulation run-time; tables used by the simulation */\n";
    s += "#ifndef QEL_DEF_" + F + "\n#define QEL_DEF_" + F + " 1\n";
    if (!size) return s + "#define QEL_" + F + "_TBL 0\n#endif\n";
    s += "#ifndef QEL_TBL_ATTR\n#if defined(__GNUC__)\n#define QEL_TBL_ATTR __attribute__((unused))\n#else\n"
         "#define QEL_TBL_ATTR\n#endif\n#endif\n";
    s += "#define QEL_" + F + "_TBL 1 /* 1: the simulation evaluated " + f + " with the table below */\n";
    s += "#define QEL_" + F + "_TBL_SIZE " + std::to_string(size) + "\n";
    s += "#define QEL_" + F + "_TBL_BITS " + std::to_string(bits) + "\n";
    if (period) s += "#define QEL_" + F + "_TBL_PERIOD " + std::to_string(period) + "\n";
    const char *holds = f == "acos" ? " /* asin over [0, 1/2]: acos = pi/2 - asin */"
                        : f == "atan2" ? " /* atan over [0, 1] */"
                                       : "";
    s += "QEL_TBL_ATTR static const long long qel_" + f + "_tbl[" + std::to_string(size + 1) + "] = {" + holds + "\n";
    std::vector<long long> tbl = math_table(opt, f);
    for (size_t j = 0; j < tbl.size(); ++j) {
        char num[32];
        std::snprintf(num, sizeof num, "%lldLL,", tbl[j]);
        s += (j % 8 == 0 ? "  " : " ") + std::string(num) + (j % 8 == 7 || j + 1 == tbl.size() ? "\n" : "");
    }
    return s + "};\n#endif\n";
}

std::string error_file_text(const Tables &t, const std::vector<VarResult> &res, const std::vector<ErrorEntry> &vars,
                            const std::vector<ExpEntry> &exps, const std::string &headline) {
    std::vector<int> cause(t.vars.size(), 0);
    for (const ErrorEntry &e : vars)
        if (const VarRecord *v = t.find(e.no)) cause[t.index[v->no]] |= e.cause;
    // "I F word" of a variable: F is -1 for integers; the word gives sign,
    // rounding and overflow letters
    auto format_words = [&](int no) {
        const VarRecord &v = t.vars[t.index[no]];
        const VarResult &r = res[t.index[no]];
        int I, F;
        result_format(v, r, t.opt, &I, &F);
        std::string word = {v.uns ? 'u' : 's', rnd_letter(r.rnd), r.ovf ? 's' : 'i'};
        return std::to_string(I) + " " + std::to_string(v.is_float ? F : -1) + " " + word;
    };
    std::string s = "# bit-size simulation failed: " + headline + "\n$varsofbits_error\n";
    s += "$erate " + float_text(t.opt.erate) + "\n$etype " + (t.opt.erate_absolute ? "a" : "m") + "\n";
    for (size_t i = 0; i < t.vars.size(); ++i) {
        if (!cause[i]) continue;
        const VarRecord &v = t.vars[i];
        std::string fw = format_words(v.no), word = fw.substr(fw.rfind(' ') + 1), IF = fw.substr(0, fw.rfind(' '));
        s += "$var " + v.name + " " + v.file + " " + v.func + " " + IF + " " + std::to_string(v.no) + " " +
             std::to_string(cause[i]) + " " + word + " " + std::to_string(v.group ? v.group : 1000000 + v.no) + "\n";
    }
    auto operand = [&](int no) { return t.vars[t.index[no]].name + " " + format_words(no); };
    for (const ExpEntry &e : exps) {
        if (!t.find(e.target) || !cause[t.index[e.target]] || !t.find(e.left) || !t.find(e.right)) continue;
        s += std::string("$exp ") + (e.div ? "div " : "mul ") + std::to_string(e.target) + " " +
             std::to_string(cause[t.index[e.target]]) + " " + operand(e.target) + " " + operand(e.left) + " " +
             operand(e.right) + "\n";
    }
    return s + "$end_varsofbits_error\n";
}

} // namespace bvnsim
