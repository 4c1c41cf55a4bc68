// Hardware math calls and the math header: the calls of a real design's
// graph (made by the chain up to the simulation) converted in process in a
// chosen order, the header read back piece by piece, and the assembled
// header compiled with g++ against the AC Datatypes headers and compared
// with libm. The ceil functions are checked the same way on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "in_process.h"
#include "math_calls.h"
#include "testutil.h"

namespace {

// One math call per statement of kern; the tests pick calls by their place.
const char *kDesign = R"(#include <stdio.h>
#include <math.h>
double x = 0.75, y, z, w, d, big = 3.0, mid = 2.0, ip, fr;
int e;
void kern(void) {
    y = cos(x);
    z = cos(y);
    y = sin(x);
    w = ceil(x);
    w = ceil(z);
    y = ceil(w);
    w = fabs(2.5);
    fr = modf(x, &ip);
    y = sqrt(big);
    y = sqrt(mid);
    fr = frexp(x, &e);
    d = atan2(y, x);
    w = fmod(x, z);
    y = pow(x, z);
    w = floor(x);
    y = fabs(z);
}
/* the module call the checker asks for; kern stays unconverted for the tests */
int ticks;
void tick(void) { ticks = ticks + 1; }
int main(int argc, char *argv[]) {
    kern();
    tick(); //brivan module
    printf("%f %f %f %f %f %f %d\n", y, z, w, d, ip, fr, e);
    return 0;
}
)";

// The enumerators follow the statements of kern one by one, because their values index the
// assignment sites: SQRT_BIG is 8 and names the ninth statement. A call added to kern or moved
// within it has to be added or moved here as well, and kCalls has to keep up. The count check in
// convert() notices a missing call but not two that changed places.
enum Call { COS1, COS2, SIN, CEIL_X, CEIL_Z, CEIL_W, FABS, MODF, SQRT_BIG, SQRT_MID, FREXP, ATAN2, FMOD, POW, FLOOR, FABS_Z };
constexpr size_t kCalls = 16;

// d is kept in double (width mode 3); ip has no bits at all.
const char *kResult = "!x 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!y 4 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!z 2 14 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!w 8 8 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!d 4 12 3 0 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!big 20 20 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!mid 10 20 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!ip 0 0 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!fr 2 14 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!e 6 sint 3 _GLOBAL_ d.c 1 1 1 1 ;\n";

// Functions that get a definition file. ceil, fabs, floor, fmod and modf are absent, and no "def"
// piece is expected for them below.
const char *const kDefined[] = {"acos", "asin", "atan2", "atan", "cos", "exp", "frexp",
                                "log", "log10", "pow", "sin", "sqrt", "tan"};

// A definition file in the shape the simulation writes for a function
// whose table is off, with a comment that names it in the header.
std::string def_text(const std::string &f) {
    // For cos the guard becomes QEL_DEF_COS and the switch QEL_COS_TBL. The cast to unsigned char
    // is needed because toupper is undefined for negative values other than EOF.
    std::string F;
    for (char c : f) F += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "/* def " + f + " */\n#ifndef QEL_DEF_" + F + "\n#define QEL_DEF_" + F + " 1\n#define QEL_" + F +
           "_TBL 0\n#endif\n";
}

// The header's sections in order: "def f" for a definition file, the file
// name of a template, a #define line's text, "ceil NAME W" for a ceil function.
std::vector<std::string> pieces(const std::string &header) {
    // The header is read line by line, and a line counts only when it matches a pattern as a
    // whole. A section written twice therefore shows up twice in the result, which is how the
    // tests see that pieces are added once. Lines that match nothing are passed over.
    std::vector<std::string> out;
    std::istringstream in(header);
    std::string line, pending_ceil;
    std::smatch m;
    while (std::getline(in, line)) {
        // The patterns exclude each other, so their order doesn't matter. For a ceil function the
        // line with the name and the argument is taken: "qel_ceil00000_hw( ac_fixed<32, 20, ..."
        // becomes "ceil qel_ceil00000_hw 32", with the total width of the argument and not its
        // integer bits.
        if (std::regex_match(line, m, std::regex(R"(/\* def (\w+) \*/)"))) out.push_back("def " + m[1].str());
        else if (std::regex_match(line, m, std::regex(R"(/\* (qel_\w+\.tmpl) - .*)"))) out.push_back(m[1]);
        else if (std::regex_match(line, m, std::regex(R"(#define (\w+TBL_INT|FREXPTBL_ARG2_ISIZE \d+|MODFTBL_Y_QMODE \w+))")))
            out.push_back(m[1]);
        else if (std::regex_match(line, m, std::regex(R"((qel_ceil\d+_hw)\( ac_fixed<(\d+), .*)")))
            out.push_back("ceil " + m[1].str() + " " + m[2].str());
    }
    return out;
}

struct Settings {
    int maxBits = 32;
    int rounding = 0;
    int cosTable = 1;
    int sqrtMode = 1;
    const char *prefix = nullptr;
    bool brivanSet = true;
    std::string brivan = BRIVAN_STAGE; // the installation the templates are read from
    bool writeC = false; // the C that gastor writes from the graph afterwards
    std::vector<std::string> defs{std::begin(kDefined), std::end(kDefined)};
};

struct Outcome {
    std::vector<std::string> names; // every math call of kern afterwards, with a member call when one was hung
    std::vector<int> status;        // of each conversion, in the order made
    std::string header;             // empty when there is none
    std::string out;                // what was printed
    bool mathFailed = false;
    std::vector<std::string> files; // what qel_work/c holds
    std::string c;                  // the C of d.c, when asked for
};

class OrmakMath : public testing::Test {
protected:
    // The tool chain runs once for the whole suite, and each convert() works on a copy of its
    // qel_work. The tests only read the shared design directory, so they don't depend on the order
    // they run in.
    static void SetUpTestSuite() {
        design_ = new testutil::ScratchDir();
        testutil::write_file(design_->file("d.c"), kDesign);
        testutil::RunResult r = testutil::run(env() + "brivan -amdl -s d.c", design_->path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static void TearDownTestSuite() {
        delete design_;
        design_ = nullptr;
    }

    // A fresh work directory, ormak's passes, then the chosen calls of kern
    // converted in the given order as the expression conversion hands them
    // over (with the receiving variable's format), and the header closed.
    Outcome convert(const std::vector<Call> &order, const Settings &s = Settings()) {
        Outcome o;
        testutil::ScratchDir work;
        prepare_work(*design_, work, kResult);
        // prepare_work has to come first, because it creates the sim directory that these files go
        // into.
        for (const std::string &f : s.defs) testutil::write_file(work.file("qel_work/sim/qel_" + f + "_sw.def"), def_text(f));

        // The math settings are a global of the converter. They're put back at the end, so a case
        // with sqrt mode 2 or a prefix doesn't leak into the next one.
        MathSettings saved = acb_math_settings;
        acb_math_settings.cosTable = s.cosTable;
        acb_math_settings.sqrtTableMode = s.sqrtMode;
        acb_math_settings.hasPrefix = s.prefix != nullptr;
        acb_math_settings.mathHeaderPrefix = s.prefix ? s.prefix : "";
        // BRIVAN belongs to the whole process, so its value is kept too. If it was unset, the
        // staged installation is put in its place afterwards.
        std::string brivan = std::getenv("BRIVAN") ? std::getenv("BRIVAN") : BRIVAN_STAGE;
        if (s.brivanSet) setenv("BRIVAN", s.brivan.c_str(), 1);
        else unsetenv("BRIVAN");
        testing::internal::CaptureStdout();
        {
            // The inner block matters: its end returns to the old directory, frees the graph and
            // releases the records before the header and the list of files are read.
            InProcessRun run(work, s.rounding, s.maxBits, false);
            EXPECT_EQ(run.status, 0);
            AcConverter &ctx = run.ctx;
            CdfgAccess &c = ctx.cdfg;
            std::vector<AssignmentSite> sites = assignment_sites(ctx, "d.c", "kern");
            EXPECT_EQ(sites.size(), kCalls) << "the design's math calls are not where the test looks";
            if (sites.size() == kCalls) {
                ProfileFunction *kern = ctx.files["d.c"]->functions["kern"];
                for (Call k : order) {
                    const AssignmentSite &site = sites[k];
                    FixedFormat result;
                    // A receiver without a format is handed over as a cleared format, and the
                    // conversion still runs.
                    if (acb_reference_format(ctx, site.target, nullptr, result) != 0) result.clear();
                    o.status.push_back(acb_convert_math_call(ctx, kern, kern->functionNode, CfgFunc_STARTCFG,
                                                             site.statement, site.source, result));
                }
                // Names are read after the last conversion and for all sixteen calls, so a call
                // that wasn't handed over shows its library name. A member call is joined with a
                // dot: qel_atan2_hw and to_double() become qel_atan2_hw.to_double().
                for (const AssignmentSite &site : sites) {
                    std::string name = c.get_string(site.source, DfgFuncCall_NAME);
                    if (int member = c.get_node(site.source, DfgFuncCall_STRSON))
                        name += std::string(".") + c.get_string(member, DfgPort_NAME);
                    o.names.push_back(name);
                }
            }
            o.mathFailed = ctx.mathFailed;
            // A header has to be either discarded or closed before it's looked for on disk.
            // Closing also has to succeed when no math call opened one, as with an empty order.
            if (ctx.mathFailed) {
                acb_discard_math_header(ctx);
            } else {
                EXPECT_EQ(acb_close_math_header(ctx), 0);
            }
            if (s.writeC) {
                EXPECT_EQ(c.save("algoc.cdfg"), 0);
            }
        }
        std::fflush(stdout);
        o.out = testing::internal::GetCapturedStdout();
        setenv("BRIVAN", brivan.c_str(), 1);
        acb_math_settings = saved;
        std::string path = work.file(std::string("qel_work/c/") + (s.prefix ? s.prefix : "") + "qel_math_hw.h");
        // An absent file leaves the header text empty, which is different from a header with
        // guards and no pieces.
        if (testutil::file_exists(path)) o.header = testutil::read_file(path);
        for (auto &entry : std::filesystem::directory_iterator(work.file("qel_work/c")))
            o.files.push_back(entry.path().filename().string());
        if (s.writeC) {
            testutil::RunResult r = testutil::run(env() + "gastor -notitle -algoc -mfile out_ algoc.cdfg", work.path());
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            o.c = testutil::read_file(work.file("out_d.c"));
        }
        return o;
    }

    static testutil::ScratchDir *design_;
};

testutil::ScratchDir *OrmakMath::design_ = nullptr;

using Pieces = std::vector<std::string>;

// The piece list is compared as a whole, so an extra, missing or misplaced section fails the case.
// The name list holds just the calls of interest; the others aren't compared.
struct OrderCase {
    const char *what;
    std::vector<Call> order;
    Settings settings;
    Pieces pieces;
    std::vector<std::pair<Call, std::string>> names;
};

// The template arguments are fraction widths, argument first and result last. floor(x) into w
// gives <12,8> from x 4.12 and w 8.8, and fmod(x, z) gives <12,14,8>. The constant 2.5 counts as
// 0, hence <0,8> for fabs(2.5). In <12,1,0,14> for modf the middle pair is the format of ip: its
// record has no bits, and it's given one integer bit.
std::vector<OrderCase> order_cases() {
    Settings cos_off;
    cos_off.cosTable = 0;
    Settings max64;
    max64.maxBits = 64;
    Settings max48;
    max48.maxBits = 48;
    Settings sqrt0, sqrt2, rnd_conv;
    sqrt0.sqrtMode = 0;
    sqrt2.sqrtMode = 2;
    rnd_conv.rounding = 1;
    // In sqrt mode 1 the limit decides: big is 20.20, that is 40 bits, and takes the long function
    // at 48, while mid with 30 bits keeps the usual one. At 32 the same 40-bit argument stays with
    // qel_sqrt_hw. The ceil width follows the limit, 32 or 64, and the TBL_INT defines are
    // expected at 32 but not at 64.
    return {
        {"two cos calls: one set of pieces", {COS1, COS2}, {}, {"def cos", "qel_cos_ac_n.tmpl"},
         {{COS1, "qel_cos_hw"}, {COS2, "qel_cos_hw"}}},
        {"sin first with the cos table: the cos pieces first, a later cos adds nothing", {SIN, COS1}, {},
         {"def cos", "qel_cos_ac_n.tmpl", "def sin", "qel_sin_ac_n.tmpl"}, {{SIN, "qel_sin_hw"}, {COS1, "qel_cos_hw"}}},
        {"cos table off: sin and cos each their own plain pieces", {SIN, COS1}, cos_off,
         {"def sin", "qel_sin_ac.tmpl", "def cos", "qel_cos_ac.tmpl"}, {{SIN, "qel_sin_hw"}, {COS1, "qel_cos_hw"}}},
        {"three ceil calls: three functions with their own widths", {CEIL_X, CEIL_Z, CEIL_W}, {},
         {"ceil qel_ceil00000_hw 32", "ceil qel_ceil00001_hw 32", "ceil qel_ceil00002_hw 32"},
         {{CEIL_X, "qel_ceil00000_hw"}, {CEIL_Z, "qel_ceil00001_hw"}, {CEIL_W, "qel_ceil00002_hw"}}},
        {"-max 64: 64-bit ceil, no TBL_INT", {CEIL_X, FABS, FMOD}, max64,
         {"ceil qel_ceil00000_hw 64", "qel_fabs_ac.tmpl", "qel_fmod_ac.tmpl"},
         {{CEIL_X, "qel_ceil00000_hw"}, {FABS, "qel_fabs_hw<0,8>"}, {FMOD, "qel_fmod_hw<12,14,8>"}}},
        {"template functions: defines once, instance names from the widths", {FABS, FLOOR, FMOD, MODF, FABS_Z}, rnd_conv,
         {"FABSTBL_INT", "qel_fabs_ac.tmpl", "FLOORTBL_INT", "qel_floor_ac.tmpl", "FMODTBL_INT", "qel_fmod_ac.tmpl",
          "MODFTBL_INT", "MODFTBL_Y_QMODE AC_RND_CONV", "qel_modf_ac.tmpl"},
         {{FABS, "qel_fabs_hw<0,8>"}, {FLOOR, "qel_floor_hw<12,8>"}, {FMOD, "qel_fmod_hw<12,14,8>"},
          {MODF, "qel_modf_hw<12,1,0,14>"}, {FABS_Z, "qel_fabs_hw<14,12>"}}},
        {"frexp: the exponent's width", {FREXP}, {}, {"def frexp", "FREXPTBL_ARG2_ISIZE 6", "qel_frexp_ac.tmpl"},
         {{FREXP, "qel_frexp_hw"}}},
        {"sqrt mode 1 at -max 48: a 40-bit argument takes the long function", {SQRT_BIG, SQRT_MID}, max48,
         {"def sqrt", "qel_sqrt_ac_n2.tmpl"}, {{SQRT_BIG, "qel_sqrt_sw_long"}, {SQRT_MID, "qel_sqrt_hw"}}},
        {"sqrt mode 1 at -max 32: no width test", {SQRT_BIG}, {}, {"def sqrt", "qel_sqrt_ac_n2.tmpl"},
         {{SQRT_BIG, "qel_sqrt_hw"}}},
        {"sqrt mode 0 and 2", {SQRT_BIG}, sqrt0, {"def sqrt", "qel_sqrt_ac.tmpl"}, {{SQRT_BIG, "qel_sqrt_hw"}}},
        {"sqrt mode 2", {SQRT_BIG}, sqrt2, {"def sqrt", "qel_sqrt_ac_n.tmpl"}, {{SQRT_BIG, "qel_sqrt_hw"}}},
        {"a double receiver reads the result through to_double()", {ATAN2, POW}, {},
         {"def atan2", "qel_atan2_ac_n.tmpl", "def pow", "qel_pow_ac.tmpl"},
         {{ATAN2, "qel_atan2_hw.to_double()"}, {POW, "qel_pow_hw"}}},
    };
}

TEST_F(OrmakMath, HeaderPiecesAndCallNames) {
    for (const OrderCase &k : order_cases()) {
        SCOPED_TRACE(k.what);
        Outcome o = convert(k.order, k.settings);
        for (int status : o.status) EXPECT_EQ(status, 0);
        EXPECT_EQ(pieces(o.header), k.pieces) << o.header;
        ASSERT_EQ(o.names.size(), kCalls);
        for (auto &[call, name] : k.names) EXPECT_EQ(o.names[call], name);
        EXPECT_EQ(o.header.rfind("#ifndef __QEL_MATH_HEAD\n#define __QEL_MATH_HEAD\n\n\n", 0), 0u) << o.header;
        const std::string closing = "#endif /* !__QEL_MATH_HEAD */\n\n\n";
        // The length is tested first because the subtraction is unsigned and would wrap on a
        // header shorter than the closing text.
        EXPECT_TRUE(o.header.size() > closing.size() &&
                    o.header.compare(o.header.size() - closing.size(), closing.size(), closing) == 0)
            << o.header;
        EXPECT_EQ(o.files, std::vector<std::string>{"qel_math_hw.h"}) << "no temporary header may stay";
        EXPECT_EQ(o.out, "");
    }
}

// The renamed calls as the C writer prints them: template arguments in the
// name, the member call on the call; calls not handed over stay.
TEST_F(OrmakMath, CallsAsWritten) {
    Settings s;
    s.writeC = true;
    // COS2 isn't in the list, so z = cos(y) has to come out as the library call, with its plain
    // argument.
    Outcome o = convert({COS1, CEIL_X, FABS, MODF, FREXP, ATAN2, FMOD}, s);
    std::string written = squeezed(o.c);
    // the arguments read the converted copies of the globals (the targets are the assignment's business)
    for (const char *text : {"y = qel_cos_hw(x_ac_);", "w = qel_ceil00000_hw(x_ac_);", "w = qel_fabs_hw<0,8>(2.5);",
                             "fr = qel_modf_hw<12,1,0,14>(x_ac_, &ip_ac_);", "fr = qel_frexp_hw(x_ac_, &e_ac_);",
                             "d = qel_atan2_hw(y_ac_, x_ac_).to_double();", "w = qel_fmod_hw<12,14,8>(x_ac_, z_ac_);",
                             "z = cos(y);"})
        EXPECT_NE(written.find(squeezed(text)), std::string::npos) << text << "\n" << o.c;
}

TEST_F(OrmakMath, CeilFunctionsCarryTheWidthsOfArgumentAndResult) {
    // Both formats are filled up to the limit of 32 bits: the fraction width is kept and the
    // integer part takes the rest. For x that's 32 - 12 = 20, for z 32 - 14 = 18, for w 32 - 8 =
    // 24, whether as argument or as result. slc<12>(0) takes the 12 fraction bits of x.
    Outcome o = convert({CEIL_X, CEIL_Z, CEIL_W});
    // x 4.12 into w 8.8; z 2.14 into w; w 8.8 into y 4.12
    for (const char *text : {"static ac_fixed<32, 24, true, AC_TRN_ZERO> \nqel_ceil00000_hw( ac_fixed<32, 20, true, "
                             "AC_TRN_ZERO> x ) \n{\n    ac_fixed<32, 24, true, AC_TRN> result;\n    ac_int<32,true> "
                             "f_part;\n    f_part = x.slc<12>(0);\n    result = x.to_int();\n",
                             "qel_ceil00001_hw( ac_fixed<32, 18, true, AC_TRN_ZERO> x ) \n",
                             "static ac_fixed<32, 20, true, AC_TRN_ZERO> \nqel_ceil00002_hw( ac_fixed<32, 24, true, "
                             "AC_TRN_ZERO> x ) \n"})
        EXPECT_NE(o.header.find(text), std::string::npos) << text << "\n---\n" << o.header;
}

TEST_F(OrmakMath, PrefixNamesTheHeader) {
    Settings s;
    s.prefix = "out_";
    Outcome o = convert({COS1}, s);
    EXPECT_EQ(o.files, std::vector<std::string>{"out_qel_math_hw.h"});
    EXPECT_EQ(pieces(o.header), (Pieces{"def cos", "qel_cos_ac_n.tmpl"}));
}

TEST_F(OrmakMath, NoMathCallNoHeader) {
    Outcome o = convert({});
    EXPECT_TRUE(o.files.empty());
}

// A missing definition file keeps the library call, with its arguments as
// plain numbers, and says which file was missing; the header stays empty
// but valid. The next call tries again.
TEST_F(OrmakMath, MissingDefinitionFileKeepsTheLibraryCall) {
    Settings s;
    s.defs = {};
    s.writeC = true;
    Outcome o = convert({COS1, COS2}, s);
    EXPECT_EQ(o.status, (std::vector<int>{-1, -1}));
    EXPECT_EQ(o.names[COS1], "cos");
    // The argument x was converted, so the library's cos needs to_double() to get a double from
    // it.
    EXPECT_NE(squeezed(o.c).find("y=cos(x_ac_.to_double());"), std::string::npos) << o.c;
    // The header is opened before the definition file is looked for, which is why the guards are
    // there with nothing between them.
    EXPECT_EQ(o.header, "#ifndef __QEL_MATH_HEAD\n#define __QEL_MATH_HEAD\n\n\n#endif /* !__QEL_MATH_HEAD */\n\n\n");
    EXPECT_EQ(o.out, "ormak warning : can not read './qel_work/sim/qel_cos_sw.def': cos stays a call of the math library\n"
                     "ormak warning : can not read './qel_work/sim/qel_cos_sw.def': cos stays a call of the math library\n");
}

// A template that is missing: the definition file already copied stays
// (its guard makes a second copy harmless), the call stays the library's.
TEST_F(OrmakMath, MissingTemplateKeepsTheLibraryCall) {
    // BRIVAN points to an empty directory, yet cos still finds its definition file, which is read
    // from the work directory. That separates a missing template from a missing definition.
    testutil::ScratchDir empty;
    Settings s;
    s.brivan = empty.path();
    Outcome o = convert({COS1, FABS}, s);
    EXPECT_EQ(o.status, (std::vector<int>{-1, -1}));
    EXPECT_EQ(o.names[COS1], "cos");
    EXPECT_EQ(o.names[FABS], "fabs");
    // fabs has no definition file, but its define is written before the template is opened, so it
    // stays in the header in the same way.
    EXPECT_EQ(pieces(o.header), (Pieces{"def cos", "FABSTBL_INT"})) << o.header;
    EXPECT_EQ(o.out, "ormak warning : can not read '" + empty.path() +
                         "/libbrivan/template/qel_cos_ac_n.tmpl': cos stays a call of the math library\n"
                         "ormak warning : can not read '" + empty.path() +
                         "/libbrivan/template/qel_fabs_ac.tmpl': fabs stays a call of the math library\n");
}

TEST_F(OrmakMath, BrivanUnsetFailsWithoutHeader) {
    Settings s;
    s.brivanSet = false;
    Outcome o = convert({COS1, FABS}, s);
    EXPECT_EQ(o.status, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(o.mathFailed);
    // Both calls fail but the message comes once, so the second call has to fail without a word.
    EXPECT_EQ(o.out, "ormak error : BRIVAN is not set\n");
    EXPECT_TRUE(o.files.empty());
}

// The run itself: BRIVAN unset fails it, and a failed or math-free run
// leaves no header of an earlier run behind.
TEST_F(OrmakMath, RunLeavesNoStaleHeader) {
    testutil::ScratchDir work;
    prepare_work(*design_, work, kResult);
    testutil::write_file(work.file("qel_work/c/qel_math_hw.h"), "old\n");
    // The math calls sit in kern, which this run leaves unconverted, so it's a run without math:
    // it succeeds and the old header has to go.
    testutil::RunResult r = testutil::run(
        env() + "ormak -ic qel_work/elb/elb_norvik.cdfg -oc qel_work/c/algoc_norvik.cdfg -rnd t -max 32", work.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(testutil::file_exists(work.file("qel_work/c/qel_math_hw.h")));
}

// ---- The assembled header compiled and run -----------------------------------------------

// Every function of the end-to-end design through the header ormak
// assembles (definition files, defines, templates, ceil functions), in two
// translation units, each result compared with libm within the bound of its
// format.
TEST_F(OrmakMath, AssembledHeaderCompilesAndComputes) {
    const std::string kAcTypes = ac_types_dir();
    // The conversion comes before the skip, so the header is built and closed even where the AC
    // Datatypes headers aren't installed. SIN goes first with the cos table on, so the compiler
    // also sees the order in which the cos pieces precede those of sin.
    Outcome o = convert({SIN, COS1, CEIL_X, FABS, MODF, SQRT_MID, FREXP, ATAN2, FMOD, POW, FLOOR});
    if (!std::filesystem::exists(kAcTypes + "/ac_fixed.h"))
        GTEST_SKIP() << "the AC Datatypes headers are not installed at " << kAcTypes
                     << ": the header is checked, not compiled";
    testutil::ScratchDir dir;
    // The program reads x, z and mid back from their fixed-point variables before it calls libm:
    // 7.9 becomes 32358 / 4096 = 7.89990234375 in 4.12, and libm gets that number. Otherwise the
    // error of storing the argument would count against the function.
    testutil::write_file(dir.file("qel_math_hw.h"), o.header);
    // x 4.12, z 2.14, w 8.8, mid 10.20, ip 0.0, e 6 bits, fr 2.14
    std::string program = R"(#include <stdio.h>
#include <math.h>
#include "ac_fixed.h"
#include "qel_math_hw.h"
typedef ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP> T412;
typedef ac_fixed<16,2,true,AC_TRN_ZERO,AC_WRAP> T214;
typedef ac_fixed<16,8,true,AC_TRN_ZERO,AC_WRAP> T88;
typedef ac_fixed<30,10,true,AC_TRN_ZERO,AC_WRAP> T1020;
void other(double v);
int main() {
    const double xs[] = {0.75, -1.3125, 2.5, -3.0, 0.000244140625, 7.9};
    for (int k = 0; k < 6; ++k) {
        T412 x = xs[k];
        T214 z = 0.6875;
        T1020 mid = fabs(xs[k]) * 50;
        T412 y;
        T88 w;
        T214 fr;
        ac_fixed<1,1,true,AC_TRN_ZERO,AC_WRAP> ip;
        ac_int<6,true> e;
        double d, X = x.to_double(), Z = z.to_double();
        y = @SIN@(x); printf("sin %.17g %.17g %d\n", y.to_double(), sin(X), 12);
        y = @COS1@(x); printf("cos %.17g %.17g %d\n", y.to_double(), cos(X), 12);
        w = @CEIL_X@(x); printf("ceil %.17g %.17g %d\n", w.to_double(), ceil(X), 30);
        w = @FABS@(2.5); printf("fabs %.17g %.17g %d\n", w.to_double(), 2.5, 30);
        fr = @MODF@(x, &ip); printf("modf %.17g %.17g %d\n", fr.to_double(), X - trunc(X), 14);
        w = @SQRT_MID@(mid); printf("sqrt %.17g %.17g %d\n", w.to_double(), sqrt(mid.to_double()), 8);
        int ex; double m = frexp(X, &ex);
        fr = @FREXP@(x, &e); printf("frexp %.17g %.17g %d\n", fr.to_double() + e.to_int(), m + ex, 14);
        d = @ATAN2@(z, x); printf("atan2 %.17g %.17g %d\n", d, atan2(Z, X), 40);
        w = @FMOD@(x, z); printf("fmod %.17g %.17g %d\n", w.to_double(), fmod(X, Z), 8);
        y = @POW@(z, x); printf("pow %.17g %.17g %d\n", y.to_double(), pow(Z, X), 12);
        w = @FLOOR@(x); printf("floor %.17g %.17g %d\n", w.to_double(), floor(X), 30);
    }
    other(0.5);
    return 0;
}
)";
    const std::pair<const char *, Call> names[] = {{"@SIN@", SIN},           {"@COS1@", COS1},   {"@CEIL_X@", CEIL_X},
                                                   {"@FABS@", FABS},         {"@MODF@", MODF},   {"@SQRT_MID@", SQRT_MID},
                                                   {"@FREXP@", FREXP},       {"@ATAN2@", ATAN2}, {"@FMOD@", FMOD},
                                                   {"@POW@", POW},           {"@FLOOR@", FLOOR}};
    for (auto &[key, call] : names) {
        std::string name = o.names[call];
        std::string::size_type member = name.find(".to_double()");
        if (member != std::string::npos) name.erase(member); // the member call follows the argument list
        // The pattern takes the argument list up to the closing parenthesis before the semicolon.
        // @ATAN2@(z, x); turns into qel_atan2_hw(z, x).to_double(); and @FABS@(2.5); into
        // qel_fabs_hw<0,8>(2.5);.
        program = std::regex_replace(program, std::regex(key + std::string(R"(\(([^;]*)\);)")),
                                     name + "($1)" + (member != std::string::npos ? ".to_double();" : ";"));
    }
    testutil::write_file(dir.file("a.cpp"), program);
    // The second unit includes the same header and calls cos from it. The two link only if the
    // header's functions don't clash, for instance by being static.
    testutil::write_file(dir.file("b.cpp"), "#include <stdio.h>\n#include \"ac_fixed.h\"\n#include \"qel_math_hw.h\"\n"
                                            "void other(double v) { printf(\"other %.17g %.17g 40\\n\", "
                                            "qel_cos_hw(v).to_double(), cos(v)); }\n");
    // -isystem keeps warnings of the AC Datatypes headers out of -Werror, while the math header,
    // found through -I ., has to compile without warnings. Unused functions are excepted because
    // b.cpp calls just one of them itself.
    testutil::RunResult r = testutil::run(
        "g++ -std=c++11 -Wall -Wextra -Werror -Wno-unused-function -isystem " + q(kAcTypes) + " -I . a.cpp b.cpp -o t && ./t", dir.path());
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 3000) << "\n" << program;
    std::istringstream out(r.out);
    std::string what;
    double got, want;
    int bits, lines = 0;
    // The fourth column is the number of fraction bits that bounds the error: 12 for y, 14 for fr,
    // 8 for sqrt and fmod into w. At 12 bits a result may be off by 1/4096. ceil, floor and fabs
    // use 30, which amounts to exact: w holds multiples of 1/256, so a wrong value can't come that
    // close.
    while (out >> what >> got >> want >> bits) {
        ++lines;
        // the result's own rounding (to nearest) plus double accuracy
        EXPECT_LE(std::fabs(got - want), std::ldexp(1.0, -bits) + 1e-15 * std::fabs(want)) << what << " " << got;
    }
    // Six arguments with eleven functions and the one line of other() make 67. The count also
    // catches output that stopped parsing early.
    EXPECT_EQ(lines, 6 * 11 + 1) << r.out;
}

// ---- ceil functions alone ------------------------------------------------------------------

// The ceil text, compiled and compared with ceil: negatives, ties, exact
// integers, an argument without fraction bits, and at 64 bits values beyond
// 32-bit integers.
TEST(OrmakCeil, WrittenFunctionsEqualCeil) {
    const std::string kAcTypes = ac_types_dir();
    testutil::ScratchDir dir;
    std::filesystem::create_directories(dir.file("qel_work/c"));
    // No run stands behind this converter: the path and the width limit are set by hand before the
    // functions are written. The directory has to exist before the header is opened.
    AcConverter ctx;
    ctx.mathHeaderPath = dir.file("qel_work/c/qel_math_hw.h");
    ASSERT_EQ(acb_open_math_header(ctx), 0);
    ctx.maxBits = 32;
    // The two numbers are the fraction widths of argument and result. With a limit of 32, 8 and 0
    // give an argument of 24.8, and 0 and 4 an integer argument with a 28.4 result. The limit is
    // read at each write, so raising it to 64 changes the third function and not the first two.
    ASSERT_EQ(acb_write_ceil_function(ctx, "qel_ceil00000_hw", 8, 0), 0);
    ASSERT_EQ(acb_write_ceil_function(ctx, "qel_ceil00001_hw", 0, 4), 0);
    ctx.maxBits = 64;
    ASSERT_EQ(acb_write_ceil_function(ctx, "qel_ceil00002_hw", 8, 0), 0);
    ASSERT_EQ(acb_close_math_header(ctx), 0);
    std::string header = testutil::read_file(ctx.mathHeaderPath);
    // An argument without fraction bits has nothing to cut out, so f_part is a plain 0. At 64 bits
    // the integer part comes from to_int64(), since to_int() would drop the bits above 32.
    EXPECT_NE(header.find("    f_part = 0;\n    result = x.to_int();\n"), std::string::npos) << header;
    EXPECT_NE(header.find("    result = x.to_int64();\n"), std::string::npos) << header;
    if (!std::filesystem::exists(kAcTypes + "/ac_fixed.h"))
        GTEST_SKIP() << "the AC Datatypes headers are not installed at " << kAcTypes << ": the text is checked, not compiled";
    std::filesystem::copy_file(ctx.mathHeaderPath, dir.file("qel_math_hw.h"));
    // The values reach the edges of the formats. 0.00390625 is 1/256, the smallest step of 8
    // fraction bits; 8388607 is 2^23 - 1, the largest integer in 24 signed bits; 134217727 and
    // -134217728 are the limits of the 28 integer bits in a 28.4 result. The 64-bit list goes
    // beyond 2^31 and 2^32, where a 32-bit integer part would wrap.
    testutil::write_file(dir.file("t.cpp"), R"(#include <stdio.h>
#include <math.h>
#include "ac_fixed.h"
#include "qel_math_hw.h"
int main() {
    const double v32[] = {-2.5, -2.0, -1.99609375, -0.5, -0.00390625, 0.0, 0.00390625, 0.5, 1.0, 2.5, 3.99609375, -8388607.5, 8388607.0};
    for (double v : v32) {
        ac_fixed<32, 24, true, AC_TRN_ZERO, AC_WRAP> a = v;
        printf("%.17g %.17g\n", qel_ceil00000_hw(a).to_double(), ceil(v));
    }
    const double i32[] = {-7.0, 0.0, 12.0, 134217727.0, -134217728.0};
    for (double v : i32) {
        ac_int<32, true> a = (long long)v;
        printf("%.17g %.17g\n", qel_ceil00001_hw(a).to_double(), v);
    }
    const double v64[] = {-2.5, 0.25, 2147483648.5, 4294967296.25, -2147483649.5, -1099511627775.75, 1099511627775.0};
    for (double v : v64) {
        ac_fixed<56, 48, true, AC_TRN_ZERO, AC_WRAP> a = v;
        printf("%.17g %.17g\n", qel_ceil00002_hw(a).to_double(), ceil(v));
    }
    return 0;
}
)");
    testutil::RunResult r =
        testutil::run("g++ -std=c++11 -w -isystem " + q(kAcTypes) + " -I . t.cpp -o t && ./t", dir.path());
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 3000);
    std::istringstream out(r.out);
    double got, want;
    int lines = 0;
    while (out >> got >> want) {
        ++lines;
        // Equality is fair here: the results are integers well within a double, and 17 digits
        // bring a double back unchanged.
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(lines, 13 + 5 + 7);
}

} // namespace

namespace {

// ---- End to end ------------------------------------------------------------------------------

// The module-call conversion hands math calls to the hardware math
// functions; until it converts functions, this design's output has nothing
// to show.
constexpr bool kModuleConversionBuilt = true;

// kern stores eleven values a call. What frexp and modf write through their pointers is checked by
// way of out[5] = m + e and out[9] = mf + ip. sqrt and pow get ax, the absolute value, so the
// negative x of the last call still gives real results.
const char *kE2eDesign = R"(#include <stdio.h>
#include <math.h>
void kern(double x, double y, double out[11]) {
    double s, c, r, a, p, m, fl, ce, fm, mf, ip, ax;
    int e;
    ax = fabs(x);
    s = sin(x);
    c = cos(x);
    r = sqrt(ax);
    a = atan2(y, x);
    p = pow(ax, y);
    m = frexp(x, &e);
    fl = floor(x);
    ce = ceil(x);
    fm = fmod(x, y);
    mf = modf(x, &ip);
    out[0] = s;
    out[1] = c;
    out[2] = r;
    out[3] = a;
    out[4] = p;
    out[5] = m + e;
    out[6] = fl;
    out[7] = ce;
    out[8] = fm;
    out[9] = mf + ip;
    out[10] = ax;
}
/* 0 when every value is within 0.01 of the double computation. */
int evaluate(const double *got, const double *xs, const double *ys) {
    double ip;
    int e, k, bad = 0;
    for (k = 0; k < 4; k++) {
        double x = xs[k], y = ys[k], want[11];
        want[0] = sin(x);
        want[1] = cos(x);
        want[2] = sqrt(fabs(x));
        want[3] = atan2(y, x);
        want[4] = pow(fabs(x), y);
        want[5] = frexp(x, &e) + e;
        want[6] = floor(x);
        want[7] = ceil(x);
        want[8] = fmod(x, y);
        want[9] = modf(x, &ip) + ip;
        want[10] = fabs(x);
        for (e = 0; e < 11; e++)
            if (fabs(got[k * 11 + e] - want[e]) > 0.01) bad = 1;
    }
    return bad;
}
int main(int argc, char *argv[]) {
    const double xs[4] = {0.3, 1.15, 2.6, -0.7}, ys[4] = {0.5, -1.25, 0.75, 1.5};
    double out[11], got[44];
    int k, i;
    for (k = 0; k < 4; k++) {
        kern(xs[k], ys[k], out); //brivan module
        for (i = 0; i < 11; i++) {
            got[k * 11 + i] = out[i];
            printf("%.9f\n", out[i]);
        }
    }
    evaluate(got, xs, ys); //brivan evFunc
    return 0;
}
)";

// brivan -all_algoc: the header written and included, the sources compiled
// against the AC Datatypes headers, every value near the original's.
TEST(OrmakMathEndToEnd, AllAlgocComputesTheMathCalls) {
    if (!kModuleConversionBuilt) GTEST_SKIP() << "functions reached through module calls are not converted yet";
    const std::string kAcTypes = ac_types_dir();
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("d.c"), kE2eDesign);
    testutil::RunResult r = testutil::run(env() + "brivan -all_algoc d.c", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(testutil::file_exists(dir.file("qel_work/c/qel_math_hw.h")));
    std::string header = testutil::read_file(dir.file("qel_work/c/qel_math_hw.h"));
    // The text qel_sin_ac fits both template names of sin, with the cos table on or off. ceil has
    // no template; its function is written out and looked for by name.
    for (const char *f : {"sin", "cos", "sqrt", "atan2", "pow", "frexp", "fabs", "floor", "fmod", "modf"})
        EXPECT_NE(header.find(std::string("qel_") + f + "_ac"), std::string::npos) << f;
    EXPECT_NE(header.find("qel_ceil00000_hw("), std::string::npos);
    std::string source;
    for (auto &entry : std::filesystem::directory_iterator(dir.file("c")))
        if (entry.path().extension() == ".c") source += " " + q(entry.path().string());
    ASSERT_FALSE(source.empty());
    EXPECT_NE(testutil::read_file(dir.file("c/result_d.c")).find("qel_math_hw.h"), std::string::npos);
    if (!std::filesystem::exists(kAcTypes + "/ac_fixed.h"))
        GTEST_SKIP() << "the AC Datatypes headers are not installed at " << kAcTypes << ": nothing to compile";
    // The converted .c files need C++ for ac_fixed, hence -x c++ in front of them. The design
    // itself, built by gcc with libm, provides the reference values.
    r = testutil::run("g++ -w -x c++ -I c -isystem " + q(kAcTypes) + " -include " +
                          q(std::string(BRIVAN_TESTS_SRC) + "/ormak/ac_print_test.h") + source +
                          " -o converted && gcc -w -o original d.c -lm && ./converted > c.txt && ./original > o.txt",
                      dir.path());
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 3000);
    std::istringstream converted(testutil::read_file(dir.file("c.txt"))), original(testutil::read_file(dir.file("o.txt")));
    double got, want;
    int lines = 0;
    while (original >> want) {
        ASSERT_TRUE(converted >> got) << "the converted program printed less";
        EXPECT_NEAR(got, want, 0.01) << "value " << lines;
        ++lines;
    }
    EXPECT_EQ(lines, 44);

    // With -dump every converted assignment of kern prints its value: the
    // same graph through ormak -dump, compiled with the test's print calls.
    r = testutil::run(env() + "mkdir dump && ormak -ic qel_work/fix/fix_norvik.cdfg -oc dump/d.cdfg -rnd t -max 32 "
                              "-dump && gastor -notitle -algoc -mfile dump/ dump/d.cdfg && g++ -w -x c++ -isystem " +
                          q(kAcTypes) + " -include stdio.h -include math.h -include ac_fixed.h -include " +
                          q(std::string(BRIVAN_TESTS_SRC) + "/ormak/ac_print_test.h") +
                          " -include qel_work/c/qel_math_hw.h dump/d.c -o dumped && ./dumped",
                      dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err.substr(0, 3000);
    std::istringstream dumped(r.out);
    std::string line;
    int prints = 0, values = 0;
    while (std::getline(dumped, line)) {
        if (line.rfind("F ", 0) == 0 || line.rfind("I ", 0) == 0) ++prints;
        else ++values;
    }
    // eleven results and eleven stores per call, four calls
    EXPECT_EQ(prints, 4 * 22) << r.out;
    EXPECT_EQ(values, 44);
}

} // namespace
