// What the template tests share: the functions and their shapes, the .def
// text the simulation writes (built here from the same core entries), the
// core's own result for a call, random calls, and the floating-point
// instruction check of a disassembly.
#pragma once

#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "qel_core.h"
#include "testutil.h"

namespace tmpl {

enum Kind { ONE, TWO, SPLIT };

struct Fn {
    const char *f;
    Kind kind;
};

// The 22 functions, in dasvik's table order.
inline const std::vector<Fn> &functions() {
    static const std::vector<Fn> fns = {
        {"fabs", ONE},  {"pow", TWO},   {"ldexp", TWO}, {"modf", SPLIT}, {"frexp", SPLIT}, {"fmod", TWO},
        {"sqrt", ONE},  {"exp", ONE},   {"log10", ONE}, {"log", ONE},    {"cos", ONE},     {"sin", ONE},
        {"tan", ONE},   {"acos", ONE},  {"asin", ONE},  {"atan", ONE},   {"atan2", TWO},   {"sinh", ONE},
        {"cosh", ONE},  {"tanh", ONE},  {"floor", ONE}, {"ceil", ONE}};
    return fns;
}

inline std::string upper(std::string s) {
    for (char &c : s) c = (char)toupper((unsigned char)c);
    return s;
}

inline bool has_table(const std::string &f) {
    return f == "sin" || f == "cos" || f == "tan" || f == "asin" || f == "acos" || f == "atan" || f == "atan2";
}

// A table setting of one function: SIZE, BITS, PERIOD (sin and cos only).
struct Table {
    int size = 0, bits = 0, period = 0;
    std::vector<long long> entries;
};

inline int table_kind(const std::string &f) {
    if (f == "sin") return QEL_TBL_SIN;
    if (f == "cos") return QEL_TBL_COS;
    if (f == "tan") return QEL_TBL_TAN;
    if (f == "asin" || f == "acos") return QEL_TBL_ASIN;
    return QEL_TBL_ATAN;
}

// Settings that differ per function, so that a template passing another
// function's size, bits or period is caught.
inline Table table_for(const std::string &f) {
    static const std::map<std::string, std::vector<int>> set = {
        {"sin", {64, 24, 90}}, {"cos", {128, 16, 360}}, {"tan", {64, 32, 0}},  {"asin", {64, 16, 0}},
        {"acos", {128, 24, 0}}, {"atan", {64, 24, 0}},  {"atan2", {128, 32, 0}}};
    Table t;
    auto it = set.find(f);
    if (it == set.end()) return t;
    t.size = it->second[0];
    t.bits = it->second[1];
    t.period = it->second[2];
    for (int j = 0; j <= t.size; ++j) t.entries.push_back(qel_core_tbl_entry(table_kind(f), j, t.size, t.bits, t.period));
    return t;
}

// The .def of a called name as the simulation writes it; with tables off (or
// for a function without one) only the guard and QEL_<F>_TBL 0.
inline std::string def_text(const std::string &called, const std::string &f, bool tables) {
    std::string F = upper(f), s = "/* qel_" + called + "_sw.def - written by the simulation run-time */\n";
    s += "#ifndef QEL_DEF_" + F + "\n#define QEL_DEF_" + F + " 1\n";
    Table t = tables ? table_for(f) : Table();
    if (!t.size) return s + "#define QEL_" + F + "_TBL 0\n#endif\n";
    s += "#ifndef QEL_TBL_ATTR\n#if defined(__GNUC__)\n#define QEL_TBL_ATTR __attribute__((unused))\n#else\n"
         "#define QEL_TBL_ATTR\n#endif\n#endif\n";
    s += "#define QEL_" + F + "_TBL 1\n#define QEL_" + F + "_TBL_SIZE " + std::to_string(t.size) + "\n";
    s += "#define QEL_" + F + "_TBL_BITS " + std::to_string(t.bits) + "\n";
    if (t.period) s += "#define QEL_" + F + "_TBL_PERIOD " + std::to_string(t.period) + "\n";
    s += "QEL_TBL_ATTR static const long long qel_" + f + "_tbl[" + std::to_string(t.size + 1) + "] = {\n";
    for (size_t j = 0; j < t.entries.size(); ++j)
        s += (j % 8 == 0 ? "  " : " ") + std::to_string(t.entries[j]) + "LL," + (j % 8 == 7 ? "\n" : "");
    return s + "\n};\n#endif\n";
}

// The core's result for one call; tables as the .def of that function gives them.
inline long long core_call(const std::string &f, long long a, int fa, long long b, int fb, int fr, bool tables,
                           long long *second) {
    static std::map<std::string, Table> cache;
    Table *t = nullptr;
    if (tables && has_table(f)) {
        if (!cache.count(f)) cache[f] = table_for(f);
        t = &cache[f];
    }
    *second = 0;
    if (f == "fabs") return qel_core_fabs(a, fa, fr);
    if (f == "pow") return qel_core_pow(a, fa, b, fb, fr);
    if (f == "ldexp") return qel_core_ldexp(a, fa, b, fb, fr);
    if (f == "modf") return qel_core_modf(a, fa, second, fb, fr);
    if (f == "frexp") return qel_core_frexp(a, fa, second, fb, fr);
    if (f == "fmod") return qel_core_fmod(a, fa, b, fb, fr);
    if (f == "sqrt") return qel_core_sqrt(a, fa, fr);
    if (f == "exp") return qel_core_exp(a, fa, fr);
    if (f == "log10") return qel_core_log10(a, fa, fr);
    if (f == "log") return qel_core_log(a, fa, fr);
    if (f == "cos") return t ? qel_core_cos_t(a, fa, fr, t->entries.data(), t->size, t->bits, t->period) : qel_core_cos(a, fa, fr);
    if (f == "sin") return t ? qel_core_sin_t(a, fa, fr, t->entries.data(), t->size, t->bits, t->period) : qel_core_sin(a, fa, fr);
    if (f == "tan") return t ? qel_core_tan_t(a, fa, fr, t->entries.data(), t->size, t->bits) : qel_core_tan(a, fa, fr);
    if (f == "acos") return t ? qel_core_acos_t(a, fa, fr, t->entries.data(), t->size, t->bits) : qel_core_acos(a, fa, fr);
    if (f == "asin") return t ? qel_core_asin_t(a, fa, fr, t->entries.data(), t->size, t->bits) : qel_core_asin(a, fa, fr);
    if (f == "atan") return t ? qel_core_atan_t(a, fa, fr, t->entries.data(), t->size, t->bits) : qel_core_atan(a, fa, fr);
    if (f == "atan2")
        return t ? qel_core_atan2_t(a, fa, b, fb, fr, t->entries.data(), t->size, t->bits) : qel_core_atan2(a, fa, b, fb, fr);
    if (f == "sinh") return qel_core_sinh(a, fa, fr);
    if (f == "cosh") return qel_core_cosh(a, fa, fr);
    if (f == "tanh") return qel_core_tanh(a, fa, fr);
    if (f == "floor") return qel_core_floor(a, fa, fr);
    return qel_core_ceil(a, fa, fr);
}

// One call: function index into functions(), operands and fractions (fb is the
// second result's fraction for modf and frexp).
struct Call {
    int k;
    long long a, b;
    int fa, fb, fr;
};

// Random calls, `per` for each function: operands of `bits` bits (mostly small
// magnitudes, some full width), fractions from a set that reaches past the width.
inline std::vector<Call> random_calls(int per, int bits, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::vector<Call> calls;
    const int fracs[] = {0, 4, 8, 16, 20, 24, 30, -2};
    auto operand = [&](int fraction) {
        int mag = (int)(rng() % 4) == 0 ? bits - 1 : fraction + 3 + (int)(rng() % 3);
        if (mag > bits - 1) mag = bits - 1;
        if (mag < 1) mag = 1;
        long long v = (long long)(rng() >> (64 - mag));
        return rng() % 2 ? -v : v;
    };
    for (size_t k = 0; k < functions().size(); ++k)
        for (int i = 0; i < per; ++i) {
            Call c;
            c.k = (int)k;
            c.fa = fracs[rng() % 8];
            c.fb = fracs[rng() % 8];
            c.fr = fracs[rng() % 7] + (bits > 32 ? (int)(rng() % 24) : 0);
            c.a = operand(c.fa);
            c.b = std::string(functions()[k].f) == "ldexp" ? (long long)(rng() % 17) - 8 : operand(c.fb);
            if (std::string(functions()[k].f) == "ldexp") c.fb = 0;
            calls.push_back(c);
        }
    return calls;
}

inline std::string calls_text(const std::vector<Call> &calls) {
    std::ostringstream s;
    for (const Call &c : calls) s << c.k << ' ' << c.a << ' ' << c.fa << ' ' << c.b << ' ' << c.fb << ' ' << c.fr << '\n';
    return s.str();
}

// Lines of the disassembly (objdump -d) holding an x87 or scalar/packed
// floating-point SSE instruction; integer code may still move data through xmm
// registers.
inline std::vector<std::string> fp_instructions(const std::string &disassembly) {
    static const std::regex fp("f[a-z]+|cvt[a-z0-9]*|(add|sub|mul|div|sqrt|min|max)[sp][sd]|u?comis[sd]");
    std::vector<std::string> found;
    std::istringstream lines(disassembly);
    std::string line;
    while (std::getline(lines, line)) {
        size_t tab1 = line.find('\t'), tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) continue;
        std::string mnemonic = line.substr(tab2 + 1);
        mnemonic = mnemonic.substr(0, mnemonic.find(' '));
        if (std::regex_match(mnemonic, fp)) found.push_back(line);
    }
    return found;
}

// main.c of a batch program: reads calls from standard input and prints the
// two results of call(), which the dispatcher unit defines.
inline std::string driver_main(const std::string &includes) {
    return "#include <stdio.h>\n" + includes +
           "long long call(int k, long long a, int fa, long long b, int fb, int fr, long long *s);\n"
           "int main(void) {\n    int k, fa, fb, fr;\n    long long a, b, s;\n"
           "    while (scanf(\"%d %lld %d %lld %d %d\", &k, &a, &fa, &b, &fb, &fr) == 6) {\n"
           "        long long q = call(k, a, fa, b, fb, fr, &s);\n"
           "        printf(\"%lld %lld\\n\", q, s);\n    }\n    return 0;\n}\n";
}

// Runs ./t in dir on the calls and compares each pair of results with
// expect(call, &q, &s); reports the first ten differences.
template <class Expect> void expect_results(const testutil::ScratchDir &dir, const std::vector<Call> &calls, Expect expect) {
    testutil::write_file(dir.file("calls.txt"), calls_text(calls));
    auto r = testutil::run("./t < calls.txt", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    int mismatches = 0;
    for (const Call &c : calls) {
        long long q = 0, s = 0, q_ref, s_ref;
        ASSERT_TRUE(out >> q >> s) << "output ends early";
        expect(c, &q_ref, &s_ref);
        if ((q != q_ref || s != s_ref) && ++mismatches <= 10)
            ADD_FAILURE() << functions()[c.k].f << "(" << c.a << "@" << c.fa << ", " << c.b << "@" << c.fb << ") at "
                          << c.fr << ": " << q << " " << s << ", the core gives " << q_ref << " " << s_ref;
    }
    EXPECT_EQ(mismatches, 0);
}

// Expects the object file in dir to hold no floating-point instruction.
inline void expect_no_fp(const testutil::ScratchDir &dir, const std::string &object) {
    auto d = testutil::run("objdump -d " + object, dir.path());
    ASSERT_EQ(d.status, 0) << d.err;
    auto fp = fp_instructions(d.out);
    EXPECT_TRUE(fp.empty()) << fp.size() << " floating-point instructions, first: " << fp[0];
}

inline std::string template_text(const std::string &name) { return testutil::read_file(std::string(TEMPLATES_DIR) + "/" + name); }

} // namespace tmpl
