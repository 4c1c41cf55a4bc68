// End to end: a design's sources recorded in read mode, their include lines
// taken away (as the source writer leaves them), restored in write mode, and
// the restored files compiled and run like the originals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"

namespace {

using testutil::run;
using testutil::ScratchDir;
using testutil::tool;
using testutil::write_file;

TEST(HedrinCompile, RestoredSourcesBuildAndRunLikeTheOriginals) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("qel_work/elb"));
    const std::string main_body = "int scale(int);\n"
                                  "int main(void) {\n"
                                  "    printf(\"%d\\n\", scale(LIMIT));\n"
                                  "    return 0;\n"
                                  "}\n";
    const std::string scale_body = "int scale(int v) { return (int)(v * fabs(-1.5) + sqrt(16.0)); }\n";
    write_file(dir.file("util.h"), "#define LIMIT 40\n");
    write_file(dir.file("a.c"), "#include <stdio.h>\n#include \"util.h\"\n" + main_body);
    write_file(dir.file("b.c"), "#include <math.h>\n" + scale_body);
    write_file(dir.file("qel_work/userinclude.icd"), "util.h\n");
    // The generated files carry no include lines.
    write_file(dir.file("qel_work/elb/elb_a.c"), main_body);
    write_file(dir.file("qel_work/elb/elb_b.c"), scale_body);

    auto r = run(tool("hedrin") + " -read -inc qel_work/infoinclude.icd a.c b.c", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    r = run(tool("hedrin") + " -write -inc qel_work/infoinclude.icd qel_work/elb/elb_a.c qel_work/elb/elb_b.c"
                             " -s _elb.c -add ",
            dir.path());
    ASSERT_EQ(r.status, 0) << r.err;

    r = run("gcc -m32 -Wall -Werror -I. -o orig a.c b.c -lm && ./orig", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "64\n");
    auto restored = run("gcc -m32 -Wall -Werror -I. -o restored qel_work/elb/elb_a.c_elb.c "
                        "qel_work/elb/elb_b.c_elb.c -lm && ./restored",
                        dir.path());
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, r.out);
}

} // namespace
