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

namespace {

const char kUsage[] = "usage: pardel <input_cdfg> <output_cdfg> -out_info <info_file>\n";
const char kCannotRead[] = "pardel: cannot read '%s'\n";
const char kCannotWrite[] = "pardel: cannot write '%s'\n";
const char kNoMemory[] = "pardel: out of memory\n";
const char kInfoText[] = "# pardel: the design is kept whole; no blocks\n";

// Writes beside the file and renames over it.
bool write_file(const char *path, const char *text) {
    std::string temporary = std::string(path) + ".tmp";
    FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out) return false;
    bool ok = std::fputs(text, out) >= 0;
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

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
    std::unique_ptr<CdfgGraph, void (*)(CdfgGraph *)> graph(cdfg_read(paths[0]), cdfg_free);
    if (!graph) {
        std::fprintf(stderr, kCannotRead, paths[0]);
        return 1;
    }
    if (cdfg_write(graph.get(), paths[1]) != 0) {
        std::fprintf(stderr, kCannotWrite, paths[1]);
        return 1;
    }
    if (!write_file(info, kInfoText)) {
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
