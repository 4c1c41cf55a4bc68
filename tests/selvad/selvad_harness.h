// A design elaborated by the real driver (check and elaborate phases) in a
// scratch directory, with the inputs of the bit-size phase written by hand,
// and selvad run on it with the driver's command line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../brivan/harness.h"
#include "cdfg.h"
#include "sim_options.h"
#include "sim_ports.h"
#include "testutil.h"

namespace selvad_test {

using testutil::read_file;
using testutil::RunResult;
using testutil::write_file;
using Sources = std::map<std::string, std::string>;

// The driver's selvad line for `brivan -amdl -dsp` with the default options.
inline const std::string kDriverArgs = "qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl "
                                       "qel_work/sim/sim_norvik.cdfg 32 0 1 1 a 0 -maxt 32 -dsp -stack_check";

inline std::string fixture(const std::string &name) {
    return read_file(std::string(BRIVAN_TESTS_SRC) + "/selvad/" + name);
}

using brivan_test::lines_of;

// The line of a table whose fourth word is the name.
inline std::string var_line(const std::string &table, const std::string &name) {
    for (const std::string &line : lines_of(table)) {
        size_t a = line.find(' '), b = line.find(' ', a + 1), c = line.find(' ', b + 1), d = line.find(' ', c + 1);
        if (c != std::string::npos && line.substr(c + 1, d - c - 1) == name) return line;
    }
    return "";
}

// The line without its first word (the variable number).
inline std::string after_number(const std::string &line) {
    size_t a = line.find(' ');
    return a == std::string::npos ? "" : line.substr(a + 1);
}

class Design {
public:
    // Writes the sources (headers too) and runs `brivan -amdl` (check and elaborate);
    // `mode` "" checks as a run without -amdl does, for designs whose module
    // arguments the replayed bench of -amdl cannot rebuild.
    explicit Design(const std::map<std::string, std::string> &sources, const std::string &driver_options = "",
                    const std::string &mode = "-amdl ") {
        std::string names;
        for (const auto &[name, text] : sources) {
            write_file(dir_.file(name), text);
            if (name.size() > 2 && name.substr(name.size() - 2) == ".c") names += " " + name;
        }
        // The evaluation template as a design directory keeps it after a first run.
        std::filesystem::copy_file(std::string(BRIVAN_STAGE) + "/evfunc/bvn_evfunc.tmpl", dir_.file("bvn_evfunc.tmpl"));
        RunResult r = brivan(mode + driver_options + names);
        ok_ = r.status == 0;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        write_inputs("", "");
    }

    testutil::RunResult brivan(const std::string &args) const {
        std::string stage = BRIVAN_STAGE;
        return testutil::run("env BRIVAN='" + stage + "' PATH='" + stage + "/bin':\"$PATH\" '" + testutil::tool("brivan") +
                                 "' " + args,
                             dir_.path());
    }

    // The instance names of the module calls, in call order: callee and call node id.
    std::vector<std::string> module_names() const {
        std::vector<std::string> names;
        CdfgGraph *g = cdfg_read(file("qel_work/elb/elb_norvik.cdfg").c_str());
        if (!g) return names;
        sim_options_reset();
        sim_collect_target_calls(g, nullptr);
        for (TargetModule *m : sim_target_modules)
            names.push_back(std::string(cdfg_get_string(g, m->call, DfgFuncCall_NAME)) + "_" + std::to_string(m->call));
        sim_target_modules_free();
        cdfg_free(g);
        return names;
    }

    // One block without entries per module call of the elaborated graph,
    // named as the profiling inserter names it (callee and call node id).
    std::string empty_port_list() const {
        std::string text;
        for (const std::string &name : module_names()) text += "$port_def " + name + " {\n}\n";
        return text;
    }

    // profile.pfl lines, a port list (empty: one block without entries per
    // module call) and empty pointer tables.
    void write_inputs(const std::string &profile, const std::string &portlist) const {
        write_file(file("qel_work/profile.pfl"), profile);
        write_file(file("qel_work/portlist.txt"), portlist.empty() ? empty_port_list() : portlist);
        write_file(file("qel_work/vartab.lst"), "");
        write_file(file("qel_work/ptrtab.lst"), "");
    }

    RunResult selvad(const std::string &args = kDriverArgs) const {
        return testutil::run("'" + testutil::tool("selvad") + "' " + args, dir_.path());
    }

    // gastor's C of a graph, written under prefix_ in qel_work/sim.
    std::string gastor_c(const std::string &graph, const std::string &source, const std::string &prefix) const {
        RunResult r = testutil::run(testutil::tool("gastor") + " -notitle " + graph + " -mfile qel_work/sim/" + prefix,
                                    dir_.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return read_file(file("qel_work/sim/" + prefix + source));
    }

    // Runs selvad (the driver's line and the options) and writes the
    // simulation sources back as C: source file name -> text.
    std::map<std::string, std::string> simulate(const std::string &options, RunResult *result = nullptr) const {
        RunResult r = selvad(kDriverArgs + " " + options);
        if (result) *result = r;
        std::map<std::string, std::string> c;
        RunResult w = testutil::run(testutil::tool("gastor") + " -notitle qel_work/sim/sim_norvik.cdfg -mfile qel_work/sim/sim_",
                                    dir_.path());
        EXPECT_EQ(w.status, 0) << w.out;
        for (const auto &entry : std::filesystem::directory_iterator(file("qel_work/sim"))) {
            std::string name = entry.path().filename().string();
            if (name.rfind("sim_", 0) == 0 && name.size() > 6 && name.substr(name.size() - 2) != "fg")
                c[name.substr(4)] = read_file(entry.path().string());
        }
        return c;
    }

    // The simulation sources with their includes and the run-time header
    // pass the C++ compiler.
    bool compiles_as_simulation(const std::vector<std::string> &sources) const {
        std::string names;
        for (const std::string &s : sources) names += " qel_work/sim/sim_" + s;
        RunResult h = testutil::run(testutil::tool("hedrin") + " -write -inc qel_work/infoinclude.icd" + names +
                                        " -s _sim.c -add stdlib.h -add signal.h -add bvnsim2.h",
                                    dir_.path());
        EXPECT_EQ(h.status, 0) << h.out << h.err;
        std::string built;
        for (const std::string &s : sources) built += " qel_work/sim/sim_" + s + "_sim.c";
        RunResult r = testutil::run("g++ -m32 -x c++ -fsyntax-only -I '" + std::string(BRIVAN_STAGE) +
                                        "/libbrivan/include' -I ." + built,
                                    dir_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0;
    }

    std::string file(const std::string &name) const { return dir_.file(name); }
    std::string table(const std::string &name) const { return read_file(file("qel_work/" + name)); }
    const std::string &path() const { return dir_.path(); }
    bool ok() const { return ok_; }

private:
    testutil::ScratchDir dir_;
    bool ok_ = false;
};

} // namespace selvad_test
