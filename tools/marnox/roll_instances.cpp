// Roll instances: a call marked `roll` gets a copy of the called function of
// its own ("<name>_roll_<n>"), so later phases profile and size that call's
// variables apart. The first call of a function keeps the original.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "converted.h"
#include "modtab.h"
#include "passes.h"

namespace {

struct CallCount {
    int32_t definition;
    int count;
};

// A copy made by the pass: what it was copied from and in which function
// the call that asked for it stood (a copy's index, or -1 with the plain
// function in maker_function).
struct RollCopy {
    int32_t copy;
    int32_t origin;
    int maker;
    int32_t maker_function;
};

struct RollPass {
    CdfgGraph *g;
    std::vector<CallCount> counts;
    std::vector<RollCopy> copies;
    int32_t current = 0;   // the function whose body is walked
    int current_copy = -1; // its index in copies, -1 for a function of the design
    bool cloning = false;

    int &count_of(int32_t definition) {
        for (CallCount &c : counts)
            if (c.definition == definition) return c.count;
        counts.push_back({definition, 0});
        return counts.back().count;
    }

    // True when the call goes back into the chain of calls that led to the
    // current function. Only recursion does that; following it would copy
    // without end, because each copy holds the call again.
    bool calls_own_chain(int32_t definition) const {
        if (definition == current) return true;
        for (int i = current_copy; i >= 0; i = copies[i].maker) {
            if (copies[i].copy == definition || copies[i].origin == definition) return true;
            if (copies[i].maker < 0 && copies[i].maker_function == definition) return true;
        }
        return false;
    }

    static bool is_roll(CdfgGraph *g, int32_t call) {
        int32_t directive = cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE);
        const char *text = directive ? cdfg_get_string(g, directive, DfgDirective_STR) : nullptr;
        return text && std::strcmp(text, "roll") == 0;
    }

    void insert_before_current(int32_t copy) {
        int32_t before = cdfg_prev(g, current);
        if (before && cdfg_kind(g, before) == CFG_FILEINFO) cdfg_set_node(g, before, CfgFileinfo_ELEMENT, copy);
        else if (before) cdfg_set_next(g, before, copy);
        cdfg_set_prev(g, copy, before);
        cdfg_set_next(g, copy, current);
        cdfg_set_prev(g, current, copy);
    }

    void roll_call(int32_t call) {
        int32_t definition = cdfg_jump(g, call);
        if (!definition || calls_own_chain(definition)) return;
        int count = ++count_of(definition);
        if (count < 2) return;

        int32_t copy = elab_copy_function(g, definition);
        const char *base = cdfg_get_string(g, definition, CfgFunc_NAME);
        std::string name = std::string(base ? base : "") + "_roll_";
        char number[16];
        std::snprintf(number, sizeof number, "%04d", count - 1);
        name += number;
        cdfg_set_string(g, copy, CfgFunc_NAME, name.c_str());
        cdfg_set_string(g, call, DfgFuncCall_NAME, name.c_str());
        cdfg_set_jump(g, call, copy);
        if (const char *file = cdfg_file_name(g, call)) cdfg_set_file_name(g, copy, file);
        insert_before_current(copy);
        copies.push_back({copy, definition, current_copy, current_copy < 0 ? current : 0});
    }

    void visit_call(int32_t call) {
        if (cloning) {
            if (is_roll(g, call)) roll_call(call);
            return;
        }
        int32_t definition = cdfg_jump(g, call);
        if (!is_roll(g, call) && definition && definition != current) ++count_of(definition);
    }

    // Only calls that are themselves elements of an operation's chain count:
    // a call statement, or the value of an assignment.
    void walk_oplist(int32_t first) {
        for (int32_t op = first; op; op = cdfg_next(g, op))
            for (int32_t n = cdfg_get_node(g, op, DfgOpeman_OPE); n; n = cdfg_next(g, n))
                if (cdfg_kind(g, n) == DFG_FUNC_CALL) visit_call(n);
    }

    void walk(int32_t first) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            if (cdfg_kind(g, s) == CFG_STATE_DATAPATH) walk_oplist(cdfg_get_node(g, s, CfgDatapath_OPELIST));
            elab_for_each_nested_list(g, s, [this](int32_t part) { walk(elab_part_statements(g, part)); });
        }
    }

    void walk_converted() {
        elab_for_each_converted(g, [this](int32_t function, const char *) {
            current = function;
            current_copy = -1;
            walk(cdfg_get_node(g, function, CfgFunc_STARTCFG));
        });
    }

    void run() {
        walk_converted();
        cloning = true;
        walk_converted();
        // Copies made while the list is walked join it and are walked too.
        for (size_t i = 0; i < copies.size(); ++i) {
            current = copies[i].copy;
            current_copy = static_cast<int>(i);
            const char *name = cdfg_get_string(g, current, CfgFunc_NAME);
            const char *file = cdfg_file_name(g, current);
            if (name && file) modtab_add_to_first_module(current, current, name, file);
            walk(cdfg_get_node(g, current, CfgFunc_STARTCFG));
        }
    }
};

} // namespace

int elab_roll_instances(CdfgGraph *g) {
    RollPass pass{g, {}, {}};
    pass.run();
    return 0;
}
