// Math calls in converted code: each becomes an integer qel_<f>_hw call told
// the fraction bits of its arguments and result, and the first call of each
// function appends its tables and template to qel_math_hw.h.
//
// The table: small designs elaborated by the real front end, formats and
// table files written by hand, ostrin run as the driver runs it; the header's
// sections and the converted statements are compared. The end-to-end case:
// a design calling eight math functions through the whole chain, built -m32
// and 64-bit, must print what the simulation printed, with integer-only code.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fp_instructions.h"
#include "testutil.h"

namespace {

using testutil::run;

std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

// The module function's body and its extra declarations vary; the bench
// around it stays.
std::string design(const std::string &head, const std::string &body) {
    return head + "\nvoid m(double *out, double x)\n{\n    double y, z;\n" + body +
           "    *out = y + z;\n}\nint check(double v) { return v > 100.0; }\n"
           "int main(int argc, char *argv[])\n{\n    double v;\n    m(&v, 0.5); //brivan module\n"
           "    check(v); //brivan evFunc\n    printf(\"%.17g\\n\", v);\n    return 0;\n}\n";
}

const char kFormats[] = "!x 2 12 sfloat 4 m a.c 1 1 1 1 ;\n!y 2 13 sfloat 4 m a.c 1 1 1 1 ;\n"
                        "!z 2 14 sfloat 4 m a.c 1 1 1 1 ;\n!v 4 10 sfloat 4 main a.c 1 1 1 1 ;\n";

const std::map<std::string, std::string> kDesigns = {
    // Three sin calls, a cos, a constant argument and a call statement.
    {"trig", design("#include <stdio.h>\n#include <math.h>",
                    "    y = sin(x);\n    z = sin(y);\n    y = cos(z);\n    z = sin(x);\n    sin(x);\n"
                    "    y = fabs(2.0);\n")},
    // f spellings: sections and tables are named as called, calls by the
    // function; coshf is no math name.
    {"fspell", design("#include <stdio.h>\n#include <math.h>",
                      "    y = floorf(x);\n    z = floor(y);\n    y = sinf(z);\n    z = sin(y);\n"
                      "    y = coshf(z);\n")},
    // A function of the design named like a math function is a user call.
    {"user", design("#include <stdio.h>\ndouble sqrt(double w) { return w * 0.5; }", "    y = sqrt(x);\n    z = y;\n")},
    // A one-argument atan2, declared by the design itself.
    {"arity", design("#include <stdio.h>\ndouble atan2(double w);", "    y = atan2(x);\n    z = y;\n")},
};

const char kSinDef[] = "/* def sin */\n";

class OstrinMath : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const auto &[name, source] : kDesigns) {
            auto *dir = new testutil::ScratchDir();
            elaborated_[name] = dir;
            testutil::write_file(dir->file("a.c"), source);
            testutil::RunResult r =
                run(env() + "brivan a.c && lumbra qel_work/elb/elb_norvik.cdfg qel_work/lumbra.cdfg && "
                            "cp qel_work/elb/elb_norvik.cdfg qel_work/fix/fix_norvik.cdfg && mkdir -p qel_work/sim",
                    dir->path());
            ASSERT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
            testutil::write_file(dir->file("qel_work/result.pfl"),
                                 std::string(kFormats) + (name == "user" ? "!w 2 12 sfloat 4 sqrt a.c 1 1 1 1 ;\n"
                                                                           "!sqrt 2 13 sfloat 4 sqrt a.c 1 1 1 1 ;\n"
                                                                         : ""));
            testutil::write_file(dir->file("qel_work/blktab.lst"), "");
            for (const char *f : {"sin", "cos", "sinf", "atan2"})
                testutil::write_file(dir->file(std::string("qel_work/sim/qel_") + f + "_sw.def"),
                                     std::string("/* def ") + f + " */\n");
        }
    }
    static void TearDownTestSuite() {
        for (auto &[name, dir] : elaborated_) delete dir;
        elaborated_.clear();
    }
    static std::map<std::string, testutil::ScratchDir *> elaborated_;
};

std::map<std::string, testutil::ScratchDir *> OstrinMath::elaborated_;

struct Case {
    const char *label;
    const char *design;
    std::string options;
    std::string setup;                  // shell commands run first in the copy
    int status;
    std::string message;                // the start of standard output
    const char *header;                 // path under qel_work/c/, or null: no header at all
    std::vector<std::string> sections;  // in this order in the header, each once
    std::vector<std::string> absent;    // nowhere in the header
    std::vector<std::string> statements; // in the converted C
};

// A hand-made graph: the argument of the first sin call made an addition
// (the front end never leaves one there).
const char kExpressionArgument[] =
    "cdfgtool dump qel_work/fix/fix_norvik.cdfg d.txt && "
    "awk '/ATTR_STRING\\)\\/sin$/ && !s { s = 1 } "
    "s == 1 && /^Cnst +: 342\\(DFG_INPUT_VAR\\)/ { s = 2; print \"Cnst    : 305(DFG_OPERATION)\"; "
    "for (i = 0; i < 3; i++) { getline; print } getline; print \"AttrCnt : 1\"; getline; getline; "
    "print \"  AttrId/Kind/value : 1(DfgOpe_TYPE)/2(ATTR_INT)/14(CALC_Add)\"; next } { print }' d.txt > e.txt && "
    "! cmp -s d.txt e.txt && cdfgtool asm e.txt qel_work/fix/fix_norvik.cdfg";

const std::string kGuardOpen = "#ifndef __QEL_MATH_HEAD__\n#define __QEL_MATH_HEAD__\n\n\n";
const std::string kGuardClose = "#endif /* !__QEL_MATH_HEAD__ */\n\n\n";
const char kTmplSin[] = "/* qel_sin_c.tmpl ";
const char kTmplCos[] = "/* qel_cos_c.tmpl ";
const char kTmplFabs[] = "/* qel_fabs_c.tmpl ";

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(OstrinMath, HeaderAssemblyAndCallShapes) {
    const std::string missing_def = "error: can not read './qel_work/sim/qel_sin_sw.def' for the math header.\n";
    const Case cases[] = {
        {"first use order, one section per function",
         "trig", "", "", 0, "warning: constant '2.0'", "qel_math_hw.h",
         {"/* def sin */\n", kTmplSin, "/* def cos */\n", kTmplCos, "#define FABSTBL_INT\n", kTmplFabs},
         {"qel_fabs_sw.def", "def fabs"},
         {"y = qel_sin_hw( x, 12, 13 ) ;", "z = qel_sin_hw( y, 13, 14 ) ;", "y = qel_cos_hw( z, 14, 13 ) ;",
          "z = qel_sin_hw( x, 12, 14 ) ;", "\n    qel_sin_hw( x, 12, 0 ) ;",
          "y = qel_fabs_hw( __brivan_cnst_000000_c_, 29, 13 ) ;", "int __brivan_cnst_000000_c_ = 1073741824;"}},
        {"64-bit values: no define line for the exact functions",
         "trig", "-max 64", "", 0, "warning: constant '2.0'", "qel_math_hw.h",
         {"/* def sin */\n", kTmplSin, "/* def cos */\n", kTmplCos, kTmplFabs}, {"TBL_INT"},
         {"y = qel_fabs_hw( __brivan_cnst_000000_c_, 61, 13 ) ;"}},
        {"prefix", "trig", "-prefix p_", "", 0, "warning: constant '2.0'", "p_qel_math_hw.h",
         {"/* def sin */\n", kTmplSin}, {}, {"y = qel_sin_hw( x, 12, 13 ) ;"}},
        {"standard math: library calls, no header",
         "trig", "-stdmath", "", 0, "", nullptr, {}, {},
         {"y = __syn_ftoi2( sin( __syn_itof( x, 12 ) ), 2, 13, __FIX_RND, __FIX_SAT ) ;"}},
        {"f spellings",
         "fspell", "", "", 0, "", "qel_math_hw.h",
         {"#define FLOORFTBL_INT\n/* qel_floorf_c.tmpl ", "/* def sinf */\n/* qel_sinf_c.tmpl "},
         {"def sin */", "qel_floor_c.tmpl", "qel_sin_c.tmpl", "FLOORTBL_INT", "coshf"},
         {"y = qel_floor_hw( x, 12, 13 ) ;", "z = qel_floor_hw( y, 13, 14 ) ;", "y = qel_sin_hw( z, 14, 13 ) ;",
          "z = qel_sin_hw( y, 13, 14 ) ;", "y = __syn_ftoi2( coshf( __syn_itof( z, 14 ) ), 2, 13, __FIX_RND, __FIX_SAT ) ;"}},
        {"f spelling at 64 bits", "fspell", "-max 64", "", 0, "", "qel_math_hw.h",
         {"/* qel_floorf_c.tmpl ", "/* def sinf */\n/* qel_sinf_c.tmpl "}, {"TBL_INT"}, {}},
        {"a design function named sqrt", "user", "", "", 0, "", nullptr, {}, {}, {"y = sqrt( x ) ;"}},
        {"one argument for atan2", "arity", "", "", 255, "error: a.c:", nullptr, {}, {}, {}},
        {"an argument that is an expression", "trig", "", kExpressionArgument, 255,
         "error: a.c:6: argument 1 of the call of 'sin' is neither a variable nor a constant.\n", nullptr, {}, {}, {}},
        {"missing table file", "trig", "", "rm qel_work/sim/qel_sin_sw.def", 255, "", nullptr, {}, {}, {}},
        {"missing template", "trig", "", "export BRIVAN=/no/such/installation", 255, "", nullptr, {}, {}, {}},
        {"missing table file of a later function", "trig", "", "rm qel_work/sim/qel_cos_sw.def", 255,
         "error: can not read './qel_work/sim/qel_cos_sw.def'", nullptr, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        testutil::ScratchDir dir;
        std::filesystem::copy(elaborated_.at(c.design)->path(), dir.path(), std::filesystem::copy_options::recursive);
        std::string setup = c.setup.empty() ? "" : c.setup + "; ";
        testutil::RunResult r = run(env() + setup +
                                        "ostrin -ic qel_work/fix/fix_norvik.cdfg -oc qel_work/c/ansi_norvik.cdfg "
                                        "-rnd r -ovf s " + c.options,
                                    dir.path());
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        std::string message = c.message;
        if (c.setup.rfind("rm qel_work/sim/qel_sin", 0) == 0) message = missing_def;
        if (c.setup.rfind("export BRIVAN", 0) == 0)
            message = "error: can not read '/no/such/installation/libbrivan/template/qel_sin_c.tmpl' for the math header.\n";
        EXPECT_EQ(r.out.substr(0, message.size()), message) << r.out;
        // Nothing half-written: a failed run leaves neither graph nor header.
        EXPECT_EQ(testutil::file_exists(dir.file("qel_work/c/ansi_norvik.cdfg")), c.status == 0);
        for (const char *name : {"qel_math_hw.h", "p_qel_math_hw.h"}) {
            bool expected = c.header && std::string(c.header) == name;
            EXPECT_EQ(testutil::file_exists(dir.file(std::string("qel_work/c/") + name)), expected) << name;
        }
        if (c.header) {
            std::string header = testutil::read_file(dir.file(std::string("qel_work/c/") + c.header));
            EXPECT_EQ(header.rfind(kGuardOpen + c.sections.front(), 0), 0u) << header.substr(0, 200);
            ASSERT_GE(header.size(), kGuardClose.size());
            EXPECT_EQ(header.substr(header.size() - kGuardClose.size()), kGuardClose);
            EXPECT_EQ(count(header, "__QEL_MATH_HEAD__"), 3u);
            size_t at = 0;
            for (const std::string &s : c.sections) {
                EXPECT_EQ(count(header, s), 1u) << s;
                size_t found = header.find(s, at);
                EXPECT_NE(found, std::string::npos) << "out of order: " << s;
                if (found != std::string::npos) at = found;
            }
            for (const std::string &s : c.absent) EXPECT_EQ(header.find(s), std::string::npos) << s;
        }
        if (c.status != 0) continue;
        r = run(env() + "gastor -notitle qel_work/c/ansi_norvik.cdfg out.c", dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string converted = testutil::read_file(dir.file("out.c"));
        for (const std::string &s : c.statements) EXPECT_NE(converted.find(s), std::string::npos) << s << "\n" << converted;
    }
}

// ---- Through the whole chain --------------------------------------------------------

const char kPolar[] = R"(#include <stdio.h>
#include <math.h>

void polar(double *out, double x, double y)
{
    double r, a, s, c, p, f, m, q;
    int e;
    r = sqrt(x * x + y * y);
    a = atan2(y, x);
    s = sin(a);
    c = cos(a);
    p = pow(r, 2.0);
    f = fabs(x - y);
    q = floor(f);
    m = frexp(r, &e);
    out[0] = r;
    out[1] = a;
    out[2] = s * c;
    out[3] = p;
    out[4] = f + q;
    out[5] = m + e;
}

int check(double *v)
{
    return v[0] > 100.0;
}

int main(int argc, char *argv[])
{
    double out[6];
    double x, y;
    int i, k;
    for (i = 0; i < 24; i++) {
        x = (i % 5) * 0.25 - 0.5;
        y = (i % 7) * 0.125 + 0.0625;
        polar(out, x, y); //brivan module
        check(out); //brivan evFunc
        for (k = 0; k < 6; k++)
            printf("%.17g\n", out[k]);
    }
    return 0;
}
)";

// The other fourteen functions and an f spelling, with 64-bit values: the
// exact functions get no define line there.
const char kTrans[] = R"(#include <stdio.h>
#include <math.h>

void trans(double *out, double x, double y)
{
    double t, as, ac, at, ex, lg, l10, ce, fm, ld, mf, ip, sh, ch, th, sf;
    t = tan(x);
    as = asin(x);
    ac = acos(x);
    at = atan(y);
    ex = exp(x);
    lg = log(y);
    l10 = log10(y);
    ce = ceil(y);
    fm = fmod(y, x);
    ld = ldexp(x, 3);
    mf = modf(y, &ip);
    sh = sinh(x);
    ch = cosh(x);
    th = tanh(y);
    sf = sqrtf(y);
    out[0] = t + as;
    out[1] = ac + at;
    out[2] = ex + lg;
    out[3] = l10 + ce;
    out[4] = fm + ld;
    out[5] = mf + ip;
    out[6] = sh + ch;
    out[7] = th + sf;
}

int check(double *v)
{
    return v[0] > 100.0;
}

int main(int argc, char *argv[])
{
    double out[8];
    double x, y;
    int i, k;
    for (i = 0; i < 16; i++) {
        x = (i % 5) * 0.125 - 0.25;
        y = (i % 7) * 0.375 + 0.5;
        trans(out, x, y); //brivan module
        check(out); //brivan evFunc
        for (k = 0; k < 8; k++)
            printf("%.17g\n", out[k]);
    }
    return 0;
}
)";

struct ChainCase {
    const char *name; // file base name and module function
    const char *source;
    size_t lines;     // printed by the design
    std::string options;
    std::vector<const char *> sections; // called names, in first-use order
    std::vector<std::string> header_has, header_lacks, converted_has;
    bool unoptimised_check; // the instruction check also without inlining
};

// The lines the simulation program printed last: the driver replays the
// written run's output just before its verdict line.
std::string simulated_output(const std::string &driver_output, size_t count) {
    size_t verdict = driver_output.find("\nbvnsim: ");
    if (verdict == std::string::npos) return "";
    std::vector<std::string> lines;
    size_t start = 0;
    std::string text = driver_output.substr(0, verdict + 1);
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (lines.size() < count) return "";
    std::string out;
    for (size_t i = lines.size() - count; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

// Every function of a disassembly whose name starts with one of the prefixes.
std::vector<std::string> functions_named(const std::string &dis, std::initializer_list<const char *> prefixes) {
    std::vector<std::string> found;
    for (const char *prefix : prefixes) {
        std::string open = std::string("<") + prefix;
        for (size_t p = dis.find(open); p != std::string::npos; p = dis.find(open, p + 1)) {
            size_t end = dis.find(">:", p);
            if (end != std::string::npos && dis.find('\n', p) > end) found.push_back(dis.substr(p + 1, end - p - 1));
        }
    }
    return found;
}

void run_chain(const ChainCase &c) {
    testutil::ScratchDir dir;
    const std::string file = std::string(c.name) + ".c";
    testutil::write_file(dir.file(file), c.source);
    testutil::RunResult r = run(env() + "brivan -all_ansic " + c.options + " " + file, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string simulated = simulated_output(r.out, c.lines);
    ASSERT_FALSE(simulated.empty()) << r.out;

    std::string header = testutil::read_file(dir.file("c/qel_math_hw.h"));
    ASSERT_EQ(header.rfind(kGuardOpen + "/* qel_" + c.sections.front() + "_sw.def ", 0), 0u) << header.substr(0, 300);
    EXPECT_EQ(header.substr(header.size() - kGuardClose.size()), kGuardClose);
    for (const std::string &s : c.header_has) EXPECT_NE(header.find(s), std::string::npos) << s;
    for (const std::string &s : c.header_lacks) EXPECT_EQ(header.find(s), std::string::npos) << s;
    size_t at = 0;
    for (const char *f : c.sections) {
        std::string section = std::string("/* qel_") + f + "_c.tmpl ";
        size_t found = header.find(section);
        ASSERT_NE(found, std::string::npos) << f;
        EXPECT_GE(found, at) << "out of first-use order: " << f;
        EXPECT_EQ(count(header, section), 1u) << f;
        at = found;
    }
    std::string converted = testutil::read_file(dir.file("c/result_" + file));
    EXPECT_NE(converted.find("#include \"fix_b.h\"\n#include \"qel_math_hw.h\"\n"), std::string::npos) << converted;
    for (const std::string &s : c.converted_has) EXPECT_NE(converted.find(s), std::string::npos) << s << converted;

    const std::string flags = " -std=gnu99 -Wall -Werror=implicit-function-declaration "
                              "-Werror=incompatible-pointer-types -Werror=int-conversion ";
    for (const char *target : {"-m32", "-m64"}) {
        // Optimised for the printed values; without inlining for the
        // instruction check, so that every qel_ and fix_ function is seen.
        std::string object = c.unoptimised_check ? "plain.o" : "fixed.o";
        r = run(std::string("gcc ") + target + flags + "-O2 -c c/result_" + file + " -o fixed.o && gcc " + target +
                    " fixed.o -o fixed -lm && ./fixed > fixed.out && " +
                    (c.unoptimised_check ? std::string("gcc ") + target + flags + "-O1 -fno-inline -c c/result_" +
                                               file + " -o plain.o && "
                                         : std::string()) +
                    "objdump -d --no-show-raw-insn " + object + " > check.dis",
                dir.path());
        ASSERT_EQ(r.status, 0) << target << "\n" << r.out << r.err;
        EXPECT_EQ(testutil::read_file(dir.file("fixed.out")), simulated) << target;
        std::string dis = testutil::read_file(dir.file("check.dis"));
        std::vector<std::string> functions = functions_named(dis, {"qel_", "fix_"});
        if (c.unoptimised_check) {
            EXPECT_GT(functions.size(), c.sections.size()) << dis.substr(0, 2000);
        }
        functions.push_back(c.name);
        for (const std::string &f : functions) EXPECT_EQ(fpcheck::floating_point_in(dis, f), "") << target << " " << f;
    }
}

const std::vector<const char *> kPolarSections{"sqrt", "atan2", "sin", "cos", "pow", "fabs", "floor", "frexp"};

TEST(OstrinMathEndToEnd, PolarWithTables) {
    run_chain({"polar", kPolar, 24 * 6, "", kPolarSections, {"#define QEL_SIN_TBL 1", "#define FABSTBL_INT\n"}, {},
               // The pointer argument of frexp is the integer variable itself.
               {"&e, 0, "}, true});
}

TEST(OstrinMathEndToEnd, PolarWithoutTables) {
    // The instruction check of the functions apart ran with tables; here the
    // optimised object is checked.
    run_chain({"polar", kPolar, 24 * 6, "-n_mathtbl off", kPolarSections, {"#define QEL_SIN_TBL 0"}, {}, {}, false});
}

TEST(OstrinMathEndToEnd, TranscendentalsAt48Bits) {
    run_chain({"trans", kTrans, 16 * 8, "-max 48",
               {"tan", "asin", "acos", "atan", "exp", "log", "log10", "ceil", "fmod", "ldexp", "modf", "sinh", "cosh",
                "tanh", "sqrtf"},
               {"/* qel_sqrtf_sw.def "}, {"TBL_INT", "qel_sqrt_c.tmpl"},
               {"long long t;", "sf = qel_sqrt_hw( y, ", "&ip, "}, false});
}

} // namespace
