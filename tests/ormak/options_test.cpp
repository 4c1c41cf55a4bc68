// ormak's command line: option lines against standard output and status.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace {

// The arguments reach the shell unquoted, so one string from the table splits into separate words
// and an empty string runs the bare command. BRIVAN_BIN goes in front of PATH so that its ormak is
// found before an installed one.
testutil::RunResult ormak(const std::string &arguments, const std::string &dir) {
    return testutil::run("export PATH='" + std::string(BRIVAN_BIN) + "':\"$PATH\" && ormak " + arguments, dir);
}

// Compared byte for byte, including the blank before the final period and the newline.
const char *kUsage = "usage ormak -ic <input_cdfg> -oc <output_cdfg> [-stdmath] <-rnd t|e|r> <-ovf i|s> .\n";

TEST(OrmakOptions, Errors) {
    struct Case {
        const char *arguments;
        const char *out;
    };
    // A missing value and a wrong one can differ: -ovf followed by nothing or by another option
    // expects its own error, -ovf x the usage text. The -n_acostbl 1 row expects the option's
    // error although -ic and -oc are absent too.
    const Case cases[] = {
        {"", kUsage},
        {"-ic in.cdfg", kUsage},
        {"-ic in.cdfg -oc", kUsage},
        {"-ic -oc out.cdfg", kUsage},
        {"-ic in.cdfg -oc out.cdfg -max 0", kUsage},
        {"-ic in.cdfg -oc out.cdfg -max -5", kUsage},
        {"-ic in.cdfg -oc out.cdfg -max", kUsage},
        {"-ic in.cdfg -oc out.cdfg -rnd x", kUsage},
        {"-ic in.cdfg -oc out.cdfg -rnd T", kUsage},
        {"-ic in.cdfg -oc out.cdfg -ovf x", kUsage},
        {"-ic in.cdfg -oc out.cdfg -ovf", "Error : -ovf option\n"},
        {"-ovf -ic in.cdfg -oc out.cdfg", "Error : -ovf option\n"},
        {"-ic in.cdfg -oc out.cdfg -prefix", "Error : -prefix option\n"},
        {"-prefix -x -ic in.cdfg -oc out.cdfg", "Error : -prefix option\n"},
        {"-n_costbl x -ic in.cdfg -oc out.cdfg", "ormak error : -n_costbl option\n"},
        {"-ic in.cdfg -oc out.cdfg -n_mathtbl", "ormak error : -n_mathtbl option\n"},
        {"-n_acostbl 1", "ormak error : -n_acostbl option\n"},
        {"-n_tantbl -on", "ormak error : -n_tantbl option\n"},
        {"-n_atantbl ON", "ormak error : -n_atantbl option\n"},
        {"-n_atan2tbl 2", "ormak error : -n_atan2tbl option\n"},
        {"-n_sqrttbl 3", "ormak error : -n_sqrttbl option\n"},
        // Accepted options up to the missing input: no message, status 255.
        {"-ic in.cdfg -oc out.cdfg -n_sqrttbl 2 -n_mathtbl on -s_mathtbl -stdmath -dump -rnd e -ovf s -max 48 "
         "-prefix p_",
         ""},
        // An unknown word takes only itself.
        {"-ic in.cdfg -bogus -oc out.cdfg", ""},
        {"-ic in.cdfg stray -oc out.cdfg", ""},
    };
    // Shared by all rows and never given an in.cdfg; an out.cdfg left by one row would also fail
    // the rows after it.
    testutil::ScratchDir dir;
    for (const Case &k : cases) {
        testutil::RunResult r = ormak(k.arguments, dir.path());
        // Usage, option errors and missing input all end in 255, so only the text below tells them
        // apart.
        EXPECT_EQ(r.status, 255) << k.arguments;
        EXPECT_EQ(r.out, k.out) << k.arguments;
        EXPECT_FALSE(testutil::file_exists(dir.file("out.cdfg"))) << k.arguments;
    }
}

} // namespace
