// Building the error-report calls and putting them into the program.
#include "calls.h"

#include <cstring>
#include <iterator>

#include "cdfg_edit.h"
#include "cdfg_temps.h"

namespace {

// The attribute of an operation list's owner that holds the list.
int32_t list_attribute(int32_t owner_kind) {
    // A result of 0 means the owner has no known operation list, and erep_insert_before then
    // leaves the owner's fields alone. A new kind of list owner needs a case here, or a call put
    // before its first operation is not reached from the owner.
    switch (owner_kind) {
    case CFG_STATE_DATAPATH: return CfgDatapath_OPELIST;
    case CFG_LOOP_INIT: return CfgLoopInit_OPELIST;
    case CFG_LOOP_COND: return CfgLoopCond_CONDOPE;
    case CFG_LOOP_STEP: return CfgLoopStep_OPELIST;
    case CFG_RETURN: return CfgReturn_EXP;
    default: return 0;
    }
}

// Stands in wherever no value can be passed, so that a report call keeps the same number and order
// of arguments.
int32_t zero_constant(CdfgGraph *graph, int32_t position) {
    return cdx_create_const(graph, "0.0", 0, 3, 0, position, 0);
}

// A port whose value converts to double: no pointer, array or struct value.
bool is_scalar_port(CdfgGraph *graph, int32_t port) {
    ExprType type;
    cdx_var_type(graph, port, &type);
    return type.pointer_depth == 0 && type.valtype != DECL_VALTYPE_STRUCT;
}

} // namespace

// The range tests depend on the order of the DFG kinds: a kind added between the two ends of a
// range counts as a variable here.
bool erep_is_variable_port(int32_t kind) {
    return (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_MEM) || kind == DFG_INPUT_VAR ||
           (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_VAR);
}

// The start kind survives only for nodes that are no port, constant or call, for instance an
// operation; the three known cases overwrite it. A port without a declaration keeps the default
// int type.
ErepOperand erep_describe(CdfgGraph *graph, int32_t node, int start_kind) {
    ErepOperand d;
    d.kind = start_kind;
    d.node = node;
    int32_t kind = cdfg_kind(graph, node);
    if (erep_is_variable_port(kind)) {
        d.kind = 0;
        if (int32_t declaration = cdx_member_decl(graph, node))
            d.valtype = cdfg_get_int(graph, declaration, CfgDecl_VALTYPE);
    } else if (kind == DFG_INPUT_CONST) {
        d.kind = 1;
        const char *literal = cdfg_get_string(graph, node, DfgInputCnst_STRVALUE);
        // Only a literal with a u or U and no point counts as an int: "5u" gives int, while "5",
        // "2.5" and a null literal give double. The type also decides whether value() adds a cast.
        bool is_unsigned = literal && !std::strchr(literal, '.') && std::strpbrk(literal, "uU");
        d.valtype = is_unsigned ? DECL_VALTYPE_INT : DECL_VALTYPE_DOUBLE;
    } else if (kind == DFG_FUNC_CALL) {
        d.kind = 2;
        d.valtype = DECL_VALTYPE_INT;
    }
    return d;
}

ErepOperand erep_empty_operand() {
    ErepOperand d;
    d.empty = true;
    return d;
}

// The table is indexed by valtype and is not the identity: 2 gives 3, 7 gives 2 and 10 gives 11.
// Values outside its twelve entries give 0, the same code as valtype 0, so a new type needs an
// entry of its own.
int erep_type_code(int32_t valtype) {
    static const int kCodes[] = {0, 1, 3, 4, 5, 6, 7, 2, 8, 9, 11, 10};
    return valtype >= 0 && valtype < static_cast<int32_t>(std::size(kCodes)) ? kCodes[valtype] : 0;
}

// The codes are spelled out one by one, so they do not depend on the numeric values of the CALC
// constants. Operation types not listed share code 1.
int erep_operator_code(int32_t operation_type) {
    switch (operation_type) {
    case CALC_Plus: return 2;
    case CALC_Minus: return 3;
    case CALC_Not: return 4;
    case CALC_Mul: return 5;
    case CALC_Div: return 6;
    case CALC_Mod: return 7;
    case CALC_Add: return 8;
    case CALC_Sub: return 9;
    case CALC_RightShift: return 10;
    case CALC_LeftShift: return 11;
    case CALC_Les: return 12;
    case CALC_LesEq: return 13;
    case CALC_Gre: return 14;
    case CALC_GreEq: return 15;
    case CALC_Eq: return 16;
    case CALC_NotEq: return 17;
    case CALC_LogAnd: return 18;
    case CALC_LogOr: return 19;
    case CALC_And: return 20;
    case CALC_Or: return 21;
    case CALC_Xor: return 22;
    case CALC_LogCond: return 23;
    default: return 1;
    }
}

// For example, a\b becomes a\\b. A null text gives an empty string, and other characters are
// copied unchanged.
std::string erep_c_text(const char *text) {
    std::string escaped;
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '\\' || *p == '"') escaped.push_back('\\');
        escaped.push_back(*p);
    }
    return escaped;
}

// Creates the call node alone; the program does not refer to it until the node from statement() is
// inserted.
ErepCall::ErepCall(CdfgGraph *graph, const char *name, int32_t position)
    : graph_(graph), position_(position), call_(cdx_create_node_like(graph, DFG_FUNC_CALL, position)) {
    cdfg_set_string(graph_, call_, DfgFuncCall_NAME, name);
}

// Appends one DFG_PORT_INFO to the argument list. The first hangs from the call itself and has the
// call as its prev; each later one follows last_argument_. The value node's prev is overwritten,
// so it must be a fresh node and not one still linked into the program, which is why value() works
// on copies.
void ErepCall::argument(int32_t value_node) {
    int32_t info = cdx_create_node_like(graph_, DFG_PORT_INFO, position_);
    cdfg_set_node(graph_, info, DfgPortInfo_SIGNAL, value_node);
    cdfg_set_prev(graph_, value_node, info);
    if (last_argument_) {
        cdfg_set_next(graph_, last_argument_, info);
    } else {
        cdfg_set_node(graph_, call_, DfgFuncCall_ARGLIST, info);
    }
    cdfg_set_prev(graph_, info, last_argument_ ? last_argument_ : call_);
    last_argument_ = info;
}

ErepCall &ErepCall::number(int value) {
    argument(cdx_create_const(graph_, nullptr, value, 3, 0, position_, 0));
    return *this;
}

ErepCall &ErepCall::text(const char *value) {
    int32_t string_node = cdx_create_node_like(graph_, DFG_INPUT_STRING, position_);
    // The escaping is done here, so callers pass the raw text; text escaped beforehand would get
    // its backslashes doubled.
    cdfg_set_string(graph_, string_node, DfgInputStr_STRING, erep_c_text(value).c_str());
    argument(string_node);
    return *this;
}

// A copy of the operand, cast to double unless it is one; the constant 0.0
// for calls, conditionals, other nodes, and variables whose value does not
// convert to double (pointers, arrays, structs), which no cast can pass.
ErepCall &ErepCall::value(const ErepOperand &operand) {
    int32_t copy = 0;
    int32_t kind = cdfg_kind(graph_, operand.node);
    // The described kind and the actual node kind must agree. An operation described with start
    // kind 0 still claims to be a variable, but fails the port test and goes out as 0.0.
    if (!operand.empty && operand.kind == 0 && erep_is_variable_port(kind) && is_scalar_port(graph_, operand.node))
        copy = cdx_copy_port(graph_, operand.node);
    else if (!operand.empty && operand.kind == 1 && kind == DFG_INPUT_CONST)
        copy = cdx_copy_const(graph_, operand.node);
    if (!copy) {
        argument(zero_constant(graph_, position_));
        return *this;
    }
    if (operand.valtype == DECL_VALTYPE_DOUBLE) {
        argument(copy);
        return *this;
    }
    // The cast node becomes the head of a two-node chain with the copy as its next, and the
    // argument points at the cast.
    int32_t cast = cdx_create_node_like(graph_, DFG_SPEC, position_);
    cdfg_set_int(graph_, cast, DfgSpec_VALTYPE, DECL_VALTYPE_DOUBLE);
    cdfg_set_next(graph_, cast, copy);
    cdfg_set_prev(graph_, copy, cast);
    argument(cast);
    return *this;
}

// Adds three arguments in either case. An absent operand gives -1, 0 and 0.0, and the -1 tells it
// from a variable, whose kind is 0.
ErepCall &ErepCall::operand(const ErepOperand &operand) {
    if (operand.empty) return number(-1).number(0).value(operand);
    return number(operand.kind).number(erep_type_code(operand.valtype)).value(operand);
}

ErepCall &ErepCall::destination(const ErepOperand &operand) {
    return number(erep_type_code(operand.valtype)).value(operand);
}

// The last step, taken once after all arguments: it makes the call a child of the returned
// operation, which still has to be put into a list with one of the insert functions.
int32_t ErepCall::statement() {
    int32_t operation = cdx_create_node_like(graph_, DFG_MANAGE_OPERATION, position_);
    cdfg_set_node(graph_, operation, DfgOpeman_OPE, call_);
    cdfg_set_prev(graph_, call_, operation);
    return operation;
}

// The prev of a list's first operation is the owner of the list, so either the preceding
// operation's next or the owner's list attribute has to be redirected. Inserting A and then B
// before the same operation gives A, B, operation.
void erep_insert_before(CdfgGraph *graph, int32_t operation, int32_t added) {
    int32_t prev = cdfg_prev(graph, operation);
    if (cdfg_kind(graph, prev) == DFG_MANAGE_OPERATION) {
        cdfg_set_next(graph, prev, added);
    } else if (int32_t attribute = list_attribute(cdfg_kind(graph, prev))) {
        cdfg_set_node(graph, prev, attribute, added);
    }
    cdfg_set_prev(graph, added, prev);
    cdfg_set_next(graph, added, operation);
    cdfg_set_prev(graph, operation, added);
}

// No owner is involved, as the head of the list stays the same. Inserting A and then B after the
// same operation gives operation, B, A, so several calls must be added in reverse to come out in
// order.
void erep_insert_after(CdfgGraph *graph, int32_t operation, int32_t added) {
    int32_t next = cdfg_next(graph, operation);
    cdfg_set_next(graph, added, next);
    if (next) cdfg_set_prev(graph, next, added);
    cdfg_set_prev(graph, added, operation);
    cdfg_set_next(graph, operation, added);
}

void erep_insert_statement_before(CdfgGraph *graph, int32_t before, int32_t operation) {
    int32_t statement = cdx_create_node_like(graph, CFG_STATE_DATAPATH, operation);
    cdfg_set_node(graph, statement, CfgDatapath_OPELIST, operation);
    cdfg_set_prev(graph, operation, statement);
    // The node in front is read from `before` while its prev link is still the old one; the last
    // line then points that link at the new statement.
    cdx_attach_child(graph, cdfg_prev(graph, before), statement);
    cdfg_set_next(graph, statement, before);
    cdfg_set_prev(graph, before, statement);
}
