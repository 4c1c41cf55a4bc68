// hedrin write mode: the driver's command lines and the record-by-record
// form, checked on the exact output files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "testutil.h"

namespace {

using testutil::file_exists;
using testutil::read_file;
using testutil::run;
using testutil::ScratchDir;
using testutil::tool;
using testutil::write_file;

// What read mode records for these sources: a.c includes <stdio.h>, "util.h"
// and "q.h"; b.c includes "stdio.h" (quoted, after a.c's angle form) and <math.h>.
const char kInfo[] = "$a.c%stdio.h&util.h&q.h;$b.c&stdio.h%math.h;";
const char kHeaders[] = "#include <stdio.h>\n#include \"q.h\"\n#include <math.h>\n";

// A work area: the include information, the user header list, generated
// files elb/a.c and elb/b.c and the sources a.c and b.c.
struct Work {
    ScratchDir dir;
    Work(bool with_user_list = true) {
        std::filesystem::create_directories(dir.file("qel_work"));
        std::filesystem::create_directories(dir.file("elb"));
        write_file(dir.file("qel_work/infoinclude.icd"), kInfo);
        if (with_user_list) write_file(dir.file("qel_work/userinclude.icd"), "q.h\n  other.h  trailing words\n\n");
        write_file(dir.file("elb/a.c"), "int a;\n");
        write_file(dir.file("elb/b.c"), "int b;\n");
        write_file(dir.file("a.c"), "int ua;\n");
        write_file(dir.file("b.c"), "int ub;\n");
    }
    testutil::RunResult hedrin(const std::string &args) { return run(tool("hedrin") + " " + args, dir.path()); }
    std::string file(const std::string &name) { return read_file(dir.file(name)); }
};

TEST(HedrinWrite, DriverForms) {
    struct Row { const char *args; const char *output; std::string text; } rows[] = {
        // Elaboration stage: suffix and a bare trailing -add.
        {"-write -inc qel_work/infoinclude.icd elb/a.c -s _elb.c -add ", "elb/a.c_elb.c",
         std::string(kHeaders) + "int a;\n"},
        // A stage header.
        {"-write -inc qel_work/infoinclude.icd elb/a.c elb/b.c -s _pfl.c -add bvnprofile.h", "elb/b.c_pfl.c",
         std::string(kHeaders) + "#include \"bvnprofile.h\"\nint b;\n"},
        // Output phase: a prefix and several headers, in order.
        {"-write -inc qel_work/infoinclude.icd elb/a.c elb/b.c -p result_ -add fix_b.h -add qel_math_hw.h",
         "elb/result_a.c", std::string(kHeaders) + "#include \"fix_b.h\"\n#include \"qel_math_hw.h\"\nint a;\n"},
        {"-write -inc qel_work/infoinclude.icd elb/a.c -p p_ -s _s.c", "elb/p_a.c_s.c",
         std::string(kHeaders) + "int a;\n"},
        // Without a directory the prefix goes in front of the whole path.
        {"-write -inc qel_work/infoinclude.icd a.c -p p_", "p_a.c", std::string(kHeaders) + "int ua;\n"},
    };
    for (const Row &r : rows) {
        Work w;
        auto got = w.hedrin(r.args);
        EXPECT_EQ(got.status, 0) << r.args;
        EXPECT_EQ(got.out + got.err, "") << r.args;
        EXPECT_EQ(w.file(r.output), r.text) << r.args;
    }
}

TEST(HedrinWrite, EveryOutputGetsTheHeadersOfAllSources) {
    Work w;
    auto r = w.hedrin("-write -inc qel_work/infoinclude.icd elb/a.c elb/b.c -s _x.c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.file("elb/a.c_x.c"), std::string(kHeaders) + "int a;\n");
    EXPECT_EQ(w.file("elb/b.c_x.c"), std::string(kHeaders) + "int b;\n");
    // Without the user header list no quoted header is written.
    Work bare(false);
    bare.hedrin("-write -inc qel_work/infoinclude.icd elb/a.c -s _x.c");
    EXPECT_EQ(bare.file("elb/a.c_x.c"), "#include <stdio.h>\n#include <math.h>\nint a;\n");
}

TEST(HedrinWrite, RecordByRecordForm) {
    Work w;
    // Each record's output carries its own headers, every quoted one included.
    auto r = w.hedrin("-write -inc qel_work/infoinclude.icd -s .out -add extra.h");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.file("a.c.out"), "#include <stdio.h>\n#include \"util.h\"\n#include \"q.h\"\n"
                                 "#include \"extra.h\"\nint ua;\n");
    EXPECT_EQ(w.file("b.c.out"), "#include \"stdio.h\"\n#include <math.h>\n#include \"extra.h\"\nint ub;\n");
}

TEST(HedrinWrite, IncludeInformationFromStandardInput) {
    Work w;
    auto r = w.hedrin("-write elb/a.c -s .x < qel_work/infoinclude.icd");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.file("elb/a.c.x"), std::string(kHeaders) + "int a;\n");
}

TEST(HedrinWrite, ReadThenWriteInOneRun) {
    Work w;
    write_file(w.dir.file("a.c"), "#include <stdio.h>\nint ua;\n");
    auto r = w.hedrin("-write -read -inc qel_work/new.icd a.c -s .o");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.file("qel_work/new.icd"), "$a.c%stdio.h;");
    EXPECT_EQ(w.file("a.c.o"), "#include <stdio.h>\n#include <stdio.h>\nint ua;\n");
}

TEST(HedrinWrite, EveryByteIsCopied) {
    Work w;
    std::string bytes("x\xff\x00\r\n\x80y", 7);
    write_file(w.dir.file("elb/a.c"), bytes);
    write_file(w.dir.file("a.c"), bytes);
    w.hedrin("-write -inc qel_work/infoinclude.icd elb/a.c -s .1");
    EXPECT_EQ(w.file("elb/a.c.1"), kHeaders + bytes);
    w.hedrin("-write -inc qel_work/infoinclude.icd -s .2");
    EXPECT_EQ(w.file("a.c.2"), "#include <stdio.h>\n#include \"util.h\"\n#include \"q.h\"\n" + bytes);
}

TEST(HedrinWrite, OutputNamedLikeItsSourceReplacesIt) {
    Work w;
    chmod(w.dir.file("elb/a.c").c_str(), 0640);
    auto r = w.hedrin("-write -inc qel_work/infoinclude.icd elb/a.c");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.file("elb/a.c"), std::string(kHeaders) + "int a;\n");
    struct stat st;
    ASSERT_EQ(stat(w.dir.file("elb/a.c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The record form too; no temporary file is left behind.
    r = w.hedrin("-write -inc qel_work/infoinclude.icd");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.file("b.c"), "#include \"stdio.h\"\n#include <math.h>\nint ub;\n");
    int files = 0;
    for (auto &e : std::filesystem::directory_iterator(w.dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST(HedrinWrite, Failures) {
    struct Row {
        const char *args;
        int status;
        const char *err;
        const char *output; // a file expected afterwards, or null
        const char *text;
    } rows[] = {
        // No include information: reported, nothing written, status 0.
        {"-write -inc qel_work/none.icd elb/a.c -s .x", 0, "qel_work/none.icd: No such file or directory\n",
         nullptr, nullptr},
        {"-write -inc qel_work/none.icd", 0, "qel_work/none.icd: No such file or directory\n", nullptr, nullptr},
        // An output that cannot be opened ends the form with C files at once.
        {"-write -inc qel_work/infoinclude.icd elb/a.c -p nodir/ -s .x", 255,
         "elb/nodir/a.c.x: No such file or directory\n", nullptr, nullptr},
        // A C file that cannot be read: reported; the output holds the include lines.
        {"-write -inc qel_work/infoinclude.icd elb/none.c elb/a.c -s .x", 0,
         "elb/none.c: No such file or directory\n", "elb/none.c.x", kHeaders},
        // Record form: the output of a record cannot be opened; the next record is written.
        {"-write -inc qel_work/infoinclude.icd -p nodir/", 0,
         "nodir/a.c: No such file or directory\nnodir/b.c: No such file or directory\n", nullptr, nullptr},
    };
    for (const Row &r : rows) {
        Work w;
        auto got = w.hedrin(r.args);
        EXPECT_EQ(got.status, r.status) << r.args;
        EXPECT_EQ(got.err, r.err) << r.args;
        if (r.output) {
            EXPECT_EQ(w.file(r.output), r.text) << r.args;
        }
    }
    // Record form with a missing source: its output keeps the include lines.
    Work w;
    std::filesystem::remove(w.dir.file("a.c"));
    auto got = w.hedrin("-write -inc qel_work/infoinclude.icd -s .y");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "a.c: No such file or directory\n");
    EXPECT_EQ(w.file("a.c.y"), "#include <stdio.h>\n#include \"util.h\"\n#include \"q.h\"\n");
    EXPECT_EQ(w.file("b.c.y"), "#include \"stdio.h\"\n#include <math.h>\nint ub;\n");
}

TEST(HedrinWrite, CommentPairsInTheRecordsAreSkipped) {
    Work w;
    // An empty angle name puts "%%" into the record: read back, it opens a
    // comment that runs to the next "%%".
    write_file(w.dir.file("qel_work/infoinclude.icd"), "$a.c%x.h%%y.h%%&z.h%w.h;");
    auto r = w.hedrin("-write -inc qel_work/infoinclude.icd -s .c2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.file("a.c.c2"), "#include <x.h>\n#include \"z.h\"\n#include <w.h>\nint ua;\n");
}

} // namespace
