// The profiling run-time end to end: hand-written designs in the profiling
// generator's shapes, built with the driver's run_pfl line against the staged
// run-time and run as ./qel_work/run_pfl. One table of runs: fixture, design
// arguments, what the work directory holds before → status, output, and every
// file the run leaves in qel_work/.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profile_result.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::RunResult;
using testutil::ScratchDir;
using testutil::write_file;

// The driver's compile line for run_pfl (default options, g++ probe 0).
const char kRunPflLine[] = "g++ -m32 -O2 -I $BRIVAN/libbrivan/include -L $BRIVAN/libbrivan/lib "
                           "qel_work/brivaner_work/*.c -o qel_work/run_pfl -lm -lkolmar -lbvnsim ";

std::string fixture_dir(const std::string &name) { return std::string(BRIVAN_TESTS_SRC) + "/kolmar/fixtures/" + name; }

// Copies the fixture's tables (unitinfo.lst, blktab.lst) into dir/qel_work.
void lay_tables(const std::string &fixture, const std::string &dir) {
    fs::create_directories(dir + "/qel_work/brivaner_work");
    for (const char *table : {"unitinfo.lst", "blktab.lst"})
        fs::copy_file(fixture_dir(fixture) + "/" + table, dir + "/qel_work/" + table);
}

// One fixture built once for all runs.
struct Program {
    std::unique_ptr<ScratchDir> dir;
    RunResult build;
    std::string path() const { return dir->file("qel_work/run_pfl"); }
};

Program &program(const std::string &fixture) {
    static std::map<std::string, Program> built;
    auto it = built.find(fixture);
    if (it != built.end()) return it->second;
    Program &p = built[fixture];
    p.dir = std::make_unique<ScratchDir>();
    lay_tables(fixture, p.dir->path());
    for (const auto &e : fs::directory_iterator(fixture_dir(fixture)))
        if (e.path().extension() == ".c")
            fs::copy_file(e.path(), p.dir->file("qel_work/brivaner_work/" + e.path().filename().string()));
    p.build = testutil::run("BRIVAN='" + std::string(BRIVAN_STAGE) + "'; export BRIVAN; " + kRunPflLine,
                            p.dir->path());
    return p;
}

std::string doubles(std::initializer_list<double> v) {
    std::string s;
    for (double d : v) s.append(reinterpret_cast<const char *>(&d), sizeof d);
    return s;
}
std::string floats(std::initializer_list<float> v) {
    std::string s;
    for (float f : v) s.append(reinterpret_cast<const char *>(&f), sizeof f);
    return s;
}

const char kRangesOut[] = "f -2\n"
                          "g 4294967295 7.5 200\n"
                          "cond -3 2.5 1 4294967293\n"
                          "k 1\n"
                          "t -1.5\n"
                          "k -3\n"
                          "heap 0.5 1.5 2.5 | 2.5 7 2.5 1\n"
                          "addr 4.5 1\n"
                          "read 6.5 0.5\n"
                          "gain 1\n";

// x, y, the return value f and n are the example function called with 0.5,
// 1.5 and -3 under a 32-bit limit; c is an unsigned char over 0..200, u an
// unsigned int near 2^32, ld a long double behind PFL_D; lim leaves its range,
// w saw an infinity, z and zero only ever held 0; unused has no record.
const char kRangesProfile[] = "!x 3 29 sfloat 11 f a.c 1.5 0.5 -3 -3 ;\n"
                              "!y 4 28 sfloat 11 f a.c 3 1 -6 -6 ;\n"
                              "!f 4 28 sfloat 0 f a.c 3 1 -6 -6 ;\n"
                              "!n 5 sint 12 f a.c 8 8 0 0 ;\n"
                              "!c 8 uint 20 g a.c 200 1 0 0 ;\n"
                              "!u 32 uint 21 g a.c 4294967295 4294967290 0 0 ;\n"
                              "!ld 4 28 sfloat 22 g a.c 7.5 2.5 0 0 ;\n"
                              "!k 5 sint 23 g a.c 12 1 0 0 ;\n"
                              "!i 4 sint 24 g a.c 4 1 0 0 ;\n"
                              "!j 4 sint 25 g a.c 5 1 0 0 ;\n"
                              "!trips 4 sint 26 g a.c 5 2 0 0 ;\n"
                              "?lim 3 5 sfloat 27 g a.c 3 1.5 0 0 ;\n"
                              "?w 2 30 sfloat 28 g a.c 1.5 1.5 0 0 ;\n"
                              "!z 1 sint 29 g a.c 0 0 0 0 ;\n"
                              "!zero 1 31 sfloat 31 g a.c 0 0 0 0 ;\n"
                              "!x 3 29 sfloat 40 shapes a.c 2.5 2.5 0 0 ;\n"
                              "!i 3 sint 41 shapes a.c 0 0 -3 -3 ;\n"
                              "!v 3 uint 42 shapes a.c 7 7 0 0 ;\n"
                              "?r 33 0 sfloat 43 shapes a.c 4294967293 1 -3 -3 ;\n"
                              "!k 3 sint 35 jump a.c 1 1 -3 -3 ;\n"
                              "!t 2 30 sfloat 36 jump a.c 0 0 -1.5 -1.5 ;\n"
                              "!m$77 3 29 sfloat 0 shapes a.c 2.5 0.5 0 0 ;\n"
                              "!m$80.a 3 29 sfloat 14 shapes a.c 2.5 2.5 0 0 ;\n"
                              "!m$80.b 4 sint 15 shapes a.c 7 7 0 0 ;\n"
                              "!gain 2 30 sfloat 24 _GLOBAL_ a.c 1 0.25 0 0 ;\n"
                              "!samples 4 28 sfloat 26 _GLOBAL_ a.c 6.5 6.5 0 0 ;\n"
                              "!m2 4 28 sfloat 50 shapes a.c 4.5 4.5 0 0 ;\n"
                              "!rd 4 28 sfloat 55 shapes a.c 6.5 6.5 0 0 ;\n";

// Block 3 ran once, 7 twelve times, 120 never; the inner loop 21 ran 2, 5, 0
// and 3 times in its four entries; loop 22 was entered but its body never
// ran; loop 23 was never entered.
const char kRangesBlocks[] = "3 1\n7 12\n10 200\n30 4\n31 10\n32 0\n40 3\n50 2\n51 1\n60 1\n120 0\n121 0\n";
const char kRangesLoops[] = "5 12\n9 200\n20 4\n21 5\n22 0\n";

const char kModuleOut[] = "-1 -2 -3 -4\n";
const char kModuleProfile[] = "!g 3 29 sfloat 3 f a.c 2 1 -0.5 -0.5 ;\n"
                              "!k 4 sint 5 f a.c 4 1 0 0 ;\n"
                              "!buf 5 27 sfloat 20 main a.c 8 1 -1 -4 ;\n"
                              "!p 5 27 sfloat 3 f a.c 8 1 -1 -4 ;\n";
const char kModuleBlocks[] = "12 3\n14 12\n";
const char kModuleLoops[] = "13 4\n";
// Per call: the double port, then the four floats the pointer port reaches;
// out: the four floats after the call.
const std::string kModuleIn = doubles({1.0}) + floats({1, 2, 3, 4}) + doubles({2.0}) + floats({1, 2, 3, 4}) +
                              doubles({-0.5}) + floats({2, 4, 6, 8});
const std::string kModuleOutData = floats({1, 2, 3, 4, 2, 4, 6, 8, -1, -2, -3, -4});

// Only written values are samples: s.b, the parameter u and the rest of
// the output port were never written (the copy t.b only once, -4); z was
// written through its plain address; in is sampled where the module read it.
const char kUnsetOut[] = "copied 0 1 1\ntake 1\nz 0 2.5\nt.b 0 -4\nout 1.5 3 0\n";
const char kUnsetProfile[] = "!s.a 2 30 sfloat 13 f a.c 1.5 1.5 0 0 ;\n"
                             "!t.a 2 30 sfloat 13 f a.c 1.5 1.5 0 0 ;\n"
                             "!t.b 3 29 sfloat 14 f a.c 0 0 -4 -4 ;\n"
                             "!x 2 30 sfloat 40 f a.c 1.5 1.5 0 0 ;\n"
                             "!z 3 29 sfloat 40 f a.c 2.5 2.5 0 0 ;\n"
                             "!in 2 30 sfloat 67 main a.c 1 0.5 0 0 ;\n"
                             "!out 3 29 sfloat 67 main a.c 3 1.5 0 0 ;\n";

struct Row {
    const char *what;
    const char *fixture;
    const char *args;
    std::function<void(const std::string &dir)> before; // changes to the work directory
    int status;                                         // -1: any non-zero status
    const char *out;
    const char *err;                     // exact standard error, or null: not looked at
    std::optional<std::string> profile;  // nullopt: no profile.pfl
    std::optional<std::string> blocks, loops;
    std::map<std::string, std::string> watch; // qel_work/<name> -> bytes
};

void no_before(const std::string &) {}

std::vector<Row> rows() {
    const std::map<std::string, std::string> module_watch = {{"f_42.in.dat", kModuleIn},
                                                             {"f_42.out.dat", kModuleOutData}};
    auto samples = [](const std::string &dir) { write_file(dir + "/samples.bin", doubles({0.5, -1.25, 6.5, 2})); };
    return {
        {"ranges, counts and C shapes", "ranges", "", samples, 0, kRangesOut, "", std::string(kRangesProfile),
         std::string(kRangesBlocks), std::string(kRangesLoops), {{"f_70.in.dat", ""}, {"f_70.out.dat", ""}}},
        {"module ports recorded", "module", "", no_before, 0, kModuleOut, "", std::string(kModuleProfile),
         std::string(kModuleBlocks), std::string(kModuleLoops), module_watch},
        {"a second run starts the watch files afresh", "module", "",
         [](const std::string &dir) {
             RunResult first = testutil::run("./qel_work/run_pfl", dir);
             ASSERT_EQ(first.status, 0) << first.err;
         },
         0, kModuleOut, "", std::string(kModuleProfile), std::string(kModuleBlocks), std::string(kModuleLoops),
         module_watch},
        {"return 5", "module", "return5", no_before, 5, kModuleOut, "", std::string(kModuleProfile),
         std::string(kModuleBlocks), std::string(kModuleLoops), module_watch},
        {"exit(3) still writes every file", "module", "exit3", no_before, 3, kModuleOut, "",
         std::string(kModuleProfile), std::string(kModuleBlocks), std::string(kModuleLoops), module_watch},
        {"abort writes no table", "module", "abort", no_before, -1, kModuleOut, nullptr, std::nullopt,
         std::string("12      \n14      \n"), std::nullopt, {}},
        {"warnings once per kind and place", "module", "misuse", no_before, 0, kModuleOut,
         "kolmar: warning: record of unit 0 outside a watch file\n"
         "kolmar: warning: unknown unit 99, bound without one\n"
         "kolmar: warning: bad bind mode for unit 0, taken as 0\n",
         std::string(kModuleProfile), std::string(kModuleBlocks), std::string(kModuleLoops), module_watch},
        {"missing unit table: the design does not run", "module", "",
         [](const std::string &dir) { fs::remove(dir + "/qel_work/unitinfo.lst"); }, 1, "",
         "kolmar: cannot open 'qel_work/unitinfo.lst': No such file or directory\n", std::nullopt,
         std::string("12      \n14      \n"), std::nullopt, {}},
        {"missing unit table after binds before the entry", "ranges", "",
         [](const std::string &dir) { fs::remove(dir + "/qel_work/unitinfo.lst"); }, 1, "",
         "kolmar: cannot open 'qel_work/unitinfo.lst': No such file or directory\n", std::nullopt,
         read_file(fixture_dir("ranges") + "/blktab.lst"), std::nullopt, {}},
        {"malformed unit table", "module", "",
         [](const std::string &dir) {
             std::string t = read_file(dir + "/qel_work/unitinfo.lst");
             size_t second = t.find('\n') + 1;
             write_file(dir + "/qel_work/unitinfo.lst", t.substr(0, second) + "   1 a.c     f       k\n");
         },
         1, "", "kolmar: qel_work/unitinfo.lst:2: a unit line has 11 to 15 words, not 4\n", std::nullopt, std::string("12      \n14      \n"),
         std::nullopt, {}},
        // Numbers the instrumenter never writes stop the run before the
        // design does: a width past int overflowed the record arithmetic at
        // the end of the run; a NUL byte; a negative block count.
        {"a huge width in the unit table", "module", "",
         [](const std::string &dir) {
             std::string t = read_file(dir + "/qel_work/unitinfo.lst");
             size_t second = t.find('\n') + 1;
             write_file(dir + "/qel_work/unitinfo.lst",
                        t.substr(0, second) + "   1 a.c f k 5 int S 1 99999999999 0 - - - - -\n");
         },
         1, "", "kolmar: qel_work/unitinfo.lst:2: the width \"99999999999\" is not a whole number from 1 to 64\n",
         std::nullopt, std::string("12      \n14      \n"), std::nullopt, {}},
        {"a NUL byte in the unit table", "module", "",
         [](const std::string &dir) {
             std::string t = read_file(dir + "/qel_work/unitinfo.lst");
             write_file(dir + "/qel_work/unitinfo.lst", t + std::string("   4 a.c f ") + '\0' + " 3 int S 1 8 0 -\n");
         },
         1, "", "kolmar: qel_work/unitinfo.lst:5: a NUL byte in the line\n", std::nullopt,
         std::string("12      \n14      \n"), std::nullopt, {}},
        {"a negative block count", "module", "",
         [](const std::string &dir) { write_file(dir + "/qel_work/blktab.lst", "12 3\n14 -5\n"); }, 1, "",
         "kolmar: qel_work/blktab.lst:2: the block count \"-5\" is not a whole number from 0 to 2147483647\n",
         std::nullopt, std::string("12 3\n14 -5\n"), std::nullopt, {}},
        {"values never written are no samples", "unset", "", no_before, 0, kUnsetOut, "",
         std::string(kUnsetProfile), std::string(""), std::string(""), {{"g_9.out.dat", doubles({1.5, 3, 0})}}},
        {"a failed write is a failed run", "module", "",
         [](const std::string &dir) { fs::create_directory(dir + "/qel_work/profile.pfl"); }, 1, kModuleOut,
         "kolmar: cannot write qel_work/profile.pfl: Is a directory\n", std::nullopt, std::string(kModuleBlocks),
         std::string(kModuleLoops), module_watch},
    };
}

// Every profile.pfl a run writes is read by the project's reader; the
// numbers it reads are the ones written.
void expect_readable(const std::string &path, const std::string &text) {
    testing::internal::CaptureStderr();
    ProfileTable *table = prof_read(path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(table, nullptr) << err;
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(size_t(table->keys->count), lines);
    tk_hash_free(table);
}

TEST(RunPfl, Table) {
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.what);
        Program &prog = program(row.fixture);
        ASSERT_EQ(prog.build.status, 0) << prog.build.err;
        ScratchDir dir;
        lay_tables(row.fixture, dir.path());
        fs::copy_file(prog.path(), dir.file("qel_work/run_pfl"));
        row.before(dir.path());
        if (testing::Test::HasFatalFailure()) return;
        std::string command = "./qel_work/run_pfl";
        if (*row.args) command += std::string(" ") + row.args;
        RunResult r = testutil::run(command, dir.path());

        if (row.status < 0) {
            EXPECT_NE(r.status, 0);
        } else {
            EXPECT_EQ(r.status, row.status) << r.err;
        }
        EXPECT_EQ(r.out, row.out);
        if (row.err) {
            EXPECT_EQ(r.err, row.err);
        }

        std::string profile = dir.file("qel_work/profile.pfl");
        if (row.profile) {
            EXPECT_EQ(read_file(profile), *row.profile);
            expect_readable(profile, *row.profile);
        } else if (!fs::is_directory(profile)) {
            EXPECT_FALSE(fs::exists(profile));
        }
        if (row.blocks) {
            EXPECT_EQ(read_file(dir.file("qel_work/blktab.lst")), *row.blocks);
        }
        if (row.loops) {
            EXPECT_EQ(read_file(dir.file("qel_work/loop.lst")), *row.loops);
        } else {
            EXPECT_FALSE(fs::exists(dir.file("qel_work/loop.lst")));
        }
        for (const auto &w : row.watch) {
            std::string path = dir.file("qel_work/" + w.first);
            ASSERT_TRUE(fs::exists(path)) << w.first;
            EXPECT_EQ(read_file(path), w.second) << w.first;
        }
        for (const auto &e : fs::directory_iterator(dir.file("qel_work")))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
}

// Every form of main the entry accepts compiles, and the shadow types keep
// the properties generated C relies on (checked by static_assert).
TEST(RunPfl, EntryFormsCompile) {
    RunResult r = testutil::run("g++ -m32 -fsyntax-only -Wall -Wextra -Werror -Wno-unused-parameter -I '" +
                                    std::string(BRIVAN_STAGE) + "/libbrivan/include' '" + fixture_dir("entries") +
                                    "/entries.c'",
                                ".");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The reader reads back the doubles sampled, and the dump tool accepts the file.
TEST(RunPfl, ProfileReadsBack) {
    Program &prog = program("ranges");
    ASSERT_EQ(prog.build.status, 0) << prog.build.err;
    ScratchDir dir;
    lay_tables("ranges", dir.path());
    fs::copy_file(prog.path(), dir.file("qel_work/run_pfl"));
    RunResult r = testutil::run("./qel_work/run_pfl", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    ProfileTable *table = prof_read(dir.file("qel_work/profile.pfl").c_str());
    ASSERT_NE(table, nullptr);
    struct Want { const char *var, *fn; double v[4]; int mark, sign, is_float, int_bits, frac_bits; } wants[] = {
        {"x", "f", {1.5, 0.5, -3, -3}, 0, 0, 1, 3, 29},
        {"c", "g", {200, 1, 0, 0}, 0, 1, 0, 8, -1},
        {"u", "g", {4294967295.0, 4294967290.0, 0, 0}, 0, 1, 0, 32, -1},
        {"w", "g", {1.5, 1.5, 0, 0}, 1, 0, 1, 2, 30},
        {"gain", "_GLOBAL_", {1, 0.25, 0, 0}, 0, 0, 1, 2, 30},
    };
    for (const Want &w : wants) {
        SCOPED_TRACE(w.var);
        ProfileRecord *rec = prof_lookup(table, w.var, w.fn, "a.c");
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->max_pos, w.v[0]);
        EXPECT_EQ(rec->min_pos, w.v[1]);
        EXPECT_EQ(rec->max_neg, w.v[2]);
        EXPECT_EQ(rec->min_neg, w.v[3]);
        EXPECT_EQ(rec->mark, w.mark);
        EXPECT_EQ(rec->sign, w.sign);
        EXPECT_EQ(rec->is_float, w.is_float);
        EXPECT_EQ(rec->int_bits, w.int_bits);
        EXPECT_EQ(rec->frac_bits, w.frac_bits);
    }
    tk_hash_free(table);
    RunResult dump = testutil::run("'" + testutil::tool("cdfgtool") + "' prof qel_work/profile.pfl", dir.path());
    EXPECT_EQ(dump.status, 0) << dump.err;
}

} // namespace
