// Runs an oracle program (a small C driver built around one of the installed
// headers) on a batch of requests and returns its answers, one per request.
#pragma once

#include "testutil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace oracle {

// Requests, one per line; answers, one per line. Fails the test when the
// program does not end normally (an undefined-behaviour report ends it) or
// gives the wrong number of answers.
inline std::vector<std::string> ask(const std::string &program, const std::vector<std::string> &requests) {
    testutil::ScratchDir dir;
    std::string in;
    for (const std::string &r : requests) in += r + "\n";
    testutil::write_file(dir.file("in.txt"), in);
    testutil::RunResult r = testutil::run("'" + program + "' < in.txt", dir.path());
    EXPECT_EQ(r.status, 0) << program << "\n" << r.err.substr(0, 2000);
    EXPECT_EQ(r.err, "") << program;
    std::vector<std::string> out;
    std::istringstream s(r.out);
    std::string line;
    while (std::getline(s, line)) out.push_back(line);
    EXPECT_EQ(out.size(), requests.size()) << program;
    out.resize(requests.size());
    return out;
}

// Compares answers with expectations; reports at most a few mismatches.
inline void check(const std::string &what, const std::vector<std::string> &requests,
                  const std::vector<std::string> &answers, const std::vector<std::string> &expected) {
    int bad = 0;
    for (size_t i = 0; i < requests.size() && i < answers.size(); ++i) {
        if (answers[i] != expected[i]) {
            if (++bad <= 8)
                ADD_FAILURE() << what << ": " << requests[i] << " gave " << answers[i] << ", expected "
                              << expected[i];
        }
    }
    EXPECT_EQ(bad, 0) << what << ": mismatches out of " << requests.size();
}

// The oracle variants built beside the tests: native, -m32, and native with
// the multiword path forced and without 128-bit integers.
struct Variant {
    const char *name;
    const char *path;
    bool small; // emulated: run fewer cases
};

} // namespace oracle
