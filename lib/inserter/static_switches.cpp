// Initialised statics get their values again at every start of the test
// bench: each block that declares them restores them from local copies while
// its switch is set, and the main function sets every switch at its start.
// The restore statements (element loops for arrays) are shared with the
// global bind functions.
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "sim_ports.h"
#include "sim_walk_util.h"

namespace {

// Rewrites the graph so that initialised static variables are assigned their starting values
// again. sim_make_static_init_switches visits each function's own declarations and then its body,
// and for each declaration list with such statics it builds copies, restore statements and one
// switch variable. The global switch declarations gather in switch_list until main_init links them
// in front of main and adds the statements that set them. The counter is not reset between runs,
// so switch names do not repeat within one process.
int switch_counter = 0;
std::vector<int32_t> switch_list; // the global declarations, in creation order

std::string str(const char *s) { return s ? s : ""; }

int32_t switch_decl(CdfgGraph *g, const std::string &name, int cls) {
    int32_t d = cdfg_create_node(g, CFG_DECLARE);
    cdfg_set_int(g, d, CfgDecl_STATE, 1);
    cdfg_set_string(g, d, CfgDecl_NAME, name.c_str());
    cdfg_set_int(g, d, CfgDecl_VALTYPE, DECL_VALTYPE_INT);
    if (cls) cdfg_set_int(g, d, CfgDecl_CLASS, cls);
    return d;
}

// For a static named tab this declares _GBIND_tab, which carries its own copy of the initialiser,
// and returns statements that assign it back to tab. The copy goes directly behind the original,
// so both are visible to those statements.
int32_t restore(CdfgGraph *g, int32_t decl) {
    std::string name = str(cdfg_get_string(g, decl, CfgDecl_NAME));
    std::string copy_name = "_GBIND_" + name;
    int32_t copy = sim_restore_copy(g, decl, copy_name.c_str());
    cdfg_insert_after(g, decl, copy);
    return sim_restore_stmts(g, decl, name.c_str(), copy_name.c_str());
}

// Makes two declarations of one switch: a global one kept for main_init and an extern one in the
// owner's list. For a single static tab the block reads: if( _STATIC_INIT_Sw_var_0 ){ tab =
// _GBIND_tab; _STATIC_INIT_Sw_var_0 = 0; }. Clearing the switch inside the block keeps later
// entries from overwriting the values the program has stored since.
void switch_block(CdfgGraph *g, int32_t owner, int32_t statements) {
    std::string name = "_STATIC_INIT_Sw_var_" + std::to_string(switch_counter++);
    switch_list.push_back(switch_decl(g, name, 0));
    int32_t local = switch_decl(g, name, CDFG_CLASS_EXTERN);
    bool function = cdfg_kind(g, owner) == CFG_FUNCTION;
    sim_append_to_attr(g, owner, function ? int32_t{CfgFunc_DECLARE} : int32_t{CfgDeclDef_DECL}, local);
    int32_t first = 0, last = 0;
    // In these passes the last argument is 1 for text that brings its own punctuation and 0 for a
    // bare assignment without a semicolon.
    sim_chain_append(g, first, last, sim_make_text_stmt(g, ("if( " + name + " ){\n").c_str(), 1));
    sim_chain_append(g, first, last, statements);
    sim_chain_append(g, first, last, sim_make_text_stmt(g, (name + " = 0;\n").c_str(), 1));
    sim_chain_append(g, first, last, sim_make_text_stmt(g, "}\n", 1));
    int32_t dp = sim_datapath_holding(g, first);
    if (function)
        sim_link_first_in_body(g, owner, dp);
    else
        cdfg_insert_after(g, owner, dp);
}

// The owner is a function or a CFG_DECLARE_DEF. All restored statics of one list share one switch,
// and a list without any gets none.
void decl_chain(CdfgGraph *g, int32_t owner, int32_t first_decl) {
    int32_t first = 0, last = 0;
    for (int32_t d = first_decl; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE || cdfg_get_int(g, d, CfgDecl_CLASS) != CDFG_CLASS_STATIC ||
            !cdfg_get_node(g, d, CfgDecl_INIT))
            continue;
        // A const static keeps its value; restoring it would assign to a const object.
        if (cdfg_get_int(g, d, CfgDecl_QUALITI) == CDFG_QUAL_CONST) continue;
        int32_t s = restore(g, d);
        d = cdfg_next(g, d); // past the copy
        sim_chain_append(g, first, last, s);
    }
    if (first) switch_block(g, owner, first);
}

// A block inserted behind a CFG_DECLARE_DEF is met next by this loop, but it is a
// CFG_STATE_DATAPATH, for which sim_statement_parts does nothing, so it is not processed again.
void walk(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_DECLARE_DEF)
            decl_chain(g, s, cdfg_get_node(g, s, CfgDeclDef_DECL));
        else
            sim_statement_parts(
                g, s, false, [](int32_t) {}, [&](int32_t body) { walk(g, body); });
    }
}

// The element of a file chain that holds the function, and the file.
int32_t file_of(CdfgGraph *g, int32_t function, int32_t *previous) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        int32_t prev = 0;
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            if (e == function) {
                *previous = prev;
                return file;
            }
            prev = e;
        }
    }
    return 0;
}

void main_init(CdfgGraph *g, int32_t main_function) {
    int32_t previous = 0;
    int32_t file = file_of(g, main_function, &previous);
    if (!file) return;
    int32_t def = cdfg_create_node(g, CFG_DECLARE_DEF);
    int32_t first = 0, last = 0;
    for (int32_t d : switch_list) sim_chain_append(g, first, last, d);
    cdfg_set_node(g, def, CfgDeclDef_DECL, first);
    cdfg_set_prev(g, first, def);
    // With no element in front of main, the file node itself must point to the new definition.
    if (previous) {
        cdfg_set_next(g, previous, def);
        cdfg_set_prev(g, def, previous);
    } else {
        cdfg_set_node(g, file, CfgFileinfo_ELEMENT, def);
        cdfg_set_prev(g, def, file);
    }
    cdfg_set_next(g, def, main_function);
    cdfg_set_prev(g, main_function, def);
    int32_t s_first = 0, s_last = 0;
    for (int32_t d : switch_list)
        sim_chain_append(g, s_first, s_last,
                     sim_make_text_stmt(g, (str(cdfg_get_string(g, d, CfgDecl_NAME)) + " = 1").c_str(), 0));
    // This runs after the switch blocks are in place, so in main itself the switches are set ahead
    // of main's own restore block.
    sim_link_first_in_body(g, main_function, sim_datapath_holding(g, s_first));
}

} // namespace

int32_t sim_restore_copy(CdfgGraph *g, int32_t decl, const char *name) {
    int32_t copy = cdx_copy_declaration(g, decl, name);
    cdfg_set_int(g, copy, CfgDecl_VALTYPE, cdfg_get_int(g, decl, CfgDecl_VALTYPE));
    if (int32_t t = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, copy, CfgDecl_TYPEDEFLINK, t);
    if (int32_t init = cdfg_get_node(g, decl, CfgDecl_INIT)) {
        // The initialiser is duplicated as a subtree because its first node points back to one
        // owner; the typedef link is shared by both declarations.
        int32_t c = cdx_copy_subtree(g, init);
        cdfg_set_node(g, copy, CfgDecl_INIT, c);
        cdfg_set_prev(g, c, copy);
    }
    return copy;
}

// Opens one loop per dimension, then assigns one element, then closes as many loops as k counted.
// For t with dimensions 2 and 3, _bvnCnt0 runs to 2, _bvnCnt1 runs to 3, and the assignment is
// t[_bvnCnt0][_bvnCnt1] = _GBIND_t[_bvnCnt0][_bvnCnt1]. A scalar gets the assignment alone.
int32_t sim_restore_stmts(CdfgGraph *g, int32_t decl, const char *name, const char *copy_name) {
    std::string target = str(name), source = str(copy_name);
    int32_t first = 0, last = 0;
    int k = 0;
    for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIMNODE); d; d = cdfg_next(g, d), ++k) {
        std::string n = std::to_string(k);
        sim_chain_append(g, first, last,
                     sim_make_text_stmt(g,
                                        ("for( int _bvnCnt" + n + " = 0; _bvnCnt" + n + " < " +
                                         std::to_string(cdfg_get_int(g, d, DfgDim_CNT)) + "; _bvnCnt" + n + "++){\n")
                                            .c_str(),
                                        1));
        target += "[_bvnCnt" + n + "]";
        source += "[_bvnCnt" + n + "]";
    }
    sim_chain_append(g, first, last, sim_make_text_stmt(g, (target + " = " + source).c_str(), 0));
    for (; k > 0; --k) sim_chain_append(g, first, last, sim_make_text_stmt(g, "}\n", 1));
    return first;
}

int sim_make_static_init_switches(CdfgGraph *g) {
    switch_list.clear();
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file))
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
            decl_chain(g, f, cdfg_get_node(g, f, CfgFunc_DECLARE));
            walk(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        }
    if (!switch_list.empty() && sim_main_function) main_init(g, sim_main_function);
    switch_list.clear();
    return 0;
}
