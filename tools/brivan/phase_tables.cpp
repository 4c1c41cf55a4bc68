/*
 * Guards the tables of one phase for the lifetime of a LastGoodTables object. The constructor
 * looks up the phase's folders and name patterns and copies the matching files aside; the
 * destructor renames them back over whatever the phase wrote, unless keep_new() ran first. The
 * object therefore has to exist before the phase's first command writes, and keep_new() belongs
 * after its last one.
 */
#include "phase_tables.h"

#include <cstdio>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

#include "driver.h"
#include "results.h"

namespace fs = std::filesystem;

namespace {

const char kAside[] = "qel_work/last_good/";

struct TableFiles {
    const char *folder;
    const char *pattern; // a file name, or a pattern with *
};

// What each phase writes that a later phase or run reads.
std::vector<TableFiles> tables_of(PipelinePhase phase) {
    switch (phase) {
    case PHASE_POINTER_PROFILE: return {{"qel_work", "vartab.lst"}, {"qel_work", "ptrtab.lst"}};
    case PHASE_PROFILE:
        return {{"qel_work", "profile.pfl"}, {"qel_work", "profile.time"}, {"qel_work", "blktab.lst"},
                {"qel_work", "unitinfo.lst"}, {"qel_work", "portlist.txt"}, {"qel_work", "loop.lst"}};
    case PHASE_FIX:
        return {{"qel_work", "result.pfl"},       {"qel_work", "simconst.lst"},  {"qel_work", "simvar.lst"},
                {"qel_work", "simvaldata.txt"},   {"qel_work", "simopt.txt"},    {"qel_work", "simexp.lst"},
                {"qel_work", "bs_info.txt"},      {"qel_work", "bs2_info.txt"},  {"qel_work/sim", "erate.lst"},
                {"qel_work/sim", "sim_usedflg.txt"}, {"qel_work/sim", "qel_*_sw.def"}, {"qel_work/fix", "*"}};
    default: return {};
    }
}

} // namespace

LastGoodTables::LastGoodTables(PipelinePhase phase) {
    drv_remove_tree(kAside);
    std::error_code ec;
    for (const TableFiles &t : tables_of(phase)) {
        for (auto it = fs::directory_iterator(t.folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::string name = it->path().filename().string();
            if (fnmatch(t.pattern, name.c_str(), 0) != 0) continue;
            std::string path = it->path().string();
            // The copy keeps the whole relative path, so qel_work/sim/erate.lst goes to
            // qel_work/last_good/qel_work/sim/erate.lst, and the destructor finds it by putting
            // kAside in front of the saved path.
            std::string copy = kAside + path;
            fs::create_directories(fs::path(copy).parent_path(), ec);
            // A copy that fails is not listed, so a half-written file is never put back over a
            // table.
            if (!ec && drv_copy_file(path, copy)) saved_.push_back(path);
        }
        ec.clear();
    }
}

void LastGoodTables::keep_new() {
    done_ = true;
    drv_remove_tree(kAside);
}

LastGoodTables::~LastGoodTables() {
    if (done_) return;
    for (const std::string &path : saved_) std::rename((kAside + path).c_str(), path.c_str());
    drv_remove_tree(kAside);
}
