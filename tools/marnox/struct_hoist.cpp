// Struct hoisting: a struct defined inside a member of another struct moves
// out to stand as a definition of its own in front of the one that held
// it, and the member names it by tag; an anonymous one gets a new tag
// "__ss_tag_%d". Copies of one definition (a header included by several
// sources, a struct inside a cloned function) are handled together, so they
// get the same tags.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "passes.h"

namespace {

struct HoistItem {
    int32_t member;    // the member declaration whose type was defined inline
    int32_t def;       // the nested CFG_STRUCT_DEF
    int32_t structure; // its CFG_STRUCT
    std::vector<HoistItem> inner; // definitions nested in this one
};

struct Occurrence {
    int32_t def;
    int32_t structure;
    std::vector<HoistItem> items;
};

struct Group {
    std::string tag;
    std::string file;
    std::vector<Occurrence> occurrences; // in the order found
};

struct Hoist {
    CdfgGraph *g;
    std::vector<Group> groups; // newest first
    std::set<int32_t> claimed; // nested definitions already given to an item
    // New tags are numbered from 1; the pass runs once per run, so the
    // numbers run on over the whole run.
    int tag_counter = 1;

    std::string text(const char *s) { return s ? s : ""; }

    void add_occurrence(int32_t def, int32_t structure) {
        const char *tag = cdfg_get_string(g, structure, CfgStruct_TAGNAME);
        if (!tag || !*tag) return;
        std::string file = text(cdfg_file_name(g, structure));
        for (Group &grp : groups) {
            if (grp.tag == tag && grp.file == file) {
                grp.occurrences.push_back({def, structure, {}});
                return;
            }
        }
        groups.insert(groups.begin(), Group{tag, file, {{def, structure, {}}}});
    }

    void collect_chain(int32_t first, bool file_level) {
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            int32_t kind = cdfg_kind(g, n);
            if (kind == CFG_STRUCT_DEF) {
                for (int32_t s = cdfg_get_node(g, n, CfgStructDef_STRUCT); s; s = cdfg_next(g, s))
                    if (cdfg_kind(g, s) == CFG_STRUCT) add_occurrence(n, s);
            } else if (kind == CFG_FUNCTION && file_level) {
                collect_chain(cdfg_get_node(g, n, CfgFunc_STARTCFG), false);
            }
        }
    }

    // The member declarations of a struct, by position.
    std::vector<int32_t> members(int32_t structure) {
        std::vector<int32_t> out;
        for (int32_t m = cdfg_get_node(g, structure, CfgStruct_MEMBER); m; m = cdfg_next(g, m))
            if (cdfg_kind(g, m) == CFG_DECLARE) out.push_back(m);
        return out;
    }

    // The inline definition of a member's struct type, 0 when it has none.
    int32_t inline_definition(int32_t member) {
        if (cdfg_get_int(g, member, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return 0;
        int32_t origin = cdfg_get_node(g, member, CfgDecl_STRUCTORGNODE);
        return origin && cdfg_kind(g, origin) == CFG_STRUCT_DEF ? origin : 0;
    }

    // A nested definition shared by two copies (a function copy keeps the
    // link of the original's member) is given to the first; the others get
    // copies of their own, so moving one never breaks the other's chain.
    int32_t own_definition(int32_t def) {
        if (claimed.insert(def).second) return def;
        int32_t after = cdfg_next(g, def);
        cdfg_set_next(g, def, 0);
        int32_t copy = cdx_copy_subtree(g, def);
        cdfg_set_next(g, def, after);
        claimed.insert(copy);
        return copy;
    }

    std::string new_tag() {
        for (;;) {
            char name[32];
            std::snprintf(name, sizeof name, "__ss_tag_%d", tag_counter++);
            if (!cdx_name_exists(name)) {
                cdx_add_name(name);
                return name;
            }
        }
    }

    // Finds the nested definitions of one struct in all its copies at once;
    // structs[k] and lists[k] belong to copy k (structs[k] 0 when that copy
    // does not match the first).
    void find_nested(const std::vector<int32_t> &structs, const std::vector<std::vector<HoistItem> *> &lists) {
        std::vector<std::vector<int32_t>> member_lists;
        for (int32_t s : structs) member_lists.push_back(s ? members(s) : std::vector<int32_t>{});
        for (size_t p = 0; p < member_lists[0].size(); ++p) {
            if (!inline_definition(member_lists[0][p])) continue;
            std::vector<int32_t> nested(structs.size(), 0);
            std::vector<std::vector<HoistItem> *> nested_lists(structs.size(), nullptr);
            for (size_t k = 0; k < structs.size(); ++k) {
                if (p >= member_lists[k].size()) continue;
                int32_t member = member_lists[k][p];
                int32_t def = inline_definition(member);
                if (!def) continue;
                def = own_definition(def);
                int32_t structure = cdfg_get_node(g, def, CfgStructDef_STRUCT);
                lists[k]->push_back({member, def, structure, {}});
                nested[k] = structure;
                nested_lists[k] = &lists[k]->back().inner;
            }
            const char *tag = cdfg_get_string(g, nested[0], CfgStruct_TAGNAME);
            if (!tag || !*tag) {
                std::string made = new_tag();
                for (int32_t s : nested)
                    if (s) cdfg_set_string(g, s, CfgStruct_TAGNAME, made.c_str());
            }
            find_nested(nested, nested_lists);
        }
    }

    // Innermost first, so every definition follows those nested in it.
    void chain_in_order(const std::vector<HoistItem> &items, int32_t outer_def, std::vector<int32_t> &order) {
        for (const HoistItem &item : items) {
            chain_in_order(item.inner, item.def, order);
            if (const char *file = cdfg_file_name(g, outer_def)) cdfg_set_file_name(g, item.def, file);
            cdfg_set_node(g, item.member, CfgDecl_STRUCTORGNODE, item.structure);
            order.push_back(item.def);
        }
    }

    void move(Occurrence &occ) {
        std::vector<int32_t> order;
        chain_in_order(occ.items, occ.def, order);
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            cdfg_set_next(g, order[i], order[i + 1]);
            cdfg_set_prev(g, order[i + 1], order[i]);
        }
        int32_t before = cdfg_prev(g, occ.def);
        // The definition's prev is either the node before it or, when it
        // heads its chain, its owner; only an owner takes the new chain as
        // its child.
        if (before && cdfg_next(g, before) == occ.def) {
            cdfg_set_next(g, before, order.front());
            cdfg_set_prev(g, order.front(), before);
        } else if (before) {
            cdx_attach_child(g, before, order.front());
        } else {
            cdfg_set_prev(g, order.front(), 0);
        }
        cdfg_set_next(g, order.back(), occ.def);
        cdfg_set_prev(g, occ.def, order.back());
    }

    void run() {
        int32_t root = cdfg_find_root(g);
        for (int32_t f = cdfg_get_node(g, root, CfgRoot_ELEMENT); f; f = cdfg_next(g, f))
            if (cdfg_kind(g, f) == CFG_FILEINFO) collect_chain(cdfg_get_node(g, f, CfgFileinfo_ELEMENT), true);
        for (Group &grp : groups) {
            std::vector<int32_t> structs;
            std::vector<std::vector<HoistItem> *> lists;
            for (Occurrence &occ : grp.occurrences) {
                structs.push_back(occ.structure);
                lists.push_back(&occ.items);
            }
            find_nested(structs, lists);
        }
        for (Group &grp : groups)
            for (Occurrence &occ : grp.occurrences)
                if (!occ.items.empty()) move(occ);
    }
};

} // namespace

int elab_modify_structure(CdfgGraph *g) {
    Hoist pass{g, {}, {}};
    pass.run();
    return 0;
}
