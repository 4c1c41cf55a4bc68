// lumbra <input_cdfg> <output_cdfg>
//
// Reads the elaborated graph, writes qel_work/vartab.lst and
// qel_work/ptrtab.lst (relative to the current directory, where the readers
// look), checks that both read back, and writes the graph to the output with
// the design's main renamed __bvnpa_main and nothing else changed.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lumbra.h"
#include "messages.h"
#include "text_file.h"
#include "var_table.h"

namespace {

const char kVartab[] = "qel_work/vartab.lst";
const char kPtrtab[] = "qel_work/ptrtab.lst";
const char kRenamedMain[] = "__bvnpa_main";

void rename_main(CdfgGraph *g) {
    for (int32_t id = 1; id <= g->last_id; ++id) {
        if (!cdfg_node(g, id) || cdfg_kind(g, id) != CFG_FUNCTION) continue;
        const char *name = cdfg_get_string(g, id, CfgFunc_NAME);
        if (name && std::strcmp(name, "main") == 0) cdfg_set_string(g, id, CfgFunc_NAME, kRenamedMain);
    }
}

int run(int argc, char **argv) {
    using namespace lumbra;
    if (argc != 3) {
        std::fputs(msg::kUsage, stderr);
        return 1;
    }
    // A file the reader takes whole but that holds no design (no root) is
    // no elaborated graph either.
    std::unique_ptr<CdfgGraph, void (*)(CdfgGraph *)> graph(cdfg_read(argv[1]), cdfg_free);
    if (!graph || cdfg_find_root(graph.get()) <= 0) {
        std::fprintf(stderr, msg::kCannotRead, argv[1]);
        return 1;
    }
    Design design;
    if (!read_design(graph.get(), &design)) throw std::bad_alloc();
    Entries entries;
    build_entries(design, &entries);
    Analysis analysis;
    analyse(design, entries, &analysis);
    for (const std::string &w : entries.warnings) std::fputs(w.c_str(), stderr);
    for (const std::string &w : module_parameter_warnings(design, entries, analysis)) std::fputs(w.c_str(), stderr);

    for (const char *path : {kVartab, kPtrtab}) {
        std::string text = path == kVartab ? vartab_text(design, entries) : ptrtab_text(design, entries, analysis);
        if (!text_file_replace(path, text)) {
            std::fprintf(stderr, msg::kCannotWrite, path);
            return 1;
        }
    }
    std::fflush(stdout);
    VartabTables *tables = vartab_read();
    if (!tables) {
        std::fflush(stdout);
        std::fputs(msg::kTablesUnreadable, stderr);
        return 1;
    }
    vartab_free(tables);

    rename_main(graph.get());
    if (cdfg_write(graph.get(), argv[2]) != 0) {
        std::fprintf(stderr, msg::kCannotWrite, argv[2]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs(lumbra::msg::kNoMemory, stderr);
        return 1;
    }
}
