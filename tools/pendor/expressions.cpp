// Expressions inside instrumented functions compute through the shadows:
// references are redirected to their shadows, design functions get shadows
// as arguments, library functions plain values and plain addresses, and
// heap calls go to the allocation rewriting.
#include <cstring>
#include <vector>

#include "pendor.h"

namespace {

bool is_reference(CdfgAccess &c, int node) {
    int k = c.kind(node);
    return k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR;
}

// A reference whose variable has a shadow to be redirected to.
bool has_shadow(ProfilerContext &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.get_node(reference, DfgPort_DECL);
    if (!decl || c.is_file_declaration(decl)) return false;
    PflVariable *v = pfl_variable_of(ctx, decl);
    return v && v->shadow;
}

int operation(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int op);
int call(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int c);

// Puts a cast to the number type (value type, sign) in front of `node`, the
// end of the chain that starts in the owner's slot (after its parentheses).
void cast_before(ProfilerContext &ctx, int owner, int slot, int node, int value_type, int signedness) {
    CdfgAccess &c = ctx.cdfg;
    int spec = c.create_node(DFG_SPEC);
    c.set_int(spec, DfgSpec_QUALITI, 0);
    c.set_int(spec, DfgSpec_SIGNED, signedness);
    c.set_int(spec, DfgSpec_VALTYPE, value_type);
    c.set_int(spec, DfgSpec_POINTERCNT, 0);
    c.set_int(spec, DfgSpec_DIMCNT, 0);
    int head = c.get_node(owner, slot);
    if (c.kind(head) == DFG_EDGE_PRESEDENCE) {
        while (c.kind(c.next(head)) == DFG_EDGE_PRESEDENCE) head = c.next(head);
        c.link(head, spec);
    } else {
        c.set_child(owner, slot, spec);
    }
    c.link(spec, node);
}

// The declaration of the number a reference reads (a whole element, not an
// array or a pointer, nor an address); 0 otherwise.
int number_read(ProfilerContext &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    int m = cda_innermost_member_ref(c, reference);
    int decl = c.get_node(m, DfgPort_DECL);
    if (!decl || c.get_int(m, DfgPort_ADDRFLG)) return 0;
    int levels = c.get_int(decl, CfgDecl_POINTERCNT) + c.get_int(decl, CfgDecl_DIMCNT);
    if (c.get_int(m, DfgPort_POINTERCNT) + c.get_int(m, DfgPort_DIMCNT) < levels) return 0;
    return pfl_type_string(ctx, decl) ? decl : 0;
}

// The definition of a design function the call reaches that returns a
// number (as a shadow class); 0 otherwise.
int number_function(ProfilerContext &ctx, PflFunction *f, int call_node) {
    CdfgAccess &c = ctx.cdfg;
    int found_file = 0, definition = 0;
    if (pfl_find_function(c, f->file->node, c.get_string(call_node, DfgFuncCall_NAME), &found_file, &definition) != 0)
        return 0;
    PflFunction *callee = pfl_function_of(ctx, definition);
    if (!callee || callee->left_plain) return 0;
    int o = callee->original;
    if (c.get_int(o, CfgFunc_POINTERCNT) != 0 ||
        !pfl_return_type_string(c.get_int(o, CfgFunc_SIGNED), c.get_int(o, CfgFunc_RETTYPE)))
        return 0;
    return o;
}

// A branch of a conditional whose value feeds an operation, a condition or
// an argument: it is read as a plain number, so that both branches have
// one C type (a shadow and a plain number have none in C++: each converts
// to the other).
void plain_branch(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int op, int slot) {
    CdfgAccess &c = ctx.cdfg;
    int branch = c.skip_precedence(c.get_node(op, slot));
    if (!branch) return;
    if (is_reference(c, branch)) {
        int decl = has_shadow(ctx, branch) ? number_read(ctx, branch) : 0;
        pfl_redirect_to_shadow(ctx, branch);
        if (decl)
            cast_before(ctx, op, slot, branch, c.get_int(decl, CfgDecl_VALTYPE), c.get_int(decl, CfgDecl_SIGNED));
        return;
    }
    pfl_instrument_expression(ctx, f, at, branch);
    if (c.kind(branch) == DFG_FUNC_CALL)
        if (int o = number_function(ctx, f, branch))
            cast_before(ctx, op, slot, branch, c.get_int(o, CfgFunc_RETTYPE), c.get_int(o, CfgFunc_SIGNED));
}

void operand(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int node) {
    node = ctx.cdfg.skip_precedence(node);
    if (!node) return;
    if (is_reference(ctx.cdfg, node))
        pfl_redirect_to_shadow(ctx, node);
    else
        pfl_instrument_expression(ctx, f, at, node);
}

int operation(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int op) {
    if (ctx.cdfg.get_int(op, DfgOpe_TYPE) == CALC_LogCond) {
        operand(ctx, f, at, ctx.cdfg.get_node(op, DfgOpe_COND));
        plain_branch(ctx, f, at, op, DfgOpe_LEFT);
        plain_branch(ctx, f, at, op, DfgOpe_RIGHT);
        return 0;
    }
    for (int slot : {DfgOpe_COND, DfgOpe_LEFT, DfgOpe_RIGHT}) operand(ctx, f, at, ctx.cdfg.get_node(op, slot));
    return 0;
}

// The cast a heap call gets to the type of the pointer that receives it.
int cast_to_target(ProfilerContext &ctx, int target) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.get_node(cda_innermost_member_ref(c, target), DfgPort_DECL);
    int spec = c.create_node(DFG_SPEC);
    c.set_int(spec, DfgSpec_QUALITI, 0);
    c.set_int(spec, DfgSpec_CLASS, 0);
    int value_type = c.get_int(decl, CfgDecl_VALTYPE);
    c.set_int(spec, DfgSpec_SIGNED, c.get_int(decl, CfgDecl_SIGNED));
    c.set_int(spec, DfgSpec_VALTYPE, value_type);
    c.set_int(spec, DfgSpec_POINTERCNT, c.get_int(decl, CfgDecl_POINTERCNT));
    if (value_type == DECL_VALTYPE_STRUCT) {
        c.set_node(spec, DfgSpec_STRUCTNODE, c.struct_of_declaration(decl));
        if (int t = c.get_node(decl, CfgDecl_TYPEDEFLINK)) c.set_node(spec, DfgSpec_TYPEDEFLINK, t);
    }
    c.set_int(spec, DfgSpec_DIMCNT, 0);
    return spec;
}

// The branches of a conditional assigned to target. C++ has no common type
// for a shadow and a plain number (each converts to the other), so every
// branch that is not a shadowed variable -- a constant, a computed value
// such as -v or a*b, a call's result -- takes the target's class; a nested
// conditional is treated the same way. The condition stays as it is (the
// normaliser leaves a plain number there), but a nested conditional's reads
// through the shadows: it may name a struct member through a struct pointer
// parameter, whose plain local is never set.
void conditional(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int target, int value) {
    CdfgAccess &c = ctx.cdfg;
    for (int slot : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int branch = c.skip_precedence(c.get_node(value, slot));
        if (!branch) continue;
        if (c.kind(branch) == DFG_OPERATION && c.get_int(branch, DfgOpe_TYPE) == CALC_LogCond) {
            operand(ctx, f, at, c.get_node(branch, DfgOpe_COND));
            conditional(ctx, f, at, target, branch);
            continue;
        }
        if (is_reference(c, branch) && has_shadow(ctx, branch)) {
            pfl_redirect_to_shadow(ctx, branch);
            continue;
        }
        if (c.kind(branch) != DFG_INPUT_CONST) pfl_instrument_expression(ctx, f, at, branch);
        if (int wrapped = pfl_wrap_constant(ctx, target, branch))
            c.set_child(value, slot, c.new_precedence_edge(wrapped));
    }
}

int assignment(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int edge) {
    CdfgAccess &c = ctx.cdfg;
    int target = c.prev(edge);
    while (target && c.kind(target) == DFG_EDGE_PRESEDENCE) target = c.prev(target);
    int value = c.skip_precedence(c.next(edge));
    bool heap = false;
    switch (c.kind(value)) {
    case DFG_OPERATION:
        if (c.get_int(value, DfgOpe_TYPE) == CALC_LogCond) {
            conditional(ctx, f, at, target, value);
        } else {
            operation(ctx, f, at, value);
        }
        break;
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR: pfl_redirect_to_shadow(ctx, value); break;
    case DFG_FUNC_CALL:
        if (pfl_is_heap_call(ctx, value) && std::strcmp(c.get_string(value, DfgFuncCall_NAME), "free") != 0) {
            pfl_convert_heap_call(ctx, f, at, target, value);
            int spec = cast_to_target(ctx, target);
            int after = c.next(edge);
            c.link(edge, spec);
            c.link(spec, after);
            heap = true;
        } else {
            call(ctx, f, at, value);
        }
        break;
    case DFG_SPEC: {
        int cast = c.skip_precedence(c.next(value));
        if (c.kind(cast) == DFG_FUNC_CALL && pfl_is_heap_call(ctx, cast) &&
            std::strcmp(c.get_string(cast, DfgFuncCall_NAME), "free") != 0) {
            pfl_convert_heap_call(ctx, f, at, target, cast);
            heap = true;
        } else {
            pfl_instrument_expression(ctx, f, at, cast);
        }
        break;
    }
    default: pfl_instrument_expression(ctx, f, at, value); break;
    }
    if (!is_reference(c, target))
        pfl_instrument_expression(ctx, f, at, target);
    else if (!heap)
        pfl_redirect_to_shadow(ctx, target);
    return 0;
}

// The argument of a library call: plain values through data(), plain
// addresses through c_addr(); element addresses and what has no shadow stay.
void library_argument(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int argument) {
    CdfgAccess &c = ctx.cdfg;
    if (!is_reference(c, argument)) {
        pfl_instrument_expression(ctx, f, at, argument);
        return;
    }
    if (pfl_has_float_directive(ctx, argument) || pfl_is_null_ref(ctx, argument) || pfl_is_file_ref(ctx, argument) ||
        !has_shadow(ctx, argument))
        return;
    int m = cda_innermost_member_ref(c, argument);
    if (!pfl_ref_is_address(ctx, argument)) {
        pfl_redirect_to_shadow(ctx, argument);
        pfl_hang_call(ctx, m, pfl_new_call(ctx, "data", {}));
        return;
    }
    if (pfl_ref_is_element_address(ctx, argument)) return;
    pfl_redirect_to_shadow(ctx, argument);
    // The element's own plain address: &x gives x$pfl_.c_addr(), an array
    // passed whole its first element's, m$pfl_[0][0].c_addr().
    c.set_int(m, DfgPort_ADDRFLG, 0);
    int decl = c.get_node(m, DfgPort_DECL);
    int missing = c.get_int(decl, CfgDecl_DIMCNT) - c.get_int(m, DfgPort_DIMCNT);
    if (missing > 1 && c.get_int(m, DfgPort_POINTERCNT) == 0) {
        std::vector<int> zeros(size_t(missing), 0);
        int chain = pfl_make_constant_index_chain(ctx, missing, zeros.data(), nullptr);
        if (c.get_node(m, DfgPort_DIMNODE))
            c.append_chain(m, DfgPort_DIMNODE, chain);
        else
            c.set_child(m, DfgPort_DIMNODE, chain);
        c.set_int(m, DfgPort_DIMCNT, c.get_int(decl, CfgDecl_DIMCNT));
    }
    pfl_hang_call(ctx, m, pfl_new_call(ctx, "c_addr", {}));
}

// A number argument whose shadow class differs from the parameter's
// (a double passed to a float parameter): C converts the value, but one
// shadow class converts to another only when it widens (so that ?: of two
// shadows has one meaning). The argument is cast to the parameter's type.
void convert_to_parameter(ProfilerContext &ctx, int port_info, int argument, int parameter) {
    CdfgAccess &c = ctx.cdfg;
    if (!parameter || c.get_int(parameter, CfgDecl_POINTERCNT) > 0 || c.get_int(parameter, CfgDecl_DIMCNT) > 0)
        return;
    const char *wanted = pfl_type_string(ctx, parameter);
    int decl = number_read(ctx, argument);
    if (!wanted || !decl || std::strcmp(pfl_type_string(ctx, decl), wanted) == 0) return;
    cast_before(ctx, port_info, DfgPortInfo_SIGNAL, argument, c.get_int(parameter, CfgDecl_VALTYPE),
                c.get_int(parameter, CfgDecl_SIGNED));
}

int call(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int c_node) {
    CdfgAccess &c = ctx.cdfg;
    const char *name = c.get_string(c_node, DfgFuncCall_NAME);
    int found_file = 0, definition = 0;
    PflFunction *callee = nullptr;
    if (pfl_find_function(c, f->file->node, name, &found_file, &definition) == 0)
        callee = pfl_function_of(ctx, definition);
    if (callee && !callee->left_plain) pfl_instrument_function(ctx, callee);
    bool design = callee && !callee->left_plain;
    if (!design && name && std::strcmp(name, "free") == 0) return pfl_convert_free(ctx, f, at, c_node) ? -1 : 0;
    size_t n = 0;
    for (int a = c.get_node(c_node, DfgFuncCall_ARGLIST); a; a = c.next(a), ++n) {
        int argument = c.skip_precedence(c.get_node(a, DfgPortInfo_SIGNAL));
        if (!argument) continue;
        if (!design) {
            library_argument(ctx, f, at, argument);
        } else if (is_reference(c, argument)) {
            if (has_shadow(ctx, argument) && n < callee->parameters.size())
                convert_to_parameter(ctx, a, argument, callee->parameters[n]);
            pfl_redirect_to_shadow(ctx, argument);
        } else {
            pfl_instrument_expression(ctx, f, at, argument);
        }
    }
    return 0;
}

} // namespace

int pfl_instrument_expression(ProfilerContext &ctx, PflFunction *function, const NodePosition &at, int node) {
    CdfgAccess &c = ctx.cdfg;
    if (!node) return 0;
    if (c.kind(node) == DFG_MANAGE_OPERATION) node = c.skip_precedence(c.get_node(node, DfgOpeman_OPE));
    switch (c.kind(node)) {
    case DFG_OPERATION: operation(ctx, function, at, node); break;
    case DFG_EDGE_BLOCKING: assignment(ctx, function, at, node); break;
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR: pfl_redirect_to_shadow(ctx, node); break;
    case DFG_FUNC_CALL: call(ctx, function, at, node); break;
    default: break;
    }
    return 0;
}

int pfl_redirect_to_shadow(ProfilerContext &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.get_node(reference, DfgPort_DECL);
    if (decl && c.is_file_declaration(decl)) return reference;
    if (!decl && (pfl_is_null_ref(ctx, reference) || pfl_is_file_ref(ctx, reference))) return reference;
    PflVariable *v = pfl_variable_of(ctx, decl);
    if (!v || !v->shadow) return reference;
    const char *shadow_name = c.get_string(v->shadow, CfgDecl_NAME);
    const char *name = c.get_string(reference, DfgPort_NAME);
    if (shadow_name && (!name || std::strcmp(name, shadow_name) != 0)) c.set_string_copy(reference, DfgPort_NAME, shadow_name);
    c.set_node(reference, DfgPort_DECL, v->shadow);
    for (int d = c.get_node(reference, DfgPort_DIMNODE); d; d = c.next(d)) {
        int index = c.skip_precedence(c.get_node(d, DfgDim_NODE));
        if (is_reference(c, index)) pfl_redirect_to_shadow(ctx, index);
    }
    return reference;
}

int pfl_wrap_constant(ProfilerContext &ctx, int target, int constant) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.get_node(target, DfgPort_DECL);
    if (decl && c.is_file_declaration(decl)) return 0;
    if (!decl && (pfl_is_null_ref(ctx, target) || pfl_is_file_ref(ctx, target))) return 0;
    int m = c.get_node(cda_innermost_member_ref(c, target), DfgPort_DECL);
    PflVariable *v = pfl_variable_of(ctx, decl);
    if (!v || !v->shadow) return 0;
    // A member target takes the class of the member's shadow.
    const char *type = m != decl ? pfl_type_string(ctx, m) : c.get_string(v->shadow, CfgDecl_TYPESTR);
    // A pointer target counts when the reference reaches its element (p[i], *p).
    int inner = cda_innermost_member_ref(c, target);
    int levels = c.get_int(m, CfgDecl_POINTERCNT) + c.get_int(m, CfgDecl_DIMCNT);
    bool element = c.get_int(inner, DfgPort_POINTERCNT) + c.get_int(inner, DfgPort_DIMCNT) >= levels;
    if (!type || (c.get_int(m, CfgDecl_POINTERCNT) > 0 && !element) ||
        c.get_int(m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
        return 0;
    return pfl_new_call(ctx, type, {constant});
}

bool pfl_has_float_directive(ProfilerContext &ctx, int reference) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.get_node(reference, DfgPort_DECL);
    for (int d = c.get_node(decl, CfgDecl_DIRECTIVE); d; d = c.next(d)) {
        if (c.kind(d) != INFO_DIRECTIVE) continue;
        const char *text = c.get_string(d, DfgDirective_STR);
        if (text && std::strncmp(text, "float", 5) == 0) return true;
    }
    return false;
}
