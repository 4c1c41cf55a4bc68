// Initialisers to assignments: local initialisers of converted functions
// become assignment statements, so later passes and tools see every initial
// value as an ordinary assignment. At function level only initialisers that
// read variables or call functions move (constant ones stay declarations);
// inside branches, case items and loop bodies every initialiser moves, so it
// still runs each time the block is entered.
#include <cstdio>
#include <set>
#include <vector>

#include "cdfg_edit.h"
#include "converted.h"
#include "passes.h"

namespace {

const char kArraySizeWarning[] = "marnox : Warning : Not support array size, %s:%d:%s\n";

struct InitPass {
    CdfgGraph *g;
    int32_t first_new = 0; // statements made for the current declaration chain
    int32_t last_new = 0;

    void add_statement(int32_t decl, int32_t edge) {
        int32_t stmt = cdx_create_node_like(g, CFG_STATE_DATAPATH, decl);
        int32_t op = cdx_create_node_like(g, DFG_MANAGE_OPERATION, decl);
        cdfg_set_node(g, stmt, CfgDatapath_OPELIST, op);
        cdfg_set_prev(g, op, stmt);
        cdfg_set_node(g, op, DfgOpeman_OPE, edge);
        if (!first_new) {
            first_new = stmt;
        } else {
            cdfg_set_next(g, last_new, stmt);
            cdfg_set_prev(g, stmt, last_new);
        }
        last_new = stmt;
    }

    // target = value, with the value chain moved behind a new edge.
    int32_t make_assignment(int32_t decl, int32_t target, int32_t value) {
        int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, decl);
        cdfg_set_next(g, target, edge);
        cdfg_set_prev(g, edge, target);
        cdfg_set_next(g, edge, value);
        // A chained assignment's inner edge keeps its own target as prev.
        if (cdfg_kind(g, value) != DFG_EDGE_BLOCKING) cdfg_set_prev(g, value, edge);
        return edge;
    }

    int32_t target_port(int32_t decl) {
        int32_t port = cdx_create_node_like(g, DFG_OUTPUT_VAR, decl);
        cdfg_set_string(g, port, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
        cdfg_set_node(g, port, DfgPort_DECL, decl);
        return port;
    }

    void convert_scalar(int32_t decl, int32_t init) {
        add_statement(decl, make_assignment(decl, target_port(decl), init));
        cdfg_set_node(g, decl, CfgDecl_INIT, 0);
    }

    // ---- Arrays ----------------------------------------------------------------------

    // The sizes of the dimensions, or false when one is not a constant.
    bool array_sizes(int32_t decl, std::vector<int32_t> &sizes) {
        int32_t count = cdfg_get_int(g, decl, CfgDecl_DIMCNT);
        int32_t dim = cdfg_get_node(g, decl, CfgDecl_DIMNODE);
        for (int32_t d = 0; d < count; ++d, dim = cdfg_next(g, dim)) {
            int32_t last = dim ? cdx_chain_last(g, cdfg_get_node(g, dim, DfgDim_NODE)) : 0;
            if (!last || cdfg_kind(g, last) != DFG_INPUT_CONST) return false;
            sizes.push_back(cdfg_get_int(g, last, DfgInputCnst_INTVALUE));
        }
        return true;
    }

    // A brace list nested exactly to the array's depth; other forms (a
    // string for a char array, a flat list for a matrix) stay initialisers,
    // which keeps their meaning.
    bool list_fits(int32_t list, size_t depth, size_t dims) {
        if (cdfg_kind(g, list) != CFG_MEMBER_LIST) return false;
        for (int32_t e = cdfg_get_node(g, list, CfgMemberList_MEMBER); e; e = cdfg_next(g, e)) {
            int32_t kind = cdfg_kind(g, e);
            if (depth + 1 < dims ? !list_fits(e, depth + 1, dims) : kind != CFG_MEMBER) return false;
        }
        return true;
    }

    int32_t element_target(int32_t decl, const std::vector<int32_t> &index) {
        int32_t port = target_port(decl);
        cdfg_set_int(g, port, DfgPort_DIMCNT, static_cast<int32_t>(index.size()));
        int32_t last = 0;
        for (int32_t i : index) {
            int32_t dim = cdx_create_node_like(g, DFG_DIMENSION, decl);
            int32_t constant = cdx_create_const(g, nullptr, i, 3, 0, decl, 1);
            cdfg_set_node(g, dim, DfgDim_NODE, constant);
            cdfg_set_prev(g, constant, dim);
            if (last) {
                cdfg_set_next(g, last, dim);
                cdfg_set_prev(g, dim, last);
            } else {
                cdfg_set_node(g, port, DfgPort_DIMNODE, dim);
                cdfg_set_prev(g, dim, port);
            }
            last = dim;
        }
        return port;
    }

    // Row by row: each element of the list up to the dimension's size, and
    // zero for the elements the list leaves out, as C initialises them.
    void walk_elements(int32_t decl, int32_t list, const std::vector<int32_t> &sizes, std::vector<int32_t> &index) {
        size_t depth = index.size();
        int32_t element = list ? cdfg_get_node(g, list, CfgMemberList_MEMBER) : 0;
        for (int32_t i = 0; i < sizes[depth]; ++i) {
            index.push_back(i);
            if (depth + 1 < sizes.size()) {
                walk_elements(decl, element, sizes, index);
            } else {
                int32_t value = element ? cdfg_get_node(g, element, CfgMember_SIGNAL) : 0;
                if (!value) value = cdx_create_const(g, "0", 0, 3, 0, decl, 1);
                add_statement(decl, make_assignment(decl, element_target(decl, index), value));
            }
            index.pop_back();
            if (element) element = cdfg_next(g, element);
        }
    }

    // Whether an array initialiser can be walked: constant sizes (else the
    // warning) and a list of the array's shape.
    bool array_convertible(int32_t decl, int32_t init, std::vector<int32_t> &sizes) {
        if (!array_sizes(decl, sizes)) {
            const char *file = cdfg_file_name(g, decl);
            const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
            std::printf(kArraySizeWarning, file ? file : "", cdfg_line(g, decl), name ? name : "");
            return false;
        }
        return list_fits(init, 0, sizes.size());
    }

    void convert_array(int32_t decl, int32_t init) {
        std::vector<int32_t> sizes, index;
        array_sizes(decl, sizes);
        walk_elements(decl, init, sizes, index);
        cdfg_set_node(g, decl, CfgDecl_INIT, 0);
    }

    // ---- Which declarations move --------------------------------------------------------

    bool reads_variable(int32_t first) {
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            switch (cdfg_kind(g, n)) {
            case DFG_INPUT_PORT:
            case DFG_INPUT_VAR:
            case DFG_OUTPUT_PORT:
            case DFG_OUTPUT_VAR:
            case DFG_FUNC_CALL: return true;
            case DFG_OPERATION:
                if (reads_variable(cdfg_get_node(g, n, DfgOpe_LEFT)) || reads_variable(cdfg_get_node(g, n, DfgOpe_RIGHT)) ||
                    reads_variable(cdfg_get_node(g, n, DfgOpe_COND)))
                    return true;
                break;
            default: break;
            }
        }
        return false;
    }

    // A static local is initialised once, not on every call or pass, and a
    // const one cannot be assigned: both keep their initialisers. On a
    // pointer the qualifier is the pointee's (`const float *p`): the pointer
    // itself is assigned like any other.
    bool keeps_initialiser(int32_t decl) {
        return cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT ||
               cdfg_get_int(g, decl, CfgDecl_CLASS) == CDFG_CLASS_STATIC ||
               (cdfg_get_int(g, decl, CfgDecl_QUALITI) == CDFG_QUAL_CONST &&
                cdfg_get_int(g, decl, CfgDecl_POINTERCNT) == 0);
    }

    // Every declaration an initialiser reads, wherever in it.
    void collect_reads(int32_t first, std::set<int32_t> &decls) {
        elab_walk_owned(g, first, [this, &decls](int32_t n) {
            int32_t kind = cdfg_kind(g, n);
            if (cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind))
                if (int32_t decl = cdfg_get_node(g, n, DfgPort_DECL)) decls.insert(decl);
        });
    }

    bool candidate(int32_t decl, int32_t init, bool inner) {
        if (keeps_initialiser(decl)) return false;
        bool scalar = cdfg_get_int(g, decl, CfgDecl_DIMCNT) <= 0;
        if (scalar) return cdfg_kind(g, init) != CFG_MEMBER_LIST && (inner || reads_variable(init)); // `int x = {5};` stays
        std::vector<int32_t> sizes;
        return inner && array_convertible(decl, init, sizes);
    }

    void convert_chain(int32_t first, int32_t owner, bool inner) {
        first_new = last_new = 0;
        std::vector<int32_t> decls;
        std::vector<bool> moves;
        for (int32_t d = first; d; d = cdfg_next(g, d)) {
            int32_t init = cdfg_kind(g, d) == CFG_DECLARE ? cdfg_get_node(g, d, CfgDecl_INIT) : 0;
            if (!init) continue;
            decls.push_back(d);
            moves.push_back(candidate(d, init, inner));
        }
        // The moved assignments run after the whole chain is declared, so a
        // declaration whose initialiser stays must not read one that moves:
        // such a one stays too.
        std::set<int32_t> read_by_kept;
        for (size_t i = decls.size(); i-- > 0;) {
            if (moves[i] && read_by_kept.count(decls[i])) moves[i] = false;
            if (!moves[i]) collect_reads(cdfg_get_node(g, decls[i], CfgDecl_INIT), read_by_kept);
        }
        for (size_t i = 0; i < decls.size(); ++i) {
            if (!moves[i]) continue;
            int32_t init = cdfg_get_node(g, decls[i], CfgDecl_INIT);
            if (cdfg_get_int(g, decls[i], CfgDecl_DIMCNT) <= 0) convert_scalar(decls[i], init);
            else convert_array(decls[i], init);
        }
        if (!first_new) return;
        if (cdfg_kind(g, owner) == CFG_FUNCTION) {
            int32_t body = cdfg_get_node(g, owner, CfgFunc_STARTCFG);
            cdfg_set_node(g, owner, CfgFunc_STARTCFG, first_new);
            cdfg_set_prev(g, first_new, owner);
            cdfg_set_next(g, last_new, body);
            if (body) cdfg_set_prev(g, body, last_new);
        } else {
            int32_t after = cdfg_next(g, owner);
            cdfg_set_next(g, owner, first_new);
            cdfg_set_prev(g, first_new, owner);
            cdfg_set_next(g, last_new, after);
            if (after) cdfg_set_prev(g, after, last_new);
        }
    }

    // Everything inside a branch, case item or loop body is at inner level.
    void walk(int32_t first, bool inner) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            if (cdfg_kind(g, s) == CFG_DECLARE_DEF) convert_chain(cdfg_get_node(g, s, CfgDeclDef_DECL), s, inner);
            elab_for_each_nested_list(g, s, [this](int32_t part) { walk(elab_part_statements(g, part), true); });
        }
    }
};

} // namespace

int elab_init_to_assign(CdfgGraph *g) {
    InitPass pass{g};
    elab_for_each_converted(g, [&pass, g](int32_t function, const char *) {
        pass.convert_chain(cdfg_get_node(g, function, CfgFunc_DECLARE), function, false);
        pass.walk(cdfg_get_node(g, function, CfgFunc_STARTCFG), false);
    });
    return 0;
}

void elab_move_initialisers(CdfgGraph *g, int32_t declare_def) {
    InitPass pass{g};
    pass.convert_chain(cdfg_get_node(g, declare_def, CfgDeclDef_DECL), declare_def, true);
}
