// selvik on a design that the real driver elaborated (the selvad harness's
// Design, in the default mode), with the bit-size phase's inputs by hand.
#pragma once

#include <string>

#include "../selvad/selvad_harness.h"

namespace selvik_test {

using namespace selvad_test;

inline RunResult selvik(const Design &d, const std::string &args = kDriverArgs) {
    return testutil::run("'" + testutil::tool("selvik") + "' " + args, d.path());
}

// selvik with the driver's line, then its graph written back as one C file.
inline std::string simulation_c(const Design &d, RunResult *result = nullptr, const std::string &options = "") {
    RunResult r = selvik(d, kDriverArgs + options);
    if (result) *result = r;
    RunResult w = testutil::run(testutil::tool("gastor") + " -notitle qel_work/sim/sim_norvik.cdfg sim_all.c", d.path());
    EXPECT_EQ(w.status, 0) << w.out << w.err;
    return read_file(d.file("sim_all.c"));
}

// The one-file simulation source passes the C++ compiler against the staged
// run-time header, with the system headers the driver puts in front of it;
// `extra` goes on the command line before the file.
inline bool compiles_against_runtime(const Design &d, const std::string &extra = "") {
    RunResult r = testutil::run("g++ -m32 -x c++ -fsyntax-only -include stdio.h -include stdlib.h -include signal.h -I '" +
                                    std::string(BRIVAN_STAGE) + "/libbrivan/include' -include bvnsim2.h " + extra + " sim_all.c",
                                d.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0;
}

// The last word of the simvar.lst line of a variable.
inline std::string last_word(const std::string &line) { return line.substr(line.rfind(' ') + 1); }

// The number of words of a line.
inline size_t word_count(const std::string &line) {
    size_t n = 0;
    for (size_t at = 0; at < line.size();) {
        size_t next = line.find(' ', at);
        ++n;
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return n;
}

} // namespace selvik_test
