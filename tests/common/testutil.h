// Small helpers the tests share: scratch directories, files, running programs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

// A fresh directory removed when the object goes out of scope.
class ScratchDir {
public:
    ScratchDir() {
        char tmpl[] = "/tmp/brivan_test_XXXXXX";
        char *p = mkdtemp(tmpl);
        path_ = p ? p : "/tmp";
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline bool file_exists(const std::string &path) { return std::filesystem::exists(path); }

struct RunResult {
    int status = -1; // exit status (0..255), or -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a shell command line in dir; captures standard output and error.
inline RunResult run(const std::string &command, const std::string &dir = ".") {
    RunResult r;
    char out_tmpl[] = "/tmp/brivan_out_XXXXXX";
    char err_tmpl[] = "/tmp/brivan_err_XXXXXX";
    int out_fd = mkstemp(out_tmpl), err_fd = mkstemp(err_tmpl);
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    // The tools may end with memory still held (they exit on errors); leaks
    // are checked in the unit tests, not in the programs a test runs.
    std::string full = "cd '" + dir + "' && export ASAN_OPTIONS=detect_leaks=0 && ( " + command + " ) >" +
                       out_tmpl + " 2>" + err_tmpl;
    int st = std::system(full.c_str());
    if (st != -1 && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.out = read_file(out_tmpl);
    r.err = read_file(err_tmpl);
    std::remove(out_tmpl);
    std::remove(err_tmpl);
    return r;
}

// Path of a staged program (bin/ of the test build's installation tree).
inline std::string tool(const std::string &name) { return std::string(BRIVAN_BIN) + "/" + name; }

} // namespace testutil
