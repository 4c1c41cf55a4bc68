// ormak on the elaborated graph of a real design, with the tables the
// earlier phases leave written by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "testutil.h"

namespace {



const char *kDesign = R"(#include <stdio.h>
double gain = 0.5;
void filter(double x, double s[2], double *out) {
    double y;
    y = gain * x + s[0] * 0.25 - s[1] * 0.125;
    s[1] = s[0];
    s[0] = y;
    *out = y;
}
int main(int argc, char *argv[]) {
    double s[2] = {0.0, 0.0};
    double y;
    int k;
    for (k = 0; k < 8; k++) {
        filter((double)k, s, &y); //brivan module
        printf("%f\n", y);
    }
    return 0;
}
)";

const char *kResult = "!x 4 12 sfloat 3 filter d.c 1 1 1 1 ;\n"
                      "?y 4 12 sfloat 4 filter d.c 1 1 1 1 ;\n"
                      "!gain 1 15 sfloat 2 _GLOBAL_ d.c 1 1 1 1 ;\n"
                      "!k 8 sint 12 main d.c 1 1 1 1 ;\n";

// The design elaborated once (brivan -amdl -s: the checker then asks for no evFunc call), shared by the cases.
class OrmakRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testutil::ScratchDir();
        testutil::write_file(dir_->file("d.c"), kDesign);
        testutil::RunResult r = testutil::run(env() + "brivan -amdl -s d.c", dir_->path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // A fresh copy of the work directory with the tables.
    void SetUp() override {
        ASSERT_NE(dir_, nullptr);
        std::filesystem::copy(dir_->file("qel_work"), work_.file("qel_work"),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        testutil::write_file(work_.file("qel_work/result.pfl"), kResult);
        testutil::write_file(work_.file("qel_work/blktab.lst"), "3 1\n4 8\n");
        testutil::write_file(work_.file("qel_work/vartab.lst"), "");
        testutil::write_file(work_.file("qel_work/ptrtab.lst"), "");
        testutil::write_file(work_.file("qel_work/simconst.lst"), "0.25 __brivan_cnst_000001 40\n");
    }

    testutil::RunResult run(const std::string &command) { return testutil::run(env() + command, work_.path()); }
    std::string dump(const std::string &graph) {
        testutil::RunResult r = run("cdfgtool dump " + graph + " dump.txt");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return testutil::read_file(work_.file("dump.txt"));
    }
    std::string file(const std::string &name) { return work_.file(name); }

    static testutil::ScratchDir *dir_;
    testutil::ScratchDir work_;
};

testutil::ScratchDir *OrmakRun::dir_ = nullptr;

const char *kCommand = "ormak -ic qel_work/elb/elb_norvik.cdfg -oc qel_work/c/algoc_norvik.cdfg -rnd t -max 32";

// filter's parameters s and out have no records: its call stays as it is,
// with a warning, and nothing is rewritten.
const char *kFilterStays = "warning: module 'filter': a parameter lacks its record or points into an array the "
                           "caller cannot name; its call stays unconverted.\n";

TEST_F(OrmakRun, UnchangedGraphWithoutConversion) {
    testutil::write_file(file("qel_work/result.pfl"), "!x 4 12 sfloat 3 filter d.c 1 1 1 1 ;\n"
                                                      "?y 4 12 sfloat 4 filter d.c 1 1 1 1 ;\n");
    testutil::RunResult r = run(kCommand);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, std::string("warning: overflowed variable 'y'.\n") + kFilterStays);
    EXPECT_EQ(dump("qel_work/c/algoc_norvik.cdfg"), dump("qel_work/elb/elb_norvik.cdfg"));
}

TEST_F(OrmakRun, RepeatedOptionsAndStrayWords) {
    testutil::RunResult r = run("ormak -ic missing.cdfg stray -ic qel_work/elb/elb_norvik.cdfg -oc x.cdfg "
                                "-oc qel_work/c/algoc_norvik.cdfg -rnd r -rnd t");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(testutil::file_exists(file("qel_work/c/algoc_norvik.cdfg")));
    EXPECT_FALSE(testutil::file_exists(file("x.cdfg")));
}

// The result file is read first; its warning comes before any later failure.
const char *kWarning = "warning: overflowed variable 'y'.\n";
const std::string kWarningAndStays = std::string(kWarning) + kFilterStays;

TEST_F(OrmakRun, MissingAndBrokenTables) {
    struct Case {
        const char *what;
        const char *table;
        const char *text; // null: removed
        int status;
        const char *out;
    };
    const Case cases[] = {
        {"no result file", "qel_work/result.pfl", nullptr, 255, ""},
        {"a 12-word result line", "qel_work/result.pfl", "!y 4 12 0 sfloat 4 filter d.c 1 1 1 1 ;\n", 255, ""},
        {"no block table", "qel_work/blktab.lst", nullptr, 255, kWarning},
        {"a block line of three words", "qel_work/blktab.lst", "3 1 1\n", 255, kWarning},
        {"no variable table", "qel_work/vartab.lst", nullptr, 255, kWarning},
        {"no simulation constants", "qel_work/simconst.lst", nullptr, 0, kWarningAndStays.c_str()},
        {"a trailing empty line", "qel_work/simconst.lst", "0.25 c 40\n\n", 255,
         kWarning},
        {"a tab in a constant line", "qel_work/simconst.lst", "0.25\tc 40\n", 255,
         kWarning},
        {"a repeated constant id", "qel_work/simconst.lst", "0.25 c 40\n0.5 d 40\n", 255,
         kWarning},
    };
    for (const Case &k : cases) {
        SetUp();
        if (k.text)
            testutil::write_file(file(k.table), k.text);
        else
            std::filesystem::remove(file(k.table));
        std::filesystem::remove(file("qel_work/c/algoc_norvik.cdfg"));
        testutil::RunResult r = run(kCommand);
        EXPECT_EQ(r.status, k.status) << k.what;
        EXPECT_EQ(r.out, k.out) << k.what;
        EXPECT_EQ(testutil::file_exists(file("qel_work/c/algoc_norvik.cdfg")), k.status == 0) << k.what;
        std::filesystem::remove_all(file("qel_work"));
    }
}

TEST_F(OrmakRun, UnwritableOutput) {
    testutil::RunResult r = run("ormak -ic qel_work/elb/elb_norvik.cdfg -oc no/such/dir/out.cdfg");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, std::string("warning: overflowed variable 'y'.\n") + kFilterStays +
                         "ormak error : can not write 'no/such/dir/out.cdfg'\n");
}

} // namespace

namespace {

// A real design without main: the driver stops at the check and leaves no
// output; the graph the front end made of it, handed to ormak with the
// tables, ends the run with 255 and writes nothing. (The checker refuses
// every design without main in every run kind, so this graph is the closest
// such a design comes to ormak through the tools.)
TEST(OrmakNoMain, RealDesignEndsWith255AndWritesNothing) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("lib.c"), "double gain = 0.5;\n"
                                             "double scale(double x)\n"
                                             "{\n"
                                             "    return x * gain;\n"
                                             "}\n");
    auto run = [&](const std::string &command) { return testutil::run(env() + command, dir.path()); };
    testutil::RunResult r = run("brivan -all_algoc lib.c");
    EXPECT_EQ(r.status, 254) << r.out << r.err;
    EXPECT_NE(r.out.find("E501:Error:"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("c")));
    ASSERT_TRUE(std::filesystem::exists(dir.file("qel_work/elb/norvik.cdfg")));
    for (const char *table : {"result.pfl", "blktab.lst", "vartab.lst", "ptrtab.lst"})
        testutil::write_file(dir.file(std::string("qel_work/") + table), "");
    r = run("ormak -ic qel_work/elb/norvik.cdfg -oc qel_work/c/algoc_norvik.cdfg -rnd t -max 32");
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("qel_work/c/algoc_norvik.cdfg")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("qel_work/c/qel_math_hw.h")));
}

} // namespace
