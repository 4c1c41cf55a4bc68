/*
 * Writes C texts into a scratch directory, runs norvik and then tessel on them as one shell line,
 * and loads the graph they produce. The two lookup functions walk that graph from its root along
 * the file chain and into the elements of a file, with node number 0 meaning the end of a chain or
 * no match.
 */
#include "tessel_run.h"

TesselResult run_tessel(const std::vector<std::pair<std::string, std::string>> &files,
                        const std::vector<std::string> &norvik_options) {
    testutil::ScratchDir dir;
    std::string sources;
    for (const auto &[name, text] : files) {
        testutil::write_file(dir.file(name), text);
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ".c") == 0) sources += " '" + name + "'";
    }
    std::string options;
    for (const std::string &o : norvik_options) options += " '" + o + "'";
    std::string cmd = "'" + testutil::tool("norvik") + "' -notitle -o d.cfi" + sources + options + " && '" +
                      testutil::tool("tessel") + "' -pf -notitle -o d.cdfg d.cfi";
    testutil::RunResult r = testutil::run(cmd, dir.path());
    TesselResult result;
    result.status = r.status;
    result.out = r.out;
    // && skips tessel when norvik fails, so the graph is read only after both succeeded; otherwise
    // it stays null.
    if (r.status == 0) result.graph.reset(cdfg_read(dir.file("d.cdfg").c_str()));
    return result;
}

int32_t file_elements(CdfgGraph *g, int n) {
    int32_t f = cdfg_get_node(g, cdfg_find_root(g), CfgRoot_ELEMENT);
    // With n = 1 this stops at the second file; a chain that is too short ends in 0.
    for (; f && n > 0; --n) f = cdfg_next(g, f);
    return f ? cdfg_get_node(g, f, CfgFileinfo_ELEMENT) : 0;
}

int32_t find_function(CdfgGraph *g, const std::string &name) {
    for (int32_t f = cdfg_get_node(g, cdfg_find_root(g), CfgRoot_ELEMENT); f; f = cdfg_next(g, f))
        for (int32_t e = cdfg_get_node(g, f, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e))
            if (cdfg_kind(g, e) == CFG_FUNCTION && name == cdfg_get_string(g, e, CfgFunc_NAME)) return e;
    return 0;
}
