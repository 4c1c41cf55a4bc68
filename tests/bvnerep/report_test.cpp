// The report library in a program: calls in the shapes bvn_erep writes,
// built with the driver's gcc -m32 line, run with different option files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"

namespace {

using testutil::run;

// The instrumented program as gastor would write it.
const char kProgram[] = R"(#include <stdio.h>
#include "bvnerep.h"

int _main(int argc, char *argv[])
{
    float a, b, y;
    double z, n, q;
    int i;
    b = 0.5f;
    for (i = 0; i < 4; i++) {
        a = 1.5f + i;
        _bvnerep_var_ref( 0, 0, 8, (double)a, 0, 8, (double)b ) ;
        y = a * b ;
        _bvnerep_var_upd( 0, "f.c", "f", 12, 5, 8, (double)y ) ;
    }
    _bvnerep_var_ref( 1, 1, 9, 0.3, -1, 0, 0.0 ) ;
    z = 0.3 ;
    _bvnerep_var_upd( 1, "f.c", "f", 15, 1, 9, z ) ;
    _bvnerep_var_ref( 1, 0, 9, z, 1, 9, 0.4 ) ;
    z = z + 0.4 ;
    _bvnerep_var_upd( 1, "f.c", "f", 16, 8, 9, z ) ;
    z = 10.0 ;
    _bvnerep_var_ref( 1, 2, 5, 0.0, -1, 0, 0.0 ) ;
    _bvnerep_var_upd( 1, "f.c", "f", 17, 1, 9, z ) ;
    n = 3.9 ;
    _bvnerep_var_upd( 2, "f.c", "f", 18, 1, 9, n ) ;
    n = -9.0 ;
    _bvnerep_var_upd( 2, "f.c", "f", 19, 1, 9, n ) ;
    _bvnerep_exp_ref( 0, 0, 9, 1.0, 0, 9, 0.25 ) ;
    q = 1.0 / 0.25 ;
    _bvnerep_exp_upd( 0, "f.c", "f", 20, 1, 9, q ) ;
    _bvnerep_const( 4, "0.1", "f.c", "f", 21, 9, 0.1 ) ;
    _bvnerep_const( 4, "0.1", "f.c", "f", 21, 9, 0.1 ) ;
    _bvnerep_var_upd( 99, "f.c", "f", 22, 1, 9, q ) ;
    printf("program output\n");
    return 3;
}
)";

// After the name, file and function come integer bits, fraction bits, record number and cause
// code. The record number must match the first argument of the var and const calls in kProgram: z
// is 1, n is 2, and the constant is 4. The report prints cause 1 as port, 2 as ovf, 4 as contrib
// and 8 as other. A fraction width of -1 marks an integer record, so n appears as s4. Number 99 is
// left out on purpose, so that one call lands in the closing note.
const char kErrors[] = "# bit-size simulation failed\n"
                       "$varsofbits_error\n$erate 0.005\n$etype m\n"
                       "$var y f.c f 2 2 0 1 sti 1\n"
                       "$var z f.c f 3 1 1 2 srs 2\n"
                       "$var n f.c f 4 -1 2 2 sti 3\n"
                       "$var never f.c - 3 13 3 8 sti 4\n"
                       "$var __brivan_cnst_000001 f.c f 1 4 4 4 sti 5\n"
                       "$exp div 5 4 q 4 4 sti one 2 4 sti quarter 1 4 sti\n"
                       "$end_varsofbits_error\n";

const char kReport[] =
    "brivan error report: bit-size simulation failed\n"
    "vars file: qel_work/varsOfBits_error.txt   rate: 0.005 relative (threshold per variable = rate x peak)\n"
    "\n"
    "no name                 file function format cause   updates min  max  ovf max qerr rel      worst site\n"
    " 0 y                    f.c  f        s2.2   port    4       0.75 2.25 1   4.00e+00 1.8e+00! f.c:12\n"
    "   sites of y: f.c:12 (*) 4 updates, operands [1.5, 4.5] * [0.5, 0.5]\n"
    " 1 z                    f.c  f        s3.1   ovf     3       0.3  10   1   6.50e+00 6.5e-01! f.c:17\n"
    "   sites of z: f.c:15 (=) 1 updates, operands [0.3, 0.3]; f.c:16 (+) 1 updates, operands [0.3, 0.3] + [0.4, "
    "0.4]; f.c:17 (=) 1 updates, operands call\n"
    " 2 n                    f.c  f        s4     ovf     2       -9   3.9  1   1.60e+01 1.8e+00! f.c:19\n"
    "   sites of n: f.c:18 (=) 1 updates; f.c:19 (=) 1 updates\n"
    " 3 never                f.c  -        s3.13  other   0       -    -    -   -        -        (not assigned "
    "here)\n"
    " 4 __brivan_cnst_000001 f.c  f        s1.4   contrib 0       -    -    -   -        -        (not assigned "
    "here)\n"
    "expressions:\n"
    " 0 div target q s4.4 = one s2.4 / quarter s1.4  1 updates  range [4, 4]  ovf 0  max qerr 0.00e+00 at f.c:20  "
    "min |divisor| 0.25\n"
    "constants:\n"
    " 4 __brivan_cnst_000001 0.1 at f.c:21 (f): value 0.10000000000000001 held as 0.0625, error 3.75e-02, used 2 "
    "times\n"
    "suggestions:\n"
    " y: 1 of 4 values overflow s2.2; the range [0.75, 2.25] needs at least 3 integer bits\n"
    " z: 1 of 3 values overflow s3.1; the range [0.3, 10] needs at least 5 integer bits\n"
    " n: 1 of 2 values overflow s4; the range [-9, 3.9] needs at least 5 integer bits\n"
    "note: 1 calls named a variable or expression the error file does not list\n";

// A fresh work directory with the error file and, when given, the option file.
void prepare(const testutil::ScratchDir &dir, const char *options) {
    // The directory is emptied, not just overwritten, because a null options pointer must leave no
    // option file behind from the previous run. Files beside qel_work, such as the built program,
    // stay.
    std::filesystem::remove_all(dir.file("qel_work"));
    std::filesystem::create_directories(dir.file("qel_work"));
    testutil::write_file(dir.file("qel_work/varsOfBits_error.txt"), kErrors);
    if (options) testutil::write_file(dir.file("qel_work/bvnerep_opt.txt"), options);
}

// One build of the program, run under different option files.
TEST(ReportProgram, RunsUnderEachOptionFile) {
    // The scratch directory outlives the scoped blocks below, so they share one compiled program
    // and differ only in what qel_work holds.
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("prog.c"), kProgram);
    std::string stage = BRIVAN_STAGE;
    // The driver's line for run_erep: -lm comes before the library.
    testutil::RunResult r = run("gcc -m32 -O2 -I '" + stage + "/libbrivan/include' -L '" + stage +
                                    "/libbrivan/lib' prog.c -o run_erep -lm -lbvnerep_g4",
                                dir.path());
    // A fatal assertion, since each later block needs run_erep to exist.
    ASSERT_EQ(r.status, 0) << r.err;
    {
        SCOPED_TRACE("the report after the program, and the program's status");
        prepare(dir, "-vars_file qel_work/varsOfBits_error.txt\n");
        r = run("./run_erep", dir.path());
        // 3 is what the program's own main returns; producing the report must not replace it.
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, std::string("program output\n") + kReport);
        EXPECT_EQ(r.err, "");
    }
    {
        SCOPED_TRACE("the report into the out file, the calls traced");
        prepare(dir, "-debug\n-vars_file qel_work/varsOfBits_error.txt\n-out_file rep.txt\n");
        r = run("./run_erep", dir.path());
        // With an out file the display carries the program's line alone, and the trace goes to
        // standard error, so neither mixes with the report.
        EXPECT_EQ(r.out, "program output\n");
        EXPECT_EQ(testutil::read_file(dir.file("rep.txt")), kReport);
        // The first pass of the loop computes 1.5 * 0.5 = 0.75, and the 5 is the operator code
        // that the report shows as (*).
        EXPECT_NE(r.err.find("bvnerep: var_upd 0 f.c:12 (f) op 5 = 0.75\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("bvnerep: const 4 0.1 f.c:21 (f) = 0.1\n"), std::string::npos) << r.err;
    }
    {
        SCOPED_TRACE("without option file: on the display, with a note");
        prepare(dir, nullptr);
        r = run("./run_erep", dir.path());
        std::string expected = kReport;
        // The note belongs directly under the headline, so it goes in just past the first newline.
        // The rest stays identical because the default error file is the same path that prepare
        // fills.
        expected.insert(expected.find('\n') + 1,
                        "note: no qel_work/bvnerep_opt.txt: the report goes to the display and the error file is "
                        "qel_work/varsOfBits_error.txt\n");
        EXPECT_EQ(r.out, "program output\n" + expected);
    }
    {
        SCOPED_TRACE("error files that cannot be read");
        prepare(dir, "-vars_file qel_work/missing.txt\n");
        // A missing error file is not fatal, unlike the damaged ones below: the program still
        // runs, and the report shrinks to its headline and one explanation.
        EXPECT_EQ(run("./run_erep", dir.path()).out,
                  "program output\nbrivan error report: bit-size simulation failed\n"
                  "the bit-size error file 'qel_work/missing.txt' cannot be read: nothing to report\n");
    }
    {
        // A damaged option or error file stops the program before the design
        // runs: no output of it, no report, a non-zero status.
        SCOPED_TRACE("damaged files");
        // An array keeps the text after the embedded NUL. The row below passes sizeof minus one as
        // the length, which drops only the terminator; building the string from the pointer alone
        // would stop at "-vars_".
        const char nul_option[] = "-debug\n-vars_\0file x\n";
        struct Row {
            std::string options;
            std::string error_file;
            const char *err;
        } rows[] = {
            {"-vars_file qel_work/bad.txt\n", "$varsofbits_error\n\n$var y f.c\n", "bvnerep: qel_work/bad.txt:3: syntax error\n"},
            // A width the simulation never writes, which the quantiser summed past int.
            {"-vars_file qel_work/bad.txt\n", "$varsofbits_error\n$var y f.c f 2147483647 8 0 1 sti 1\n",
             "bvnerep: qel_work/bad.txt:2: the integer bits \"2147483647\" is not a whole number from 0 to 64\n"},
            {std::string(nul_option, sizeof nul_option - 1), "",
             "bvnerep: qel_work/bvnerep_opt.txt:2: a NUL byte in the line\n"},
        };
        for (const Row &row : rows) {
            // prepare takes a C string, which would cut the options at the NUL, so it gets null
            // and the option file is written separately from the std::string.
            prepare(dir, nullptr);
            testutil::write_file(dir.file("qel_work/bvnerep_opt.txt"), row.options);
            if (!row.error_file.empty()) testutil::write_file(dir.file("qel_work/bad.txt"), row.error_file);
            testutil::RunResult bad = run("./run_erep", dir.path());
            // Status 1 instead of main's 3, together with the empty output, shows that the
            // program's main never ran.
            EXPECT_EQ(bad.status, 1);
            EXPECT_EQ(bad.out, "");
            // Compared whole, so a second message after the first would also fail the row.
            EXPECT_EQ(bad.err, row.err);
        }
    }
}

} // namespace
