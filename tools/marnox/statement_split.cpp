// Statement splitting: the walk over the converted functions, the rebuild
// of an operation list and the rules for the top expression of each of its
// operations.
#include <cstdio>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "converted.h"
#include "expression_splitter.h"
#include "passes.h"
#include "split_messages.h"
#include "split_nodes.h"
#include "value_type.h"

void ExpressionSplitter::split_function(int32_t function) {
    // The scope is set before the walk, which creates the temporaries, and reset to 0 so that it
    // does not outlast the function.
    cdx_set_decl_scope(function);
    walk(cdfg_get_node(g, function, CfgFunc_STARTCFG), function);
    cdx_set_decl_scope(0);
}

void ExpressionSplitter::walk(int32_t first, int32_t owner) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_DATAPATH: {
            // All flags are off because nothing reads the value of a plain statement.
            int32_t list = rebuild(cdfg_get_node(g, s, CfgDatapath_OPELIST), false, false, false);
            cdfg_set_node(g, s, CfgDatapath_OPELIST, list);
            if (list) cdfg_set_prev(g, list, s);
            continue;
        }
        case CFG_STATE_IF: split_condition(s, CfgStateIf_CONDOPE, owner); break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ: split_condition(s, CfgStateCase_CONDOPE, owner); break;
        case CFG_LOOP_BEGIN: split_loop(s, owner); continue;
        case CFG_RETURN: split_return(s, owner); continue;
        default: continue;
        }
        // Only the if and case kinds get here, by break, after their condition has been split. The
        // other kinds continue, loops and returns having been passed to handlers of their own.
        elab_for_each_nested_list(g, s, [this](int32_t part) { walk(elab_part_statements(g, part), part); });
    }
}

int32_t ExpressionSplitter::rebuild(int32_t list, bool condition, bool keep_last, bool postfix_last) {
    // There is one pending list per splitter, so a rebuild must finish before another starts.
    pending_first_ = pending_last_ = 0;
    for (int32_t op = list; op;) {
        // Saved first, since append_pending() clears the operation's next.
        int32_t next = cdfg_next(g, op);
        bool last = next == 0;
        old_value_ = 0;
        // Whatever top() moves out is appended during this call and the operation itself after it,
        // so x = i++ comes out as t = i; i = i + 1; x = t.
        top(op, condition, last && keep_last, last && postfix_last);
        cdfg_set_prev(g, op, 0);
        append_pending(op);
        op = next;
    }
    return pending_first_;
}

void ExpressionSplitter::top(int32_t operation, bool condition, bool keep, bool postfix) {
    int32_t ope = cdfg_get_node(g, operation, DfgOpeman_OPE);
    int32_t kind = cdfg_kind(g, ope);
    switch (kind) {
    case DFG_EDGE_BLOCKING:
    case DFG_EDGE_NONBLOCKING: assignment_run(ope); return;
    case DFG_EDGE_PRESEDENCE: indices(cdx_chain_last(g, ope)); return;
    case DFG_OPERATION: top_operation(operation, ope, keep, postfix); return;
    case DFG_FUNC_CALL: {
        arguments(ope);
        // A call statement stays as it is; in a condition its result is needed, so it goes into a
        // temporary.
        if (!condition || elab_value_type(g, ope).is_void) return;
        int32_t decl = 0;
        // The operation itself becomes the assignment and is not queued here, because rebuild()
        // appends it next.
        cdfg_set_node(g, operation, DfgOpeman_OPE, temporary_assignment(ope, ope, ope, false, &decl));
        return;
    }
    case DFG_SPEC: top_cast(operation, ope, condition); return;
    default:
        if (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_CONCAT) {
            indices(ope);
            return;
        }
        // Reports the node and leaves the operation unchanged; the rest of the list is still
        // processed.
        std::printf(elab_split_text::kIllegalNode, ope, kind);
        return;
    }
}

void ExpressionSplitter::top_operation(int32_t operation, int32_t o, bool keep, bool postfix) {
    // Has to come before rewrite(), which copies the destination along with its indices.
    operands(o);
    int32_t dereferences = cdfg_get_int(g, o, DfgOpe_POINNUM);
    // *p++ reads what p pointed at before the step, so the old value is
    // kept also where the value itself is not used.
    if (int32_t edge = rewrite(o, postfix || dereferences > 0)) {
        // A bare i++ becomes just i = i + 1, without a temporary for the old value.
        cdfg_set_node(g, operation, DfgOpeman_OPE, edge);
    } else if (keep || elab_value_type(g, o).is_void) {
        // A kept operation also keeps its dereference count, so the code below must not run for
        // it.
        return;
    } else {
        int32_t decl = 0;
        cdfg_set_int(g, o, DfgOpe_POINNUM, 0);
        cdfg_set_node(g, operation, DfgOpeman_OPE, temporary_assignment(o, o, o, false, &decl));
    }
    if (dereferences <= 0) return;
    // The dereferenced value: the assignment moves out, and a second
    // temporary reads through its result.
    cdfg_set_int(g, o, DfgOpe_POINNUM, 0);
    int32_t assignment = cdfg_get_node(g, operation, DfgOpeman_OPE);
    // For *p++ the list becomes t = p; p = p + 1; u = *t. The step is queued here under a new
    // operation, and the current one is reused for the final read.
    append_pending(elab_new_operation(g, assignment, o));
    int32_t old = take_old_value();
    int32_t read = old ? elab_read_ref(g, old, o) : elab_read_copy(g, cdfg_prev(g, assignment));
    elab_add_dereferences(g, elab_unwrap(g, read), dereferences);
    int32_t decl = 0;
    cdfg_set_node(g, operation, DfgOpeman_OPE, temporary_assignment(read, read, o, false, &decl));
}

void ExpressionSplitter::top_cast(int32_t operation, int32_t cast, bool condition) {
    if (elab_is_allocation_call(g, cdx_chain_last(g, cast))) {
        arguments(cdx_chain_last(g, cast));
        return;
    }
    // The operand is split even when the cast itself stays, so its side effects still move out in
    // front.
    if (int32_t replacement = value(cdfg_next(g, cast))) {
        cdfg_set_next(g, cast, replacement);
        cdfg_set_prev(g, replacement, cast);
    }
    // Outside a condition nobody reads the result, so no temporary is made.
    if (!condition || elab_value_type(g, cast).is_void) return;
    int32_t decl = 0;
    int32_t converted = cast_source(cast);
    cdfg_set_node(g, operation, DfgOpeman_OPE, temporary_assignment(converted, cast, cast, true, &decl));
}

int elab_split_expressions(CdfgGraph *g) {
    ExpressionSplitter splitter(g);
    // One splitter serves all the functions; rebuild() resets its pending list and old value.
    elab_for_each_converted(g, [&splitter](int32_t function, const char *) { splitter.split_function(function); });
    return 0;
}
