// The error-report branch of the driver: a failed bit-size run with -erep
// runs bvn_erep, gastor and hedrin on the elaborated graph, builds run_erep
// with gcc against bvnerep and runs it. The simulation is stood in for: a
// stand-in inserter passes the elaborated graph on and leaves the error file
// and simconst.lst in the shapes the simulation writes, and a stand-in g++
// refuses to build run_sim, so that the simulation fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "erep_design.h"
#include "testutil.h"

namespace {

using erep_design::constant_node;
using erep_design::design_line;
using erep_design::lines_of;
using testutil::run;

const char kFir[] = R"(#include <stdio.h>
#include <math.h>

#define TAPS 8
#define LEN 32

float coef[TAPS] = {0.0311f, 0.0854f, 0.1568f, 0.2267f, 0.2267f, 0.1568f, 0.0854f, 0.0311f};

void fir(const float *x, float *y, int n)
{
    float hist[TAPS];
    float acc;
    int i, k;

    for (k = 0; k < TAPS; k++)
        hist[k] = 0.0f;
    for (i = 0; i < n; i++) {
        for (k = TAPS - 1; k > 0; k--)
            hist[k] = hist[k - 1];
        hist[0] = x[i];
        acc = 0.0f;
        for (k = 0; k < TAPS; k++)
            acc += coef[k] * hist[k];
        y[i] = acc;
    }
}

int evaluate(const float *y, int n)
{
    int i;
    double peak = 0.0;
    for (i = 0; i < n; i++)
        if (fabs(y[i]) > peak)
            peak = fabs(y[i]);
    return peak > 10.0;
}

int main(int argc, char *argv[])
{
    float x[LEN], y[LEN];
    int i;

    for (i = 0; i < LEN; i++)
        x[i] = 0.5f * sinf(0.2f * i) + 0.25f * sinf(2.5f * i);
    fir(x, y, LEN); //brivan module
    evaluate(y, LEN); //brivan evFunc
    printf("y[%d] = %f\n", LEN - 1, y[LEN - 1]);
    return 0;
}
)";

std::string real_gxx() {
    testutil::RunResult r = run("command -v g++");
    std::string path = r.out.substr(0, r.out.find('\n'));
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function.
    EXPECT_FALSE(path.empty());
    return path;
}

// A work directory with the stand-ins first on PATH.
class ErepBranch {
public:
    // The directories have to exist before the scripts are written into bin and before
    // simulation_leaves fills stub.
    ErepBranch() {
        std::filesystem::create_directories(dir_.file("bin"));
        std::filesystem::create_directories(dir_.file("stub"));
        // The copies are chained with &&, so a missing stub file makes the script fail. A test
        // therefore calls simulation_leaves before a run that gets as far as selvik. The paths
        // under qel_work are relative and rely on the driver being started in the scratch
        // directory.
        write_script("selvik", "#!/bin/sh\n"
                               "cp qel_work/elb/elb_norvik.cdfg qel_work/sim/sim_norvik.cdfg &&\n"
                               "cp \"$STUB_DIR/varsOfBits_error.txt\" qel_work/varsOfBits_error.txt &&\n"
                               "cp \"$STUB_DIR/simconst.lst\" qel_work/simconst.lst\n");
        // Only an argument that is exactly qel_work/run_sim is refused, with status 1. Other
        // builds, qel_work/run_erep among them, reach the real compiler with their arguments
        // unchanged, since "$@" keeps each one whole.
        write_script("g++", "#!/bin/sh\n"
                            "for a in \"$@\"; do\n"
                            "    case $a in qel_work/run_sim) exit 1 ;; esac\n"
                            "done\n"
                            "exec '" + real_gxx() + "' \"$@\"\n");
    }

    testutil::RunResult brivan(const std::string &args) {
        return run("export BRIVAN='" + std::string(BRIVAN_STAGE) + "' STUB_DIR='" + dir_.file("stub") + "' PATH='" +
                       dir_.file("bin") + "':'" + BRIVAN_BIN + "':\"$PATH\"; brivan " + args,
                   dir_.path());
    }

    // The pair stays in stub until it is overwritten, so later runs in the same test get the same
    // tables without another call.
    void simulation_leaves(const std::string &errors, const std::string &simconst) {
        testutil::write_file(dir_.file("stub/varsOfBits_error.txt"), errors);
        testutil::write_file(dir_.file("stub/simconst.lst"), simconst);
    }

    std::string file(const std::string &name) const { return dir_.file(name); }

private:
    void write_script(const std::string &name, const std::string &text) {
        testutil::write_file(dir_.file("bin/" + name), text);
        // Without the execute permission the shell would pass over the script in its PATH search
        // and start the real tool instead.
        std::filesystem::permissions(dir_.file("bin/" + name), std::filesystem::perms::owner_all);
    }

    // Built before the constructor's body runs, which already asks it for paths.
    testutil::ScratchDir dir_;
};

// The report's table: the words of each row by its first word, the
// variable's index.
std::map<int, std::vector<std::string>> report_rows(const std::string &report) {
    // A second row with the same index would replace the first, so the size of the map counts
    // distinct indexes.
    std::map<int, std::vector<std::string>> rows;
    bool in_table = false;
    for (const std::string &line : lines_of(report)) {
        // The heading line, which begins with "no ", opens the table; lines before it are skipped.
        if (line.rfind("no ", 0) == 0) {
            in_table = true;
            continue;
        }
        // Inside the table a line that begins with three spaces counts as a continuation of the
        // row above. An index may thus be padded with two spaces at most, or its row would be
        // skipped.
        if (!in_table || line.rfind("   ", 0) == 0) continue;
        std::smatch m;
        // The first line that is neither a continuation nor a number followed by a blank ends the
        // table, which keeps the later lists of expressions and constants out of the rows.
        if (!std::regex_match(line, m, std::regex(R"(\s*(\d+) (.*))"))) break;
        std::vector<std::string> words;
        std::regex word(R"(\S+)");
        // The whole line is split, not just the part after the index, so word 0 is the index and
        // word 1 the variable's name.
        for (auto it = std::sregex_iterator(line.begin(), line.end(), word); it != std::sregex_iterator(); ++it)
            words.push_back(it->str());
        rows[std::stoi(m[1].str())] = words;
    }
    return rows;
}

// Counted from 0 with the index as word 0. A column added to the left of it in the report would
// shift this number and the 7 used for the value of f_add.
constexpr int kUpdates = 6; // the column of the update count

TEST(ErepBranch, FirFailureWritesTheReport) {
    ErepBranch b;
    testutil::write_file(b.file("fir.c"), kFir);
    testutil::RunResult r = b.brivan("fir.c");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    testutil::write_file(b.file("qel_work/profile.pfl"), ""); // as a -i run leaves it; the stub selvik ignores it
    // The simulation's tables: the constant of acc = 0.0f became a declaration.
    int line = 0;
    std::vector<std::string> source = lines_of(kFir);
    for (size_t i = 0; i < source.size(); ++i)
        if (source[i].find("acc = 0.0f;") != std::string::npos) line = static_cast<int>(i) + 1;
    // The node id comes from the graph that the first run elaborated, which is why that run has to
    // succeed before the tables can be written.
    int32_t zero = constant_node(b.file("qel_work/elb/elb_norvik.cdfg"), "0.0f", line);
    // The report numbers variables by their order here, y 0, acc 1, hist 2 and so on, not by the
    // number field (12 for y, 7 for acc). The last line pairs the literal 0.0f with the name of
    // the fifth variable and the node id, which ties that declaration to the constant in the
    // graph.
    b.simulation_leaves("# bit-size simulation failed: widest formats (-max 10) exceed the error rate\n"
                        "$varsofbits_error\n"
                        "$erate 0.0001\n"
                        "$etype m\n"
                        "$var y fir.c fir 1 9 12 1 sti 1000012\n"
                        "$var acc fir.c fir 2 8 7 6 sti 1000007\n"
                        "$var hist fir.c fir 1 9 3 4 sti 5\n"
                        "$var __brivan_mul_000000 fir.c fir 1 9 9 4 sti 1000009\n"
                        "$var __brivan_cnst_000002 fir.c fir 2 8 3 4 sti 1000003\n"
                        "$exp mul 10 6 __brivan_tmp_000001 2 8 sti __brivan_mul_000000 1 9 sti "
                        "__brivan_mul_000001 1 9 sti\n"
                        "$end_varsofbits_error\n",
                        "0.0f __brivan_cnst_000002 " + std::to_string(zero) + "\n");

    r = b.brivan("-g -erep -max 10 -erate 0.01 fir.c");
    // An exit status keeps only eight bits, so -5 arrives as 256 - 5 = 251.
    EXPECT_EQ(r.status, 251) << r.out << r.err; // -5: the bit-size phase failed
    EXPECT_TRUE(testutil::file_exists(b.file("qel_work/erep/erep_norvik.cdfg")));
    EXPECT_TRUE(testutil::file_exists(b.file("qel_work/run_erep")));
    EXPECT_EQ(testutil::read_file(b.file("qel_work/bvnerep_opt.txt")),
              "-vars_file qel_work/varsOfBits_error.txt\n");
    // The report is cut out of the driver's output from its title on; what the driver prints after
    // it stays in the string.
    size_t start = r.out.find("brivan error report: bit-size simulation failed\n");
    ASSERT_NE(start, std::string::npos) << r.out;
    std::string report = r.out.substr(start);
    std::map<int, std::vector<std::string>> rows = report_rows(report);
    // Fatal, because rows[1] on a missing index would create an empty row and reading a column of
    // it would run past its end.
    ASSERT_EQ(rows.size(), 5u) << report;
    EXPECT_EQ(rows[1][1], "acc") << report;
    // acc = 0.0f once and acc = acc + product eight times per sample.
    EXPECT_EQ(rows[1][kUpdates], "288") << report;
    EXPECT_EQ(rows[0][kUpdates], "32") << report;  // y[i] = acc
    // The 8 per sample are 7 shifts, for k from 7 down to 1, and the store to hist[0]: 8 + 32 * 8
    // = 264.
    EXPECT_EQ(rows[2][kUpdates], "264") << report; // hist: 8 clears, then 8 per sample
    // One product per tap and sample gives 8 * 32 = 256 updates. The formats are those of the $exp
    // line: 2 and 8 bits become s2.8, 1 and 9 become s1.9.
    EXPECT_NE(report.find("expressions:\n 0 mul target __brivan_tmp_000001 s2.8 = __brivan_mul_000000 s1.9 x "
                          "__brivan_mul_000001 s1.9  256 updates"),
              std::string::npos)
        << report;
    // acc is cleared once per sample, hence 32 uses.
    EXPECT_NE(report.find("constants:\n 4 __brivan_cnst_000002 0.0f at fir.c:" + std::to_string(line) +
                          " (fir): value 0 held as 0, error 0.00e+00, used 32 times"),
              std::string::npos)
        << report;

    // With -erep_o the report goes to the file.
    r = b.brivan("-g -erep -erep_o rep.txt -max 10 -erate 0.01 fir.c");
    EXPECT_EQ(r.status, 251);
    EXPECT_EQ(r.out.find("brivan error report"), std::string::npos) << r.out;
    std::string file_report = testutil::read_file(b.file("rep.txt"));
    // Only as much of the printed report as the file is long is compared, because the printed text
    // may go on after the report. An empty file would pass here; the row count below catches that.
    EXPECT_EQ(file_report, report.substr(0, file_report.size())) << file_report;
    EXPECT_EQ(report_rows(file_report).size(), 5u);
}

// Every shape of call of the design compiles with the driver's gcc line, and
// run_erep counts the assignments the program makes.
TEST(ErepBranch, EveryShapeOfCallBuildsAndRuns) {
    ErepBranch b;
    testutil::write_file(b.file("f.c"), erep_design::kDesign);
    testutil::RunResult r = b.brivan("f.c");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    testutil::write_file(b.file("qel_work/profile.pfl"), ""); // as a -i run leaves it; the stub selvik ignores it
    // Kept in a named string because the matches in m point into it, and m is still read when the
    // tables are written.
    std::string elaborated = testutil::read_file(b.file("qel_work/elb/elb_f.c_elb.c"));
    std::smatch m;
    // The numbers in the operand names are the driver's choice, so they are read from the
    // elaborated source instead of being written into the test.
    ASSERT_TRUE(std::regex_search(elaborated, m, std::regex(R"((__brivan_mul_\d+) \* (__brivan_mul_\d+))")));
    std::string graph = b.file("qel_work/elb/elb_norvik.cdfg");
    auto constant = [&](const char *literal, const char *function, const char *statement, const char *name) {
        return std::string(literal) + " " + name + " " +
               std::to_string(constant_node(graph, literal, design_line(function, statement))) + "\n";
    };
    // Index and number field agree here, from 0 for y of f_add to 14 for cr. The "$" in place of a
    // function makes level the global one, so the assignment in f_set_level counts and the one to
    // the local level of f_global does not. k is an int and has -1 as its fraction bits.
    b.simulation_leaves("$varsofbits_error\n$erate 0.005\n$etype m\n"
                        "$var y f.c f_add 3 13 0 1 sti 1\n"
                        "$var z f.c f_dadd 3 13 1 1 sti 2\n"
                        "$var y f.c f_neg 3 13 2 1 sti 3\n"
                        "$var y f.c f_ulit 3 13 3 1 sti 4\n"
                        "$var y f.c f_call 3 13 4 1 sti 5\n"
                        "$var y f.c f_cond 3 13 5 1 sti 6\n"
                        "$var p.x f.c f_member 3 13 6 1 sti 7\n"
                        "$var p.in.v f.c f_member 3 13 7 1 sti 8\n"
                        "$var q f.c f_pointer 3 13 8 1 sti 9\n"
                        "$var k f.c f_loop 16 -1 9 2 sti 10\n"
                        "$var level f.c $ 3 13 10 1 sti 11\n"
                        "$var w f.c f_blocks 3 13 11 1 sti 12\n"
                        "$var c1 f.c f_places 2 14 12 4 sti 13\n"
                        "$var c3 f.c f_places 2 14 13 4 sti 14\n"
                        "$var cr f.c f_ret 2 14 14 4 sti 15\n"
                        "$exp mul 16 4 y 3 13 sti " +
                            m[1].str() + " 3 13 sti " + m[2].str() +
                            " 3 13 sti\n"
                            "$end_varsofbits_error\n",
                        constant("0.5", "f_places", "y = g(0.5);", "c1") +
                            constant("2.5", "f_places", "while (a < 2.5)", "c3") +
                            constant("0.5", "f_ret", "return 0.5;", "cr"));
    r = b.brivan("-g -erep f.c");
    EXPECT_EQ(r.status, 251) << r.out << r.err;
    size_t start = r.out.find("brivan error report");
    ASSERT_NE(start, std::string::npos) << r.out << r.err;
    std::string report = r.out.substr(start);
    std::map<int, std::vector<std::string>> rows = report_rows(report);
    ASSERT_EQ(rows.size(), 15u) << report;
    // run_all(1.5f, 2.0f, 3, &r): each function once, f_loop's k four times,
    // the case of w never.
    const char *updates[] = {"1", "1", "1", "1", "1", "1", "1", "1", "1", "4", "1", "0", "0", "0", "0"};
    // With n = 3 the loop sets k once and increments it three times, which makes 4. The last three
    // rows are the declared constants, which have no assignment to count; their uses are looked
    // for further down.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(rows[i][kUpdates], updates[i]) << i << "\n" << report;
    EXPECT_EQ(rows[0][7], "3.5") << report; // the sum of f_add
    // f_mul gets 1.5 and 2.0 and runs once, so the product's range is the single value 3.
    EXPECT_NE(report.find("1 updates  range [3, 3]"), std::string::npos) << report; // the product
    // The text ends before the line number, so these checks do not depend on where the statements
    // stand in the design.
    for (const char *use : {"12 c1 0.5 at f.c:", "13 c3 2.5 at f.c:", "14 cr 0.5 at f.c:"})
        EXPECT_NE(report.find(use), std::string::npos) << use << "\n" << report;
}

} // namespace
