// One simulation: the parent reads the tables and forks a child that runs the
// design's _main at the variable table's formats; the child leaves its
// figures in qel_work/sim/run<k>.res when it exits; the parent judges them
// against the error rate and writes the files the later tools read.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

#include "pfl_record.h"
#include "run.h"
#include "search.h"
#include "state.h"

namespace bvnsim {

namespace {

const std::string kWork = "qel_work/";
const std::string kSim = "qel_work/sim/";

std::string run_file(int run, const char *ext) { return kSim + "run" + std::to_string(run) + ext; }

// The formats of every lane (none given: one lane at the table's own), the
// return record of each function and the per-variable figures.
void setup_lanes(Runtime &R, const std::vector<std::vector<Format>> &lanes) {
    const Tables &t = R.tables;
    size_t n = t.index.size();
    R.fmt.assign(g_lanes + 1, std::vector<Format>(n));
    for (int l = 1; l <= g_lanes; ++l) {
        if ((size_t)l <= lanes.size()) {
            R.fmt[l] = lanes[l - 1];
            continue;
        }
        for (const VarRecord &v : t.vars) R.fmt[l][v.no] = record_format(v, t.opt.hw);
    }
    std::map<std::pair<std::string, std::string>, int> returns;
    for (const VarRecord &v : t.vars)
        if (v.name == v.func) returns.insert({{v.func, v.file}, v.no});
    R.ret_of.assign(n, -1);
    R.is_const.assign(n, 0);
    for (const VarRecord &v : t.vars) {
        auto it = returns.find({v.func, v.file});
        if (it != returns.end()) R.ret_of[v.no] = it->second;
        R.is_const[v.no] = v.name.compare(0, 14, "__brivan_cnst_") == 0;
    }
    R.stat.assign(t.vars.size(), VarResult());
    R.var_ovf.assign(n, 0);
    R.lane_ovf.assign(g_lanes + 1, std::vector<long long>(n, 0));
    for (auto &p : R.ports) p.clear();
    R.sites.clear();
    R.muls.clear();
    for (LaneCount &c : R.lanes) c = LaneCount();
}

// Gives every slot K + 1 values, the value it holds copied into each lane.
void restride(int lanes) {
    Arena &a = g_arena;
    unsigned stride = (unsigned)lanes + 1;
    if ((size_t)(a.cap ? a.cap : 1) * stride * sizeof(long double) > memory_budget()) lanes_exhausted();
    if (!a.stride || a.stride == stride) {
        a.stride = stride;
        return;
    }
    long double *v = (long double *)std::malloc((size_t)(a.cap ? a.cap : 1) * stride * sizeof(long double));
    if (!v) lanes_exhausted();
    for (unsigned s = 0; s < a.used; ++s) {
        long double *from = a.vals + (size_t)s * a.stride, *to = v + (size_t)s * stride;
        to[0] = from[0];
        for (unsigned l = 1; l < stride; ++l) to[l] = from[1];
    }
    std::free(a.vals);
    a.vals = v;
    a.stride = stride;
}

// --- the run result file ---------------------------------------------------

void write_run_file() {
    Runtime &R = rt();
    if (R.debug_log) std::fflush(R.debug_log);
    std::string path = run_file(R.run, ".res"), tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "status main=%s%d bvnsim_error=%d lanes=%d\n", R.main_returned ? "" : "none", R.main_status,
                 __bvnsim_error, g_lanes);
    for (int level = 1; level <= 3; ++level)
        for (const auto &p : R.ports[level]) {
            std::fprintf(f, "port %d %d %llu %La", level, p.first, p.second.N, p.second.R);
            for (int l = 1; l <= g_lanes; ++l) std::fprintf(f, " %La", p.second.D[l]);
            std::fprintf(f, "\n");
        }
    for (int l = 2; l <= g_lanes; ++l)
        std::fprintf(f, "lane %d %llu %llu\n", l, R.lanes[l].divergences, R.lanes[l].taints);
    for (size_t i = 0; i < R.tables.vars.size(); ++i) {
        const VarResult &s = R.stat[i];
        std::fprintf(f, "var %d %lld %lld %La %La %La %La %La %La %La %La %d %d %d\n", R.tables.vars[i].no, s.assignments,
                     s.overflows, s.q[0], s.q[1], s.q[2], s.q[3], s.r[0], s.r[1], s.r[2], s.r[3], s.bound ? 1 : 0, s.rnd,
                     s.ovf);
    }
    for (int l = 2; l <= g_lanes; ++l)
        for (size_t v = 0; v < R.lane_ovf[l].size(); ++v)
            if (R.lane_ovf[l][v]) std::fprintf(f, "ovfl %d %zu %lld\n", l, v, R.lane_ovf[l][v]);
    for (const auto &s : R.sites)
        std::fprintf(f, "site %llx %d %a %d %La %La %llu\n", (unsigned long long)s.first, s.second.varNo, s.second.rate,
                     s.second.absolute ? 1 : 0, s.second.D, s.second.E, s.second.n);
    for (const auto &m : R.muls) std::fprintf(f, "mul %d %d %d\n", m[0], m[1], m[2]);
    std::fprintf(f, "end\n");
    if (std::fclose(f) == 0) std::rename(tmp.c_str(), path.c_str());
}

struct RunFile {
    bool complete = false;
    bool main_returned = false;
    int main_status = 0, bvnsim_error = 0;
    std::map<int, PortAcc> ports[4];
    std::vector<VarResult> vars;
    std::vector<SiteAcc> sites;
    std::vector<ExpEntry> muls;
    LaneCount lanes[BVN_LMAX + 1];
};

bool read_run_file(const std::string &path, const Tables &t, RunFile *rf) {
    rf->vars.assign(t.vars.size(), VarResult()); // a run that left no file has no figures
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char key[16];
    while (std::fscanf(f, "%15s", key) == 1) {
        std::string k = key;
        if (k == "status") {
            char main[32];
            if (std::fscanf(f, " main=%31s bvnsim_error=%d lanes=%*d", main, &rf->bvnsim_error) != 2) break;
            rf->main_returned = std::strncmp(main, "none", 4) != 0;
            rf->main_status = std::atoi(main + (rf->main_returned ? 0 : 4));
        } else if (k == "port") {
            int level, no;
            PortAcc p;
            if (std::fscanf(f, "%d %d %llu %La", &level, &no, &p.N, &p.R) != 4 || level < 1 || level > 3) break;
            for (int l = 1; l <= g_lanes; ++l) std::fscanf(f, "%La", &p.D[l]);
            rf->ports[level][no] = p;
        } else if (k == "var") {
            int no, b;
            VarResult s;
            if (std::fscanf(f, "%d %lld %lld %La %La %La %La %La %La %La %La %d %d %d", &no, &s.assignments,
                            &s.overflows, &s.q[0], &s.q[1], &s.q[2], &s.q[3], &s.r[0], &s.r[1], &s.r[2], &s.r[3], &b,
                            &s.rnd, &s.ovf) != 14)
                break;
            s.bound = b != 0;
            if (t.find(no)) rf->vars[t.index[no]] = s;
        } else if (k == "site") {
            unsigned long long addr;
            int abs;
            SiteAcc s;
            if (std::fscanf(f, "%llx %d %la %d %La %La %llu", &addr, &s.varNo, &s.rate, &abs, &s.D, &s.E, &s.n) != 7)
                break;
            s.absolute = abs != 0;
            rf->sites.push_back(s);
        } else if (k == "mul") {
            ExpEntry e{false, 0, 0, 0};
            if (std::fscanf(f, "%d %d %d", &e.target, &e.left, &e.right) != 3) break;
            rf->muls.push_back(e);
        } else if (k == "lane") {
            int l;
            LaneCount c;
            if (std::fscanf(f, "%d %llu %llu", &l, &c.divergences, &c.taints) != 3) break;
            if (l >= 1 && l <= BVN_LMAX) rf->lanes[l] = c;
        } else if (k == "end") {
            rf->complete = true;
            break;
        } else { // other lanes' overflows: not judged; skip the line
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
    }
    std::fclose(f);
    return rf->complete;
}

// --- the child ---------------------------------------------------------------

void redirect(int fd, const std::string &path) {
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return;
    ::dup2(out, fd);
    ::close(out);
}

// A run that crashes, or that the parent stops at its deadline, still
// leaves what its lanes measured so far: the search may widen from them.
extern "C" void on_fatal_signal(int sig) {
    static volatile sig_atomic_t busy = 0;
    if (!busy) {
        busy = 1;
        write_run_file();
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// in: the copy of the piped standard input, "" to keep the terminal
[[noreturn]] void run_child(Runtime &R, int argc, char **argv, MainFn fn, const std::string &in) {
    if (!in.empty()) {
        int fd = ::open(in.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::dup2(fd, 0);
            ::close(fd);
        }
    }
    redirect(1, run_file(R.run, ".out"));
    redirect(2, run_file(R.run, ".err"));
    restride(g_lanes);
    __bvnsim_error = 0;
    std::atexit(write_run_file); // also when the design calls exit()
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM}) std::signal(sig, on_fatal_signal);
    int status = fn(argc, argv);
    R.main_returned = true;
    R.main_status = status;
    std::exit(status);
}

// --- judging -------------------------------------------------------------------

struct Verdict {
    bool pass = true;
    bool own_only = false; // failed by the error measure of its ports alone
    int level = 1;
    std::vector<int> ports;                // at the observation level, by number
    std::vector<double> thr;               // per port
    std::vector<std::vector<double>> D;    // [port][lane - 1]
    std::vector<std::string> causes;
    std::vector<ErrorEntry> entries;
    std::vector<std::string> log;
};

std::string num(long double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6Lg", v);
    return b;
}

std::string port_name(const Tables &t, int no) {
    const VarRecord *v = t.find(no);
    if (!v) return "#" + std::to_string(no);
    return v->name + " (" + (v->func == "$" ? "global" : v->func) + ", " + v->file + ")";
}

// level: the observation level run 1 settled on, 0 in run 1 itself.
Verdict judge(const Tables &t, const RunFile &rf, int wait_status, int run, int lanes, int level, bool timed_out) {
    Verdict vd;
    const Options &o = t.opt;
    std::string rk = "run " + std::to_string(run);
    if (timed_out)
        vd.causes.push_back(rk + " killed at its deadline");
    else if (WIFSIGNALED(wait_status))
        vd.causes.push_back(rk + " ended by signal " + std::to_string(WTERMSIG(wait_status)));
    else if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0)
        vd.causes.push_back(rk + " ended with status " + std::to_string(WEXITSTATUS(wait_status)));
    if (!rf.complete)
        vd.causes.push_back(rk + " left no complete result file");
    else if (rf.main_returned && rf.main_status != 0 && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)
        vd.causes.push_back("_main returned " + std::to_string(rf.main_status));
    if (rf.bvnsim_error != 0)
        vd.causes.push_back("__bvnsim_error = " + std::to_string(rf.bvnsim_error) + " (loop guard or evaluation)");

    // The evaluation hooks: each call site on its own; its rate also binds its port.
    std::map<int, std::pair<double, bool>> port_rate;
    for (const SiteAcc &s : rf.sites) {
        long double thr = s.absolute ? s.rate : s.rate * s.E;
        bool ok = s.D <= thr;
        vd.log.push_back("site port " + std::to_string(s.varNo) + " calls " + std::to_string(s.n) + " error " +
                         num(s.D) + " threshold " + num(thr) + (ok ? " passed" : " failed"));
        if (!ok)
            vd.causes.push_back("evaluation of " + (s.varNo >= 0 ? port_name(t, s.varNo) : std::string("a port")) +
                                ": error " + num(s.D) + " > " + (s.absolute ? num(s.rate) : num(s.rate) + " x " + num(s.E)) +
                                (s.absolute ? " (absolute)" : " (relative)"));
        if (s.varNo >= 0) {
            auto it = port_rate.find(s.varNo);
            if (it == port_rate.end() || s.rate < it->second.first) port_rate[s.varNo] = {s.rate, s.absolute};
        }
    }

    // The ports: values leaving converted code; failing that, values handed
    // to library calls; failing that, every free variable itself.
    size_t other_causes = vd.causes.size();
    vd.level = level ? level : (!rf.ports[1].empty() ? 1 : (!rf.ports[2].empty() ? 2 : 3));
    bool port_failed = false;
    for (const auto &p : rf.ports[vd.level]) {
        double rate = o.erate;
        bool absolute = o.erate_absolute;
        auto it = port_rate.find(p.first);
        if (it != port_rate.end()) {
            rate = it->second.first;
            absolute = it->second.second;
        }
        long double thr = absolute ? rate : rate * p.second.R, d = p.second.D[1];
        bool ok = d <= thr;
        vd.ports.push_back(p.first);
        vd.thr.push_back((double)thr);
        std::vector<double> D;
        for (int l = 1; l <= lanes; ++l) D.push_back((double)p.second.D[l]);
        vd.D.push_back(D);
        vd.log.push_back("port " + std::to_string(p.first) + " " + port_name(t, p.first) + " level " +
                         std::to_string(vd.level) + " values " + std::to_string(p.second.N) + " peak " + num(p.second.R) +
                         " error " + num(d) + " threshold " + num(thr) + (ok ? " passed" : " failed"));
        if (ok) continue;
        port_failed = true;
        vd.entries.push_back({p.first, 1});
        vd.causes.push_back("port " + port_name(t, p.first) + ": error " + num(d) + " > " +
                            (absolute ? num(rate) + " (absolute)" : num(rate) + " x " + num(p.second.R) + " (relative)"));
    }
    vd.pass = vd.causes.empty();
    vd.own_only = !vd.pass && other_causes == 0 && vd.causes.size() == vd.entries.size();
    if (vd.pass) return vd;
    for (size_t i = 0; i < t.vars.size(); ++i)
        if (rf.vars[i].overflows > 0) vd.entries.push_back({t.vars[i].no, 2});
    if (!port_failed)
        for (const VarRecord &v : t.vars)
            if (v.free()) vd.entries.push_back({v.no, 8});
    return vd;
}

// --- the parent ----------------------------------------------------------------

void replay(const std::string &path, FILE *to) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) std::fwrite(buf, 1, n, to);
    std::fclose(f);
    std::fflush(to);
}

bool write_or_report(const std::string &path, const std::string &text) {
    int err = bvnsim_pfl::pfl_write_file(path.c_str(), text);
    if (err) std::fprintf(stderr, "bvnsim: cannot write '%s': %s\n", path.c_str(), std::strerror(err));
    return err == 0;
}

// The files of a passed run; false after a failed write.
bool write_outputs(const Tables &t, const RunFile &rf) {
    std::string pfl, bad;
    if (!result_pfl_text(t, rf.vars, &pfl, &bad)) {
        std::fprintf(stderr, "bvnsim: cannot write '%s' into result.pfl\n", bad.c_str());
        return false;
    }
    for (const char *name : kMathNames)
        if (!write_or_report(kSim + "qel_" + name + "_sw.def", def_text(t.opt, name))) return false;
    bool rounding_or_overflow = false;
    for (const VarResult &r : rf.vars) rounding_or_overflow = rounding_or_overflow || (r.bound && r.rnd != 0) || r.overflows > 0;
    if (!write_or_report(kSim + "sim_usedflg.txt", usedflg_text(t.opt, rounding_or_overflow))) return false;
    if (t.opt.has_erate && !write_or_report(kSim + "erate.lst", erate_text(t.opt))) return false;
    return write_or_report(kWork + "result.pfl", pfl);
}

int fixed_bits(const Tables &t) {
    int bits = 0;
    for (const VarRecord &v : t.vars) {
        Format f = record_format(v, t.opt.hw);
        if (f.kind == FK_FIXED || f.kind == FK_INT) bits += raw_width(f);
    }
    return bits;
}

// --- the runs ------------------------------------------------------------------

double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Outcome {
    RunFile rf;
    Verdict vd;
    int status = 0;
    bool timed_out = false, exhausted = false;
    double seconds = 0;
    int run = 0;
};

// Everything one run of the program needs and leaves.
struct Search {
    Runtime &R;
    int argc;
    char **argv;
    MainFn fn;
    std::string stdin_copy; // "" when standard input is a terminal
    std::vector<Group> groups;
    int level = 0; // observation level, fixed by run 1
    int runs = 0;
    std::string log;

    // Forks run k with these lane formats and judges its control lane;
    // deadline 0: none.
    Outcome execute(const std::vector<std::vector<Format>> &lanes, double deadline) {
        int k = ++runs;
        R.run = k;
        g_lanes = lanes.empty() ? 1 : (int)lanes.size();
        setup_lanes(R, lanes);
        for (const char *ext : {".res", ".out", ".err"}) std::remove(run_file(k, ext).c_str());
        Outcome o;
        o.run = k;
        std::fflush(nullptr);
        double start = now_seconds();
        pid_t pid = fork();
        if (pid < 0) {
            std::fprintf(stderr, "bvnsim: cannot start run %d: %s\n", k, std::strerror(errno));
            std::exit(2);
        }
        // a terminal stays with the first run; later ones read nothing
        if (pid == 0) run_child(R, argc, argv, fn, !stdin_copy.empty() || k == 1 ? stdin_copy : "/dev/null");
        for (;;) {
            pid_t w = waitpid(pid, &o.status, deadline > 0 ? WNOHANG : 0);
            if (w == pid) break;
            if (w < 0 && errno != EINTR) break;
            if (deadline > 0 && now_seconds() - start > deadline) {
                // a moment to leave its figures, then no more
                ::kill(pid, SIGTERM);
                bool reaped = false;
                for (int i = 0; i < 200 && !reaped; ++i) {
                    reaped = waitpid(pid, &o.status, WNOHANG) == pid;
                    if (!reaped) ::usleep(10000);
                }
                if (!reaped) {
                    ::kill(pid, SIGKILL);
                    while (waitpid(pid, &o.status, 0) < 0 && errno == EINTR) {
                    }
                }
                o.timed_out = true;
                break;
            }
            if (w == 0) ::usleep(10000);
        }
        o.seconds = now_seconds() - start;
        read_run_file(run_file(k, ".res"), R.tables, &o.rf);
        o.exhausted = !o.timed_out && WIFEXITED(o.status) && WEXITSTATUS(o.status) == 3 && !o.rf.complete &&
                      file_contains(run_file(k, ".err"), "bvnsim: lanes exhausted");
        o.vd = judge(R.tables, o.rf, o.status, k, g_lanes, level, o.timed_out);
        char head[160];
        std::snprintf(head, sizeof head, "run %d: %d lanes, %.2f s, observation level %d%s\n", k, g_lanes, o.seconds,
                      o.vd.level, o.timed_out ? ", killed at the deadline" : (o.exhausted ? ", lanes exhausted" : ""));
        log += head;
        for (const std::string &l : o.vd.log) log += "  " + l + "\n";
        for (const std::string &c : o.vd.causes) log += "  cause: " + c + "\n";
        log += std::string("  control: ") + (o.vd.pass ? "passed" : "failed") + "\n";
        return o;
    }

    std::vector<std::vector<Format>> formats(const std::vector<Config> &configs) const {
        std::vector<std::vector<Format>> f;
        for (const Config &c : configs) f.push_back(lane_formats(R.tables, groups, c));
        return f;
    }

    static bool file_contains(const std::string &path, const char *text) {
        FILE *f = std::fopen(path.c_str(), "r");
        if (!f) return false;
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s.find(text) != std::string::npos;
    }

    std::string group_text(size_t g) const {
        std::string s = "group " + std::to_string(g) + " (";
        for (size_t i = 0; i < groups[g].members.size(); ++i) {
            const VarRecord *v = R.tables.find(groups[g].members[i]);
            s += (i ? " " : "") + v->name + "@" + (v->func == "$" ? std::string("global") : v->func);
        }
        return s + ")";
    }

    // the errors of lane i at each port, for the log
    std::string lane_errors(const Outcome &o, size_t i) const {
        std::string t;
        for (size_t p = 0; p < o.vd.D.size(); ++p) t += " D" + std::to_string(o.vd.ports[p]) + " " + num(o.vd.D[p][i]);
        return t;
    }

    // lane i of a run passes by its own errors (i = 0 is the control lane)
    bool lane_ok(const Outcome &o, size_t i, bool *exact) const {
        const LaneCount &c = o.rf.lanes[i + 1];
        *exact = c.divergences == 0 && c.taints == 0;
        std::vector<double> D;
        for (const std::vector<double> &d : o.vd.D) D.push_back(d[i]);
        return o.rf.complete && lane_passes(D, o.vd.thr, *exact);
    }
};

// Below stdio: the children inherit the stdin stream, which must not have
// seen the end of the input.
void copy_stdin(const std::string &to) {
    FILE *f = std::fopen(to.c_str(), "wb");
    if (!f) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(0, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) std::fwrite(buf, 1, (size_t)n, f);
    std::fclose(f);
}

// The tables with the fraction bits of the final configuration.
Tables final_tables(const Tables &t, const std::vector<Group> &groups, const Config &c) {
    Tables f = t;
    for (size_t g = 0; g < groups.size(); ++g)
        for (int no : groups[g].members) f.vars[f.index[no]].F = c[g];
    return f;
}

} // namespace

int simulate(int argc, char **argv, int mains, MainFn fn) {
    Runtime &R = rt();
    std::string error;
    EnvSettings env;
    if (!read_env_settings(BVN_LMAX, &env, &error) || !read_tables("", &R.tables, &error)) {
        std::fprintf(stderr, "bvnsim: %s\n", error.c_str());
        return 2;
    }
    if (mains != 1) {
        std::fprintf(stderr, mains == 0 ? "bvnsim: the program defines no _main(int, char **)\n"
                                        : "bvnsim: the program defines more than one _main\n");
        return 2;
    }
    R.have_tables = true;
    const Tables &t = R.tables;
    // A result of an earlier run must not outlive a failed one.
    std::remove((kWork + "result.pfl").c_str());
    ::mkdir(kSim.c_str(), 0755);
    for (int k = 1; k <= 7; ++k)
        for (const char *ext : {".res", ".out", ".err"}) std::remove(run_file(k, ext).c_str());

    Search s{R, argc, argv, fn, "", free_groups(t), 0, 0, ""};
    if (!::isatty(0)) {
        s.stdin_copy = kSim + "stdin.dat";
        copy_stdin(s.stdin_copy);
    }
    s.log = "bvnsim search log\noptions:";
    for (const std::string &l : t.opt.logged) s.log += " [" + l + "]";
    s.log += "\n";
    for (const std::string &w : t.warnings) s.log += "warning: " + w + "\n";
    if (t.opt.bs_mode) s.log += "blocks: " + std::to_string(t.blocks) + "\n";
    const std::vector<Group> &G = s.groups;
    for (size_t g = 0; g < G.size(); ++g)
        s.log += s.group_text(g) + " S " + std::to_string(G[g].FS) + " lo " + std::to_string(G[g].Flo) + " weight " +
                 std::to_string(G[g].w) + " class " + std::to_string(G[g].cls) + "\n";

    int lane_cap = BVN_LMAX;
    if (env.lanes > 0) lane_cap = env.lanes;
    int max_runs = t.opt.grun_level == 2 ? 6 : 3;
    auto probes = lane_cap >= 3 ? probe_plan(G, (size_t)lane_cap - 2) : std::vector<Probe>();
    bool searching = t.opt.grun_level != 0 && !probes.empty();
    const Config S = start_config(G);

    // Run 1: S, and with a search the base and probe lanes.
    std::vector<Config> lanes1 = searching ? run1_lanes(G, probes) : std::vector<Config>{S};
    s.log += "run 1 lanes: S " + config_text(S) + (searching ? ", base, " + std::to_string(probes.size()) + " probes" : "") + "\n";
    Outcome first = s.execute(s.formats(lanes1), 0);
    if (first.exhausted && lanes1.size() > 2) { // too many lanes for memory: S and the base alone
        s.log += "lanes exhausted: run 1 again with 2 lanes; the search ends with S\n";
        lanes1.resize(2);
        searching = false;
        first = s.execute(s.formats(lanes1), 0);
    }
    s.level = first.vd.level;
    Outcome best = first;
    Config final_c = S;
    std::string ending = "S";
    int code = 0;
    Model m;
    bool have_model = false;
    if (searching && first.rf.complete) {
        m = measure_model(G, probes, first.vd.ports, first.vd.thr, first.vd.D);
        have_model = true;
        for (size_t p = 0; p < m.ports.size(); ++p) {
            s.log += "floor: port " + std::to_string(m.ports[p]) + " e0 " + num(m.e0[p]) + " threshold " + num(m.thr[p]) + "\n";
            for (size_t g = 0; g < G.size(); ++g)
                if (m.a[p][g] > 0) s.log += "  gain: " + s.group_text(g) + " a " + num(m.a[p][g]) + "\n";
        }
    }

    if (!first.vd.pass) {
        std::vector<ErrorEntry> entries = first.vd.entries;
        if (have_model)
            for (size_t p = 0; p < m.ports.size(); ++p)
                for (int g : contributors(m, G, p, first.vd.D[p][0])) {
                    s.log += "major contributor to port " + std::to_string(m.ports[p]) + ": " + s.group_text(g) + "\n";
                    first.vd.causes.push_back("major contributor to port " + port_name(t, m.ports[p]) + ": " +
                                              s.group_text(g));
                    for (int no : G[g].members) entries.push_back({no, 4});
                }
        std::vector<ExpEntry> exps;
        for (const Division &d : t.divisions) exps.push_back({true, d.target, d.left, d.right});
        exps.insert(exps.end(), first.rf.muls.begin(), first.rf.muls.end());
        std::string headline = "widest formats (-max " + std::to_string(t.opt.max) + ") exceed the error rate";
        code = write_or_report(kWork + "varsOfBits_error.txt", error_file_text(t, first.rf.vars, entries, exps, headline))
                   ? 1
                   : 2;
        s.log += "verdict: failed\n";
    } else if (searching) {
        std::string why;
        Config C = candidate(m, G, t.opt.simturn, &why);
        s.log += "candidate C " + config_text(C) + " cost " + std::to_string(cost(G, C)) + " (S " +
                 std::to_string(cost(G, S)) + "): " + why + "\n";
        s.log += "alone A " + config_text(alone_config(m, G, C)) + ": each group within a whole budget\n";
        int later_cap = first.seconds > 120 ? std::min(lane_cap, 8) : lane_cap;
        double deadline = std::max(60.0, 10 * first.seconds);
        if (env.deadline > 0) deadline = env.deadline;

        std::vector<Lane> l2 = run2_lanes(m, G, C, t.opt.simturn, (size_t)later_cap);
        std::vector<Config> c2;
        for (const Lane &l : l2) c2.push_back(l.F);
        for (size_t i = 0; i < l2.size(); ++i) s.log += "  lane " + std::to_string(i + 1) + " " + l2[i].name + " " + config_text(l2[i].F) + "\n";
        Outcome second = s.execute(s.formats(c2), deadline);
        Config X;
        bool go_on = false;
        if (second.exhausted && c2.size() > 2 && s.runs < max_runs) {
            s.log += "lanes exhausted: C again with 2 lanes; the search ends after it\n";
            c2.resize(2);
            second = s.execute(s.formats(c2), deadline);
            if (second.vd.pass) best = second, final_c = C, ending = "C";
        } else {
            if (second.vd.pass) best = second, final_c = C, ending = "C";
            std::vector<bool> passes;
            for (size_t i = 0; i < l2.size(); ++i) {
                bool exact = true;
                bool ok = i == 0 ? second.vd.pass : s.lane_ok(second, i, &exact);
                passes.push_back(ok);
                if (i) s.log += "  lane " + std::to_string(i + 1) + " " + l2[i].name + (ok ? " passes" : " fails") +
                                (exact ? " (exact)" : " (approximate)") + s.lane_errors(second, i) + "\n";
            }
            int star = choose_after_run2(G, l2, passes, second.vd.pass, second.vd.own_only, &why);
            s.log += "F*: " + (star < 0 ? std::string("none") : l2[star].name + " " + config_text(l2[star].F)) + ": " + why + "\n";
            if (star > 0) {
                X = l2[star].F;
                go_on = true;
            }
        }
        // Run 3 (and with -grun_level 2 later ones): verify X; one bit less
        // in each group tells how tight it is.
        while (go_on && s.runs < max_runs) {
            go_on = false;
            std::vector<Lane> l3 = single_lanes(m, G, X, (size_t)later_cap);
            std::vector<Config> c3;
            for (const Lane &l : l3) c3.push_back(l.F);
            s.log += "verify " + config_text(X) + " cost " + std::to_string(cost(G, X)) + "\n";
            Outcome third = s.execute(s.formats(c3), deadline);
            if (third.exhausted) {
                s.log += "lanes exhausted: the search ends\n";
                break;
            }
            if (!third.vd.pass) {
                s.log += "fell back to " + ending + " " + config_text(final_c) + "\n";
                break;
            }
            best = third;
            final_c = X;
            ending = "F*";
            Config next = X;
            bool any_pass = false;
            for (size_t i = 1; i < l3.size(); ++i) {
                size_t g = 0;
                while (l3[i].F[g] == X[g]) ++g;
                bool exact;
                bool ok = s.lane_ok(third, i, &exact);
                bool within = true; // by the rule itself, without the margin of approximate lanes
                for (size_t p = 0; p < third.vd.D.size(); ++p) within = within && third.vd.D[p][i] <= third.vd.thr[p];
                s.log += std::string("tightness: ") + s.group_text(g) + " F " + std::to_string(X[g]) +
                         (within ? ": one bit less passes" : ": one bit less fails") +
                         (exact ? " (exact)" : " (approximate)") + s.lane_errors(third, i) + "\n";
                if (ok) {
                    --next[g];
                    any_pass = true;
                }
            }
            if (t.opt.grun_level == 2 && any_pass) {
                X = next;
                go_on = true;
            }
        }
        if (go_on) s.log += "run limit reached\n";
    }
    if (first.vd.pass) {
        Tables ft = final_tables(t, G, final_c);
        s.log += "final: " + ending + " " + config_text(final_c) + ", " + std::to_string(fixed_bits(t)) + " -> " +
                 std::to_string(fixed_bits(ft)) + " bits, " + std::to_string(s.runs) + " runs\nverdict: passed\n";
        if (!write_outputs(ft, best.rf)) code = 2;
    }
    write_or_report(kSim + "search.log", s.log);

    // the program's output once: the run whose configuration was written
    int shown = first.vd.pass ? best.run : first.run;
    replay(run_file(shown, ".out"), stdout);
    replay(run_file(shown, ".err"), stderr);
    for (const std::string &c : first.vd.causes) std::fprintf(stderr, "bvnsim: %s\n", c.c_str());
    if (!first.vd.pass) std::fprintf(stderr, "bvnsim: widen -max, relax -erate, or add fixedP directives\n");
    std::printf("bvnsim: %d run%s, %zu free groups, %d -> %d bits, rate %s %s: %s\n", s.runs, s.runs == 1 ? "" : "s",
                G.size(), fixed_bits(t), fixed_bits(final_tables(t, G, final_c)), erate_text(t.opt).c_str(),
                t.opt.erate_absolute ? "absolute" : "relative",
                code == 0 ? "passed" : (first.vd.pass ? "passed, output not written" : "failed"));
    return code;
}

} // namespace bvnsim
