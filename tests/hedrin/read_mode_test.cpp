// hedrin read mode and command line: C files in, include-information records
// out, checked byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace {

using testutil::read_file;
using testutil::run;
using testutil::ScratchDir;
using testutil::tool;
using testutil::write_file;

// The record hedrin writes for one C file holding the text.
std::string record_of(const std::string &source) {
    ScratchDir dir;
    write_file(dir.file("a.c"), source);
    auto r = run(tool("hedrin") + " -read -inc info.icd a.c", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return read_file(dir.file("info.icd"));
}

TEST(HedrinRead, Scanner) {
    struct Row { const char *source, *record; } rows[] = {
        {"#include <stdio.h>\n#include \"util.h\"\nint x;\n", "$a.c%stdio.h&util.h;"},
        {"int main(void) { return 0; }\n", "$a.c;"},
        {"#include <a.h>\n#include <a.h>\n", "$a.c%a.h%a.h;"},
        // Comments and literals hide directives.
        {"/* #include <no1.h> */\n// #include <no2.h>\nchar *s = \"#include <no3.h>\";\n"
         "char c = '#'; char d = '\"';\n#include <yes.h>\n",
         "$a.c%yes.h;"},
        {"char *s = \"a\\\"#include <no.h>\";\n#include <yes.h>\n", "$a.c%yes.h;"},
        {"/* c */ #include <after.h>\n", "$a.c%after.h;"},
        {"/* multi\n * line # include <no.h> **/\n#include <x.h>\n", "$a.c%x.h;"},
        // Spacing: blanks after '#', none before the name.
        {"  #   include<m.h>\n#include\"q.h\"\n#\tinclude \t <t.h> // note\n", "$a.c%m.h&q.h%t.h;"},
        // No name on the directive's own line, or a macro: nothing recorded.
        {"#include\n<no1.h>\n#include \n<no2.h>\n#include HEADER\n#define X <no3.h>\n", "$a.c;"},
        // Branches the compiler would leave out are recorded all the same.
        {"#if 0\n#include <off.h>\n#endif\n", "$a.c%off.h;"},
        // The byte after a closing quote is passed over: here the '/' of the
        // comment, so the comment is scanned as code.
        {"char c = 'a'/* #include <seen.h> */;\n", "$a.c%seen.h;"},
        // A file ending inside a directive word or a literal still closes its record.
        {"#include <x.h>\n#incl", "$a.c%x.h;"},
        {"#include <x.h>\nchar *s = \"open", "$a.c%x.h;"},
        {"#include <x.h", "$a.c%x.h;"},
    };
    for (const Row &r : rows) EXPECT_EQ(record_of(r.source), r.record) << r.source;
}

TEST(HedrinRead, TwoFilesAndStandardOutput) {
    ScratchDir dir;
    write_file(dir.file("a.c"), "#include <stdio.h>\n");
    write_file(dir.file("b.c"), "#include \"b.h\"\n");
    auto r = run(tool("hedrin") + " -read a.c b.c", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "$a.c%stdio.h;$b.c&b.h;");
    // Read mode is the default; paths are recorded exactly as given.
    r = run(tool("hedrin") + " -inc info.icd ./a.c", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir.file("info.icd")), "$./a.c%stdio.h;");
}

TEST(HedrinRead, UnreadableFiles) {
    ScratchDir dir;
    write_file(dir.file("a.c"), "#include <stdio.h>\n");
    write_file(dir.file("c.c"), "#include <c.h>\n");
    // A missing C file stops the scan; the records before it stay; status 0.
    auto r = run(tool("hedrin") + " -read -inc info.icd a.c missing.c c.c", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "missing.c: No such file or directory\n");
    EXPECT_EQ(read_file(dir.file("info.icd")), "$a.c%stdio.h;");
    r = run(tool("hedrin") + " -read -inc nodir/info.icd a.c", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "nodir/info.icd: No such file or directory\n");
}

const char kUsage[] = ">>hedrin [option('s)] C-files ...\n"
                      "     -help   : displaying help.\n"
                      "     -read   : read  mode.\n"
                      "     -write  : write mode.\n"
                      "     -add <headerFile> : adding header file.\n"
                      "                headerFile : <FILENAME> : adding `#include \"FILENAME\"''\n"
                      "     -inc <incFileName> : include infomation file.\n"
                      "                incFileName : include infomation file name.\n"
                      "     -p <prefix> : prefix specification\n"
                      "                prefix : String that is adhered ahead of output file name.\n"
                      "     -s <suffix> : suffix specification\n"
                      "                suffix : String that is adhered output file name back.\n";

TEST(HedrinCommandLine, HelpUsageAndUnknownOptions) {
    ScratchDir dir;
    write_file(dir.file("a.c"), "#include <stdio.h>\n");
    struct Row { const char *args; int status; std::string out, err; } rows[] = {
        {"", 0, ">>displaying help:`-help'\n", ""},
        {"-help a.c", 0, std::string(kUsage) + "$a.c%stdio.h;", ""},
        {"-h", 0, kUsage, ""},
        {"-read -inc x.icd -bogus a.c", 255, kUsage, "Option:error: '-bogus'(No such option).\n"},
        {"-", 255, kUsage, "Option:error: '-'(No such option).\n"},
    };
    for (const Row &r : rows) {
        auto got = run(tool("hedrin") + " " + r.args, dir.path());
        EXPECT_EQ(got.status, r.status) << r.args;
        EXPECT_EQ(got.out, r.out) << r.args;
        EXPECT_EQ(got.err, r.err) << r.args;
    }
    // The unknown option stopped the run before anything was written.
    EXPECT_FALSE(testutil::file_exists(dir.file("x.icd")));
}

} // namespace
