// selvad on real C: the driver elaborates the design, the bit-size phase's
// inputs are written by hand, selvad runs with the driver's line, and its
// tables, messages, status and graph (written back as C by gastor, compiled
// and run) are checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../brivan/harness.h"
#include "cdfg.h"
#include "selvad_harness.h"

namespace {

using namespace selvad_test;

// Each row names a variable with its declaration line, function and file, and `_GLOBAL_` stands
// where a file-scope variable has no function. The tests trace these numbers into the tables: the
// last four fields of x, 1.5 0.5 0 0, must come back in simvaldata.txt.
const std::string kProfile = "!x 2 sfloat 4 filter a.c 1.5 0.5 0 0 ;\n"
                             "!y 3 sfloat 6 filter a.c 2.25 0.75 0 0 ;\n"
                             "!gain 2 sfloat 2 _GLOBAL_ a.c 1.5 1.5 0 0 ;\n"
                             "!result 3 sfloat 3 _GLOBAL_ a.c 2.5 0.25 0 0 ;\n";

// The id of the first constant node with that text.
int32_t constant_id(const std::string &graph_path, const char *text) {
    // Node ids start at 1, so 0 is free to mean that no constant has this text. A graph that
    // cannot be read also gives 0, because the loop condition tests `g` before it touches
    // `last_id`.
    CdfgGraph *g = cdfg_read(graph_path.c_str());
    int32_t found = 0;
    for (int32_t id = 1; g && id <= g->last_id && !found; ++id) {
        // The kind is tested first, so the string field is read only from constant nodes; other
        // nodes leave `t` null and are passed over.
        const char *t = cdfg_kind(g, id) == DFG_INPUT_CONST ? cdfg_get_string(g, id, DfgInputCnst_STRVALUE) : nullptr;
        if (t && !std::strcmp(t, text)) found = id;
    }
    cdfg_free(g);
    return found;
}

// The output graph: the declaration initialised by the constant node.
std::string initialised_name(const std::string &graph_path, int32_t constant) {
    CdfgGraph *g = cdfg_read(graph_path.c_str());
    std::string name;
    // The walk goes backwards, from the constant to the edge before it and from there to the
    // declaration.
    int32_t edge = cdfg_prev(g, constant);
    int32_t decl = cdfg_prev(g, edge);
    // Both tests are needed: the edge must be a precedence edge, and the declaration's INIT field
    // must point back to this same edge. A constant reached in another way, such as an operand,
    // leaves the name empty, so the caller's comparison fails.
    if (cdfg_kind(g, edge) == DFG_EDGE_PRESEDENCE && cdfg_get_node(g, decl, CfgDecl_INIT) == edge)
        name = cdfg_get_string(g, decl, CfgDecl_NAME);
    cdfg_free(g);
    return name;
}

TEST(SelvadRun, TablesConstantsAndGraphOfTheFixture) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs(kProfile, "");
    RunResult r = d.selvad();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");

    // The table is not a copy of the command line. `-dsp` and `-stack_check` are in the driver's
    // line but get no row, while `-ex_mode` and `-grun_level -1` appear without being given.
    EXPECT_EQ(d.table("simopt.txt"), "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level -1\n");
    std::string var = d.table("simvar.lst");
    EXPECT_EQ(var.rfind("$FMT_2_0$\n", 0), 0u) << var;
    // The two numbers after the name are integer and fraction bits. y has 8 and 8 although its
    // profile row says 3, and its declaration carries the format 16:8. x has no such format, so
    // its bits fill the maximum of 32, as 3 and 29.
    EXPECT_EQ(after_number(var_line(var, "y")), "2 0 y 8 8 0 0 1 0 1 6 filter a.c double 0");
    EXPECT_EQ(after_number(var_line(var, "x")), "0 0 x 3 29 0 0 0 0 1 4 filter a.c double 0");
    for (const char *global : {"gain", "result"}) {
        std::vector<std::string> words;
        std::string line = var_line(var, global);
        // The condition is `<=` and a missing blank counts as the end of the line, so the last
        // word is kept too; `at` then becomes size + 1 and the loop stops. A missing record gives
        // an empty line and so a single empty word.
        for (size_t at = 0, next; at <= line.size(); at = next + 1) {
            next = line.find(' ', at);
            if (next == std::string::npos) next = line.size();
            words.push_back(line.substr(at, next - at));
        }
        // This has to stop the test before `words[12]` is read. That word is the scope: a function
        // name such as `filter` for a local, `$` for a global.
        ASSERT_GE(words.size(), 13u) << global << ": " << var;
        EXPECT_EQ(words[12], "$") << line;
    }
    // The variable number is the key that joins a record of simvar.lst to its row in
    // simvaldata.txt, so it is read from the table and not written into the test.
    std::string x_number = var_line(var, "x").substr(0, var_line(var, "x").find(' '));
    std::string values = d.table("simvaldata.txt");
    EXPECT_NE(values.find(x_number + " 1.50000000000000000000000000000000 0.50000000000000000000000000000000 "
                                     "0.00000000000000000000000000000000 0.00000000000000000000000000000000\n"),
              std::string::npos)
        << values;

    // The literal 0.25 became the initialiser of a constant temporary.
    int32_t id = constant_id(d.file("qel_work/elb/elb_norvik.cdfg"), "0.25");
    // An id of 0 means the literal was not found, and the checks below would then compare against
    // a node that does not exist.
    ASSERT_NE(id, 0);
    EXPECT_EQ(d.table("simconst.lst"), "0.25 __brivan_cnst_000000 " + std::to_string(id) + "\n");
    // The id was looked up in the elaborated graph but is used here in the output graph, so this
    // also requires selvad to keep the constant's node number.
    EXPECT_EQ(initialised_name(d.file("qel_work/sim/sim_norvik.cdfg"), id), "__brivan_cnst_000000");
    std::string cnst = var_line(var, "__brivan_cnst_000000");
    EXPECT_NE(cnst.find(" __brivan_cnst_000000 2 30 0 0 0 0 1 8 filter a.c double "), std::string::npos) << cnst;

    // The simulation sources compile against the run-time header.
    std::string c = d.gastor_c("qel_work/sim/sim_norvik.cdfg", "a.c", "sim_");
    EXPECT_NE(c.find("__brivan_cnst_000000 = 0.25"), std::string::npos) << c;
    // This needs the sim_a.c that `gastor_c` has just written into qel_work/sim, so it cannot move
    // above that call.
    EXPECT_TRUE(d.compiles_as_simulation({"a.c"}));
}

TEST(SelvadRun, OptionsTableKeepsAGivenRunLevel) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs(kProfile, "");
    // The options are appended to the driver's line, so a repeated one shows that the later value
    // wins: `-maxt 40d` replaces `-maxt 32`. Values are rewritten on the way: 256:8:90 becomes
    // `256 8`, `-bx_b 8:16` splits into two rows and `-simdbg3` yields two debug rows. Giving
    // `-ex_mode` removes its row, and `-ghrate`, `-stack_size 4096` and the word `stray` leave
    // none.
    struct Case {
        const char *options;
        const char *table;
    } cases[] = {
        {" -grun_level 0", "-max 32\n-maxt 32\n-min 0\n-ex_mode\n-grun_level 0\n"},
        {" -maxt 40d -algoc -mul_dword -erate 5:a -n_tantbl 256:8:90 -n_sqrttbl 1 -ghrate",
         "-max 32\n-maxt 40d\n-min 0\n-hw algoc\n-mul_dword\n-ex_mode\n-grun_level -1\n-erate 5:a\n"
         "-n_tantbl 256 8\n-n_sqrttbl on\n"},
        {" -ex_mode -bx_b 8:16 -simdbg3 -stack_size 4096 stray", "-max 32\n-maxt 32\n-min 0\n-debug\n-debug3\n"
                                                                   "-bx_byte 8\n-bx_short 16\n-grun_level -1\n"},
    };
    for (const Case &c : cases) {
        RunResult r = d.selvad(kDriverArgs + c.options);
        EXPECT_EQ(r.status, 0) << c.options << "\n" << r.out;
        EXPECT_EQ(d.table("simopt.txt"), c.table) << c.options;
    }
}

TEST(SelvadRun, OverWideProfileIsReportedAndEverythingIsWritten) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs("!x 40 sfloat 4 filter a.c 1.5 0.5 0 0 ;\n", "");
    RunResult r = d.selvad();
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "selvik error : Over bit width a.c:filter:4:x 40\n");
    // The profile asks for 40 integer bits and the limit is 32, so the record is cut to 32 integer
    // and 0 fraction bits. Only the message still shows the 40.
    EXPECT_NE(d.table("simvar.lst").find(" x 32 0 "), std::string::npos) << d.table("simvar.lst");
    for (const char *f : {"simvaldata.txt", "simopt.txt", "simconst.lst", "sim/sim_norvik.cdfg"})
        EXPECT_TRUE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << f;
}

TEST(SelvadRun, GraphThatCannotBeWrittenFailsTheRunAfterTheTables) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs(kProfile, "");
    // The directory must go first, since a plain file cannot be created under its name. With a
    // file in that place the graph's path cannot be opened whatever the user's permissions are, so
    // the test also works for root.
    std::filesystem::remove_all(d.file("qel_work/sim"));
    write_file(d.file("qel_work/sim"), "a plain file\n");
    RunResult r = d.selvad();
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "selvik : Error : Can't write 'qel_work/sim/sim_norvik.cdfg'\n");
    for (const char *f : {"simvar.lst", "simvaldata.txt", "simopt.txt", "simconst.lst"})
        EXPECT_TRUE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << f;
}

TEST(SelvadRun, TableThatCannotBeWrittenFailsTheRunAndLeavesNoPart) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs(kProfile, "");
    // The table is written beside its name first; a directory in the way
    // makes that fail.
    std::filesystem::create_directories(d.file("qel_work/simvar.lst.tmp"));
    RunResult r = d.selvad();
    EXPECT_EQ(r.status, 255);
    // The message gives the final name, not the `.tmp` one that failed. One failed table does not
    // end the run: the other tables and the graph are still expected below.
    EXPECT_EQ(r.out, "selvik : Error : Cat't open './qel_work/simvar.lst'\n");
    EXPECT_FALSE(testutil::file_exists(d.file("qel_work/simvar.lst")));
    for (const char *f : {"simvaldata.txt", "simopt.txt", "simconst.lst", "sim/sim_norvik.cdfg"})
        EXPECT_TRUE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << f;
}

TEST(SelvadRun, CommandLineAndInputErrorsWriteNothing) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs(kProfile, "");
    const std::string usage = "usage : selvik <In-cdfg> <In-inffile> <In-pflfile> <Out-cdfg>\n"
                              "        <maxBit> <minBit> <ovf> <rnd> <mode(a|b|c)> [option]\n\n";
    const std::string graphs = "qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl "
                               "qel_work/sim/sim_norvik.cdfg ";
    // Errors in the command line are followed by the usage text, while input files that cannot be
    // opened give their message alone. The first case has eight words where the usage asks for
    // nine.
    struct Case {
        std::string args, out;
        bool remove_portlist = false;
    } cases[] = {
        {"a b c d 32 0 1 1", usage},
        {graphs + "0 0 1 1 a 0", "selvik error :Max bitsize `0' is too small(Limit is 1).\n" + usage},
        {graphs + "32 -1 1 1 a 0", "selvik error :Min bitsize `-1' is too small(Limit is 0).\n" + usage},
        {graphs + "32 0 1 1 a 0 -erate 5:x", "selvik error : -erate option\n" + usage},
        {graphs + "32 0 1 1 a 0 -erate abc", "selvik error : -erate option\n" + usage},
        {graphs + "32 0 1 1 a 0 -n_mathtbl 1000:16:180",
         "selvik error : -n_mathtbl <numOfTblSize>:<numOfRetSize>:<numOfTblPeriod>\n" + usage},
        {graphs + "32 0 1 1 a 0 -n_mathtbl 1024:16", "selvik error : -n_mathtbl "
                                                      "<numOfTblSize>:<numOfRetSize>:<numOfTblPeriod>\n" + usage},
        {graphs + "32 0 1 1 a 0 -n_sqrttbl maybe", "selvik error : -n_sqrttbl <on|off>\n" + usage},
        {graphs + "32 0 1 1 a 0 -maxt 0", "selvik error :MaxT bitsize `0' is too small(Limit is 1).\n" + usage},
        {graphs + "32 0 1 1 a 0 -rnd_w", "selvik error : -rnd_wt option\n" + usage},
        {"qel_work/elb/elb_norvik.cdfg qel_work/none.inf ./qel_work/profile.pfl out.cdfg 32 0 1 1 a 0",
         "selvik:Error:Can't read 'qel_work/none.inf'.\n"},
        {kDriverArgs, "selvik:Error:Cat't open 'qel_work/portlist.txt'\n", true},
    };
    // All cases share one design directory, so a single run that wrote a table would make the
    // absence checks of the later cases fail as well.
    for (const Case &c : cases) {
        // The removal is not undone, so this case has to stay last; any case after it would run
        // without a port list.
        if (c.remove_portlist) std::filesystem::remove(d.file("qel_work/portlist.txt"));
        RunResult r = d.selvad(c.args);
        EXPECT_EQ(r.status, 255) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        for (const char *f : {"simvar.lst", "simconst.lst", "simopt.txt", "sim/sim_norvik.cdfg"})
            EXPECT_FALSE(testutil::file_exists(d.file(std::string("qel_work/") + f))) << c.args << ": " << f;
    }
}

TEST(SelvadRun, BannerComesBeforeTheLineOfALaterBadOption) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    RunResult r = d.selvad(kDriverArgs + " -title -fdp q");
    EXPECT_EQ(r.status, 255);
    std::vector<std::string> lines = lines_of(r.out);
    // Six lines are two of banner, one error line and the three of the usage text, whose last is
    // blank. The count guards the indexing below.
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[0], "selvik command (Ver. 0.03.09) started...");
    EXPECT_EQ(lines[2], "selvik error : -fdp option");
    EXPECT_EQ(lines[3], "usage : selvik <In-cdfg> <In-inffile> <In-pflfile> <Out-cdfg>");
    // Options are handled from left to right. Here the bad `-fdp` ends the run before `-title` is
    // reached, so no banner appears.
    r = d.selvad(kDriverArgs + " -fdp q -title");
    EXPECT_EQ(r.out.find("started"), std::string::npos) << r.out;
}

TEST(SelvadRun, DebugPrintsTheBannerAndTheProgressInOrder) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs(kProfile, "");
    RunResult r = d.selvad(kDriverArgs + " -debug");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "selvik command (Ver. 0.03.09) started...");
    // The two banner lines are skipped, which is why at least two were asserted. The rest is
    // compared as a whole list, so a step that is added, dropped or moved fails the test.
    std::vector<std::string> progress(lines.begin() + 2, lines.end());
    std::vector<std::string> expected = {
        "--- Reading of 'qel_work/elaboration.inf' file ...",
        "--- Reading of './qel_work/profile.pfl' file ...",
        "--- Reading of 'qel_work/elb/elb_norvik.cdfg' file ...",
        "--- Makeing of name's table ...",
        "--- Reading of ptrtab.lst file ...",
        "--- Reading of portlist.txt file ...",
        "--- Makeing declare table ...",
        "--- Makeing const to declare ...",
        "--- Changing main function ...",
        "--- Updateing declare table ...",
        "--- Making main (model) ...",
        "--- Sorting declare table ...",
        "--- Change declation type (simulation) ...",
        "--- Bind source data ...",
        "--- Add loop counter ...",
        "--- Set float zero flag ...",
        "--- Ins stack overflow check code ...",
        "--- Writeing of './qel_work/simvar.lst' file ...",
        "--- Writeing of 'qel_work/sim/sim_norvik.cdfg' file ...",
        "--- Deleteing of used memory ...",
        "End of selvik ...",
    };
    EXPECT_EQ(progress, expected) << r.out;
}

// A table switched on without values reaches selvad as 0 fields, which take
// the defaults.
TEST(SelvadRun, TableOptionOfTheDriverTakesDefaults) {
    brivan_test::DriverHarness h;
    h.install_stubs();
    write_file(h.in_work("a.c"), fixture("a.c"));
    RunResult driven = h.brivan("-all_dsp -amdl -n_costbl on a.c");
    ASSERT_EQ(driven.status, 0) << driven.out;
    // The stub log holds each argument between angle brackets. They are taken out one by one and
    // put in single quotes, so that the shell passes on an empty argument or one with blanks as
    // one word: `<0:0:0>` becomes `'0:0:0'`. An argument that itself held a bracket or a single
    // quote would break this.
    std::string args;
    for (const std::string &line : h.stub_log())
        if (line.rfind("selvad ", 0) == 0)
            for (size_t at = line.find('<'); at != std::string::npos; at = line.find('<', at + 1))
                args += " '" + line.substr(at + 1, line.find('>', at) - at - 1) + "'";
    ASSERT_NE(args.find("'-n_costbl' '0:0:0'"), std::string::npos) << args;

    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    d.write_inputs(kProfile, "");
    // The captured arguments replace the default line instead of being added to it. Their relative
    // paths fit because this design also builds a.c into qel_work below its own directory.
    RunResult r = d.selvad(args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(d.table("simopt.txt").find("-n_costbl 1024 32 90\n"), std::string::npos) << d.table("simopt.txt");
}

} // namespace
