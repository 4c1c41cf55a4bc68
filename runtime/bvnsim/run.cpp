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
    R.need.assign(g_lanes + 1, std::vector<int>(n, kNeedNone));
    R.free_var.assign(n, 0);
    for (const VarRecord &v : t.vars) R.free_var[v.no] = v.free();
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

// Run 1's reference values, for the parent to hand to the later runs.
void write_refs() {
    Runtime &R = rt();
    FILE *f = std::fopen(run_file(R.run, ".ref").c_str(), "wb");
    if (!f) return;
    for (int level = 1; level <= 3; ++level)
        for (const auto &p : R.refs[level]) {
            int head[3] = {level, p.first, (int)p.second.size()};
            std::fwrite(head, sizeof head, 1, f);
            std::fwrite(p.second.data(), sizeof(long double), p.second.size(), f);
        }
    std::fclose(f);
}

void read_refs(int run) {
    Runtime &R = rt();
    for (auto &m : R.refs) m.clear();
    FILE *f = std::fopen(run_file(run, ".ref").c_str(), "rb");
    if (!f) return;
    int head[3];
    while (std::fread(head, sizeof head, 1, f) == 1 && head[0] >= 1 && head[0] <= 3 && head[2] >= 0) {
        std::vector<long double> &v = R.refs[head[0]][head[1]];
        v.resize((size_t)head[2]);
        if (std::fread(v.data(), sizeof(long double), v.size(), f) != v.size()) {
            for (auto &m : R.refs) m.clear(); // a partial file judges nothing
            break;
        }
    }
    std::fclose(f);
}

void write_run_file() {
    Runtime &R = rt();
    if (R.debug_log) std::fflush(R.debug_log);
    if (R.record_refs) write_refs();
    std::string path = run_file(R.run, ".res"), tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "status main=%s%d bvnsim_error=%d lanes=%d\n", R.main_returned ? "" : "none", R.main_status,
                 __bvnsim_error, g_lanes);
    for (int level = 1; level <= 3; ++level)
        for (const auto &p : R.ports[level]) {
            std::fprintf(f, "port %d %d %llu %La", level, p.first, p.second.N, p.second.R);
            for (int l = 1; l <= g_lanes; ++l) std::fprintf(f, " %La", p.second.D[l]);
            std::fprintf(f, "\nss %d %d", level, p.first);
            for (int l = 1; l <= g_lanes; ++l) std::fprintf(f, " %La", p.second.SS[l]);
            std::fprintf(f, "\n");
        }
    for (int l = 2; l <= g_lanes; ++l)
        std::fprintf(f, "lane %d %llu %llu\n", l, R.lanes[l].divergences, R.lanes[l].taints);
    for (int l = 1; l <= g_lanes; ++l)
        if (R.lanes[l].zero_divisors) std::fprintf(f, "zdiv %d %llu\n", l, R.lanes[l].zero_divisors);
    for (size_t i = 0; i < R.tables.vars.size(); ++i) {
        const VarResult &s = R.stat[i];
        std::fprintf(f, "var %d %lld %lld %La %La %La %La %La %La %La %La %d %d %d\n", R.tables.vars[i].no, s.assignments,
                     s.overflows, s.q[0], s.q[1], s.q[2], s.q[3], s.r[0], s.r[1], s.r[2], s.r[3], s.bound ? 1 : 0, s.rnd,
                     s.ovf);
    }
    for (int l = 2; l <= g_lanes; ++l)
        for (size_t v = 0; v < R.lane_ovf[l].size(); ++v)
            if (R.lane_ovf[l][v]) std::fprintf(f, "ovfl %d %zu %lld\n", l, v, R.lane_ovf[l][v]);
    for (int l = 1; l <= g_lanes; ++l)
        for (size_t v = 0; v < R.need[l].size(); ++v)
            if (R.free_var[v] && R.need[l][v] != kNeedNone) std::fprintf(f, "need %d %zu %d\n", l, v, R.need[l][v]);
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
    std::map<std::pair<int, int>, int> need; // (lane, variable number) -> need_bits; absent: never assigned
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
            if (l >= 1 && l <= BVN_LMAX) {
                c.zero_divisors = rf->lanes[l].zero_divisors;
                rf->lanes[l] = c;
            }
        } else if (k == "zdiv") {
            int l;
            unsigned long long n;
            if (std::fscanf(f, "%d %llu", &l, &n) != 2) break;
            if (l >= 1 && l <= BVN_LMAX) rf->lanes[l].zero_divisors = n;
        } else if (k == "ss") {
            int level, no;
            if (std::fscanf(f, "%d %d", &level, &no) != 2 || level < 1 || level > 3) break;
            PortAcc &p = rf->ports[level][no];
            for (int l = 1; l <= g_lanes; ++l) std::fscanf(f, "%La", &p.SS[l]);
        } else if (k == "need") {
            int l, v, n;
            if (std::fscanf(f, "%d %d %d", &l, &v, &n) != 3) break;
            rf->need[{l, v}] = n;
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
    bool own_only = false;   // failed by the error measure of its ports alone
    bool evaluation = false; // the design's evaluation (or a template hook) said no
    bool ports_failed = false; // some port over its threshold
    int level = 1;
    std::vector<int> ports;                // at the observation level, by number
    std::vector<double> thr;               // per port
    std::vector<std::vector<double>> D;    // [port][lane - 1]
    std::vector<std::vector<double>> V;    // [port][lane - 1]: mean squared error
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
    if (rf.complete && rf.lanes[1].zero_divisors)
        vd.causes.push_back(rk + ": a divisor was 0 in these formats (" + std::to_string(rf.lanes[1].zero_divisors) +
                            " quotients); the output would divide by zero");
    vd.evaluation = rf.bvnsim_error != 0;
    if (rf.bvnsim_error != 0)
        vd.causes.push_back("__bvnsim_error = " + std::to_string(rf.bvnsim_error) + " (loop guard or evaluation)");

    // The evaluation hooks: each call site on its own; its rate also binds its port.
    std::map<int, std::pair<double, bool>> port_rate;
    for (const SiteAcc &s : rf.sites) {
        long double thr = s.absolute ? s.rate : s.rate * s.E;
        bool ok = s.D <= thr;
        vd.log.push_back("site port " + std::to_string(s.varNo) + " calls " + std::to_string(s.n) + " error " +
                         num(s.D) + " threshold " + num(thr) + (ok ? " passed" : " failed"));
        vd.evaluation = vd.evaluation || !ok;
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
        std::vector<double> V;
        for (int l = 1; l <= lanes; ++l) {
            // A lane that divided by zero fails whatever its errors.
            D.push_back(rf.lanes[l].zero_divisors ? INFINITY : (double)p.second.D[l]);
            V.push_back(p.second.N ? (double)(p.second.SS[l] / p.second.N) : 0.0);
        }
        vd.D.push_back(D);
        vd.V.push_back(V);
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
    vd.ports_failed = port_failed;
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

std::string numbers(const std::vector<int> &v) {
    std::string s;
    for (int x : v) s += " " + std::to_string(x);
    return s;
}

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

// Steps that combine at a port may use this much of its threshold.
const double kMargin = 0.8;

// A configuration that ran as the control and passed, with its run.
struct Chosen {
    Outcome o;
    Config c;
    std::string name;
};

// The runs of the program and the search that chooses their lanes.
struct Search {
    Search(Runtime &rt, int c, char **v, MainFn f, std::vector<Group> g)
        : R(rt), argc(c), argv(v), fn(f), groups(std::move(g)) {}

    Runtime &R;
    int argc;
    char **argv;
    MainFn fn;
    std::string stdin_copy; // "" when standard input is a terminal
    std::vector<Group> groups;
    int level = 0; // observation level, fixed by run 1
    int runs = 0;
    double run_seconds = 0; // wall time of the runs, the rest is the search's own
    std::string log;
    size_t lane_cap = BVN_LMAX;
    int max_runs = 3;
    double deadline = 0; // of the runs after the first
    bool ended = false;  // lanes exhausted: no further run
    Chosen best;
    std::vector<std::pair<long long, bool>> failed; // controls that failed: their cost, by the evaluation

    // Forks run k with these lane formats and judges its control lane;
    // deadline 0: none.
    Outcome execute(const std::vector<std::vector<Format>> &lanes, double deadline) {
        int k = ++runs;
        R.run = k;
        g_lanes = lanes.empty() ? 1 : (int)lanes.size();
        setup_lanes(R, lanes);
        for (const char *ext : {".res", ".out", ".err", ".ref"}) std::remove(run_file(k, ext).c_str());
        R.record_refs = level == 0; // until run 1 has fixed the observation level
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
        run_seconds += o.seconds;
        read_run_file(run_file(k, ".res"), R.tables, &o.rf);
        if (R.record_refs) {
            read_refs(k);
            R.record_refs = false;
        }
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

    // --- the search --------------------------------------------------------------

    // Runs these configurations as lanes, the first as the control. When they
    // do not fit in memory, the control runs alone and the search ends.
    Outcome run_lanes(std::vector<Config> configs) {
        Outcome o = execute(formats(configs), deadline);
        if (o.exhausted && configs.size() > 1 && runs < max_runs) {
            log += "lanes exhausted: the control again alone; the search ends after it\n";
            configs.resize(1);
            o = execute(formats(configs), deadline);
            ended = true;
        } else if (o.exhausted) {
            ended = true;
        }
        return o;
    }

    // What lane i of o needed per group, in fraction bits.
    std::vector<int> needs(const Outcome &o, size_t i) const {
        std::vector<int> n(groups.size(), kNeedNone);
        for (size_t g = 0; g < groups.size(); ++g)
            for (int v : groups[g].members) {
                auto it = o.rf.need.find({(int)i + 1, v});
                if (it != o.rf.need.end()) n[g] = std::max(n[g], it->second >= kNeedWide ? kNeedWide : it->second - groups[g].lsb_off);
            }
        return n;
    }

    Measured measured(const Outcome &o, size_t lanes) const {
        Measured m;
        m.thr = o.vd.thr;
        for (size_t i = 0; i < lanes; ++i) {
            std::vector<double> D, V;
            for (size_t p = 0; p < o.vd.D.size(); ++p) {
                D.push_back(i < o.vd.D[p].size() ? o.vd.D[p][i] : INFINITY);
                V.push_back(i < o.vd.V[p].size() ? o.vd.V[p][i] : INFINITY);
            }
            m.D.push_back(D);
            m.V.push_back(V);
            const LaneCount &c = o.rf.lanes[i + 1];
            m.exact.push_back(i == 0 || (c.divergences == 0 && c.taints == 0));
            m.diverged.push_back(i > 0 && c.divergences > 0);
        }
        return m;
    }

    std::string unit_text(const Unit &u) const {
        if (u.groups.size() == 1) return group_text((size_t)u.groups[0]);
        std::string s = "groups";
        for (int g : u.groups) s += " " + std::to_string(g);
        return s;
    }

    void note_failure(const Config &c, const Verdict &vd) {
        bool by_evaluation = vd.evaluation && !vd.ports_failed;
        failed.push_back({cost(groups, c), by_evaluation});
        log += "  " + std::string(by_evaluation ? "failed by the evaluation alone" : "failed") + " at cost " +
               std::to_string(cost(groups, c)) + "\n";
    }

    // Every control cheaper than `final_cost` failed, and each by the
    // design's evaluation: it, not the error rate, held the formats up.
    bool evaluation_only_below(long long final_cost) const {
        bool any = false;
        for (const auto &f : failed)
            if (f.first < final_cost) {
                if (!f.second) return false;
                any = true;
            }
        return any;
    }

    bool accept(const Outcome &o, const Config &ran, const std::string &name) {
        if (!o.vd.pass) {
            note_failure(ran, o.vd);
            return false;
        }
        Config c = free_descent(groups, ran, needs(o, 0));
        if (cost(groups, c) < cost(groups, best.c)) best = {o, c, name};
        return true;
    }

    // After a failed run 1: one more run with S as the control and each
    // group (or cluster) exact in a lane of its own names the groups that
    // make up the excess.
    void name_contributors(Outcome &first, std::vector<ErrorEntry> *entries) {
        std::vector<int> all;
        for (size_t g = 0; g < groups.size(); ++g) all.push_back((int)g);
        size_t n = all.size(), k = std::min(n, lane_cap - 1);
        std::vector<Unit> units;
        for (size_t c = 0; c < k; ++c)
            units.push_back({std::vector<int>(all.begin() + c * n / k, all.begin() + (c + 1) * n / k)});
        const Config S = start_config(groups), exact(groups.size(), kExactF);
        std::vector<Config> lanes{S, exact};
        for (const Unit &u : units) {
            Config c = exact;
            for (int g : u.groups) c[g] = S[g];
            lanes.push_back(c);
        }
        log += "run 2 lanes: S, every free group exact, each of " + std::to_string(units.size()) +
               " units alone at S: what makes up the excess\n";
        Outcome d = run_lanes(lanes);
        if (!d.rf.complete) return;
        Measured m = measured(d, lanes.size());
        const Tables &t = R.tables;
        for (size_t p = 0; p < first.vd.ports.size() && p < m.thr.size(); ++p)
            for (size_t u : contributors(m, p)) {
                int port = first.vd.ports[p];
                log += "major contributor to port " + std::to_string(port) + ": " + unit_text(units[u]) + "\n";
                first.vd.causes.push_back("major contributor to port " + port_name(t, port) + ": " + unit_text(units[u]));
                for (int g : units[u].groups)
                    for (int no : groups[g].members) entries->push_back({no, 4});
            }
    }

    // The search after run 1 passed (ks: the widths of its uniform lanes).
    void search(const Outcome &first, const std::vector<int> &ks) {
        const Tables &t = R.tables;
        const Config S = start_config(groups);
        std::vector<bool> up;
        for (size_t i = 0; i < ks.size(); ++i) {
            // A lane that decided a branch otherwise than the control says
            // little of what its formats compute: it is no floor.
            bool exact;
            bool ok = lane_ok(first, i + 1, &exact) && first.rf.lanes[i + 2].divergences == 0;
            up.push_back(ok);
            log += "  uniform F " + std::to_string(ks[i]) + (ok ? " passes" : " fails") +
                   (exact ? " (exact)" : " (approximate)") + lane_errors(first, i + 1) + "\n";
        }
        int iu = least_uniform(up);
        Config U = iu >= 0 ? uniform_config(groups, ks[iu]) : S;
        Config X1 = free_descent(groups, U, needs(first, iu >= 0 ? (size_t)iu + 1 : 0));
        log += "floor: " + (iu >= 0 ? "least uniform width " + std::to_string(ks[iu]) : std::string("no uniform width passes, S")) +
               " " + config_text(U) + " cost " + std::to_string(cost(groups, U)) + "; what its values needed " +
               config_text(X1) + " cost " + std::to_string(cost(groups, X1)) + "\n";
        // S itself may need fewer bits than it holds
        accept(first, S, "S");
        if (runs >= max_runs || ended) return;

        // Run 2: the floor as the control, each of its groups lower in a lane.
        std::vector<Unit> units = units_of(groups, X1, lane_cap - 1);
        std::vector<Probe> probes = probe_plan(groups, units, X1, lane_cap - 1, 2);
        std::vector<Config> lanes{X1};
        for (const Probe &pr : probes) lanes.push_back(lowered(groups, units[pr.unit], X1, pr.depth));
        log += "run 2 lanes: the floor, " + std::to_string(probes.size()) + " probes below it\n";
        Outcome second = run_lanes(lanes);
        if (!accept(second, X1, "floor")) {
            log += "the floor failed as the control\n";
            safer_uniform(first, ks, iu);
            return;
        }
        Measured m = measured(second, lanes.size());
        for (size_t i = 0; i < probes.size(); ++i)
            log += "  lane " + std::to_string(i + 2) + " " + config_text(lanes[i + 1]) + " " +
                   unit_text(units[probes[i].unit]) + " " + std::to_string(probes[i].depth) + " bits down:" +
                   lane_errors(second, i + 1) + (m.exact[i + 1] ? "" : " (approximate)") + "\n";
        if (ended) return;
        DescentModel model(groups, units, X1, probes, m);
        std::string why;
        std::vector<Config> path;
        Config X = model.descend(kMargin, t.opt.simturn, &why, &path);
        log += "descent " + config_text(X) + " cost " + std::to_string(cost(groups, X)) + ": " + why + "\n";
        std::vector<size_t> low = unmoved(groups, units, X1, probes, m);
        std::vector<Unit> low_units;
        for (size_t u : low) low_units.push_back(units[u]);

        // Runs 3 and on: verify the descent; one bit less in each group in
        // the lanes, the groups the probes never moved at their bounds, and
        // the descent's own earlier steps.
        while (cost(groups, X) < cost(groups, best.c)) {
            if (runs >= max_runs || ended) {
                log += "run limit reached\n";
                break;
            }
            std::vector<Config> before; // the steps that would still save bits
            for (size_t i = 0; i + 1 < path.size(); ++i)
                if (cost(groups, path[i]) < cost(groups, best.c)) before.push_back(path[i]);
            before.push_back(X);
            std::vector<Config> rungs = ladder(before, (lane_cap - 1) / 3);
            std::vector<Unit> u3 = units_of(groups, X, lane_cap - 1 - rungs.size());
            std::vector<Probe> p3 = single_plan(u3);
            for (const Unit &lu : low_units) {
                if (p3.size() + rungs.size() + 1 >= lane_cap) break;
                for (size_t k = 0; k < u3.size(); ++k)
                    if (u3[k].groups == lu.groups) p3.push_back({k, max_depth(groups, u3[k], X)});
            }
            low_units.clear();
            std::vector<Config> l3{X};
            for (const Probe &pr : p3) l3.push_back(lowered(groups, u3[pr.unit], X, pr.depth));
            l3.insert(l3.end(), rungs.begin(), rungs.end());
            log += "verify " + config_text(X) + " cost " + std::to_string(cost(groups, X)) + ", " +
                   std::to_string(rungs.size()) + " earlier steps of its descent beside it\n";
            Outcome o = run_lanes(l3);
            if (!accept(o, X, "descent")) {
                // The cheapest earlier step that passed as an exact lane: a
                // further run verifies it as the control.
                long pick = -1;
                for (size_t j = 0; j < rungs.size(); ++j) {
                    size_t lane = 1 + p3.size() + j;
                    bool exact = false, ok = lane < l3.size() && lane_ok(o, lane, &exact) && exact;
                    log += "  step " + config_text(rungs[j]) + " cost " + std::to_string(cost(groups, rungs[j])) +
                           (ok ? " passes" : " fails") + (exact ? "" : " (approximate)") + lane_errors(o, lane) + "\n";
                    if (ok && (pick < 0 || cost(groups, rungs[j]) < cost(groups, rungs[(size_t)pick]))) pick = (long)j;
                }
                if (pick >= 0 && !ended) {
                    const Config &r = rungs[(size_t)pick];
                    if (runs < max_runs) {
                        for (size_t i = 0; i < path.size(); ++i)
                            if (path[i] == r) path.resize(i + 1);
                        X = r;
                        log += "descent " + config_text(X) + " cost " + std::to_string(cost(groups, X)) +
                               ": the cheapest earlier step that passed\n";
                        continue;
                    }
                    log += "a further run would pay: " + config_text(r) + " cost " + std::to_string(cost(groups, r)) +
                           ", " + std::to_string(cost(groups, best.c) - cost(groups, r)) +
                           " bits fewer, passed as a lane (-grun_level 2 runs it)\n";
                }
                log += "fell back to " + best.name + " " + config_text(best.c) + "\n";
                break;
            }
            Measured m3 = measured(o, 1 + p3.size());
            for (size_t i = 0; i < p3.size(); ++i) {
                bool exact = m3.exact[i + 1], within = true;
                for (size_t p = 0; p < m3.thr.size(); ++p) within = within && m3.D[i + 1][p] <= m3.thr[p];
                const Unit &u = u3[p3[i].unit];
                int F = X[u.groups[0]];
                log += (p3[i].depth == 1 ? "tightness: " : "at its bound: ") + unit_text(u) + " F " + std::to_string(F) +
                       (p3[i].depth == 1 ? (within ? ": one bit less passes" : ": one bit less fails")
                                         : (within ? ": passes" : ": fails")) +
                       (exact ? " (exact)" : " (approximate)") + lane_errors(o, i + 1) + "\n";
            }
            if (ended) break;
            DescentModel next(groups, u3, X, p3, m3);
            Config Y = next.descend(kMargin, t.opt.simturn, &why, &path);
            // what X's values did not need stays dropped
            for (size_t g = 0; g < groups.size(); ++g) Y[g] = std::min(Y[g], best.c[g]);
            for (Config &c : path)
                for (size_t g = 0; g < groups.size(); ++g) c[g] = std::min(c[g], best.c[g]);
            if (!(cost(groups, Y) < cost(groups, best.c))) {
                log += "a further run would not pay: no group has a bit to spare\n";
                break;
            }
            if (runs >= max_runs) {
                log += "a further run would pay: " + config_text(Y) + " cost " + std::to_string(cost(groups, Y)) + ", " +
                       std::to_string(cost(groups, best.c) - cost(groups, Y)) + " bits fewer (-grun_level 2 runs it)\n";
                break;
            }
            X = Y;
            log += "descent " + config_text(X) + " cost " + std::to_string(cost(groups, X)) + ": " + why + "\n";
        }
    }

    // The floor failed as the control although its lane had passed in run 1:
    // something its lane does not judge (the design's evaluation, a hook) or
    // a lane that was only approximate. Halfway between it and S, by the
    // uniform widths run 1 saw passing, while runs remain.
    void safer_uniform(const Outcome &first, const std::vector<int> &ks, int iu) {
        int lo = iu, hi = -1; // failing and passing indices into ks (-1: S)
        while (runs < max_runs && !ended) {
            int mid = (lo + hi) / 2;
            if (mid <= hi || mid >= lo) break;
            Config U = uniform_config(groups, ks[mid]);
            Config C = free_descent(groups, U, needs(first, (size_t)mid + 1));
            log += "verify the uniform width " + std::to_string(ks[mid]) + " " + config_text(C) + "\n";
            Outcome o = run_lanes({C});
            if (accept(o, C, "uniform " + std::to_string(ks[mid])))
                hi = mid;
            else
                lo = mid;
        }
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
        for (const char *ext : {".res", ".out", ".err", ".ref"}) std::remove(run_file(k, ext).c_str());

    Search s(R, argc, argv, fn, free_groups(t));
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
                 std::to_string(G[g].w) + " class " + std::to_string(G[g].cls) + " vars" + numbers(G[g].members) + "\n";

    int lane_cap = BVN_LMAX;
    if (env.lanes > 0) lane_cap = std::min(lane_cap, env.lanes);
    s.lane_cap = (size_t)lane_cap;
    s.max_runs = t.opt.grun_level == 2 ? 6 : 3;
    bool any_searched = false;
    for (const Group &g : G) any_searched = any_searched || g.searched();
    bool searching = t.opt.grun_level != 0 && lane_cap >= 2 && any_searched;
    const Config S = start_config(G);

    // Run 1: S, and with a search every uniform width below it.
    std::vector<int> ks = searching ? uniform_widths(G, (size_t)lane_cap - 1) : std::vector<int>();
    std::vector<Config> lanes1{S};
    for (int k : ks) lanes1.push_back(uniform_config(G, k));
    s.log += "run 1 lanes: S " + config_text(S);
    if (!ks.empty()) s.log += ", uniform widths " + std::to_string(ks.front()) + " .. " + std::to_string(ks.back());
    s.log += "\n";
    double started = now_seconds(); // the search's own time: from here to its end, less the runs
    Outcome first = s.execute(s.formats(lanes1), 0);
    if (first.exhausted && lanes1.size() > 1) { // too many lanes for memory: S alone
        s.log += "lanes exhausted: run 1 again with S alone; the search ends with S\n";
        lanes1.resize(1);
        ks.clear();
        searching = false;
        first = s.execute(s.formats(lanes1), 0);
    }
    s.level = first.vd.level;
    s.deadline = std::max(60.0, 10 * first.seconds);
    if (env.deadline > 0) s.deadline = env.deadline;
    if (first.seconds > 120) s.lane_cap = std::min(s.lane_cap, (size_t)8);
    s.best = {first, S, "S"};
    int code = 0;
    if (!first.vd.pass) {
        std::vector<ErrorEntry> entries = first.vd.entries;
        if (t.opt.grun_level != 0 && lane_cap >= 2 && !G.empty() && first.rf.complete)
            s.name_contributors(first, &entries);
        std::vector<ExpEntry> exps;
        for (const Division &d : t.divisions) exps.push_back({true, d.target, d.left, d.right});
        exps.insert(exps.end(), first.rf.muls.begin(), first.rf.muls.end());
        std::string headline = "widest formats (-max " + std::to_string(t.opt.max) + ") exceed the error rate";
        code = write_or_report(kWork + "varsOfBits_error.txt", error_file_text(t, first.rf.vars, entries, exps, headline))
                   ? 1
                   : 2;
        s.log += "verdict: failed\n";
    } else if (searching) {
        s.search(first, ks);
    }
    double searched = now_seconds();
    const Outcome &best = s.best.o;
    const Config &final_c = s.best.c;
    if (first.vd.pass) {
        Tables ft = final_tables(t, G, final_c);
        s.log += "final: " + s.best.name + " " + config_text(final_c) + ", " + std::to_string(fixed_bits(t)) + " -> " +
                 std::to_string(fixed_bits(ft)) + " bits, " + std::to_string(s.runs) + " runs\nverdict: passed\n";
        if (!write_outputs(ft, best.rf)) code = 2;
    }
    char times[120];
    std::snprintf(times, sizeof times, "time: runs %.3f s, search computing %.3f s\n", s.run_seconds,
                  searched - started - s.run_seconds);
    s.log += times;
    write_or_report(kSim + "search.log", s.log);

    // the program's output once: the run whose configuration was written
    int shown = first.vd.pass ? best.run : first.run;
    replay(run_file(shown, ".out"), stdout);
    replay(run_file(shown, ".err"), stderr);
    for (const std::string &c : first.vd.causes) std::fprintf(stderr, "bvnsim: %s\n", c.c_str());
    if (!first.vd.pass) std::fprintf(stderr, "bvnsim: widen -max, relax -erate, or add fixedP directives\n");
    int final_bits = fixed_bits(final_tables(t, G, final_c));
    std::string note;
    if (first.vd.pass && s.evaluation_only_below(cost(G, final_c)))
        note = "; evaluation failed below " + std::to_string(final_bits) + " bits";
    std::printf("bvnsim: %d run%s, %zu free groups, %d -> %d bits, rate %s %s: %s%s\n", s.runs, s.runs == 1 ? "" : "s",
                G.size(), fixed_bits(t), final_bits, erate_text(t.opt).c_str(),
                t.opt.erate_absolute ? "absolute" : "relative",
                code == 0 ? "passed" : (first.vd.pass ? "passed, output not written" : "failed"), note.c_str());
    return code;
}

} // namespace bvnsim
