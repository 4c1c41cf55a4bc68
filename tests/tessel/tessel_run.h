// Runs the staged tessel on C text and hands back the graph it wrote.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cdfg.h"
#include "testutil.h"

struct GraphDeleter {
    void operator()(CdfgGraph *g) const { cdfg_free(g); }
};
using GraphPtr = std::unique_ptr<CdfgGraph, GraphDeleter>;

struct TesselResult {
    int status = -1;
    std::string out;
    GraphPtr graph;
};

// files: (name, text) pairs written into a scratch directory; the sources
// (the .c files, in order) go through norvik and tessel.
TesselResult run_tessel(const std::vector<std::pair<std::string, std::string>> &files,
                        const std::vector<std::string> &norvik_options = {});

// The first CFG_FUNCTION of that name, 0 when none.
int32_t find_function(CdfgGraph *g, const std::string &name);
// The element chain of the n-th file (from 0).
int32_t file_elements(CdfgGraph *g, int n = 0);
