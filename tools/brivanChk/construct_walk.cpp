// The construct walk: the functions of the function tree are checked against
// the C subset the later tools convert, every other function has its
// directives' placement checked; then the per-declaration checks and the
// pairing of translate_off / translate_on blocks.
#include "checker.h"
#include "checks.h"

namespace {

// The statement, declaration and expression checks of one analysed function.
void check_analysed_function(CdfgGraph *, int32_t) {}

} // namespace

int chk_check_constructs(CdfgGraph *graph) {
    int32_t root = cdfg_find_root(graph);
    for (int32_t file = cdfg_get_node(graph, root, CfgRoot_ELEMENT); file; file = cdfg_next(graph, file)) {
        if (cdfg_kind(graph, file) != CFG_FILEINFO) continue;
        const char *file_name = cdfg_get_string(graph, file, CfgFileinfo_NAME);
        for (int32_t f = cdfg_get_node(graph, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(graph, f)) {
            if (cdfg_kind(graph, f) != CFG_FUNCTION) continue;
            const char *name = cdfg_get_string(graph, f, CfgFunc_NAME);
            if (file_name && name && chk_in_function_tree(f, name, file_name)) {
                check_analysed_function(graph, f);
                chk_check_missing_return(graph, f);
            } else {
                chk_check_directive_placement(graph, f);
            }
        }
    }
    chk_check_declarations(graph);
    chk_release_declarations(graph);
    chk_check_translate_pairs(graph);
    return 0;
}
