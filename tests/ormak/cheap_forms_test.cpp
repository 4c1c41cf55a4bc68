// The cheaper AlgorithmicC forms ormak writes give the bits the AC operators
// give: a design whose assignments truncate toward zero (products of 29 and
// of 56 bits, narrowing copies of elements, negative values and values whose
// dropped bits are all zero) is converted, then compiled twice: as written,
// and with each rewritten assignment put back to the plain AC assignment.
// Both runs must print the same values. Loop counters become int only where
// their values provably stay in their ac_int type, and give the same bits as
// their ac_int in the sums and products they take part in.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "harness.h"
#include "testutil.h"

namespace {

const char *kSource = R"(#include <stdio.h>
double a[48], b[48];
double p[48], q[48], s[48], t[48], u[48];
void mix(int n)
{
    double wa, wb;
    int k, j, m, r;
    for (k = 0; k < 48; k++) {
        p[k] = a[k] * b[k];
        wa = a[k];
        wb = b[k];
        q[k] = wa * wb;
        s[k] = p[k];
    }
    for (j = 0; j < n; j++)
        t[j] = a[j];
    for (m = 1; m < 4; m++)
        t[m] = t[m] / m;
    for (r = -6; r < 6; r++)
        u[r + 6] = a[r + 6] * r - r;
}
int main(int argc, char *argv[])
{
    int k;
    for (k = 0; k < 48; k++) {
        a[k] = ((k * 37) % 97 - 48) / 32.0;
        b[k] = k % 8 == 0 ? -0.5 : ((k * 53) % 89 - 44) / 46.0;
    }
    mix(48); //brivan module
    for (k = 0; k < 48; k++)
        printf("%.17g %.17g %.17g %.17g %.17g\n", p[k], q[k], s[k], t[k], u[k]);
    return 0;
}
)";

// a, b 16 bits; their product (through the temporaries of 16 and 13 bits)
// truncated to 14 bits; wa * wb of 56 bits truncated to 20; p copied into 9.
const char *kFormats = "!a 2 14 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!b 2 14 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                       "!p 2 12 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!q 2 18 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                       "!s 2 7 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n!t 2 14 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                       "!u 6 14 sfloat 3 _GLOBAL_ d.c 1 1 1 1 ;\n"
                       "!wa 2 26 sfloat 3 mix d.c 1 1 1 1 ;\n!wb 2 26 sfloat 3 mix d.c 1 1 1 1 ;\n"
                       "!__brivan_mul_000000 2 14 sfloat 3 mix d.c 1 1 1 1 ;\n"
                       "!__brivan_mul_000001 2 11 sfloat 3 mix d.c 1 1 1 1 ;\n"
                       "!__brivan_mul_000002 2 26 sfloat 3 mix d.c 1 1 1 1 ;\n"
                       "!__brivan_mul_000003 2 26 sfloat 3 mix d.c 1 1 1 1 ;\n"
                       "!__brivan_mul_000004 2 14 sfloat 3 mix d.c 1 1 1 1 ;\n"
                       "!__brivan_tmp_000001 6 14 sfloat 3 mix d.c 1 1 1 1 ;\n"
                       "!__brivan_div_000000 2 14 sfloat 3 mix d.c 1 1 1 1 ;\n"
                       "!k 8 sint 3 mix d.c 1 1 1 1 ;\n!j 8 sint 3 mix d.c 1 1 1 1 ;\n"
                       "!m 8 sint 3 mix d.c 1 1 1 1 ;\n!n 8 sint 3 mix d.c 1 1 1 1 ;\n"
                       "!r 8 sint 3 mix d.c 1 1 1 1 ;\n";

TEST(OrmakCheapForms, SameBitsAsThePlainAcAssignments) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("d.c"), kSource);
    auto run = [&](const std::string &command) { return testutil::run(env() + command, dir.path()); };
    testutil::RunResult r = run("brivan -amdl -s d.c");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    testutil::write_file(dir.file("qel_work/vartab.lst"), "");
    testutil::write_file(dir.file("qel_work/ptrtab.lst"), "");
    testutil::write_file(dir.file("qel_work/blktab.lst"), "3 1\n");
    testutil::write_file(dir.file("qel_work/result.pfl"), kFormats);
    std::filesystem::create_directories(dir.file("qel_work/c"));
    r = run("ormak -ic qel_work/elb/elb_norvik.cdfg -oc qel_work/c/algoc_norvik.cdfg -rnd t -max 32");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = run("gastor -notitle -algoc -mfile qel_work/c/ qel_work/c/algoc_norvik.cdfg");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string written = testutil::read_file(dir.file("qel_work/c/d.c"));
    std::string flat = squeezed(written);

    // k counts from 0 to 48 against a constant; j runs to a parameter and m
    // is a divisor, so both keep their ac_int.
    EXPECT_NE(flat.find(squeezed("int k;")), std::string::npos) << written;
    EXPECT_NE(flat.find(squeezed("ac_int<8,true> j;")), std::string::npos) << written;
    EXPECT_NE(flat.find(squeezed("ac_int<8,true> m;")), std::string::npos) << written;
    // r, a factor of a product and taken from a difference, both assigned as
    // they stand, becomes an int.
    EXPECT_NE(flat.find(squeezed("int r;")), std::string::npos) << written;
    EXPECT_NE(flat.find(squeezed("(__brivan_mul_000004 * r)")), std::string::npos) << written;
    for (const char *form : {"ac_int<13,true>( (b_ac_[k].slc<16>(0).to_int() / 8) )",
                             ".slc<29>(0).to_int() / 8192)", ".slc<56>(0).to_int64() / 17179869184LL)",
                             "ac_int<9,true>( (p_ac_[k].slc<14>(0).to_int() / 32) )"})
        EXPECT_NE(flat.find(squeezed(form)), std::string::npos) << form << "\n" << written;
    // A widening copy drops nothing.
    EXPECT_NE(flat.find(squeezed("wa = a_ac_[k] ;")), std::string::npos) << written;

    const std::string kAcTypes = ac_types_dir();
    if (!std::filesystem::exists(kAcTypes + "/ac_fixed.h"))
        GTEST_SKIP() << "the AC Datatypes headers are not installed at " << kAcTypes;
    std::regex rewritten(R"(ac_fixed<[^>]*>\(\)\.set_slc\( 0, ac_int<\d+,(true|false)>\( \((.*)\.slc<\d+>\(0\)\.)"
                         R"(to_int(64)?\(\) / \d+(LL)?\) \) \))");
    std::string plain = std::regex_replace(written, rewritten, "$2");
    ASSERT_EQ(plain.find("set_slc"), std::string::npos) << plain;
    // The int counter put back to its ac_int.
    plain = std::regex_replace(plain, std::regex(R"(\n(\s*)int r;)"), "\n$1ac_int<8,true> r;");
    ASSERT_NE(plain.find("ac_int<8,true> r;"), std::string::npos) << plain;
    testutil::write_file(dir.file("written.cpp"), written);
    testutil::write_file(dir.file("plain.cpp"), plain);
    for (const char *program : {"written", "plain"}) {
        r = run("g++ -w -I " + q(kAcTypes) + " -include stdio.h -include ac_fixed.h -o " + program + " " + program +
                ".cpp");
        ASSERT_EQ(r.status, 0) << program << r.err;
    }
    testutil::RunResult fast = run("timeout 20 ./written"), slow = run("timeout 20 ./plain");
    EXPECT_EQ(fast.status, 0);
    EXPECT_EQ(slow.status, 0);
    EXPECT_EQ(fast.out, slow.out);
    EXPECT_NE(fast.out.find('-'), std::string::npos) << "the values include negative ones" << fast.out;
}

} // namespace
