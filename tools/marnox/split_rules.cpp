// The expression rules of the statement splitting: assignment sources and
// destinations, indices, operands, values used by other expressions, casts,
// call arguments, assignments used as values, and the rewrite of compound
// assignments and increments into plain assignments.
#include "cdfg_edit.h"
#include "expression_splitter.h"
#include "split_nodes.h"
#include "value_type.h"

namespace {

bool is_edge(int32_t kind) { return kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING; }

bool is_variable(int32_t kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

// The plain operator a compound assignment or an increment computes; 0 for
// any other operator.
int32_t plain_operator(int32_t code) {
    switch (code) {
    case CALC_MulEqu: return CALC_Mul;
    case CALC_DivEqu: return CALC_Div;
    case CALC_ModEqu: return CALC_Mod;
    case CALC_AddEqu: return CALC_Add;
    case CALC_SubEqu: return CALC_Sub;
    case CALC_RShiftEqu: return CALC_RightShift;
    case CALC_LShiftEqu: return CALC_LeftShift;
    case CALC_AndEqu: return CALC_And;
    case CALC_OrEqu: return CALC_Or;
    case CALC_XorEqu: return CALC_Xor;
    // Prefix and postfix forms share an operator; rewrite() tells them apart when it decides
    // whether to save the old value.
    case CALC_PInc:
    case CALC_IncP: return CALC_Add;
    case CALC_PDec:
    case CALC_DeclP: return CALC_Sub;
    default: return 0;
    }
}

// Operands C evaluates only when the operation's other operands say so.
bool is_conditional_operand(CdfgGraph *g, int32_t o, int32_t attr) {
    int32_t code = cdfg_get_int(g, o, DfgOpe_TYPE);
    // In a && b++ the right operand must stay inside the operation: moved in front of the
    // statement, b++ would run even when a is false. For ?: the same holds for both alternatives,
    // so only the condition may move.
    if (code == CALC_LogAnd || code == CALC_LogOr) return attr == DfgOpe_RIGHT;
    if (code == CALC_LogCond) return attr != DfgOpe_COND;
    return false;
}

// Whether a variable access reads through an index anywhere along its path.
bool has_index(CdfgGraph *g, int32_t port) {
    // The index may sit on a member instead of the variable: in s.v[i] the first port has none and
    // its DfgPort_STRSON has one.
    for (int32_t p = port; p; p = cdfg_get_node(g, p, DfgPort_STRSON))
        if (cdfg_get_node(g, p, DfgPort_DIMNODE)) return true;
    return false;
}

void set_slot(CdfgGraph *g, int32_t owner, int32_t attr, int32_t value) {
    cdfg_set_node(g, owner, attr, value);
    cdfg_set_prev(g, value, owner);
}

void set_next(CdfgGraph *g, int32_t node, int32_t value) {
    cdfg_set_next(g, node, value);
    cdfg_set_prev(g, value, node);
}

} // namespace

// The order of this list is the order of execution, so whatever an operation depends on must be
// appended before it. The operation's next is cleared, so a caller walking a list has to save it
// first.
void ExpressionSplitter::append_pending(int32_t operation) {
    cdfg_set_next(g, operation, 0);
    cdfg_set_prev(g, operation, pending_last_);
    if (pending_last_) cdfg_set_next(g, pending_last_, operation);
    else pending_first_ = operation;
    pending_last_ = operation;
}

int32_t ExpressionSplitter::temporary_assignment(int32_t value, int32_t type_of, int32_t position, bool cast,
                                                 int32_t *decl) {
    // The type comes from type_of and not from the value, because the two differ for a cast: there
    // the value may be the bare inner expression while the cast gives the type. The edge is
    // returned without being queued, so the caller can either append it or make it the current
    // operation.
    ValueType type = elab_value_type(g, type_of);
    *decl = elab_make_temporary(g, position, type, cast);
    return elab_assign(g, elab_write_ref(g, *decl, position), value, position);
}

int32_t ExpressionSplitter::assign_temporary(int32_t value, int32_t type_of, int32_t position, bool cast) {
    int32_t decl = 0;
    // Queued at once, so the temporary is written before the operation that will read it.
    int32_t edge = temporary_assignment(value, type_of, position, cast, &decl);
    append_pending(elab_new_operation(g, edge, position));
    return decl;
}

int32_t ExpressionSplitter::take_old_value() {
    // Clearing on read keeps one rewrite's saved value from being taken for the next one's. A
    // result of 0 means nothing was saved, and the caller reads the updated variable instead.
    int32_t decl = old_value_;
    old_value_ = 0;
    return decl;
}

// ---- Rewrite of compound assignments and increments ----------------------------------------

int32_t ExpressionSplitter::rewrite(int32_t o, bool save_old) {
    // Works in place: x += y becomes x = x + y, with this same node as the plain addition. Callers
    // run operands() first, since the destination is copied and a side effect in its index would
    // otherwise be doubled. For a[i++] += 2 the index is already a temporary t, which gives a[t] =
    // a[t] + 2. Returns 0, with the node untouched, when there is nothing to rewrite.
    int32_t code = cdfg_get_int(g, o, DfgOpe_TYPE);
    int32_t plain = plain_operator(code);
    if (!plain) return 0;
    int32_t variable = cdx_chain_last(g, cdfg_get_node(g, o, DfgOpe_LEFT));
    // Only a variable access can be copied as the destination.
    if (!variable || !cdx_is_port_kind(cdfg_kind(g, variable))) return 0;
    bool postfix = code == CALC_IncP || code == CALC_DeclP;
    // For i++ this queues t = i ahead of i = i + 1, and the users of the value read t. Prefix
    // forms and compound assignments yield the new value, so they need no temporary.
    if (postfix && save_old) {
        int32_t read = elab_wrap(g, cdx_copy_operand(g, variable), variable);
        old_value_ = assign_temporary(read, read, o, false);
    }
    int32_t edge = elab_assign(g, elab_write_copy(g, variable), o, o);
    // An increment has no right operand of its own, so the constant 1 is supplied. The test is a
    // range and depends on the increment and decrement codes lying together, from CALC_PInc to
    // CALC_DeclP.
    if (code >= CALC_PInc && code <= CALC_DeclP)
        set_slot(g, o, DfgOpe_RIGHT, cdx_create_const(g, "1", 1, 3, 1, o, 1));
    cdfg_set_int(g, o, DfgOpe_TYPE, plain);
    return edge;
}

// ---- Assignments ------------------------------------------------------------------------

int32_t ExpressionSplitter::source(int32_t node) {
    // The value of an assignment already has a destination, so a call or a plain operation stays
    // here and only its parts are split; value() would give it a temporary. A nonzero result is
    // the node that must replace this one, and 0 means it stays.
    switch (cdfg_kind(g, node)) {
    case DFG_FUNC_CALL: arguments(node); return 0;
    case DFG_SPEC: return cast_value(node);
    case DFG_EDGE_PRESEDENCE: {
        int32_t inner = cdfg_next(g, node);
        if (cdfg_kind(g, inner) == DFG_SPEC) return cast_value(inner);
        indices(cdx_chain_last(g, node));
        return 0;
    }
    case DFG_OPERATION: {
        operands(node);
        int32_t dereferences = cdfg_get_int(g, node, DfgOpe_POINNUM);
        int32_t read = 0;
        // The store moves out in front and the outer assignment reads its result: x = i++ becomes
        // t = i; i = i + 1; x = t, while x = ++i becomes i = i + 1; x = i.
        if (int32_t edge = rewrite(node, true)) {
            append_pending(elab_new_operation(g, edge, node));
            int32_t old = take_old_value();
            read = old ? elab_read_ref(g, old, node) : elab_read_copy(g, cdfg_prev(g, edge));
        } else if (dereferences > 0) {
            // For x = *(p + i) the count is cleared before the temporary is made, so t receives
            // the address p + i; the dereference is then put on the read, giving x = *t.
            cdfg_set_int(g, node, DfgOpe_POINNUM, 0);
            read = elab_read_ref(g, assign_temporary(node, node, node, false), node);
        }
        // A rewritten node still carries its count here. Left there, the dereference would apply
        // to the value being stored and not to the read.
        if (read && dereferences > 0) {
            cdfg_set_int(g, node, DfgOpe_POINNUM, 0);
            elab_add_dereferences(g, elab_unwrap(g, read), dereferences);
        }
        return read;
    }
    default:
        if (cdx_is_input_port_kind(cdfg_kind(g, node))) indices(node);
        return 0;
    }
}

void ExpressionSplitter::destination(int32_t edge) {
    // The target hangs on the edge's prev, also for the inner edges of a chain.
    int32_t target = cdfg_prev(g, edge);
    int32_t kind = cdfg_kind(g, target);
    if (kind == DFG_INPUT_VAR || cdx_is_output_port_kind(kind)) {
        indices(target);
        return;
    }
    if (kind != DFG_OPERATION) return;
    // A computed destination such as *(p + i): its address goes into a
    // temporary (or, for *p++, the pointer's old value), and the store goes
    // through it.
    cdfg_set_next(g, target, 0);
    operands(target);
    int32_t dereferences = cdfg_get_int(g, target, DfgOpe_POINNUM);
    int32_t new_target;
    // For *p++ = x this yields t = p; p = p + 1; *t = x. With *++p = x nothing is saved, and the
    // store goes through a copy of the updated p.
    if (int32_t rewritten = rewrite(target, true)) {
        append_pending(elab_new_operation(g, rewritten, target));
        int32_t old = take_old_value();
        new_target = old ? elab_write_ref(g, old, target) : elab_write_copy(g, cdfg_prev(g, rewritten));
    } else {
        new_target = elab_write_ref(g, assign_temporary(target, target, target, false), target);
    }
    if (dereferences > 0) {
        cdfg_set_int(g, target, DfgOpe_POINNUM, 0);
        elab_add_dereferences(g, new_target, dereferences);
    }
    // Puts the new target where the old one stood. The edge's next, the assigned value, is not
    // touched.
    cdfg_set_prev(g, new_target, 0);
    cdfg_set_next(g, new_target, edge);
    cdfg_set_prev(g, edge, new_target);
}

void ExpressionSplitter::assignment_run(int32_t first_edge) {
    // In a = b = c the first edge's next is the second edge, whose next is c, so the loop stops at
    // the innermost edge, the one holding the real value.
    int32_t last = first_edge;
    while (cdfg_kind(g, cdfg_next(g, last)) == DFG_EDGE_BLOCKING) last = cdfg_next(g, last);
    // The value is split before the destinations, so its side effects are queued ahead of theirs.
    if (int32_t replacement = source(cdfg_next(g, last))) set_next(g, last, replacement);
    // Every destination of a chain, not only the first: the chain is later
    // split into assignments that read the inner destinations again, so a
    // side effect left in one of them would run twice.
    for (int32_t e = first_edge;; e = cdfg_next(g, e)) {
        destination(e);
        if (e == last) break;
    }
}

int32_t ExpressionSplitter::used_assignment(int32_t edge) {
    // The destination may be replaced during this call, so the copy to read is taken from the
    // edge's prev only afterwards. For x + (y = z), y = z is queued and the addition reads y.
    assignment_run(edge);
    append_pending(elab_new_operation(g, edge, edge));
    return elab_read_copy(g, cdfg_prev(g, edge));
}

// ---- Indices, operands and values ----------------------------------------------------------

void ExpressionSplitter::indices(int32_t port) {
    if (!cdx_is_port_kind(cdfg_kind(g, port))) return;
    // Each step goes one member deeper, so in s.v[i].w[j] both i and j are handled.
    for (int32_t p = port; p; p = cdfg_get_node(g, p, DfgPort_STRSON)) {
        for (int32_t dim = cdfg_get_node(g, p, DfgPort_DIMNODE); dim; dim = cdfg_next(g, dim)) {
            int32_t index = cdfg_get_node(g, dim, DfgDim_NODE);
            int32_t replacement = 0;
            switch (cdfg_kind(g, index)) {
            case DFG_EDGE_BLOCKING:
            case DFG_EDGE_NONBLOCKING: replacement = used_assignment(index); break;
            case DFG_EDGE_PRESEDENCE: {
                // An index that reads an array element (a[b[i]], a[s.v[i]])
                // is read into a temporary, access path and all.
                int32_t inner = cdfg_next(g, index);
                // Inner indices first: a[b[c[i]]] queues t1 = c[i], then t2 = b[t1], and ends as
                // a[t2]. A plain a[i] needs no temporary.
                indices(inner);
                if (is_variable(cdfg_kind(g, inner)) && has_index(g, inner))
                    replacement = elab_read_ref(g, assign_temporary(index, index, index, false), index);
                break;
            }
            case DFG_FUNC_CALL:
            case DFG_OPERATION:
            // A computed index leaves the access: a[i + 1] becomes t = i + 1 and a[t].
            case DFG_SPEC: replacement = value(index); break;
            default: break;
            }
            if (replacement) set_slot(g, dim, DfgDim_NODE, replacement);
        }
    }
}

void ExpressionSplitter::operands(int32_t o) {
    // The slots are taken in this order, so the side effects of the left operand are queued before
    // those of the right.
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) {
        int32_t head = cdfg_get_node(g, o, attr);
        if (!head || is_conditional_operand(g, o, attr)) continue;
        int32_t inner = head;
        while (cdfg_kind(g, inner) == DFG_EDGE_PRESEDENCE) inner = cdfg_next(g, inner);
        // A cast is looked for behind any number of wrappers, and its replacement takes the whole
        // slot, wrappers included.
        int32_t replacement = cdfg_kind(g, inner) == DFG_SPEC ? cast_value(inner) : value(head);
        if (replacement) set_slot(g, o, attr, replacement);
    }
}

int32_t ExpressionSplitter::value(int32_t node) {
    // For a value used inside another expression, so calls and operations move out entirely: f(x)
    // + h(y) becomes t1 = f(x); t2 = h(y); t1 + t2. A result of 0 tells the caller to leave its
    // link as it is.
    switch (cdfg_kind(g, node)) {
    case DFG_EDGE_PRESEDENCE: {
        int32_t inner = cdfg_next(g, node);
        if (cdfg_kind(g, inner) == DFG_SPEC) return cast_value(inner);
        indices(cdx_chain_last(g, node));
        return 0;
    }
    case DFG_SPEC: return cast_value(node);
    case DFG_FUNC_CALL:
        arguments(node);
        // A void call has no value a temporary could hold, so it stays in place with only its
        // arguments split.
        if (elab_value_type(g, node).is_void) return 0;
        return elab_read_ref(g, assign_temporary(node, node, node, false), node);
    case DFG_EDGE_BLOCKING: return used_assignment(node);
    case DFG_OPERATION: {
        operands(node);
        int32_t dereferences = cdfg_get_int(g, node, DfgOpe_POINNUM);
        int32_t read;
        if (int32_t edge = rewrite(node, true)) {
            append_pending(elab_new_operation(g, edge, node));
            int32_t old = take_old_value();
            read = old ? elab_read_ref(g, old, node) : elab_read_copy(g, cdfg_prev(g, edge));
        } else {
            if (elab_value_type(g, node).is_void) return 0;
            // As in source(), the temporary takes the address and the dereferences go onto the
            // read of it below.
            cdfg_set_int(g, node, DfgOpe_POINNUM, 0);
            read = elab_read_ref(g, assign_temporary(node, node, node, false), node);
        }
        if (dereferences > 0) {
            cdfg_set_int(g, node, DfgOpe_POINNUM, 0);
            elab_add_dereferences(g, elab_unwrap(g, read), dereferences);
        }
        return read;
    }
    default: return 0;
    }
}

void ExpressionSplitter::arguments(int32_t call) {
    // Arguments are split in list order, which fixes the order of their side effects: f(i++, j)
    // becomes t = i; i = i + 1; f(t, j).
    for (int32_t info = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); info; info = cdfg_next(g, info)) {
        int32_t argument = cdfg_get_node(g, info, DfgPortInfo_SIGNAL);
        if (!argument) continue;
        int32_t replacement = is_edge(cdfg_kind(g, argument)) ? used_assignment(argument) : value(argument);
        if (replacement) set_slot(g, info, DfgPortInfo_SIGNAL, replacement);
    }
}

// ---- Casts ----------------------------------------------------------------------------------

int32_t ExpressionSplitter::cast_source(int32_t cast) {
    // A conversion to or from a pointer stays written out: only a cast may
    // convert between pointers and integers in the later stages' C++.
    ExprType to;
    cdx_expr_type(g, cast, &to);
    // Both types are looked up while the cast is still linked to its expression, because the
    // unlinking below cuts the two apart.
    int32_t expression = cdfg_next(g, cast);
    if (to.pointer_depth > 0 || elab_value_type(g, expression).type.pointer_depth > 0) return cast;
    // Otherwise the temporary's own type does the conversion.
    cdfg_set_next(g, cast, 0);
    // For (float)n the temporary is a float and is assigned n directly.
    return expression;
}

int32_t ExpressionSplitter::cast_value(int32_t cast) {
    int32_t last = cdx_chain_last(g, cast);
    // Only the arguments are split here; the call and its cast stay together, and 0 leaves them in
    // their slot.
    if (elab_is_allocation_call(g, last)) {
        arguments(last);
        return 0;
    }
    // Casts of casts keep every conversion: (float)(int)x truncates first.
    int32_t inner = cdfg_next(g, cast);
    if (cdfg_kind(g, inner) == DFG_EDGE_PRESEDENCE) {
        while (cdfg_kind(g, inner) == DFG_EDGE_PRESEDENCE) inner = cdfg_next(g, inner);
        // Drops the wrappers between a cast and a call, so that value() below meets the call
        // itself and moves it into a temporary.
        if (cdfg_kind(g, inner) == DFG_FUNC_CALL) set_next(g, cast, inner);
    }
    // Goes inward first: for (float)(int)x the inner cast yields t1 = x with t1 an int, and the
    // outer one then t2 = t1 with t2 a float.
    if (int32_t replacement = value(cdfg_next(g, cast))) set_next(g, cast, replacement);
    // A cast to void gives no temporary, but the side effects of its operand are already queued.
    if (elab_value_type(g, cast).is_void) return 0;
    int32_t decl = 0;
    int32_t converted = cast_source(cast);
    // The cast is passed as type_of even when cast_source() has returned the bare expression,
    // since the temporary must have the converted type.
    int32_t edge = temporary_assignment(converted, cast, cast, true, &decl);
    append_pending(elab_new_operation(g, edge, cast));
    return elab_read_ref(g, decl, cast);
}
