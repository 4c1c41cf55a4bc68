// Node builders: new nodes that inherit a source position, constants, and
// the copies of operands, dimensions and declarations.
#include <cstdio>
#include <cstdlib>

#include "cdfg_edit.h"

namespace {

// Every tool that edits graphs ends with this text when the graph cannot grow.
const char kCreateNodeFailed[] = "marnox : Error Short of memory. (create node)\n";

} // namespace

// A source without a file name leaves the target's own name in place, while line and column are
// overwritten in every case.
void cdx_copy_position(CdfgGraph *g, int32_t target, int32_t source) {
    if (const char *file = cdfg_file_name(g, source)) cdfg_set_file_name(g, target, file);
    cdfg_set_line(g, target, cdfg_line(g, source));
    cdfg_set_column(g, target, cdfg_column(g, source));
}

// Ends the process when no node can be made, so callers use the returned id without testing it for
// 0. A position of 0 leaves the new node's source position as cdfg_create_node set it.
int32_t cdx_create_node_like(CdfgGraph *g, int32_t kind, int32_t position) {
    int32_t node = cdfg_create_node(g, kind);
    if (!node) {
        std::printf("%s", kCreateNodeFailed);
        std::exit(-1);
    }
    if (position) cdx_copy_position(g, node, position);
    return node;
}

// Overwrites the prev link of expression, so pass the top node of an expression. The link back to
// the DFG_MANAGE_OPERATION node is what cdx_top_operation stops at.
int32_t cdx_wrap_operation(CdfgGraph *g, int32_t expression, int32_t position) {
    int32_t op = cdx_create_node_like(g, DFG_MANAGE_OPERATION, position);
    cdfg_set_node(g, op, DfgOpeman_OPE, expression);
    cdfg_set_prev(g, expression, op);
    return op;
}

// With text given, text and base are stored as they come. With null text the value is printed by
// base: 255 becomes "0xff" for base 4, "0377" for base 2 and "255" in the default case, and -1 in
// base 4 becomes "0xffffffff".
int32_t cdx_create_const(CdfgGraph *g, const char *text, int32_t value, int32_t base, int32_t width,
                         int32_t position, int wrap) {
    int32_t c = cdx_create_node_like(g, DFG_INPUT_CONST, position);
    // The longest output is octal: a leading 0, 11 digits and the terminator make 13 bytes.
    char printed[16];
    if (!text) {
        // Hexadecimal and octal print the value's 32-bit pattern.
        uint32_t bits = static_cast<uint32_t>(value);
        switch (base) {
        case 1:
            std::snprintf(printed, sizeof printed, "0x%x", bits);
            base = 4;
            break;
        case 2: std::snprintf(printed, sizeof printed, "0%o", bits); break;
        case 4: std::snprintf(printed, sizeof printed, "0x%x", bits); break;
        default: std::snprintf(printed, sizeof printed, "%d", value); break;
        }
        text = printed;
    }
    cdfg_set_string(g, c, DfgInputCnst_STRVALUE, text);
    cdfg_set_int(g, c, DfgInputCnst_INTVALUE, value);
    cdfg_set_int(g, c, DfgInputCnst_BASE, base);
    cdfg_set_int(g, c, DfgInputCnst_WIDTH, width);
    // Just the value 1 asks for a wrapper. The caller then receives the DFG_EDGE_PRESEDENCE node,
    // with the constant as its next.
    if (wrap != 1) return c;
    int32_t w = cdx_create_node_like(g, DFG_EDGE_PRESEDENCE, position);
    cdfg_set_next(g, w, c);
    cdfg_set_prev(g, c, w);
    return w;
}

// Copies the constant alone, without its prev and next links. The loop below runs over a range of
// attribute ids, so it relies on the ids from INTVALUE to CASTPOINTCNT being consecutive integer
// attributes.
int32_t cdx_copy_const(CdfgGraph *g, int32_t constant) {
    int32_t c = cdx_create_node_like(g, DFG_INPUT_CONST, constant);
    cdfg_set_string(g, c, DfgInputCnst_STRVALUE, cdfg_get_string(g, constant, DfgInputCnst_STRVALUE));
    // The unknown-bit and delay attributes (9, 10) stay behind.
    for (int32_t attr = DfgInputCnst_INTVALUE; attr <= DfgInputCnst_CASTPOINTCNT; ++attr)
        cdfg_set_int(g, c, attr, cdfg_get_int(g, constant, attr));
    return c;
}

int32_t cdx_copy_string(CdfgGraph *g, int32_t string_node) {
    int32_t c = cdx_create_node_like(g, DFG_INPUT_STRING, string_node);
    cdfg_set_string(g, c, DfgInputStr_STRING, cdfg_get_string(g, string_node, DfgInputStr_STRING));
    return c;
}

// Copies a port together with its dimensions and its chain of struct members. For a.b.c the
// recursion makes three new ports, joined downwards by DfgPort_STRSON and upwards by
// DfgPort_STRPARENT. The copy's prev and next links are not set.
int32_t cdx_copy_port(CdfgGraph *g, int32_t port) {
    int32_t c = cdx_create_node_like(g, cdfg_kind(g, port), port);
    cdfg_set_string(g, c, DfgPort_NAME, cdfg_get_string(g, port, DfgPort_NAME));
    // The declaration is shared: original and copy refer to the same variable.
    cdfg_set_node(g, c, DfgPort_DECL, cdfg_get_node(g, port, DfgPort_DECL));
    cdfg_set_int(g, c, DfgPort_DIMCNT, cdfg_get_int(g, port, DfgPort_DIMCNT));
    if (int32_t dims = cdfg_get_node(g, port, DfgPort_DIMNODE))
        cdfg_set_node(g, c, DfgPort_DIMNODE, cdx_copy_subtree(g, dims));
    for (int32_t attr = DfgPort_POINTERCNT; attr <= DfgPort_CASTPOINTCNT; ++attr)
        cdfg_set_int(g, c, attr, cdfg_get_int(g, port, attr));
    if (int32_t member = cdfg_get_node(g, port, DfgPort_STRSON)) {
        int32_t member_copy = cdx_copy_port(g, member);
        cdfg_set_node(g, c, DfgPort_STRSON, member_copy);
        cdfg_set_node(g, member_copy, DfgPort_STRPARENT, c);
    }
    return c;
}

// Whatever is neither a constant nor a string is copied as a port, so the caller must know that
// the node is an operand. cdx_copy_dimension checks this with is_operand_kind first.
int32_t cdx_copy_operand(CdfgGraph *g, int32_t operand) {
    switch (cdfg_kind(g, operand)) {
    case DFG_INPUT_CONST: return cdx_copy_const(g, operand);
    case DFG_INPUT_STRING: return cdx_copy_string(g, operand);
    default: return cdx_copy_port(g, operand);
    }
}

namespace {

bool is_operand_kind(int32_t kind) {
    return cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind) || kind == DFG_INPUT_CONST ||
           kind == DFG_INPUT_STRING;
}

} // namespace

// Copies a single dimension node with its index; a dimension chained after it is not followed.
int32_t cdx_copy_dimension(CdfgGraph *g, int32_t dimension) {
    int32_t c = cdx_create_node_like(g, DFG_DIMENSION, dimension);
    int32_t index = cdfg_get_node(g, dimension, DfgDim_NODE);
    // A dimension without an index gives a copy without one.
    if (!index) return c;
    if (is_operand_kind(cdfg_kind(g, index))) {
        cdfg_set_node(g, c, DfgDim_NODE, cdx_copy_operand(g, index));
    } else {
        // An index behind its wrapper, or a whole expression: an operand copy
        // would lose everything after the head, so the chain is copied whole.
        int32_t copy = cdx_copy_subtree(g, index);
        cdfg_set_node(g, c, DfgDim_NODE, copy);
        if (copy) cdfg_set_prev(g, copy, c);
    }
    return c;
}

// Builds a declaration that can stand on its own, under a new name or, when name is null, the old
// one. Attributes not named here, such as CfgDecl_FIRSTUSE and CfgDecl_LASTUSE, are not carried
// over, so the copy does not point at uses of the original.
int32_t cdx_copy_declaration(CdfgGraph *g, int32_t declaration, const char *name) {
    int32_t c = cdx_create_node_like(g, CFG_DECLARE, declaration);
    cdfg_set_string(g, c, CfgDecl_NAME, name ? name : cdfg_get_string(g, declaration, CfgDecl_NAME));
    // Set to 1 whatever the original's state was.
    cdfg_set_int(g, c, CfgDecl_STATE, 1);
    for (int32_t attr : {CfgDecl_KIND, CfgDecl_SIGNED, CfgDecl_POINTERCNT, CfgDecl_DIMCNT})
        cdfg_set_int(g, c, attr, cdfg_get_int(g, declaration, attr));
    // These two subtrees belong to the declaration, so each gets a copy of its own whose prev
    // leads back to the new owner.
    for (int32_t attr : {CfgDecl_DIMNODE, CfgDecl_STRUCTNODE}) {
        int32_t owned = cdfg_get_node(g, declaration, attr);
        if (!owned) continue;
        int32_t copy = cdx_copy_subtree(g, owned);
        cdfg_set_node(g, c, attr, copy);
        cdfg_set_prev(g, copy, c);
    }
    // The struct of origin is a reference and stays shared with the original.
    if (int32_t origin = cdfg_get_node(g, declaration, CfgDecl_STRUCTORGNODE))
        cdfg_set_node(g, c, CfgDecl_STRUCTORGNODE, origin);
    cdfg_set_int(g, c, CfgDecl_VALTYPE, cdfg_get_int(g, declaration, CfgDecl_VALTYPE));
    return c;
}
