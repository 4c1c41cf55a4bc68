// The data-flow side of a graph as C text. Precedence is restored only by
// parentheses: every binary operation and every ?: is written bracketed.
#include <cstring>
#include <vector>

#include "gastor.h"
#include "messages.h"

namespace {

// Turns expression nodes of the CDFG into C text, written straight to the output stream.
// gas_write_expr walks one chain of linked nodes and hands each to the writer for its kind; those
// writers call back into it for operands, arguments and subscripts, so nesting is handled by
// recursion. An assignment is a chain of target, edge and value, and a reference may point at the
// edge, so writers step back to the target first. The shared g_gas_writer carries in_condition and
// in_sizeof down the recursion, where they decide who writes brackets. Member accesses are
// collected beforehand, because a later member's asterisks must precede the first name.
GasWriter &w() { return g_gas_writer; }

bool is_edge(CdfgGraph *graph, int32_t n) {
    int32_t k = cdfg_kind(graph, n);
    return n && (k == DFG_EDGE_BLOCKING || k == DFG_EDGE_NONBLOCKING);
}

// Both tests are inclusive ranges, so they rest on the order of the kind constants: a kind
// inserted between the two ends of either range is written as a port by gas_write_expr.
bool is_port_kind(int32_t kind) {
    return (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_VAR) || (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_VAR);
}

bool is_variable_port(int32_t kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

// The first node of a chain that writes anything: grouping markers write nothing.
int32_t first_written(CdfgGraph *graph, int32_t n) {
    while (gas_is(graph, n, DFG_EDGE_PRESEDENCE)) n = cdfg_next(graph, n);
    return n;
}

int32_t op_type(CdfgGraph *graph, int32_t n) { return cdfg_get_int(graph, n, DfgOpe_TYPE); }

// Looks past grouping markers, so a bracketed "a += 1" is still recognised. The operator range
// must stay the same as the one tested in gas_write_operation, since write_guarded relies on both
// agreeing about who writes the brackets.
bool is_compound_assignment(CdfgGraph *graph, int32_t n) {
    n = first_written(graph, n);
    int32_t t = op_type(graph, n);
    return gas_is(graph, n, DFG_OPERATION) && t >= CALC_MulEqu && t <= CALC_XorEqu;
}

bool is_prefix_step(CdfgGraph *graph, int32_t n) {
    n = first_written(graph, n);
    int32_t t = op_type(graph, n);
    return gas_is(graph, n, DFG_OPERATION) && (t == CALC_PInc || t == CALC_PDec);
}

// A compound assignment brackets itself inside conditions; elsewhere an
// operator's operand that is one needs the brackets from outside, or the
// operator would take only its target.
void write_guarded(FILE *out, CdfgGraph *graph, int32_t n) {
    // Exactly one side writes the brackets: with in_condition set, gas_write_operation adds them
    // itself, and with it clear they are added here. Dropping the flag test would give "((a +=
    // 1))" inside a ?:.
    if (is_compound_assignment(graph, n) && !w().in_condition) {
        std::fputc('(', out);
        gas_write_expr(out, graph, n);
        std::fputc(')', out);
    } else {
        gas_write_expr(out, graph, n);
    }
}

// The operand of an operator: an assignment is written bracketed from its target.
void write_edge_operand(FILE *out, CdfgGraph *graph, int32_t n) {
    if (gas_is(graph, n, DFG_EDGE_BLOCKING)) {
        std::fputc('(', out);
        // The node passed in is the edge, whose own text is just " = ". Going back to the chain
        // start brings in the target, so the operand becomes "(a = b)" instead of "( = b)".
        gas_write_expr(out, graph, gas_chain_start(graph, n));
        std::fputc(')', out);
    } else {
        write_guarded(out, graph, n);
    }
}

void write_operation_directives(FILE *out, CdfgGraph *graph, int32_t o) {
    int32_t dir = cdfg_get_node(graph, o, DfgOpe_DIRECTIVE);
    if (!dir) return;
    gas_write_directives(out, graph, dir, true);
    // The rest of the expression continues after the directives, four spaces deeper than the
    // current statement level.
    gas_indent(out, w().indent);
    std::fputs("    ", out);
}

// ---- Member chains -----------------------------------------------------------

struct MemberElem {
    int32_t id;
    bool is_call;
};

MemberElem member_elem(CdfgGraph *graph, int32_t id) { return {id, gas_is(graph, id, DFG_FUNC_CALL)}; }

int32_t member_link(CdfgGraph *graph, const MemberElem &x) {
    // Calls and ports keep the link to the next member under different attributes, so the node
    // kind has to be known before the chain can be followed. Zero ends the chain.
    return x.is_call ? cdfg_get_node(graph, x.id, DfgFuncCall_STRSON) : cdfg_get_node(graph, x.id, DfgPort_STRSON);
}
int deref_count(CdfgGraph *graph, const MemberElem &x) {
    // Calls report no dereferences here even when they have some; call_pointer_count is the
    // variant that reads a call's own count.
    return x.is_call ? 0 : cdfg_get_int(graph, x.id, DfgPort_POINTERCNT);
}
int addr_flag(CdfgGraph *graph, const MemberElem &x) { return x.is_call ? 0 : cdfg_get_int(graph, x.id, DfgPort_ADDRFLG); }
int subscript_count(CdfgGraph *graph, const MemberElem &x) {
    return x.is_call ? 0 : cdfg_get_int(graph, x.id, DfgPort_DIMCNT);
}

// "->" when the element still is a pointer after its own dereferences and
// subscripts (or is an array used as a pointer), "." otherwise.
const char *member_separator(CdfgGraph *graph, const MemberElem &x) {
    if (x.is_call) return ".";
    int32_t decl = cdfg_get_node(graph, x.id, DfgPort_DECL);
    int d = deref_count(graph, x), s = subscript_count(graph, x);
    int depth = gas_decl_depth(graph, decl);
    // For a pointer p the depth is 1, so plain p gives "->" and a dereferenced p gives 1 - 1 = 0
    // and ".". For an array of pointers t[4] the depth is 2, so t[i] leaves 2 - 1 = 1 and gives
    // "->". An array of structures has depth 0 and takes "->" only while it has neither subscript
    // nor asterisk.
    return depth - d - s > 0 || gas_is_plain_array(graph, decl, d, s) ? "->" : ".";
}

std::vector<MemberElem> collect_members(CdfgGraph *graph, int32_t first) {
    std::vector<MemberElem> chain;
    // Follows the links until one is zero, so a.b.c yields three elements with the head at index
    // 0. A nonzero first guarantees at least one element, which the callers need for front(),
    // back() and chain[0].
    for (int32_t m = first; m; m = member_link(graph, chain.back())) chain.push_back(member_elem(graph, m));
    return chain;
}

void write_call_arguments(FILE *out, CdfgGraph *graph, int32_t c) {
    int32_t first = cdfg_get_node(graph, c, DfgFuncCall_ARGLIST);
    if (!first) {
        std::fputs("()", out);
        return;
    }
    std::fputs("( ", out);
    bool any = false;
    for (int32_t a = first; a; a = cdfg_next(graph, a)) {
        if (!gas_is(graph, a, DFG_PORT_INFO)) continue;
        // The comma depends on an argument already written and not on list position, so skipped
        // nodes of other kinds leave no stray separator.
        if (any) std::fputs(", ", out);
        any = true;
        int32_t sig = cdfg_get_node(graph, a, DfgPortInfo_SIGNAL);
        // An assignment passed as an argument is referenced by its edge; starting one node earlier
        // writes its target too, as in "f( a = b )".
        if (is_edge(graph, sig)) sig = cdfg_prev(graph, sig);
        gas_write_expr(out, graph, sig);
    }
    std::fputs(" )", out);
}

int call_pointer_count(CdfgGraph *graph, const MemberElem &x) {
    return x.is_call ? cdfg_get_int(graph, x.id, DfgFuncCall_POINCNT) : cdfg_get_int(graph, x.id, DfgPort_POINTERCNT);
}

} // namespace

int32_t gas_chain_start(CdfgGraph *graph, int32_t n) {
    // Moves back while the previous node's kind lies above DFG_MANAGE_OPERATION, and returns n
    // itself when there is no such predecessor. Called on the edge of "a = b", it returns the node
    // of a.
    for (int32_t p = cdfg_prev(graph, n); p && cdfg_kind(graph, p) > DFG_MANAGE_OPERATION; p = cdfg_prev(graph, n)) n = p;
    return n;
}

// Looks at the nodes of this one chain and does not descend into the operands of operations found
// there. gas_write_operation uses the result to bracket the operand of ++ and --.
int gas_has_pointer_var(CdfgGraph *graph, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(graph, n))
        if (is_variable_port(cdfg_kind(graph, n)) && cdfg_get_int(graph, n, DfgPort_POINTERCNT) != 0) return 1;
    return 0;
}

int gas_decl_depth(CdfgGraph *graph, int32_t decl) {
    if (!decl) return 0;
    int pointers = cdfg_get_int(graph, decl, CfgDecl_POINTERCNT);
    // Array dimensions count only when the declaration also has asterisks: "int *a[3]" has depth 1
    // + 1 = 2, while "int a[3]" has depth 0 and is left to gas_is_plain_array.
    if (pointers <= 0) return 0;
    return pointers + cdfg_get_int(graph, decl, CfgDecl_DIMCNT);
}

int gas_is_plain_array(CdfgGraph *graph, int32_t decl, int d, int s) {
    return d == 0 && s == 0 && decl && cdfg_get_int(graph, decl, CfgDecl_POINTERCNT) == 0 &&
                   cdfg_get_int(graph, decl, CfgDecl_DIMCNT) != 0
               ? 1
               : 0;
}

// Writes the chain from first to its end, so the caller chooses the starting node: starting at an
// edge omits the target. A zero first writes nothing. A kind without a writer is reported on
// standard output and skipped, and the walk goes on.
int gas_write_expr(FILE *out, CdfgGraph *graph, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(graph, n)) {
        int32_t kind = cdfg_kind(graph, n);
        switch (kind) {
        case DFG_OPERATION: gas_write_operation(out, graph, n); break;
        case DFG_EDGE_BLOCKING:
        case DFG_EDGE_NONBLOCKING: {
            int32_t dir = cdfg_get_node(graph, n, DfgEdge_DIRECTIVE);
            // The directive's text is only stored in the shared state here; nothing of it is
            // written at this point.
            if (g_gas_options.algoc && dir) w().edge_suffix = gas_text(graph, dir, DfgDirective_STR);
            std::fputs(" = ", out);
            int32_t next = cdfg_next(graph, n);
            if (gas_is(graph, next, DFG_EDGE_BLOCKING)) {
                // a = b = c: the inner assignment is written from its own target
                gas_write_expr(out, graph, gas_chain_start(graph, next));
                // The inner call has already written everything from the second target onwards.
                // Staying in the loop would visit the second edge again and repeat " = c".
                return 0;
            }
            break;
        }
        case DFG_EDGE_PRESEDENCE: break;
        case DFG_INPUT_CONST: gas_write_const(out, graph, n); break;
        case DFG_INPUT_STRING: gas_write_string_const(out, graph, n); break;
        case DFG_FUNC_CALL: gas_write_call(out, graph, n); break;
        case DFG_SIZEOF: gas_write_sizeof(out, graph, n); break;
        case DFG_SPEC: {
            gas_write_cast(out, graph, n);
            int32_t operand = cdfg_next(graph, n);
            // A cast binds tighter than an assignment, so the operand needs its own brackets:
            // "(int)(a += 1)", not "(int)a += 1". The operand is then complete, hence the return
            // instead of another loop step.
            if (is_compound_assignment(graph, operand)) {
                write_guarded(out, graph, operand);
                return 0;
            }
            break;
        }
        case DFG_POSTFIX: gas_write_postfix(out, graph, n); break;
        default:
            if (is_port_kind(kind))
                gas_write_port(out, graph, n);
            else
                std::printf(gas_msg::kIllegalExprNode, n, kind);
        }
    }
    return 0;
}

int gas_write_operation(FILE *out, CdfgGraph *graph, int32_t o) {
    int32_t t = op_type(graph, o);
    const char *op = gas_operator_text(t);
    int32_t left = cdfg_get_node(graph, o, DfgOpe_LEFT);
    int32_t right = cdfg_get_node(graph, o, DfgOpe_RIGHT);
    int p = cdfg_get_int(graph, o, DfgOpe_POINNUM);
    int a = cdfg_get_int(graph, o, DfgOpe_ADDRNUM);

    // Unary operators. The range checks here and below depend on the order of the CALC_ constants,
    // and whatever matches none of them falls through to the binary form at the end.
    if (t >= CALC_Plus && t <= CALC_BitNot) {
        std::fprintf(out, " %s", op);
        // "+ ++x", never "+++x", which would read as "++ +x"
        if ((t == CALC_Plus || t == CALC_Minus) && is_prefix_step(graph, left)) std::fputc(' ', out);
        // A constant behind a grouping marker gets its brackets back, since the marker itself
        // writes nothing. With the operator "-" and the constant text "-1" the result is " -(-1)";
        // without the brackets the two signs would join into "--1".
        bool wrap = gas_is(graph, left, DFG_EDGE_PRESEDENCE) && gas_is(graph, cdfg_next(graph, left), DFG_INPUT_CONST);
        if (wrap) std::fputc('(', out);
        write_edge_operand(out, graph, left);
        if (wrap) std::fputc(')', out);
        write_operation_directives(out, graph, o);
        return 0;
    }
    if (t == CALC_LogCond) {
        // While the flag is set, a compound assignment in any of the three operands brackets
        // itself, as in "(c ? (a += 1) : b)". A nested ?: clears the flag on its way out; the
        // outer operands that follow are then bracketed by write_guarded instead, so they still
        // get one pair.
        w().in_condition = true;
        std::fputc('(', out);
        gas_write_operand(out, graph, cdfg_get_node(graph, o, DfgOpe_COND));
        std::fputs(" ? ", out);
        gas_write_operand(out, graph, left);
        std::fputs(" : ", out);
        gas_write_operand(out, graph, right);
        std::fputc(')', out);
        w().in_condition = false;
        return 0;
    }
    if (t >= CALC_MulEqu && t <= CALC_XorEqu) {
        // Decided before the operands are written: a ?: among them clears in_condition.
        bool bracket = w().in_condition;
        if (bracket) std::fputc('(', out);
        gas_write_expr(out, graph, left);
        std::fprintf(out, " %s ", op);
        write_edge_operand(out, graph, right);
        if (bracket) std::fputc(')', out);
        write_operation_directives(out, graph, o);
        return 0;
    }
    if (t == CALC_PInc || t == CALC_PDec || t == CALC_IncP || t == CALC_DeclP) {
        bool prefix = t == CALC_PInc || t == CALC_PDec;
        // Asterisks and "&" on the node apply to the result of the step, so the step is bracketed:
        // one asterisk on "p++" gives "*(p++)".
        bool open = p > 0 || a > 0;
        gas_stars(out, p);
        if (a > 0) std::fputc('&', out);
        if (open) std::fputc('(', out);
        if (prefix) std::fputs(op, out);
        // Here the asterisk belongs to the operand itself. "(*p)++" steps the value pointed to,
        // whereas "*p++" would step the pointer.
        bool pointer = gas_has_pointer_var(graph, left);
        if (pointer) std::fputc('(', out);
        gas_write_expr(out, graph, left);
        if (pointer) std::fputc(')', out);
        if (!prefix) std::fputs(op, out);
        if (open) std::fputc(')', out);
        return 0;
    }
    // The binary form. The brackets are written even where C precedence would not need them, so a
    // + b * c comes out as "(a + (b * c))", and leading asterisks or "&" apply to the whole
    // result.
    gas_stars(out, p);
    if (a > 0) std::fputc('&', out);
    std::fputc('(', out);
    write_edge_operand(out, graph, left);
    std::fprintf(out, " %s ", op);
    // Directives go between the operator and the right operand, so the line splits after the
    // operator.
    write_operation_directives(out, graph, o);
    write_edge_operand(out, graph, right);
    std::fputc(')', out);
    return 0;
}

int gas_write_operand(FILE *out, CdfgGraph *graph, int32_t n) {
    // A missing operand writes nothing, not even brackets.
    if (!n) return 0;
    if (is_edge(graph, n)) {
        std::fputc('(', out);
        gas_write_expr(out, graph, gas_chain_start(graph, n));
        std::fputc(')', out);
        return 0;
    }
    write_guarded(out, graph, n);
    return 0;
}

// Unlike gas_write_operand, this moves to the chain start for non-edge nodes too and does not go
// through write_guarded, so a compound assignment gets brackets here only if in_condition is set.
int gas_write_cond_operand(FILE *out, CdfgGraph *graph, int32_t n) {
    if (is_edge(graph, n)) {
        std::fputc('(', out);
        gas_write_expr(out, graph, gas_chain_start(graph, n));
        std::fputc(')', out);
        return 0;
    }
    gas_write_expr(out, graph, gas_chain_start(graph, n));
    return 0;
}

int gas_write_port(FILE *out, CdfgGraph *graph, int32_t p) {
    if (g_gas_options.debug && !cdfg_get_node(graph, p, DfgPort_DECL)) std::printf(gas_msg::kPortNotDecl, p);
    // The member writer handles the head's asterisks, "&" and subscripts itself, so this check has
    // to come before any of them is written.
    if (cdfg_get_node(graph, p, DfgPort_STRSON)) return gas_write_member_port(out, graph, p);
    gas_stars(out, cdfg_get_int(graph, p, DfgPort_POINTERCNT));
    if (cdfg_get_int(graph, p, DfgPort_ADDRFLG)) std::fputc('&', out);
    const char *name = gas_text(graph, p, DfgPort_NAME);
    // The C library's hidden stream pointer is written as the stream it stands for.
    std::fputs(std::strcmp(name, "_impure_ptr") == 0 ? "stderr" : name, out);
    gas_write_dims(out, graph, cdfg_get_node(graph, p, DfgPort_DIMNODE), true);
    return 0;
}

// Asterisks on a member must stand before the head's name, so the brackets are opened here and
// closed in gas_write_member_chain, with the two flags passing on what is still open. For s, then
// p with one asterisk, then x, the opening text is "(*(s." and the finished text is "(*(s.p)).x".
int gas_write_member_port(FILE *out, CdfgGraph *graph, int32_t f) {
    std::vector<MemberElem> chain = collect_members(graph, f);
    const MemberElem &head = chain.front();
    const MemberElem &last = chain.back();
    int total_deref = 0, total_addr = 0;
    for (size_t i = 1; i < chain.size(); ++i) {
        total_deref += deref_count(graph, chain[i]);
        total_addr += addr_flag(graph, chain[i]);
    }
    // When the last member carries the asterisk or "&", it applies to the whole access and no
    // member follows it, so the extra outer bracket is not needed: "*(s.p)".
    if (deref_count(graph, last) > 0 || addr_flag(graph, last) == 1) total_deref = total_addr = 0;
    bool outer_open = false, member_open = false;
    if (total_deref > 0 || total_addr == 1) {
        std::fputc('(', out);
        outer_open = true;
    }
    // Runs from the last member towards the head because a later member's asterisks apply to a
    // larger part of the access and so stand further left. The head, index 0, is handled
    // separately below.
    for (size_t i = chain.size() - 1; i >= 1; --i) {
        int d = deref_count(graph, chain[i]), a = addr_flag(graph, chain[i]);
        gas_stars(out, d);
        if (a == 1) std::fputc('&', out);
        if (d > 0 || a == 1) {
            std::fputc('(', out);
            member_open = true;
        }
    }
    int d = deref_count(graph, head), a = addr_flag(graph, head);
    bool open = d > 0 || a == 1;
    // The head's own asterisk must act before the member is selected: "(*p).x", because "*p.x"
    // would dereference x.
    if (open) std::fputc('(', out);
    gas_stars(out, d);
    if (a == 1) std::fputc('&', out);
    std::fputs(gas_text(graph, f, DfgPort_NAME), out);
    gas_write_dims(out, graph, cdfg_get_node(graph, f, DfgPort_DIMNODE), true);
    if (open) std::fputc(')', out);
    std::fputs(member_separator(graph, head), out);
    return gas_write_member_chain(out, graph, member_link(graph, head), &outer_open, &member_open);
}

int gas_write_member_chain(FILE *out, CdfgGraph *graph, int32_t first, bool *outer_open, bool *member_open) {
    for (int32_t id = first; id;) {
        MemberElem x = member_elem(graph, id);
        if (x.is_call) {
            gas_write_call(out, graph, id);
        } else {
            std::fputs(gas_text(graph, id, DfgPort_NAME), out);
            gas_write_dims(out, graph, cdfg_get_node(graph, id, DfgPort_DIMNODE), true);
        }
        int32_t next = member_link(graph, x);
        // A member with its own asterisk or "&" ends its bracket before the next separator,
        // together with the outer one if it is still open. On the last member only the member
        // bracket is closed, by the test below.
        if (next && (deref_count(graph, x) > 0 || addr_flag(graph, x) == 1)) {
            std::fputc(')', out);
            if (*outer_open) {
                std::fputc(')', out);
                *outer_open = false;
            }
            *member_open = false;
        }
        if (!next && *member_open) std::fputc(')', out);
        if (next) std::fputs(member_separator(graph, x), out);
        id = next;
    }
    return 0;
}

// Subscripts or members applied to a bracketed expression. The separator comes from the node's own
// flag, since there is no single declaration to derive it from, and both bracket flags start false
// because nothing has been opened for the member chain.
int gas_write_postfix(FILE *out, CdfgGraph *graph, int32_t x) {
    gas_stars(out, cdfg_get_int(graph, x, DfgPostfix_POINTERCNT));
    if (cdfg_get_int(graph, x, DfgPostfix_ADRCNT) > 0) std::fputc('&', out);
    std::fputc('(', out);
    gas_write_expr(out, graph, cdfg_get_node(graph, x, DfgPostfix_EXP));
    std::fputc(')', out);
    gas_write_dims(out, graph, cdfg_get_node(graph, x, DfgPostfix_DIMNODE), false);
    if (int32_t son = cdfg_get_node(graph, x, DfgPostfix_STRSON)) {
        std::fputs(cdfg_get_int(graph, x, DfgPostfix_STRFLG) ? "->" : ".", out);
        bool outer_open = false, member_open = false;
        gas_write_member_chain(out, graph, son, &outer_open, &member_open);
    }
    return 0;
}

int gas_write_call(FILE *out, CdfgGraph *graph, int32_t c) {
    const char *name = gas_text(graph, c, DfgFuncCall_NAME);
    // The C library's per-thread state call stands for the error stream.
    if (std::strcmp(name, "__getreent") == 0) {
        std::fputs("stderr", out);
        // Returning here also leaves out the argument list, as "stderr" is not a call.
        return 0;
    }
    if (cdfg_get_node(graph, c, DfgFuncCall_STRSON)) {
        gas_write_call_member(out, graph, c);
    } else {
        int32_t spec = cdfg_get_node(graph, c, DfgFuncCall_SPEC);
        int32_t dims = cdfg_get_node(graph, c, DfgFuncCall_DIMNODE);
        // The call's own asterisks dereference its result. Through a function
        // pointer the pointer stands bracketed, and the result's asterisks
        // stay outside the brackets, which would otherwise apply them to the
        // pointer.
        gas_stars(out, cdfg_get_int(graph, c, DfgFuncCall_POINCNT));
        if (spec) {
            std::fputc('(', out);
            // The subscripts stay inside these brackets because they select the pointer from an
            // array before the call: "(*tab[i])( x )".
            gas_stars(out, cdfg_get_int(graph, spec, DfgSpec_POINTERCNT));
            std::fputs(name, out);
            gas_write_dims(out, graph, dims, true);
            std::fputc(')', out);
            write_call_arguments(out, graph, c);
        } else {
            // A function named directly cannot be subscripted: the
            // subscripts index its result.
            std::fputs(name, out);
            write_call_arguments(out, graph, c);
            gas_write_dims(out, graph, dims, true);
        }
    }
    if (int32_t dir = cdfg_get_node(graph, c, DfgFuncCall_DIRECTIVE)) {
        std::fputs("  ", out);
        gas_write_directives(out, graph, dir, false);
        // Whatever follows the call in the same expression starts on a fresh line at the current
        // indentation.
        std::fputc('\n', out);
        gas_indent(out, w().indent);
    }
    return 0;
}

int gas_write_call_member(FILE *out, CdfgGraph *graph, int32_t c) {
    std::vector<MemberElem> chain = collect_members(graph, c);
    int total = 0;
    for (const MemberElem &x : chain) total += call_pointer_count(graph, x);
    if (total > 0) std::fputc('(', out);
    bool member_open = false;
    // Counts down from the last member so that its asterisks stand furthest left; the test before
    // the decrement stops the unsigned index from wrapping below zero. With one asterisk on the
    // call f and a member x, the result is "((*f()).x)".
    for (size_t i = chain.size(); i-- > 0;) {
        int k = call_pointer_count(graph, chain[i]);
        if (k <= 0) continue;
        std::fputc('(', out);
        gas_stars(out, k);
        if (i > 0) member_open = true;
    }
    std::fputs(gas_text(graph, c, DfgFuncCall_NAME), out);
    write_call_arguments(out, graph, c);
    gas_write_dims(out, graph, cdfg_get_node(graph, c, DfgFuncCall_DIMNODE), true);
    // The bracket of the call's own dereference closes after its arguments,
    // so the asterisks apply to the result and not to the function.
    if (call_pointer_count(graph, chain[0]) > 0) std::fputc(')', out);
    std::fputs(cdfg_get_int(graph, c, DfgFuncCall_STRSONTYPE) ? "->" : ".", out);
    bool outer_open = false;
    gas_write_member_chain(out, graph, cdfg_get_node(graph, c, DfgFuncCall_STRSON), &outer_open, &member_open);
    if (total > 0) std::fputc(')', out);
    return 0;
}

int gas_write_cast(FILE *out, CdfgGraph *graph, int32_t s) {
    // Inside sizeof a type name stands without brackets; a cast there still
    // needs them, or its type would run into its operand.
    bool brackets = !(w().in_sizeof && !cdfg_next(graph, s));
    if (brackets) std::fputc('(', out);
    // Type words follow C order: storage class, qualifier, then the type. For a structure a
    // typedef link takes precedence over the structure node; for other types a stored type text
    // replaces both the sign word and the type name.
    gas_word(out, gas_storage_name(cdfg_get_int(graph, s, DfgSpec_CLASS)));
    gas_word(out, gas_qualifier_name(cdfg_get_int(graph, s, DfgSpec_QUALITI)));
    int32_t valtype = cdfg_get_int(graph, s, DfgSpec_VALTYPE);
    int32_t structnode = cdfg_get_node(graph, s, DfgSpec_STRUCTNODE);
    if (valtype == DECL_VALTYPE_STRUCT) {
        if (int32_t tdef = cdfg_get_node(graph, s, DfgSpec_TYPEDEFLINK))
            gas_write_typedef_name(out, graph, tdef);
        else
            gas_write_struct_type(out, graph, structnode);
    } else {
        const char *typestr = gas_text(graph, s, DfgSpec_TYPESTR);
        if (*typestr) {
            gas_word(out, typestr);
        } else {
            gas_word(out, gas_sign_name(cdfg_get_int(graph, s, DfgSpec_SIGNED)));
            std::fputs(gas_valtype_name(valtype), out);
        }
        if (gas_is(graph, structnode, CFG_ENUM)) {
            const char *enum_name = gas_text(graph, structnode, CfgEnum_NAME);
            if (*enum_name) std::fprintf(out, "%s ", enum_name);
        }
    }
    gas_stars(out, cdfg_get_int(graph, s, DfgSpec_POINTERCNT));
    gas_write_dims(out, graph, cdfg_get_node(graph, s, DfgSpec_DIMNODE), false);
    if (brackets) std::fputc(')', out);
    return 0;
}

int gas_write_sizeof(FILE *out, CdfgGraph *graph, int32_t z) {
    std::fputs("sizeof( ", out);
    // Lets gas_write_cast tell a bare type from a cast: "sizeof( int )" has no inner brackets,
    // while "sizeof( (int)x )" keeps them.
    w().in_sizeof = true;
    gas_write_expr(out, graph, cdfg_get_node(graph, z, DfgSizeof_OPE));
    w().in_sizeof = false;
    std::fputs(" )", out);
    return 0;
}

int gas_write_const(FILE *out, CdfgGraph *graph, int32_t k) {
    std::fputs(gas_text(graph, k, DfgInputCnst_STRVALUE), out);
    return 0;
}

int gas_write_string_const(FILE *out, CdfgGraph *graph, int32_t s) {
    // Only the quotes are added. The stored text is not escaped here, so quotes, backslashes and
    // line breaks in it must already be in C source form.
    std::fprintf(out, "\"%s\"", gas_text(graph, s, DfgInputStr_STRING));
    return 0;
}

int gas_write_dims(FILE *out, CdfgGraph *graph, int32_t first, bool use_mode) {
    for (int32_t d = first; d; d = cdfg_next(graph, d)) {
        if (!gas_is(graph, d, DFG_DIMENSION)) continue;
        std::fputc('[', out);
        int32_t node = cdfg_get_node(graph, d, DfgDim_NODE);
        int cnt = cdfg_get_int(graph, d, DfgDim_CNT);
        if (!use_mode && cnt < 0)
            std::fprintf(out, "%d", cnt);
        else if (node)
            gas_write_expr(out, graph, is_edge(graph, node) ? gas_chain_start(graph, node) : node);
        // An entry that supplied neither a count nor a node still closes here, which gives the
        // "[]" of an array of unstated size.
        std::fputc(']', out);
    }
    return 0;
}
