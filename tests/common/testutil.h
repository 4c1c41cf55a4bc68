// Small helpers the tests share: scratch directories, files, running programs.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>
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
    // Processes of the run still alive after it ended ("pid name"); they are
    // killed once listed. A program that leaves children behind shows here.
    std::vector<std::string> survivors;
};

// The processes of a session that are still alive (zombies are done).
inline std::vector<std::string> session_members(pid_t session) {
    std::vector<std::string> members;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = read_file(entry.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long ppid = 0, group = 0, sid = 0;
        fields >> state >> ppid >> group >> sid;
        if (sid != session || state == "Z" || state == "X") continue;
        size_t open = stat.find('(');
        members.push_back(pid + " " + stat.substr(open + 1, close - open - 1));
    }
    return members;
}

// Runs a shell command line in dir, in a session of its own and with no
// standard input unless the command gives one; captures standard output and
// error, and lists what of the session outlived the command.
inline RunResult run(const std::string &command, const std::string &dir = ".") {
    RunResult r;
    char out_tmpl[] = "/tmp/brivan_out_XXXXXX";
    char err_tmpl[] = "/tmp/brivan_err_XXXXXX";
    int out_fd = mkstemp(out_tmpl), err_fd = mkstemp(err_tmpl);
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    // The tools may end with memory still held (they exit on errors); leaks
    // are checked in the unit tests, not in the programs a test runs.
    std::string full = "cd '" + dir + "' && export ASAN_OPTIONS=detect_leaks=0 && ( " + command + " ) </dev/null >" +
                       out_tmpl + " 2>" + err_tmpl;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int st = -1;
    if (pid > 0) {
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }
    if (st != -1 && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    // A process being killed may take a moment to go; only what stays counts.
    for (int tries = 0; pid > 0 && tries < 20; ++tries) {
        r.survivors = session_members(pid);
        if (r.survivors.empty()) break;
        usleep(50000);
    }
    if (pid > 0 && !r.survivors.empty()) kill(-pid, SIGKILL);
    for (const std::string &member : r.survivors) kill(std::stoi(member), SIGKILL);
    r.out = read_file(out_tmpl);
    r.err = read_file(err_tmpl);
    std::remove(out_tmpl);
    std::remove(err_tmpl);
    return r;
}

// Path of a staged program (bin/ of the test build's installation tree).
inline std::string tool(const std::string &name) { return std::string(BRIVAN_BIN) + "/" + name; }

} // namespace testutil
