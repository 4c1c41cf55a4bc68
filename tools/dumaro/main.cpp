// dumaro: the dump step after pre-elaboration. Writes the text dump of the
// elaborated graph beside it, for looking into what the later phases get.
#include <cstdio>

#include "cdfg.h"

int main() {
    const char *graph_path = "qel_work/elb/elb_norvik.cdfg";
    const char *dump_path = "qel_work/elb/elb_norvik.txt";
    CdfgGraph *graph = cdfg_read(graph_path);
    if (!graph) {
        std::printf("dumaro: cannot read '%s'\n", graph_path);
        return 1;
    }
    int status = cdfg_dump(graph, dump_path);
    cdfg_free(graph);
    if (status != 0) {
        std::printf("dumaro: cannot write '%s'\n", dump_path);
        return 1;
    }
    return 0;
}
