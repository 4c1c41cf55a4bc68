// The command line of gastor: options, banner and final lines, usage, exit
// statuses, the two output modes and their output files, as one table.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using testutil::file_exists;
using testutil::read_file;
using testutil::run;
using testutil::ScratchDir;
using testutil::tool;
using testutil::write_file;

// Compared byte for byte with standard output, so the spelling and spacing here must follow the
// program's text exactly.
const char kUsage[] = "usage : gastor [option's] <cdfg file name> <output file name>\n\n"
                      "Option's\n"
                      "    -no_incldef     :  Not output include file define\n"
                      "    -mfile <prefix> :  Output ->file unit\n"
                      "    -dcdfg          :  CDFG -> text dump (dcdfg.txt)\n"
                      "    -inc            :  Output <stdio.h>\n"
                      "    -help           :  Display usage\n"
                      "\n";
// Just the first of the banner's three lines. The date after it changes from run to run and is
// matched by form in mark_banner.
const char kBannerLine[] = "gastor [CDFG to C] command (Ver. 0.00.44) started...";

// One source file "t.c" holding "int g;".
const char kOneFile[] = "NodeId : 1\nCnst : (CFG_ROOT)\n  AttrId/Kind/value : (CfgRoot_ELEMENT)/(ATTR_NODE)/2\n"
                        "NodeId : 2\nCnst : (CFG_FILEINFO)\nPrevId : 1\n"
                        "  AttrId/Kind/value : (CfgFileinfo_NAME)/(ATTR_STRING)/t.c\n"
                        "  AttrId/Kind/value : (CfgFileinfo_ELEMENT)/(ATTR_NODE)/3\n"
                        "NodeId : 3\nCnst : (CFG_DECLARE_DEF)\nPrevId : 2\n"
                        "  AttrId/Kind/value : (CfgDeclDef_DECL)/(ATTR_NODE)/4\n"
                        "NodeId : 4\nCnst : (CFG_DECLARE)\nPrevId : 3\n"
                        "  AttrId/Kind/value : (CfgDecl_NAME)/(ATTR_STRING)/g\n"
                        "  AttrId/Kind/value : (CfgDecl_VALTYPE)/(ATTR_INT)/4\n";
// The value type 4 in the graph above comes out as int. The empty lines around the file comment
// and after the declaration belong to the expected output.
const char kOneFileText[] = "\n// FILE = t.c\n\nint g;\n\n";

// A file node but no root.
const char kNoRoot[] = "NodeId : 1\nCnst : (CFG_FILEINFO)\n  AttrId/Kind/value : (CfgFileinfo_NAME)/(ATTR_STRING)/t.c\n";
// A root without source files.
const char kEmptyRoot[] = "NodeId : 1\nCnst : (CFG_ROOT)\n";

// Source files whose names test the base-name rule, one declaration each;
// the third one's output name is taken by a directory in some rows.
std::string many_files() {
    // The names give one.c, b\c.c and z.c as base names: a backslash separates directories only in
    // the name that has no slash. The order matters, because the rows pass an index into this list
    // to many_text.
    const char *names[] = {"dir/one.c", "a/b\\c.c", "x\\y\\z.c", "blocked.c", "plain.c"};
    std::string text = "NodeId : 1\nCnst : (CFG_ROOT)\n  AttrId/Kind/value : (CfgRoot_ELEMENT)/(ATTR_NODE)/10\n";
    for (int i = 0; i < 5; ++i) {
        // A file takes three consecutive ids: itself, its definition and its declaration. For i =
        // 1 these are 13, 14 and 15, and the next file starts at 16. The first is 10, the id the
        // root refers to.
        int f = 10 + 3 * i;
        text += "NodeId : " + std::to_string(f) + "\nCnst : (CFG_FILEINFO)\n";
        // The last file gets no successor, since the id 25 it would name does not exist.
        if (i < 4) text += "NextId : " + std::to_string(f + 3) + "\n";
        text += "  AttrId/Kind/value : (CfgFileinfo_NAME)/(ATTR_STRING)/" + std::string(names[i]) + "\n";
        text += "  AttrId/Kind/value : (CfgFileinfo_ELEMENT)/(ATTR_NODE)/" + std::to_string(f + 1) + "\n";
        text += "NodeId : " + std::to_string(f + 1) + "\nCnst : (CFG_DECLARE_DEF)\n";
        text += "  AttrId/Kind/value : (CfgDeclDef_DECL)/(ATTR_NODE)/" + std::to_string(f + 2) + "\n";
        text += "NodeId : " + std::to_string(f + 2) + "\nCnst : (CFG_DECLARE)\n";
        text += "  AttrId/Kind/value : (CfgDecl_NAME)/(ATTR_STRING)/v" + std::to_string(i) + "\n";
        text += "  AttrId/Kind/value : (CfgDecl_VALTYPE)/(ATTR_INT)/4\n";
    }
    return text;
}
// The file comment in the output carries the full source name, not the base name used for the
// output path. The variable v0 to v4 tells which source file ended up in which output.
std::string many_text(int i, const char *name) {
    return std::string("\n// FILE = ") + name + "\n\nint v" + std::to_string(i) + ";\n\n";
}

// One source file named "full": with -mfile /dev/ it is written to /dev/full,
// which takes the bytes and then fails.
const char kFull[] = "NodeId : 1\nCnst : (CFG_ROOT)\n  AttrId/Kind/value : (CfgRoot_ELEMENT)/(ATTR_NODE)/2\n"
                     "NodeId : 2\nCnst : (CFG_FILEINFO)\n"
                     "  AttrId/Kind/value : (CfgFileinfo_NAME)/(ATTR_STRING)/full\n";

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// An empty file list means that the row checks no files, not that none may exist.
struct CliCase {
    const char *name;
    const char *args;     // {one} {noroot} {empty} {many} {full}: graphs; {dir}: the scratch directory
    int status;           // exit status as the shell sees it (-1 is 255)
    std::string stdout_;  // exact; "{banner}" stands for the banner's three lines
    std::vector<std::pair<std::string, std::string>> files; // path under {dir}, content; "-" = must not exist
};

// Lets the test framework print a failing row by its name instead of dumping its fields or bytes.
std::ostream &operator<<(std::ostream &os, const CliCase &c) { return os << c.name; }

std::string expand(std::string s, const std::string &dir) {
    const std::pair<const char *, std::string> names[] = {
        {"{one}", dir + "/one.cdfg"},   {"{noroot}", dir + "/noroot.cdfg"}, {"{empty}", dir + "/empty.cdfg"},
        {"{many}", dir + "/many.cdfg"}, {"{full}", dir + "/full.cdfg"},     {"{dir}", dir}};
    // The search restarts until the key is gone, so a value must not contain its own key or the
    // loop would never end. {banner} is deliberately not a key: it stays in the expected text to
    // meet the mark that mark_banner puts in the real output.
    for (const auto &[key, value] : names)
        for (size_t pos; (pos = s.find(key)) != std::string::npos;) s.replace(pos, std::strlen(key), value);
    return s;
}

// A std::string rather than a character array, so that the rows can join literals to it with +.
const std::string kIllegal = "Error : Illegal option '";

// Several rows pin down differences that are easy to lose. An output that cannot be opened gives 1
// in single-file mode but 255 with -mfile, where the remaining files are still written. Without a
// root, single-file mode ends with 2 and leaves an empty output, while -mfile succeeds. The
// include lines do not appear in -mfile outputs. With -notitle the progress and final lines vanish
// along with the banner, but error messages stay.
std::vector<CliCase> cases() {
    return {
        {"HelpPrintsUsage", "-notitle -help", 1, kUsage, {}},
        {"HelpWithBanner", "-help", 1, std::string("{banner}") + kUsage, {}},
        {"NotitleAnywhere", "{one} {dir}/out.c -notitle", 0, "", {{"out.c", kOneFileText}}},
        {"BannerAndFinalLine", "{one} {dir}/out.c", 0, "{banner}gastor command finished successfully.\n",
         {{"out.c", kOneFileText}}},
        {"NoArguments", "-notitle", 1, kUsage, {}},
        {"InputWithoutOutput", "-notitle {one}", 1, kUsage, {}},
        {"ExtraPositionalIgnored", "-notitle {one} {dir}/out.c {dir}/extra.c", 0, "",
         {{"out.c", kOneFileText}, {"extra.c", "-"}}},
        {"MfileWithoutPrefix", "-notitle {one} -mfile", 255, kIllegal + "-mfile'\n" + kUsage, {}},
        {"UnknownOption", "-notitle -bogus {one} {dir}/out.c", 255, kIllegal + "-bogus'\n" + kUsage, {{"out.c", "-"}}},
        {"EveryUnknownOptionReported", "-notitle -x - {one} {dir}/out.c", 255,
         kIllegal + "-x'\n" + kIllegal + "-'\n" + kUsage, {}},
        {"HelpAfterUnknownOption", "-notitle -bogus -help", 1, kIllegal + "-bogus'\n" + kUsage, {}},
        {"NothingExaminedAfterHelp", "-notitle -help -bogus", 1, kUsage, {}},
        {"UnreadableGraph", "-notitle {dir}/missing.cdfg {dir}/out.c", 255,
         "Error : read file '{dir}/missing.cdfg'\n", {{"out.c", "-"}}},
        {"UnreadableGraphHasNoFinalLine", "{dir}/missing.cdfg {dir}/out.c", 255,
         "{banner}Error : read file '{dir}/missing.cdfg'\n", {}},
        {"OutputCannotBeOpened", "-notitle {one} {dir}/no/such/out.c", 1,
         "Error : file open error '{dir}/no/such/out.c'\n", {}},
        {"OutputCannotBeWritten", "-notitle {one} /dev/full", 1, "Error : file write error '/dev/full'\n", {}},
        {"NoRoot", "-notitle {noroot} {dir}/out.c", 2, "Error : Not Root node\n", {{"out.c", ""}}},
        {"NoRootFinalLine", "{noroot} {dir}/out.c", 2, "{banner}Error : Not Root node\ngastor command terminated with error.\n",
         {}},
        {"IncludeLines", "-notitle -inc {one} {dir}/out.c", 0, "",
         {{"out.c", std::string("#include <stdio.h>\n#include <stdlib.h>\n\n") + kOneFileText}}},
        {"EmptyRootLeavesOnlyIncludes", "-notitle -inc {empty} {dir}/out.c", 0, "",
         {{"out.c", "#include <stdio.h>\n#include <stdlib.h>\n\n"}}},
        {"Dump", "-notitle -dcdfg {one} {dir}/out.c", 0, "", {{"dcdfg.txt", "*"}, {"out.c", kOneFileText}}},
        {"MfileBaseNames", "-mfile {dir}/p_ -inc {many}", 0,
         "{banner}Output {dir}/p_one.c ... \nOutput {dir}/p_b\\c.c ... \nOutput {dir}/p_z.c ... \n"
         "Output {dir}/p_blocked.c ... \nOutput {dir}/p_plain.c ... \ngastor command finished successfully.\n",
         {{"p_one.c", many_text(0, "dir/one.c")},
          {"p_b\\c.c", many_text(1, "a/b\\c.c")},
          {"p_z.c", many_text(2, "x\\y\\z.c")},
          {"p_blocked.c", many_text(3, "blocked.c")},
          {"p_plain.c", many_text(4, "plain.c")}}},
        {"MfileNeedsNoRoot", "-notitle -mfile {dir}/p_ {noroot}", 0, "", {}},
        {"MfileOpenErrorOthersWritten", "-notitle -mfile {dir}/q_ {many}", 255,
         "Error : file open error '{dir}/q_blocked.c'\n",
         {{"q_one.c", many_text(0, "dir/one.c")}, {"q_plain.c", many_text(4, "plain.c")}}},
        {"MfileWriteError", "-notitle -mfile /dev/ {full}", 255, "Error : file write error '/dev/full'\n", {}},
    };
}

class CliTest : public ::testing::TestWithParam<CliCase> {};

// Replaces the banner (its line, the date as ctime writes it, an empty
// line) at the start of text by "{banner}", after checking its form.
std::string mark_banner(const std::string &text) {
    std::string head = std::string(kBannerLine) + "\n";
    // Text without the banner is returned as it is, so one comparison serves the rows with and
    // without -notitle.
    if (text.rfind(head, 0) != 0) return text;
    size_t date_end = text.find('\n', head.size());
    // The date must be followed by an empty line, which means two newlines in a row at its end.
    if (date_end == std::string::npos || text.compare(date_end, 2, "\n\n") != 0) return text;
    // ctime pads a one-digit day with a space, as in "Jan  5", so the first day character may be a
    // space or a digit. The expression is static to be built once for all the rows.
    static const std::regex ctime_form(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4})");
    // An unexpected date leaves the text unmarked, so the test fails and shows what was really
    // printed.
    if (!std::regex_match(text.substr(head.size(), date_end - head.size()), ctime_form)) return text;
    return "{banner}" + text.substr(date_end + 2);
}

TEST_P(CliTest, StatusOutputAndFiles) {
    const CliCase &c = GetParam();
    ScratchDir dir;
    // The names here must agree with the file names in expand: "one" becomes one.cdfg, which {one}
    // stands for. No graph is called missing, and the rows for unreadable input rely on that.
    const std::pair<const char *, std::string> graphs[] = {
        {"one", kOneFile}, {"noroot", kNoRoot}, {"empty", kEmptyRoot}, {"many", many_files()}, {"full", kFull}};
    for (const auto &[name, text] : graphs) {
        write_file(dir.file(std::string(name) + ".txt"), text);
        // The readable text is turned into a graph file by cdfgtool. Relative names work because
        // the command runs inside the scratch directory. A failure ends the test here, as gastor
        // would have no proper input.
        auto r = run(tool("cdfgtool") + " asm " + name + ".txt " + name + ".cdfg", dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // An output name taken by a directory cannot be opened.
    std::filesystem::create_directory(dir.file("q_blocked.c"));

    // Running in the scratch directory matters for -dcdfg, whose dump has a fixed name and is
    // looked for there. The directory made above blocks just the q_ prefix, so the rows with p_
    // can write their own blocked.c output.
    auto r = run(tool("gastor") + " " + expand(c.args, dir.path()), dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(mark_banner(r.out), expand(c.stdout_, dir.path()));
    for (const auto &[path, content] : c.files) {
        std::string full = dir.file(path);
        // The two marks are compared as whole strings, so an empty content is not a mark: it
        // demands an output file with nothing in it.
        if (content == "-")
            EXPECT_FALSE(file_exists(full)) << path;
        else if (content == "*")
            EXPECT_TRUE(file_exists(full)) << path;
        else
            EXPECT_EQ(read_file(full), content) << path;
    }
}

// Takes the test names from the rows, so a single case can be selected by a readable name instead
// of its position in the table.
INSTANTIATE_TEST_SUITE_P(Gastor, CliTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<CliCase> &i) { return std::string(i.param.name); });

} // namespace
