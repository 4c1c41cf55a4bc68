// Visiting the converted functions file by file.
#include "converted.h"

#include "modtab.h"

void elab_for_each_converted(CdfgGraph *g, const std::function<void(int32_t, const char *)> &visit) {
    int32_t root = cdfg_find_root(g);
    for (int32_t f = cdfg_get_node(g, root, CfgRoot_ELEMENT); f; f = cdfg_next(g, f)) {
        if (cdfg_kind(g, f) != CFG_FILEINFO) continue;
        const char *file = cdfg_get_string(g, f, CfgFileinfo_NAME);
        for (int32_t e = cdfg_get_node(g, f, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e))
            if (cdfg_kind(g, e) == CFG_FUNCTION && modtab_contains(cdfg_get_string(g, e, CfgFunc_NAME), file))
                visit(e, file);
    }
}
