#include "shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <algorithm>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

constexpr size_t kHeadBytes = 32768;
constexpr size_t kTailBytes = 8192;
constexpr int kPollMillis = 200;

const char kDesignInput[] = "qel_work/stdin.dat";

volatile sig_atomic_t g_stop_signal = 0;
// Written by the signal handlers so that a wait in poll() wakes at once.
int g_wake[2] = {-1, -1};
SpawnOutcome g_last;
// Whether qel_work/stdin.dat holds this run's input (or the terminal's
// absence of one has been settled).
bool g_input_ready = false;
bool g_input_none = false;

void on_stop(int signal) {
    if (!g_stop_signal) g_stop_signal = signal;
    if (g_wake[1] >= 0) {
        int saved = errno;
        (void)!::write(g_wake[1], "s", 1);
        errno = saved;
    }
}

void on_child(int) {
    if (g_wake[1] >= 0) {
        int saved = errno;
        (void)!::write(g_wake[1], "c", 1);
        errno = saved;
    }
}

double now() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void drain_wake_pipe() {
    char buffer[64];
    while (::read(g_wake[0], buffer, sizeof buffer) > 0) {
    }
}

void write_all(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a closed output stream: the text is dropped
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void keep(SpawnOutcome &out, const char *data, size_t size) {
    if (out.head.size() < kHeadBytes) out.head.append(data, std::min(size, kHeadBytes - out.head.size()));
    out.tail.append(data, size);
    if (out.tail.size() > 2 * kTailBytes) out.tail.erase(0, out.tail.size() - kTailBytes);
}

// Reads what is there; false at the end of the stream.
bool pass_on(int from, int to, SpawnOutcome &out) {
    char buffer[4096];
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    write_all(to, buffer, static_cast<size_t>(n));
    keep(out, buffer, static_cast<size_t>(n));
    return true;
}

// Copies brivan's standard input into the design's input file once; a
// terminal is never read (the design's runs could not share what was
// typed), and then an input stored by an earlier run of the design is used.
void prepare_design_input() {
    if (g_input_ready) return;
    g_input_ready = true;
    if (::isatty(0)) {
        g_input_none = ::access(kDesignInput, R_OK) != 0;
        return;
    }
    std::string temporary = std::string(kDesignInput) + ".brivan-tmp";
    int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        g_input_none = true;
        return;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR && !g_stop_signal) continue;
        if (n <= 0) break;
        write_all(out, buffer, static_cast<size_t>(n));
    }
    ::close(out);
    if (std::rename(temporary.c_str(), kDesignInput) != 0) {
        std::remove(temporary.c_str());
        g_input_none = true;
    }
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void become_command(const std::string &command, const char *input, int out_fd, int err_fd,
                                 pid_t parent) {
    ::setpgid(0, 0);
#ifdef __linux__
    // Should brivan die without a chance to clean up, the command goes too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
#else
    (void)parent;
#endif
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGQUIT}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int in = ::open(input, O_RDONLY);
    if (in < 0) in = ::open("/dev/null", O_RDONLY);
    if (in >= 0 && in != 0) {
        ::dup2(in, 0);
        ::close(in);
    }
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
}

} // namespace

std::string drv_quote(const std::string &word) {
    static const char kPlain[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

void drv_install_signal_handlers() {
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_stop;
    // No SA_RESTART: a blocking read of the input or a wait ends at once.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
    action.sa_handler = on_child;
    action.sa_flags = SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int drv_stop_signal() { return g_stop_signal; }

const char *drv_design_input_path() { return kDesignInput; }

const SpawnOutcome &drv_last_outcome() { return g_last; }

SpawnOutcome drv_spawn(const std::string &command, const SpawnOptions &options) {
    std::fflush(stdout);
    std::fflush(stderr);
    g_last = SpawnOutcome{};
    SpawnOutcome &out = g_last;
    if (g_stop_signal) {
        out.status = -1;
        out.interrupted_by = g_stop_signal;
        return out;
    }
    if (g_wake[0] < 0) drv_install_signal_handlers();
    const char *input = "/dev/null";
    if (options.design_program) {
        prepare_design_input();
        if (!g_input_none) input = kDesignInput;
    }
    if (g_stop_signal) {
        out.status = -1;
        out.interrupted_by = g_stop_signal;
        return out;
    }

    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        out.status = -1;
        return out;
    }
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        out.status = -1;
        return out;
    }
    drain_wake_pipe();
    double start = now();
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) become_command(command, input, out_pipe[1], err_pipe[1], parent);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (pid < 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        out.status = -1;
        return out;
    }
    // Both sides set the group, so it exists whichever runs first.
    ::setpgid(pid, pid);
    ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);

    bool out_open = true, err_open = true, exited = false, killed = false;
    double deadline = options.time_limit > 0 ? start + options.time_limit : 0;
    double drain_until = 0;
    int status = 0;
    while (!exited || out_open || err_open) {
        if (!killed && g_stop_signal) {
            out.interrupted_by = g_stop_signal;
            ::kill(-pid, SIGKILL);
            killed = true;
        }
        if (!killed && deadline > 0 && now() >= deadline) {
            out.timed_out = true;
            ::kill(-pid, SIGKILL);
            killed = true;
        }
        if (!exited) {
            // Seen without reaping it first: while the shell is not reaped its
            // number cannot name another group, so the kill below is safe.
            siginfo_t info;
            info.si_pid = 0;
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
                // Whatever the command left running in its group goes with it.
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                exited = true;
                out.seconds = now() - start;
                drain_until = now() + 1.0;
            }
        }
        if (exited && now() > drain_until) break; // an escaped process holds the streams: stop reading them
        pollfd fds[3] = {{g_wake[0], POLLIN, 0}, {out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        if (!out_open) fds[1].fd = -1;
        if (!err_open) fds[2].fd = -1;
        int wait = kPollMillis;
        if (deadline > 0 && !killed) wait = std::max(0, std::min(wait, static_cast<int>((deadline - now()) * 1000) + 1));
        if (::poll(fds, 3, wait) < 0 && errno != EINTR) break;
        if (fds[0].revents) drain_wake_pipe();
        if (out_open && fds[1].revents) out_open = pass_on(out_pipe[0], 1, out);
        if (err_open && fds[2].revents) err_open = pass_on(err_pipe[0], 2, out);
    }
    if (!exited) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        out.seconds = now() - start;
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    out.status = status;
    if (out.tail.size() > kTailBytes) out.tail.erase(0, out.tail.size() - kTailBytes);
    return out;
}

int drv_shell(const std::string &command) {
    const SpawnOutcome &outcome = drv_spawn(command, SpawnOptions{});
    return outcome.status;
}
