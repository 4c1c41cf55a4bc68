// The format search through the whole driver on real C: `brivan`,
// `brivan -i`, then `brivan -g`, whose simulation program (the user's main
// as test bench, the module in fixed point) searches the fewest fraction
// bits that keep every output within -erate. What the search wrote is put
// back into the simulation's variable table and checked by one more run of
// the same program with the search off.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using testutil::RunResult;

std::string source_root() { return fs::path(BRIVAN_TESTS_SRC).parent_path().string(); }

// A design copied into a scratch directory, driven by the staged tools.
class Design {
public:
    // `from` (under the source root) as `name`, each `edits` pair's first
    // text replaced by its second.
    Design(const std::string &from, const std::string &name,
           const std::vector<std::pair<std::string, std::string>> &edits = {})
        : name_(name) {
        std::string text = testutil::read_file(source_root() + "/" + from);
        for (const auto &[old_text, new_text] : edits) {
            size_t at = text.find(old_text);
            EXPECT_NE(at, std::string::npos) << old_text;
            if (at != std::string::npos) text.replace(at, old_text.size(), new_text);
        }
        testutil::write_file(dir_.file(name), text);
    }

    RunResult brivan(const std::string &options) const {
        std::string stage = BRIVAN_STAGE;
        return testutil::run("env BRIVAN='" + stage + "' PATH='" + stage + "/bin':\"$PATH\" '" +
                                 testutil::tool("brivan") + "' " + options + " " + name_ + " </dev/null",
                             dir_.path());
    }

    // The check and the profile phase (`brivan`, `brivan -i`); the first
    // that fails, else the last.
    RunResult profiled() const {
        RunResult r = brivan("");
        return r.status == 0 ? brivan("-i") : r;
    }

    // The simulation program the last -g built, run again with the search
    // off (-grun_level 0) on simvar.lst's formats replaced by `F`; `replaced`
    // counts the records it changed.
    RunResult rerun(const std::map<std::string, int> &F, int *replaced) const {
        *replaced = 0;
        std::string table = read("simvar.lst"), out;
        std::istringstream in(table);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> w = words(line);
            auto f = w.size() > 13 ? F.find(key(w[3], w[12], w[13])) : F.end();
            if (f != F.end()) {
                w[5] = std::to_string(f->second);
                ++*replaced;
                line.clear();
                for (const std::string &x : w) line += (line.empty() ? "" : " ") + x;
            }
            out += line + "\n";
        }
        testutil::write_file(work("simvar.lst"), out);
        testutil::write_file(work("simopt.txt"), read("simopt.txt") + "-grun_level 0\n");
        fs::remove(work("result.pfl"));
        return testutil::run("./qel_work/run_sim </dev/null", dir_.path());
    }

    std::string work(const std::string &name) const { return dir_.file("qel_work/" + name); }
    std::string read(const std::string &name) const { return testutil::read_file(work(name)); }
    std::string file(const std::string &name) const { return dir_.file(name); }

    // How many run<k>.out the last search left.
    int run_files() const {
        int n = 0;
        for (int k = 1; k <= 7; ++k) n += fs::exists(work("sim/run" + std::to_string(k) + ".out"));
        return n;
    }

    static std::vector<std::string> words(const std::string &line) {
        std::istringstream s(line);
        std::vector<std::string> w;
        for (std::string x; s >> x;) w.push_back(x);
        return w;
    }

    static std::string key(const std::string &name, std::string func, const std::string &file) {
        if (func == "$") func = "_GLOBAL_";
        return name + " " + func + " " + file;
    }

    // F of every floating record of result.pfl, keyed "name function file".
    std::map<std::string, int> written() const {
        std::map<std::string, int> F;
        std::istringstream in(read("result.pfl"));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || (line[0] != '!' && line[0] != '?')) continue;
            // name I F type line function file ... for a floating record
            std::vector<std::string> w = words(line.substr(1));
            if (w.size() < 7 || w[3].size() < 5 || w[3].substr(w[3].size() - 5) != "float") continue;
            F[key(w[0], w[5], w[6])] = std::stoi(w[2]);
        }
        return F;
    }

private:
    testutil::ScratchDir dir_;
    std::string name_;
};

int lines_of(const std::string &text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int total(const std::map<std::string, int> &F) {
    int n = 0;
    for (const auto &[k, f] : F) n += f;
    return n;
}

// The example FIR with a line appended to fir_runs.txt per execution of
// its main, so that the test counts how often the program ran.
Design counted_fir() {
    return Design("examples/fir/fir.c", "fir.c",
                  {{"    int i;\n\n    for (i = 0; i < LEN; i++)\n",
                    "    int i;\n    FILE *runs = fopen(\"fir_runs.txt\", \"a\");\n\n"
                    "    if (runs) {\n        fputs(\"run\\n\", runs);\n        fclose(runs);\n    }\n"
                    "    for (i = 0; i < LEN; i++)\n"}});
}

int executions(const Design &d) { return lines_of(testutil::read_file(d.file("fir_runs.txt"))); }

// The search ends within three executions of the program and shows the
// program's output once, the log names a group that cannot lose another bit,
// what it wrote passes on its own in one execution, a tighter rate never
// takes a bit away, and with the search off the program runs once.
TEST(DriverSearch, FirWithinThreeRunsAndTheWrittenFormatsPass) {
    Design d = counted_fir();
    RunResult r = d.profiled();
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    int before = executions(d);
    r = d.brivan("-g");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int ran = executions(d) - before;
    EXPECT_GE(ran, 1);
    EXPECT_LE(ran, 3);
    EXPECT_EQ(d.run_files(), ran);
    EXPECT_EQ(count_of(r.out, "SNR "), 1) << r.out; // the chosen run's output, once
    std::string log = d.read("sim/search.log");
    EXPECT_NE(log.find(": one bit less fails"), std::string::npos) << log;
    std::map<std::string, int> F = d.written();
    ASSERT_FALSE(F.empty());
    EXPECT_TRUE(F.count("coef _GLOBAL_ fir.c")) << r.out;

    before = executions(d);
    int replaced = 0;
    r = d.rerun(F, &replaced);
    EXPECT_EQ(replaced, (int)F.size());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(": passed\n"), std::string::npos) << r.out;
    EXPECT_EQ(executions(d) - before, 1);
    EXPECT_EQ(d.written(), F);

    r = d.brivan("-g -erate 0.1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, int> tight = d.written();
    for (const auto &[name, f] : F) {
        ASSERT_TRUE(tight.count(name)) << name;
        EXPECT_GE(tight[name], f) << name;
    }
    EXPECT_GT(total(tight), total(F));

    // no search: the profile's formats checked in one execution
    before = executions(d);
    r = d.brivan("-g -grun_level 0");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(executions(d) - before, 1);
    EXPECT_EQ(d.run_files(), 1);
}

// Formats no wider than -max 10 cannot meet a rate of 0.01%: the first run
// fails, the bit-size phase stops with its failure status, the error file
// names the failing output and the groups that make up its excess, and no
// result is written.
TEST(DriverSearch, FirTooNarrowForTheRateStopsAfterRunOne) {
    Design d = counted_fir();
    RunResult r = d.profiled();
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    int before = executions(d);
    r = d.brivan("-g -max 10 -erate 0.01");
    EXPECT_EQ(r.status, 251) << r.out << r.err;
    EXPECT_EQ(executions(d) - before, 1);
    EXPECT_EQ(d.run_files(), 1);
    EXPECT_FALSE(fs::exists(d.work("result.pfl")));
    std::string said = r.out + r.err;
    EXPECT_NE(said.find("major contributor to port y (main, fir.c)"), std::string::npos) << said;

    // "$var name file function I F no cause word group": the port, and at
    // least one contributor that is no port (cause 4 alone)
    std::string errors = d.read("varsOfBits_error.txt");
    EXPECT_NE(errors.find("$var y fir.c main "), std::string::npos) << errors;
    int contributors = 0;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = Design::words(line);
        contributors += w.size() == 10 && w[0] == "$var" && w[7] == "4";
    }
    EXPECT_GE(contributors, 1) << errors;
}

} // namespace
