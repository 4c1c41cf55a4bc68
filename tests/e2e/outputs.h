// What the end-to-end tests make of the programs they run: the values each
// output port printed, judged against the float program, against another
// output of the same design, and the lines the simulation printed.
//
// A design prints the values of its output ports on lines that start with
// the port's name ("y 0.25", "a 1 0 0.5", or "y[ 8] = 0.25" in the example);
// the numbers on such a line are the port's values. A design that names no
// ports is judged as one port "" holding every number it prints.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rows.h"
#include "testutil.h"

namespace e2e {

inline std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

inline std::vector<std::string> c_files(const std::string &dir) {
    std::vector<std::string> v;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".c") v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

inline std::string joined(const std::vector<std::string> &v, const std::string &prefix = "") {
    std::string s;
    for (const std::string &x : v) s += " " + prefix + x;
    return s;
}

// A word that is a number and nothing else.
inline bool number(const std::string &word, double *value) {
    char *end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return !word.empty() && end && *end == '\0';
}

// The values of each port, in printed order.
inline std::map<std::string, std::vector<double>> port_values(const std::string &out,
                                                              const std::vector<std::string> &ports) {
    std::map<std::string, std::vector<double>> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, w;
        words >> first;
        std::string port;
        double x;
        if (ports.empty()) {
            if (number(first, &x)) v[""].push_back(x);
        } else {
            auto p = std::find_if(ports.begin(), ports.end(), [&](const std::string &name) {
                return first == name || first.rfind(name + "[", 0) == 0;
            });
            if (p == ports.end()) continue;
            port = *p;
            v[port];
        }
        while (words >> w)
            if (number(w, &x)) v[port].push_back(x);
    }
    return v;
}

// The error each value of a port may have: the rate times the port's peak
// in the float program's output (or the rate itself when absolute), with
// room for the nine printed digits.
inline double allowed(const Design &d, const std::vector<double> &original) {
    double peak = 0;
    for (double x : original) peak = std::max(peak, std::fabs(x));
    return (d.absolute ? d.rate : d.rate * peak) + 1e-8 * std::max(peak, 1.0);
}

// Per port: the same number of values as `reference` printed, each within
// the allowed error of the reference's value. `what` names the reference.
inline std::string near(const Design &d, const std::string &original, const std::string &reference,
                        const std::string &fixed, const std::string &what) {
    std::string faults;
    auto base = port_values(original, d.ports), want = port_values(reference, d.ports),
         got = port_values(fixed, d.ports);
    std::vector<std::string> ports = d.ports.empty() ? std::vector<std::string>{""} : d.ports;
    for (const std::string &p : ports) {
        const std::vector<double> &a = want[p], &b = got[p];
        if (a.empty() || a.size() != b.size()) {
            faults += "port " + p + ": " + std::to_string(b.size()) + " values, " + what + " printed " +
                      std::to_string(a.size()) + "\n";
            continue;
        }
        double bound = allowed(d, base[p]);
        for (size_t i = 0; i < a.size(); ++i)
            if (!(std::fabs(a[i] - b[i]) <= bound))
                faults += "port " + p + " value " + std::to_string(i) + ": " + std::to_string(b[i]) + ", " + what +
                          " printed " + std::to_string(a[i]) + " (allowed " + std::to_string(bound) + ")\n";
    }
    return faults;
}

// Per port: the same number of values as the float program printed, each
// within the allowed error.
inline std::string judge(const Design &d, const std::string &original, const std::string &fixed) {
    return near(d, original, original, fixed, "the float program");
}

// The rate wherever the simulation met it: per value, when the simulated
// output (that of the ANSI-C program, which computes what was simulated) is
// within the allowed error of the float program, the fixed output must be
// too. (A design may print some of a port's values only, against whose peak
// the simulation, judging the whole port, may miss the rate.)
inline std::string judge_where_simulated(const Design &d, const std::string &original, const std::string &simulated,
                                         const std::string &fixed) {
    std::string faults;
    auto want = port_values(original, d.ports), sim = port_values(simulated, d.ports),
         got = port_values(fixed, d.ports);
    std::vector<std::string> ports = d.ports.empty() ? std::vector<std::string>{""} : d.ports;
    for (const std::string &p : ports) {
        const std::vector<double> &a = want[p], &s = sim[p], &b = got[p];
        if (a.empty() || a.size() != b.size() || a.size() != s.size()) {
            faults += "port " + p + ": " + std::to_string(b.size()) + " values, the float program printed " +
                      std::to_string(a.size()) + ", the simulation " + std::to_string(s.size()) + "\n";
            continue;
        }
        double bound = allowed(d, a);
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(s[i] - a[i]) <= bound && !(std::fabs(b[i] - a[i]) <= bound))
                faults += "port " + p + " value " + std::to_string(i) + ": " + std::to_string(b[i]) +
                          ", the float program printed " + std::to_string(a[i]) + " (allowed " +
                          std::to_string(bound) + ")\n";
    }
    return faults;
}

// Per port: the same values as the simulation printed, each within bound.
inline std::string within(const Design &d, const std::string &simulated, const std::string &fixed, double bound) {
    std::string faults;
    auto want = port_values(simulated, d.ports), got = port_values(fixed, d.ports);
    for (const auto &[port, a] : want) {
        const std::vector<double> &b = got[port];
        if (a.size() != b.size()) {
            faults += "port " + port + ": " + std::to_string(b.size()) + " values, the simulation printed " +
                      std::to_string(a.size()) + "\n";
            continue;
        }
        for (size_t i = 0; i < a.size(); ++i)
            if (!(std::fabs(a[i] - b[i]) <= bound + 1e-8 * std::max(std::fabs(a[i]), 1.0)))
                faults += "port " + port + " value " + std::to_string(i) + ": " + std::to_string(b[i]) +
                          ", the simulation printed " + std::to_string(a[i]) + "\n";
    }
    if (want.empty()) faults += "the simulation printed nothing\n";
    return faults;
}

// The lines the simulation program printed in the run whose formats were
// written: brivan shows them right before the "bvnsim:" summary line.
inline std::string simulation_output(const std::string &brivan_out, size_t lines) {
    std::vector<std::string> all;
    std::istringstream in(brivan_out);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    auto it = std::find_if(all.begin(), all.end(), [](const std::string &l) { return l.rfind("bvnsim: ", 0) == 0; });
    if (it == all.end() || size_t(it - all.begin()) < lines) return "";
    std::string s;
    for (auto k = it - lines; k != it; ++k) s += *k + "\n";
    return s;
}

inline std::string ac_include() { return AC_TYPES_INCLUDE; }

// A program built from the output in c/ and run in dir; empty `out` and the
// reason in `fault` when the back end, the build or the run failed.
struct Program {
    std::string out, fault;
};

// The back end of `style` ("ansic", "algoc") on what the work directory
// holds (profile and simulation of an earlier run), built 32-bit and run.
inline Program back_end_program(const std::string &dir, const std::string &style, const std::string &options,
                                const std::vector<std::string> &sources) {
    using testutil::run;
    Program p;
    testutil::RunResult r = run(env() + "brivan -" + style + " " + options + joined(sources), dir);
    if (r.status != 0) {
        p.fault = "brivan -" + style + " ended " + std::to_string(r.status) + "\n" + r.out + r.err;
        return p;
    }
    std::string compiler =
        style == "algoc" ? "g++ -m32 -x c++ -I '" + ac_include() + "' -I c" : std::string("gcc -m32 -I c");
    std::string program = "fixed32_" + style;
    testutil::RunResult b = run(compiler + joined(sources, "c/result_") + " -o " + program + " -lm", dir);
    if (b.status != 0) {
        p.fault = "the " + style + " output does not build\n" + b.err;
        return p;
    }
    testutil::RunResult x = run("./" + program, dir);
    if (x.status != 0) p.fault = "the " + style + " program ended " + std::to_string(x.status) + "\n" + x.err;
    p.out = x.out;
    return p;
}

// The differential check after a DSP run whose program printed `dsp_out`:
// the ANSI-C and AlgorithmicC back ends on the same simulation (the styles
// the row names). The DSP output must stay within the rate of the ANSI-C
// output, which computes what was simulated; the AlgorithmicC output must
// agree with the ANSI-C output bit for bit, the formats and modes being the
// same. Math functions are another mode for AlgorithmicC (it computes them
// through the math library, and its own simulation chooses formats for
// that): with them it is judged by its own row only. The faults found,
// empty when none; the ANSI-C program's output goes to `ansic_out`.
inline std::string differential(const Design &d, const std::string &dir, const std::string &options,
                                const std::vector<std::string> &sources, const std::string &original,
                                const std::string &dsp_out, std::string *ansic_out = nullptr) {
    if (!has_style(d, "ansic")) return "";
    Program ansic = back_end_program(dir, "ansic", options, sources);
    if (!ansic.fault.empty()) return ansic.fault;
    if (ansic_out) *ansic_out = ansic.out;
    std::string faults = near(d, original, ansic.out, dsp_out, "the ANSI-C output");
    if (!faults.empty()) faults = "DSP against ANSI-C:\n" + faults;
    bool math = std::filesystem::exists(dir + "/c/qel_math_hw.h");
    if (math || !has_style(d, "algoc") || !std::filesystem::exists(ac_include() + "/ac_fixed.h")) return faults;
    Program algoc = back_end_program(dir, "algoc", options, sources);
    if (!algoc.fault.empty()) return faults + algoc.fault;
    if (algoc.out != ansic.out)
        faults += "the AlgorithmicC output differs from the ANSI-C output:\n" + algoc.out + "ANSI-C:\n" + ansic.out;
    return faults;
}

} // namespace e2e
