// ostrin as the driver runs it: the command line, the work files it needs,
// and a real elaborated design without module calls written back unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"

namespace {

using testutil::run;

// The text holds one module directive, on the call of f, and the suite's setup relies on that
// count. A second one would make its check for a single rewritten line fail.
const char kDesign[] = R"(#include <stdio.h>
struct P { double x; double y; };
double g = 0.5;
void f(double *out, double v, struct P p)
{
    double t;
    t = v * 0.75 + p.x + g;
    *out = t;
}
int check(double y)
{
    return y > 100.0;
}
int main(int argc, char *argv[])
{
    struct P p;
    double y, x;
    int i;
    p.x = 0.25;
    p.y = 0.125;
    for (i = 0; i < 4; i++) {
        x = i * 0.5;
        f(&y, x, p); //brivan module
        check(y); //brivan evFunc
        printf("%.17g\n", y);
    }
    return 0;
}
)";

// Only t and v of f get a format: 4 integer and 12 fraction bits, 16 in all. The WorkFiles cases
// replace or remove this text in their own copies.
const char kResult[] = "!t 4 12 sfloat 7 f a.c 1 1 1 1 ;\n"
                       "!v 4 12 sfloat 4 f a.c 1 1 1 1 ;\n";

// Ends in "; " so that a command can be appended directly. The export covers both variables, so
// each tool in an && chain sees them. The paths stand in single quotes, while $PATH is left for
// the shell to expand.
std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

// One elaborated design for the whole suite; each case gets a copy.
class OstrinRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        design_ = new testutil::ScratchDir();
        testutil::write_file(design_->file("a.c"), kDesign);
        testutil::RunResult r = run(env() + "brivan a.c", design_->path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The same design without module calls: the module directive made
        // an unmodule one, which the back end passes over.
        r = run(env() + "cdfgtool dump qel_work/elb/elb_norvik.cdfg d.txt && "
                        "sed 's|(DfgDirective_STR)/5(ATTR_STRING)/module$|(DfgDirective_STR)/5(ATTR_STRING)/unmodule|' "
                        "d.txt > u.txt && cdfgtool asm u.txt qel_work/fix/fix_norvik.cdfg && grep -c unmodule u.txt",
                design_->path());
        // grep -c exits with 1 when it counts nothing, so this also catches a sed pattern that no
        // longer matches the dump. The check of the count then catches more than one rewritten
        // line.
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_EQ(r.out, "1\n");
        testutil::write_file(design_->file("qel_work/result.pfl"), kResult);
        // Empty lists are enough for a run to succeed, but the files must exist: WorkFiles shows
        // that ostrin fails when blktab.lst or vartab.lst is removed.
        for (const char *name : {"blktab.lst", "vartab.lst", "ptrtab.lst"})
            testutil::write_file(design_->file(std::string("qel_work/") + name), "");
        // A graph without main.
        testutil::write_file(design_->file("nomain.c"), "double h(double v) { return v * 2.0; }\n");
        // Written beside the design's graph, so the copy made for each test carries it too;
        // CommandLine passes it as -ic and expects a failure.
        r = run(env() + "tessel -notitle -o qel_work/fix/nomain.cdfg nomain.c", design_->path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static void TearDownTestSuite() {
        delete design_;
        // Cleared so that SetUp's null check holds again if the suite is run another time in the
        // same process.
        design_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(design_, nullptr);
        // The recursive option is needed because the graphs and lists lie in subdirectories of the
        // design, which a plain copy would leave out.
        std::filesystem::copy(design_->path(), dir_.path(), std::filesystem::copy_options::recursive);
    }
    // Runs inside this test's copy, so the relative qel_work paths in kIn and kOut resolve there
    // and the shared design stays as it was.
    testutil::RunResult ostrin(const std::string &args) { return run(env() + "ostrin " + args, dir_.path()); }
    bool output_exists() { return testutil::file_exists(dir_.file("qel_work/c/ansic_norvik.cdfg")); }

    static testutil::ScratchDir *design_;
    testutil::ScratchDir dir_;
};

testutil::ScratchDir *OstrinRun::design_ = nullptr;

const char kUsage[] = "usage ostrin -ic <input_cdfg> -oc <output_cdfg> [-stdmath] <-rnd t|e|r> <-ovf s|i>.\n";
// Both pieces end in a blank so that they and further options can be joined without a separator.
const char kIn[] = "-ic qel_work/fix/fix_norvik.cdfg ";
const char kOut[] = "-oc qel_work/c/ansic_norvik.cdfg ";

TEST_F(OstrinRun, CommandLine) {
    // The whole output must match. A missing value for -ovf, at the end or before another option,
    // has its own message, while an unknown value such as x gives the usage text; -rnd gives the
    // usage text in both situations. Stray words and repeated options are accepted.
    struct Case {
        std::string args;
        std::string out;
        int status;
    } cases[] = {
        {"", kUsage, 255},
        {"-ic x", kUsage, 255},
        {"-ic -oc b", kUsage, 255},
        {std::string(kIn) + kOut + "-ovf", "Error : -ovf option\n", 255},
        {std::string(kIn) + kOut + "-ovf -max 32", "Error : -ovf option\n", 255},
        {std::string(kIn) + kOut + "-ovf x", kUsage, 255},
        {std::string(kIn) + kOut + "-rnd s", kUsage, 255},
        {std::string(kIn) + kOut + "-rnd", kUsage, 255},
        {std::string(kIn) + kOut + "-max 0", kUsage, 255},
        {std::string(kIn) + kOut + "-max -3", kUsage, 255},
        {std::string(kIn) + kOut + "-max abc", kUsage, 255},
        {std::string(kIn) + kOut + "-prefix", "Error : -prefix option\n", 255},
        {std::string(kIn) + kOut + "extra -dump -rnd e -rnd r -ovf i -ovf s -stdmath -max 40 -prefix p_", "", 0},
        // The driver's line.
        {std::string(kIn) + kOut + "-rnd r -ovf s -max 32 ", "", 0},
        {std::string(kIn) + kOut, "", 0},
        {"-ic qel_work/fix/missing.cdfg " + std::string(kOut), "", 255},
        {"-ic qel_work/fix/nomain.cdfg " + std::string(kOut), "", 255},
        {std::string(kIn) + "-oc qel_work/no/such/dir/out.cdfg",
         "error: can not write 'qel_work/no/such/dir/out.cdfg'.\n", 255},
    };
    for (const Case &c : cases) {
        // The cases share one directory, so a graph left by a successful case would make a later
        // failing one seem to have written output. Removing a file that is absent is no error.
        std::filesystem::remove(dir_.file("qel_work/c/ansic_norvik.cdfg"));
        testutil::RunResult r = ostrin(c.args);
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
        // A failed run must leave no graph behind. For the unwritable -oc path this only shows
        // that nothing appeared at the usual place.
        EXPECT_EQ(output_exists(), c.status == 0) << c.args;
    }
}

TEST_F(OstrinRun, WorkFiles) {
    struct Case {
        const char *file;  // under qel_work/
        const char *text;  // null: the file is removed
        std::string out;
        int status;
    } cases[] = {
        {"result.pfl", nullptr, "", 255},
        {"result.pfl", "!t 4 sfloat 7 f a.c 1 1 1 ;\n", "", 255},
        {"result.pfl", "!t 4 12 sfloat 7 f a.c 1 1 1 1 1 ;\n", "", 255},
        // Tabs are blanks to the shared result reader.
        {"result.pfl", "!t\t4\t12\tsfloat\t7\tf\ta.c\t1\t1\t1\t1\t;\n", "", 0},
        {"result.pfl", "!t -5 sint 7 f a.c 1 1 1 1 ;\n", "", 255},
        {"result.pfl", "?s.re 4 12 sfloat 7 _GLOBAL_ a.c 1 1 1 1 ;\n",
         "warning: found overflowed variable 's.re' in 'result.pfl'.\n", 0},
        {"vartab.lst", nullptr, "error: ", 255},
        {"simconst.lst", nullptr, "", 0},
        {"simconst.lst", "0.5 __brivan_cnst_000000 12\n\n", "", 255},
        {"blktab.lst", nullptr, "", 255},
        {"blktab.lst", "12 3 4\n", "", 255},
    };
    for (const Case &c : cases) {
        // Each case starts from the shared design, not from dir_, so a file removed or spoiled by
        // one case can't affect the next. That is also why the ostrin helper, which runs in dir_,
        // isn't used here.
        testutil::ScratchDir fresh;
        std::filesystem::copy(design_->path(), fresh.path(), std::filesystem::copy_options::recursive);
        std::string path = fresh.file(std::string("qel_work/") + c.file);
        if (c.text)
            testutil::write_file(path, c.text);
        else
            std::filesystem::remove(path);
        testutil::RunResult r = run(env() + "ostrin " + kIn + kOut, fresh.path());
        // Only the start is compared, so "error: " matches whatever message follows it. An empty
        // expectation would match anything this way, hence the separate check below that nothing
        // was printed.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.file;
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "") << c.file;
        }
        EXPECT_EQ(r.status, c.status) << c.file << (c.text ? c.text : " removed");
        EXPECT_EQ(testutil::file_exists(fresh.file("qel_work/c/ansic_norvik.cdfg")), c.status == 0) << c.file;
    }
}

// Without module calls nothing is converted: the written graph gives the same C.
TEST_F(OstrinRun, UnchangedDesignWritesTheSameC) {
    testutil::RunResult r = ostrin(std::string(kIn) + kOut + "-rnd r -ovf s -max 32 ");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Both graphs go through the same back end and the C texts are compared, so the test doesn't
    // depend on the graph files being identical byte for byte.
    r = run(env() + "gastor -notitle qel_work/fix/fix_norvik.cdfg in.c && "
                    "gastor -notitle qel_work/c/ansic_norvik.cdfg out.c",
            dir_.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string in = testutil::read_file(dir_.file("in.c"));
    // Without this, two empty outputs would count as equal and the comparison would prove nothing.
    EXPECT_FALSE(in.empty());
    EXPECT_EQ(testutil::read_file(dir_.file("out.c")), in);
}

} // namespace
