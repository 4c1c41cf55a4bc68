// Declarations in a switch's body: C lets a case label jump past a
// declaration that stands directly among the cases, C++ does not when the
// variable is initialised or has a constructor. The programs brivan builds
// from the design (pointer profile, profile, simulation) and the
// AlgorithmicC output are C++, where converted variables are of class
// types, so in every function such a declaration moves in front of its
// switch, its initial value becoming an assignment where it stood. A later
// case may use the variable, which is why it leaves the switch rather than
// going into a block of its own.
//
// A name the function uses for something else too (a global, a function, a
// member, another block's variable) would be hidden or declared twice where
// the declaration now stands, so the variable takes a new name.
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "converted.h"
#include "passes.h"
#include "split_nodes.h"

namespace {

// A variable that comes into being each time its declaration is passed.
bool automatic(CdfgGraph *g, int32_t decl) {
    int32_t cls = cdfg_get_int(g, decl, CfgDecl_CLASS);
    return cdfg_get_int(g, decl, CfgDecl_KIND) == DECL_VAR && cls != CDFG_CLASS_STATIC && cls != CDFG_CLASS_EXTERN &&
           cls != CDFG_CLASS_TYPEDEF;
}

bool reads_nothing(CdfgGraph *g, int32_t init) {
    bool reads = false;
    elab_walk_owned(g, init, [g, &reads](int32_t n) {
        int32_t kind = cdfg_kind(g, n);
        if (cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind) || kind == DFG_FUNC_CALL) reads = true;
    });
    return !reads;
}

struct CasePass {
    CdfgGraph *g;
    int32_t function = 0;

    // Whether the statement declares a variable a jump may not pass in
    // C++: an automatic one.
    bool declares_automatic(int32_t statement) {
        for (int32_t d = cdfg_get_node(g, statement, CfgDeclDef_DECL); d; d = cdfg_next(g, d))
            if (cdfg_kind(g, d) == CFG_DECLARE && automatic(g, d)) return true;
        return false;
    }

    // Whether every declaration can stand earlier once the initialisers
    // that can became assignments: one left (a const or struct variable
    // keeps its own) may only be a constant.
    bool can_stand_earlier(int32_t statement) {
        for (int32_t d = cdfg_get_node(g, statement, CfgDeclDef_DECL); d; d = cdfg_next(g, d)) {
            int32_t init = cdfg_kind(g, d) == CFG_DECLARE ? cdfg_get_node(g, d, CfgDecl_INIT) : 0;
            if (init && automatic(g, d) && !reads_nothing(g, init)) return false;
        }
        return true;
    }

    // Something in the function other than the declaration and its own
    // references carries its name.
    bool name_used_elsewhere(int32_t decl, const char *name) {
        bool used = false;
        auto check = [&](int32_t n) {
            if (used || n == decl) return;
            int32_t kind = cdfg_kind(g, n);
            if ((cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind)) &&
                cdfg_get_node(g, n, DfgPort_DECL) == decl)
                return;
            for (CdfgAttr *a = cdfg_node(g, n)->attrs; a && !used; a = a->next)
                used = a->kind == ATTR_STRING && a->value.s && std::string(a->value.s) == name;
        };
        for (int32_t list : {CfgFunc_ARGLIST, CfgFunc_DECLARE, CfgFunc_STARTCFG})
            elab_walk_owned(g, cdfg_get_node(g, function, list), check);
        return used;
    }

    void rename(int32_t decl) {
        std::string name = elab_unused_name(cdfg_get_string(g, decl, CfgDecl_NAME), cdx_name_exists);
        cdx_add_name(name.c_str());
        cdfg_set_string(g, decl, CfgDecl_NAME, name.c_str());
        elab_walk_owned(g, cdfg_get_node(g, function, CfgFunc_STARTCFG), [&](int32_t n) {
            int32_t kind = cdfg_kind(g, n);
            if ((cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind)) &&
                cdfg_get_node(g, n, DfgPort_DECL) == decl)
                cdfg_set_string(g, n, DfgPort_NAME, name.c_str());
        });
    }

    void unlink(int32_t statement, int32_t item) {
        int32_t before = cdfg_prev(g, statement), after = cdfg_next(g, statement);
        if (!before || before == item) {
            cdx_attach_child(g, item, after);
        } else {
            cdfg_set_next(g, before, after);
            if (after) cdfg_set_prev(g, after, before);
        }
        cdfg_set_prev(g, statement, 0);
        cdfg_set_next(g, statement, 0);
    }

    // The declaration statements standing directly in a case item's list
    // (not inside a block of it): a label of a later item jumps past them.
    void collect(int32_t item, std::vector<int32_t> &moving) {
        int depth = 0;
        for (int32_t s = cdfg_get_node(g, item, CfgCaseItem_CFG); s; s = cdfg_next(g, s)) {
            int32_t kind = cdfg_kind(g, s);
            if (kind == CFG_STATE_BEGIN) ++depth;
            else if (kind == CFG_STATE_END) --depth;
            else if (kind == CFG_DECLARE_DEF && depth == 0 && declares_automatic(s)) moving.push_back(s);
        }
    }

    void hoist(int32_t sw, int32_t owner) {
        std::vector<int32_t> moving;
        std::vector<int32_t> items;
        for (int32_t i = cdfg_get_node(g, sw, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
            if (cdfg_kind(g, i) == CFG_CASE_ITEM) items.push_back(i);
        // The last item is followed by no label.
        for (size_t k = 0; k + 1 < items.size(); ++k) {
            std::vector<int32_t> found;
            collect(items[k], found);
            for (int32_t statement : found) {
                // The initial values are set where the declaration stood.
                elab_move_initialisers(g, statement);
                if (!can_stand_earlier(statement)) continue;
                unlink(statement, items[k]);
                moving.push_back(statement);
            }
        }
        for (int32_t statement : moving) {
            elab_insert_before(g, sw, statement, owner);
            for (int32_t d = cdfg_get_node(g, statement, CfgDeclDef_DECL); d; d = cdfg_next(g, d)) {
                if (cdfg_kind(g, d) != CFG_DECLARE) continue;
                const char *name = cdfg_get_string(g, d, CfgDecl_NAME);
                if (name && name_used_elsewhere(d, name)) rename(d);
            }
        }
    }

    void walk(int32_t first, int32_t owner) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            int32_t kind = cdfg_kind(g, s);
            // Inner switches first: what leaves one of them lands among
            // the cases of the switch around it.
            elab_for_each_nested_list(g, s, [this](int32_t part) { walk(elab_part_statements(g, part), part); });
            if (kind == CFG_STATE_CASE || kind == CFG_STATE_CASEX || kind == CFG_STATE_CASEZ) hoist(s, owner);
        }
    }
};

} // namespace

int elab_hoist_case_declarations(CdfgGraph *g) {
    elab_for_each_function(g, [g](int32_t function) {
        CasePass pass{g, function};
        pass.walk(cdfg_get_node(g, function, CfgFunc_STARTCFG), function);
    });
    return 0;
}
