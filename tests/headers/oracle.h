// Runs an oracle program (a small C driver built around one of the installed
// headers) on a batch of requests and returns its answers, one per request.
#pragma once

#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace oracle {

inline std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
inline std::string fmt(const char *f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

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

// Collects requests and their expected answers, then asks an oracle.
struct Batch {
    std::vector<std::string> req, exp;
    void add(std::string r, std::string e) {
        req.push_back(std::move(r));
        exp.push_back(std::move(e));
    }
    void add(std::string r, long long e) { add(std::move(r), std::to_string(e)); }
    void run(const std::string &what, const char *program) const { check(what, req, ask(program, req), exp); }
};

// The oracle variants built beside the tests: native, -m32, and native with
// the multiword path forced and without 128-bit integers.
struct Variant {
    const char *name;
    const char *path;
    bool small; // emulated: run fewer cases
};

} // namespace oracle
