// Counted index loops and parsed index texts.
#include <string>

#include "cdfg_edit.h"
#include "sim_model_index.h"
#include "sim_passes.h"

// Builds the nodes of counted for loops and of index texts, and finds the innermost member of an
// operand. The counter is shared by the loops built here and rises with each one, so index
// variables of the same prefix get different names.
int sim_index_loop_counter = 0;

namespace {

int32_t loop_part(CdfgGraph *g, int32_t kind, const std::string &text) {
    int32_t part = cdx_create_node_like(g, kind, 0);
    int32_t op = sim_make_text_stmt(g, text.c_str(), 0);
    cdfg_set_node(g, part, 2, op); // the operation list of init, condition and step alike
    cdfg_set_prev(g, op, part);
    return part;
}

} // namespace

// With prefix "i", count 4, decl_word "int " and the counter at 0, the parts read "int i_0 = 0",
// "i_0 < 4" and "i_0++". The word is joined directly to the name, so it must bring its own blank.
int32_t sim_make_index_loop(CdfgGraph *g, int count, int *number, const char *prefix, const char *decl_word) {
    int n = sim_index_loop_counter++;
    if (number) *number = n;
    std::string var = std::string(prefix) + "_" + std::to_string(n);
    int32_t loop = cdx_create_node_like(g, CFG_LOOP_BEGIN, 0);
    cdfg_set_int(g, loop, CfgLoopBegin_LOOPTYPE, LOOP_FOR);
    int32_t init = loop_part(g, CFG_LOOP_INIT, decl_word + var + " = 0");
    int32_t cond = loop_part(g, CFG_LOOP_COND, var + " < " + std::to_string(count));
    int32_t step = loop_part(g, CFG_LOOP_STEP, var + "++");
    cdfg_set_node(g, loop, CfgLoopBegin_CFG, init);
    cdfg_set_prev(g, init, loop);
    cdfg_insert_after(g, init, cond);
    cdfg_insert_after(g, cond, step);
    int32_t end = cdx_create_node_like(g, CFG_LOOP_END, 0);
    cdfg_insert_after(g, loop, end);
    // Begin and end point at each other, so the end stays reachable from the returned begin node
    // once statements stand between them.
    cdfg_set_jump(g, loop, end);
    cdfg_set_jump(g, end, loop);
    return loop;
}

int32_t sim_parse_dim_text(CdfgGraph *g, const char *text, int *count) {
    int32_t first = 0, last = 0;
    int n = 0;
    std::string word;
    auto flush = [&]() {
        // Neighbouring separators, as in "][", would otherwise give dimensions with an empty name.
        if (word.empty()) return;
        int32_t dim = cdx_create_node_like(g, DFG_DIMENSION, 0);
        int32_t var = cdx_create_node_like(g, DFG_INPUT_VAR, 0);
        cdfg_set_string(g, var, DfgPort_NAME, word.c_str());
        cdfg_set_node(g, dim, DfgDim_NODE, var);
        cdfg_set_prev(g, var, dim);
        if (last) cdfg_insert_after(g, last, dim);
        else first = dim;
        last = dim;
        ++n;
        word.clear();
    };
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '[' || *p == ']') flush();
        else word += *p;
    }
    // A text such as "4" ends without a separator, so its last word is still pending.
    flush();
    if (count) *count = n;
    return first;
}

int32_t sim_operand_last_member(CdfgGraph *g, int32_t ref) {
    int32_t last = ref;
    for (int32_t m = cdfg_get_node(g, ref, DfgPort_STRSON); m; m = cdfg_get_node(g, m, DfgPort_STRSON)) last = m;
    return last;
}
