// pardel <input_cdfg> <output_cdfg> -out_info <info_file>
//
// The partitioner of the bit-size phase's partitioned mode. This one keeps
// the design whole: the output graph is the input graph, node for node (the
// simulation inserter and the annotator match loops, constants and
// declarations by node id against the elaborated graph), and the block
// information file describes no block, which its reader takes as success.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cdfg.h"
#include "text_file.h"

namespace {

const char kUsage[] = "usage: pardel <input_cdfg> <output_cdfg> -out_info <info_file>\n";
const char kCannotRead[] = "pardel: cannot read '%s'\n";
const char kCannotWrite[] = "pardel: cannot write '%s'\n";
const char kNoMemory[] = "pardel: out of memory\n";
const char kInfoText[] = "# pardel: the design is kept whole; no blocks\n";

int run(int argc, char **argv) {
    const char *paths[2] = {nullptr, nullptr};
    const char *info = nullptr;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-out_info") == 0 && i + 1 < argc && !info) {
            info = argv[++i];
        } else if (argv[i][0] != '-' && positional < 2) {
            paths[positional++] = argv[i];
        } else {
            positional = -1;
            break;
        }
    }
    if (positional != 2 || !info) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // A file that holds no design (no root) is refused like an unreadable one.
    std::unique_ptr<CdfgGraph, void (*)(CdfgGraph *)> graph(cdfg_read(paths[0]), cdfg_free);
    if (!graph || cdfg_find_root(graph.get()) <= 0) {
        std::fprintf(stderr, kCannotRead, paths[0]);
        return 1;
    }
    if (cdfg_write(graph.get(), paths[1]) != 0) {
        std::fprintf(stderr, kCannotWrite, paths[1]);
        return 1;
    }
    if (!text_file_replace(info, kInfoText)) {
        std::fprintf(stderr, kCannotWrite, info);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs(kNoMemory, stderr);
        return 1;
    }
}
