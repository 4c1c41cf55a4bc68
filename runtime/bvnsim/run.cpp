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

#include "pfl_record.h"
#include "run.h"
#include "state.h"

namespace bvnsim {

namespace {

const std::string kWork = "qel_work/";
const std::string kSim = "qel_work/sim/";

std::string run_file(int run, const char *ext) { return kSim + "run" + std::to_string(run) + ext; }

// The formats of every lane (one lane: the table's own), the return record of
// each function and the per-variable figures.
void setup_lanes(Runtime &R) {
    const Tables &t = R.tables;
    size_t n = t.index.size();
    R.fmt.assign(g_lanes + 1, std::vector<Format>(n));
    for (const VarRecord &v : t.vars)
        for (int l = 1; l <= g_lanes; ++l) R.fmt[l][v.no] = record_format(v, t.opt.hw);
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
}

// Gives every slot K + 1 values, the value it holds copied into each lane.
void restride(int lanes) {
    Arena &a = g_arena;
    unsigned stride = (unsigned)lanes + 1;
    if (!a.stride || a.stride == stride) {
        a.stride = stride;
        return;
    }
    long double *v = (long double *)std::malloc((size_t)(a.cap ? a.cap : 1) * stride * sizeof(long double));
    if (!v) std::_Exit(3);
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
};

bool read_run_file(const std::string &path, const Tables &t, RunFile *rf) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    rf->vars.assign(t.vars.size(), VarResult());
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
        } else if (k == "end") {
            rf->complete = true;
            break;
        } else { // lane and lane-overflow figures are for the format search; skip the line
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

[[noreturn]] void run_child(Runtime &R, int argc, char **argv, MainFn fn) {
    redirect(1, run_file(R.run, ".out"));
    redirect(2, run_file(R.run, ".err"));
    restride(g_lanes);
    __bvnsim_error = 0;
    std::atexit(write_run_file); // also when the design calls exit()
    int status = fn(argc, argv);
    R.main_returned = true;
    R.main_status = status;
    std::exit(status);
}

// --- judging -------------------------------------------------------------------

struct Verdict {
    bool pass = true;
    int level = 1;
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

Verdict judge(const Tables &t, const RunFile &rf, int wait_status) {
    Verdict vd;
    const Options &o = t.opt;
    if (WIFSIGNALED(wait_status))
        vd.causes.push_back("run 1 ended by signal " + std::to_string(WTERMSIG(wait_status)));
    else if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0)
        vd.causes.push_back("run 1 ended with status " + std::to_string(WEXITSTATUS(wait_status)));
    if (!rf.complete)
        vd.causes.push_back("run 1 left no complete result file");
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
    vd.level = !rf.ports[1].empty() ? 1 : (!rf.ports[2].empty() ? 2 : 3);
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

} // namespace

int simulate(int argc, char **argv, int mains, MainFn fn) {
    Runtime &R = rt();
    std::string error;
    if (!read_tables("", &R.tables, &error)) {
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
    std::remove(run_file(R.run, ".res").c_str());
    g_lanes = 1;
    setup_lanes(R);

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "bvnsim: cannot start the run: %s\n", std::strerror(errno));
        return 2;
    }
    if (pid == 0) run_child(R, argc, argv, fn);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunFile rf;
    read_run_file(run_file(R.run, ".res"), t, &rf);
    Verdict vd = judge(t, rf, status);

    std::string log = "bvnsim search log\noptions:";
    for (const std::string &l : t.opt.logged) log += " [" + l + "]";
    log += "\n";
    for (const std::string &w : t.warnings) log += "warning: " + w + "\n";
    if (t.opt.bs_mode) log += "blocks: " + std::to_string(t.blocks) + "\n";
    log += "run 1: lanes 1, control = the variable table's formats, observation level " + std::to_string(vd.level) + "\n";
    for (const std::string &l : vd.log) log += l + "\n";
    for (const std::string &c : vd.causes) log += "cause: " + c + "\n";
    log += vd.pass ? "verdict: passed\n" : "verdict: failed\n";
    write_or_report(kSim + "search.log", log);

    int code = 0;
    if (vd.pass) {
        if (!write_outputs(t, rf)) code = 2;
    } else {
        std::vector<ExpEntry> exps;
        for (const Division &d : t.divisions) exps.push_back({true, d.target, d.left, d.right});
        exps.insert(exps.end(), rf.muls.begin(), rf.muls.end());
        std::string headline = "widest formats (-max " + std::to_string(t.opt.max) + ") exceed the error rate";
        code = write_or_report(kWork + "varsOfBits_error.txt", error_file_text(t, rf.vars, vd.entries, exps, headline))
                   ? 1
                   : 2;
    }
    replay(run_file(R.run, ".out"), stdout);
    replay(run_file(R.run, ".err"), stderr);
    for (const std::string &c : vd.causes) std::fprintf(stderr, "bvnsim: %s\n", c.c_str());
    if (!vd.pass) std::fprintf(stderr, "bvnsim: widen -max, relax -erate, or add fixedP directives\n");
    int groups = 0;
    for (const VarRecord &v : t.vars) groups += v.free() ? 1 : 0;
    std::printf("bvnsim: 1 run, %d free variables, %d bits, rate %s %s: %s\n", groups, fixed_bits(t),
                erate_text(t.opt).c_str(), t.opt.erate_absolute ? "absolute" : "relative",
                code == 0 ? "passed" : (vd.pass ? "passed, output not written" : "failed"));
    return code;
}

} // namespace bvnsim
