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

#include "moving_sum_oracle.h"
#include "profile_result.h"
#include "toolkit.h"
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
// fails, one more run (each group alone at S) tells which groups make up the
// excess and the search goes no further: the bit-size phase stops with its
// failure status, the error file names the failing output and those groups,
// and no result is written.
TEST(DriverSearch, FirTooNarrowForTheRateStopsWithoutSearching) {
    Design d = counted_fir();
    RunResult r = d.profiled();
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    int before = executions(d);
    r = d.brivan("-g -max 10 -erate 0.01");
    EXPECT_EQ(r.status, 251) << r.out << r.err;
    EXPECT_EQ(executions(d) - before, 2);
    EXPECT_EQ(d.run_files(), 2);
    EXPECT_NE(d.read("sim/search.log").find("run 2 lanes: S, every free group exact"), std::string::npos);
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

// A rate that holds nothing up (-erate 1:a): the design's own evaluation
// (an SNR of 40 dB) decides. The narrowest formats fail it, the search
// settles on wider ones that pass it in at most three executions, and the
// closing line says that the evaluation failed below them.
TEST(DriverSearch, FirLooseRateTheEvaluationDecides) {
    Design d = counted_fir();
    RunResult r = d.profiled();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int before = executions(d);
    r = d.brivan("-g -erate 1:a");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_LE(executions(d) - before, 3);
    EXPECT_NE(r.out.find(": passed; evaluation failed below "), std::string::npos) << r.out;
    // the output shown is the chosen run's, whose evaluation passed
    size_t at = r.out.find("SNR ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_GE(std::stod(r.out.substr(at + 4)), 40.0) << r.out;
    EXPECT_FALSE(d.written().empty());
}

// tests/designs/biquad_state through the bit-size phase: the state structs
// (an array of them, one element per call) and the const coefficients reach
// the module through struct pointers. The design's module returns its value,
// which the check phase refuses, and it has no evaluation: the test gives
// the result back through a pointer and adds a loose evaluation (the
// run-time's own check decides).
TEST(DriverSearch, BiquadStateThroughTheBitSizePhase) {
    Design d("tests/designs/biquad_state/main.c", "main.c",
             {{"float biquad(const coeffs_t *c, state_t *s, float x)\n",
               "void biquad(const coeffs_t *c, state_t *s, float x, float *out)\n"},
              {"    return y;\n}\n\nstatic float step", "    *out = y;\n}\n\nstatic float step"},
              {"    int k;\n    calls++;", "    int k;\n    float y;\n    calls++;"},
              {"        x = biquad(&lowpass, &sections[k], x); //brivan module\n",
               "    {\n        biquad(&lowpass, &sections[k], x, &y); //brivan module\n        x = y;\n    }\n"},
              {"int main(int argc", "int check(float y)\n{\n    return y > 10.0f || y < -10.0f;\n}\n\nint main(int argc"},
              {"        printf(\"%2d %.7f\\n\", n, y);", "        check(y); //brivan evFunc\n        printf(\"%2d %.7f\\n\", n, y);"}});
    RunResult r = d.profiled();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = d.brivan("-g");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_GE(d.run_files(), 1);
    EXPECT_LE(d.run_files(), 3);
    ProfileTable *t = prof_read(d.work("result.pfl").c_str());
    ASSERT_NE(t, nullptr);
    tk_hash_free(t);

    // The chosen run's output, once, within the default rate (half a percent
    // of the output's peak) of the double program's.
    std::string want = testutil::read_file(source_root() + "/tests/designs/biquad_state/expected.out");
    double peak = 0;
    {
        std::istringstream in(want);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> w = Design::words(line);
            if (w.size() == 2) peak = std::max(peak, std::fabs(std::stod(w[1])));
        }
    }
    ASSERT_GT(peak, 0);
    std::istringstream expected(want);
    int lines = 0;
    for (std::string line; std::getline(expected, line); ++lines) {
        std::vector<std::string> w = Design::words(line);
        ASSERT_EQ(w.size(), 2u) << line;
        std::string head = (w[0].size() < 2 ? " " : "") + w[0] + " ";
        EXPECT_EQ(count_of(r.out, "\n" + head), 1) << head << "\n" << r.out;
        size_t at = r.out.find("\n" + head);
        if (at == std::string::npos) continue;
        double got = std::stod(r.out.substr(at + 1 + head.size()));
        EXPECT_NEAR(got, std::stod(w[1]), 0.005 * peak) << line;
    }
    EXPECT_EQ(lines, 16);
}

// The moving sum of the search's own tests, as real C through the driver,
// against an exhaustive search with the native oracle over [F^lo, F^S] of
// every group for the vectors of least sum that pass. At the default level:
// at most three executions, the program's output once, the written formats
// pass by the oracle too, and they are within a bit of a least-sum vector in
// every group; the same with -grun_level 2 (which goes on while one bit less
// passes) in at most six.
TEST(DriverSearch, MovingSumAgainstTheBruteForce) {
    Design d("tests/bvnsim/fixtures/moving_sum/t.c", "t.c");
    RunResult r = d.profiled();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int before = lines_of(testutil::read_file(d.file("runs.txt")));
    r = d.brivan("-g");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int ran = lines_of(testutil::read_file(d.file("runs.txt"))) - before;
    EXPECT_GE(ran, 1);
    EXPECT_LE(ran, 3);
    EXPECT_EQ(d.run_files(), ran);
    EXPECT_EQ(count_of(r.out, "done "), 1) << r.out;

    // The groups as the search saw them: "group G (members) S F^S lo F^lo ...",
    // and each group's integer bits from simvar.lst.
    const char *member[4] = {"h@main", "x@ma", "y@main", "s@ma"};
    const char *record[4] = {"h main t.c", "x ma t.c", "y main t.c", "s ma t.c"};
    moving_sum::Vec lo{-1, -1, -1, -1}, hi{-1, -1, -1, -1}, I{-1, -1, -1, -1};
    std::istringstream log(d.read("sim/search.log"));
    for (std::string line; std::getline(log, line);) {
        size_t open = line.find('('), close = line.find(") S ");
        if (line.rfind("group ", 0) != 0 || open == std::string::npos || close == std::string::npos) continue;
        std::vector<std::string> members = Design::words(line.substr(open + 1, close - open - 1));
        std::vector<std::string> after = Design::words(line.substr(close + 2)); // S F^S lo F^lo ...
        for (int g = 0; g < 4; ++g)
            for (const std::string &m : members)
                if (m == member[g] && after.size() >= 4) hi[g] = std::stoi(after[1]), lo[g] = std::stoi(after[3]);
    }
    std::istringstream table(d.read("simvar.lst"));
    for (std::string line; std::getline(table, line);) {
        std::vector<std::string> w = Design::words(line);
        if (w.size() < 14) continue;
        for (int g = 0; g < 4; ++g)
            if (Design::key(w[3], w[12], w[13]) == record[g]) I[g] = std::stoi(w[4]);
    }
    for (int g = 0; g < 4; ++g) {
        ASSERT_GE(hi[g], 0) << member[g] << "\n" << d.read("sim/search.log");
        ASSERT_GE(I[g], 0) << record[g];
    }
    auto written = [&](moving_sum::Vec *F) {
        std::map<std::string, int> all = d.written();
        for (int g = 0; g < 4; ++g) {
            ASSERT_TRUE(all.count(record[g])) << record[g];
            (*F)[g] = all[record[g]];
        }
    };
    auto text = [](const moving_sum::Vec &v) {
        return "[" + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + " " +
               std::to_string(v[3]) + "]";
    };

    const std::vector<double> x = moving_sum::samples(300);
    std::vector<moving_sum::Vec> best = moving_sum::least_sum_vectors(x, lo, hi, I, 0.005L);
    ASSERT_FALSE(best.empty());
    int least = best[0][0] + best[0][1] + best[0][2] + best[0][3];
    std::string minima;
    for (const moving_sum::Vec &m : best) minima += text(m) + " ";

    // within +1 bit in every group of one of the least-sum vectors
    auto near = [&](const moving_sum::Vec &F) {
        for (const moving_sum::Vec &m : best) {
            bool ok = true;
            for (int g = 0; g < 4; ++g) ok = ok && F[g] <= m[g] + 1;
            if (ok) return true;
        }
        return false;
    };

    // The groups' errors overlap here (x is quantised, then stored into h;
    // s sums values already on h's grid), so the additive model's candidate
    // is bits too wide: the default three runs must still get within a bit.
    moving_sum::Vec F{};
    written(&F);
    moving_sum::Errors at = moving_sum::oracle(F, x, nullptr, I);
    for (int p = 0; p < 2; ++p) EXPECT_LE(at.D[p], 0.005L * at.R[p]) << text(F);
    EXPECT_GE(F[0] + F[1] + F[2] + F[3], least) << text(F) << ", least sums " << minima;
    EXPECT_TRUE(near(F)) << "written " << text(F) << ", least sums " << minima << "\n" << d.read("sim/search.log");

    before = lines_of(testutil::read_file(d.file("runs.txt")));
    r = d.brivan("-g -grun_level 2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_LE(lines_of(testutil::read_file(d.file("runs.txt"))) - before, 6);
    written(&F);
    EXPECT_TRUE(near(F)) << "written " << text(F) << ", least sums " << minima;
}

} // namespace

namespace {

// An LU solve with row pivoting at -erate 0.1: the model's descent breaks the
// solution x although every group it lowered, lowered alone, left x within
// the rate. The earlier steps of that descent ran beside it; at the default
// level the floor stays the answer and the log names the cheapest step that
// passed, and with -grun_level 2 the next run verifies that step as the
// control and the search goes on from there instead of ending at the floor.
TEST(DriverSearch, EarlierStepsOfAFailedDescent) {
    Design d("tests/designs/lu_pivot/main.c", "main.c");
    RunResult r = d.profiled();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = d.brivan("-g -erate 0.1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string log = d.read("sim/search.log");
    ASSERT_NE(log.find("fell back to floor"), std::string::npos) << log;
    EXPECT_NE(log.find("passed as a lane (-grun_level 2 runs it)"), std::string::npos) << log;
    int floor_bits = total(d.written());

    r = d.brivan("-g -erate 0.1 -grun_level 2");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    log = d.read("sim/search.log");
    EXPECT_NE(log.find("the cheapest earlier step that passed"), std::string::npos) << log;
    std::map<std::string, int> F = d.written();
    EXPECT_LT(total(F), floor_bits) << log;
    // what was written passes alone, with the search off
    int replaced = 0;
    r = d.rerun(F, &replaced);
    EXPECT_GT(replaced, 0);
    EXPECT_NE(r.out.find("1 run, "), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find(": passed"), std::string::npos) << r.out << r.err;
}

} // namespace
