// ormak's passes run in process on a copy of a real design's work
// directory, so that a test can hand single statements to a conversion
// service and look at the graph and files it leaves.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "ormak.h"
#include "release.h"
#include "testutil.h"

// A copy of the design's qel_work with the result file and empty side tables.
inline void prepare_work(const testutil::ScratchDir &design, const testutil::ScratchDir &work, const char *result) {
    std::filesystem::copy(design.file("qel_work"), work.file("qel_work"), std::filesystem::copy_options::recursive);
    testutil::write_file(work.file("qel_work/result.pfl"), result);
    for (const char *table : {"blktab.lst", "vartab.lst", "ptrtab.lst"})
        testutil::write_file(work.file(std::string("qel_work/") + table), "");
    std::filesystem::create_directories(work.file("qel_work/sim"));
    std::filesystem::create_directories(work.file("qel_work/c"));
}

// An assignment statement at the top level of a function.
struct AssignmentSite {
    int statement = 0, target = 0, source = 0;
};

inline std::vector<AssignmentSite> assignment_sites(AcConverter &ctx, const char *file, const char *function) {
    std::vector<AssignmentSite> sites;
    auto f = ctx.files.find(file);
    if (f == ctx.files.end() || !f->second->functions.count(function)) return sites;
    CdfgAccess &c = ctx.cdfg;
    for (int st = c.get_node(f->second->functions[function]->functionNode, CfgFunc_STARTCFG); st; st = c.next(st)) {
        if (c.kind(st) != CFG_STATE_DATAPATH) continue;
        int edge = c.skip_precedence(c.get_node(c.get_node(st, CfgDatapath_OPELIST), DfgOpeman_OPE));
        if (c.kind(edge) == DFG_EDGE_BLOCKING) sites.push_back({st, c.prev(edge), c.skip_precedence(c.next(edge))});
    }
    return sites;
}

// Runs the pass sequence in the work directory and stays there until leave().
class InProcessRun {
public:
    InProcessRun(const testutil::ScratchDir &work, int rounding, int maxBits, bool dump) {
        EXPECT_NE(getcwd(old_, sizeof old_), nullptr);
        EXPECT_EQ(chdir(work.path().c_str()), 0);
        status = acb_run(ctx, "qel_work/elb/elb_norvik.cdfg", "out.cdfg", false, 0, rounding, maxBits, dump);
    }
    ~InProcessRun() {
        leave();
        cdfg_free(ctx.cdfg.graph());
        ctx.cdfg = CdfgAccess();
        release_records(ctx);
    }
    InProcessRun(const InProcessRun &) = delete;
    InProcessRun &operator=(const InProcessRun &) = delete;
    void leave() {
        if (old_[0]) {
            EXPECT_EQ(chdir(old_), 0);
        }
        old_[0] = 0;
    }

    AcConverter ctx;
    int status = -1;

private:
    char old_[4096] = {};
};
