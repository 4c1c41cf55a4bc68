// Speed of the graph store and the file form on a graph of realistic size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "cdfg.h"

namespace {

// The caller owns the returned graph and must release it with cdfg_free. Each node is linked to id
// + 1 before that node is created, so the chain relies on the store giving out consecutive ids.
CdfgGraph *make_graph(int nodes) {
    CdfgGraph *g = cdfg_new();
    for (int i = 0; i < nodes; ++i) {
        int32_t id = cdfg_create_node(g, CFG_DECLARE);
        cdfg_set_int(g, id, CfgDecl_KIND, DECL_VAR);
        cdfg_set_string(g, id, CfgDecl_NAME, "variable");
        cdfg_set_int(g, id, CfgDecl_VALTYPE, DECL_VALTYPE_DOUBLE);
        cdfg_set_next(g, id, id + 1);
    }
    return g;
}

void BM_CreateAndSet(benchmark::State &state) {
    for (auto _ : state) {
        CdfgGraph *g = make_graph(static_cast<int>(state.range(0)));
        cdfg_free(g);
    }
}
BENCHMARK(BM_CreateAndSet)->Arg(100000);

void BM_Lookup(benchmark::State &state) {
    // Built before the timed loop, so construction does not count towards the lookup time.
    CdfgGraph *g = make_graph(100000);
    int32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cdfg_get_int(g, id, CfgDecl_VALTYPE));
        // Cycles through ids 1 to 100000: 99999 gives 100000, and 100000 % 100000 + 1 wraps back
        // to 1.
        id = id % 100000 + 1;
    }
    cdfg_free(g);
}
BENCHMARK(BM_Lookup);

void BM_WriteRead(benchmark::State &state) {
    CdfgGraph *g = make_graph(100000);
    std::string path = "/tmp/cdfg_bench.cdfg";
    for (auto _ : state) {
        // One iteration times the write, the read and the release of the copy together.
        cdfg_write(g, path.c_str());
        CdfgGraph *back = cdfg_read(path.c_str());
        cdfg_free(back);
    }
    std::remove(path.c_str());
    cdfg_free(g);
}
BENCHMARK(BM_WriteRead);

} // namespace

BENCHMARK_MAIN();
