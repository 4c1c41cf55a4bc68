// The operand walk over converted functions with a caller's visitor, the
// renaming of converted globals, the marking of global records, and the
// casts that give C a plain integer where converted integer objects stand
// as indices, pointer offsets and bare conditions, and the class a
// conditional's branches share.
#include <cstring>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "sim_bind.h"
#include "sim_directive.h"
#include "sim_retype.h"
#include "sim_walk_util.h"

namespace {

void port_visit(CdfgGraph *g, int32_t port, SimPortVisitor visitor) {
    for (int32_t d = cdfg_get_node(g, port, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
        sim_opwalk_expr(g, cdfg_get_node(g, d, DfgDim_NODE), visitor);
    for (int32_t m = cdfg_get_node(g, port, DfgPort_STRSON); m; m = cdfg_get_node(g, m, DfgPort_STRSON))
        for (int32_t d = cdfg_get_node(g, m, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
            sim_opwalk_expr(g, cdfg_get_node(g, d, DfgDim_NODE), visitor);
    visitor(g, port);
}

void operands_of(CdfgGraph *g, int32_t op, SimPortVisitor visitor) {
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) sim_opwalk_expr(g, cdfg_get_node(g, op, attr), visitor);
}

} // namespace

void sim_opwalk_expr(CdfgGraph *g, int32_t first_node, SimPortVisitor visitor) {
    for (int32_t n = first_node; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            operands_of(g, n, visitor);
        } else if (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING) {
            for (int32_t t = sim_statement_head(g, n); t && t != n; t = cdfg_next(g, t)) {
                if (sim_is_var(cdfg_kind(g, t))) port_visit(g, t, visitor);
                else if (cdfg_kind(g, t) == DFG_OPERATION) operands_of(g, t, visitor);
            }
        } else if (cdx_is_port_kind(kind)) {
            port_visit(g, n, visitor);
        } else if (kind == DFG_FUNC_CALL) {
            for (int32_t arg = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg))
                sim_opwalk_expr(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL), visitor);
        }
    }
}

void sim_opwalk_oplist(CdfgGraph *g, int32_t first_operation, SimPortVisitor visitor) {
    for (int32_t op = first_operation; op; op = cdfg_next(g, op))
        sim_opwalk_expr(g, cdfg_get_node(g, op, DfgOpeman_OPE), visitor);
}

void sim_opwalk_decls(CdfgGraph *g, int32_t first_decl, SimPortVisitor visitor) {
    for (int32_t d = first_decl; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        for (int32_t dim = cdfg_get_node(g, d, CfgDecl_DIMNODE); dim; dim = cdfg_next(g, dim))
            sim_opwalk_expr(g, cdfg_get_node(g, dim, DfgDim_NODE), visitor);
        sim_opwalk_decls(g, cdfg_get_node(g, cdfg_get_node(g, d, CfgDecl_STRUCTNODE), CfgStruct_MEMBER), visitor);
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        int32_t kind = cdfg_kind(g, init);
        if (kind == DFG_OPERATION || kind == DFG_EDGE_PRESEDENCE) {
            sim_opwalk_expr(g, init, visitor);
        } else {
            for (int32_t i = init; i; i = cdfg_next(g, i)) {
                if (cdfg_kind(g, i) == CFG_MEMBER_LIST) {
                    for (int32_t m = cdfg_get_node(g, i, 1); m; m = cdfg_next(g, m))
                        if (cdfg_kind(g, m) == CFG_MEMBER)
                            sim_opwalk_expr(g, cdfg_get_node(g, m, CfgMember_SIGNAL), visitor);
                } else if (cdfg_kind(g, i) == CFG_MEMBER) {
                    sim_opwalk_expr(g, cdfg_get_node(g, i, CfgMember_SIGNAL), visitor);
                }
            }
        }
    }
}

void sim_opwalk_stmts(CdfgGraph *g, int32_t first_statement, SimPortVisitor visitor) {
    for (int32_t s = first_statement; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: sim_opwalk_decls(g, cdfg_get_node(g, s, CfgDeclDef_DECL), visitor); break;
        case CFG_STATE_DATAPATH: sim_opwalk_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST), visitor); break;
        case CFG_RETURN: sim_opwalk_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP), visitor); break;
        default:
            sim_statement_parts(
                g, s, true, [&](int32_t list) { sim_opwalk_oplist(g, list, visitor); },
                [&](int32_t body) { sim_opwalk_stmts(g, body, visitor); });
        }
    }
}

void sim_opwalk_files(CdfgGraph *g, InfoTable *info, SimPortVisitor visitor) {
    sim_for_converted_functions(g, info, [&](int32_t f, const char *) {
        sim_opwalk_stmts(g, cdfg_get_node(g, f, CfgFunc_STARTCFG), visitor);
        sim_opwalk_decls(g, cdfg_get_node(g, f, CfgFunc_DECLARE), visitor);
    });
}

void sim_rename_global_operand(CdfgGraph *g, int32_t port) {
    int32_t decl = cdfg_get_node(g, port, DfgPort_DECL);
    const SimDeclRecord *r = sim_record_of(g, decl);
    if (r && r->is_global == 1) cdfg_set_string(g, port, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
}

namespace {

void mark_members(CdfgGraph *g, int32_t decl, int value, const char *file) {
    for (int32_t m = cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER); m;
         m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, m));
        if (!r) continue;
        r->is_global = value;
        if (file) r->file_name = file;
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) mark_members(g, m, value, file);
    }
}

} // namespace

void sim_mark_global_record_file(CdfgGraph *g, int32_t decl, int value, const char *file) {
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, decl));
    if (!r) return;
    r->is_global = value;
    if (file) r->file_name = file;
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) mark_members(g, decl, value, file);
}

void sim_mark_global_record(CdfgGraph *g, int32_t decl, int value) { sim_mark_global_record_file(g, decl, value, nullptr); }

// ---- Index casts ------------------------------------------------------------------------------

namespace {

int cast_depth = 0;   // open translate_off regions of this step
bool in_return = false;

// The variable of an expression that needs a cast, or 0.
int32_t cast_target(CdfgGraph *g, int32_t expr) {
    if (!expr) return 0;
    ExprType t;
    cdx_expr_type(g, expr, &t);
    if (t.pointer_depth > 0 || t.valtype == DECL_VALTYPE_STRUCT) return 0;
    for (int32_t n = expr; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_SPEC || kind == DFG_EDGE_BLOCKING) return 0;
        if (sim_is_var(kind)) {
            int32_t inner = sim_innermost_member(g, n);
            if (cdfg_kind(g, inner) == DFG_FUNC_CALL || !cdfg_get_node(g, inner, DfgPort_DECL)) return 0;
            return n;
        }
    }
    return 0;
}

int32_t make_index_cast(CdfgGraph *g, int32_t var) {
    int32_t decl = cdfg_get_node(g, sim_innermost_member(g, var), DfgPort_DECL);
    int32_t cast = cdx_create_node_like(g, DFG_SPEC, var);
    cdfg_set_int(g, cast, DfgSpec_VALTYPE, cdfg_get_int(g, decl, CfgDecl_VALTYPE));
    cdfg_set_int(g, cast, DfgSpec_SIGNED, cdfg_get_int(g, decl, CfgDecl_SIGNED));
    return cast;
}

// Casts the variable; when it is the holder's own operand (its prev), the
// holder's attribute takes the cast, else the cast follows the variable's prev.
bool cast_in(CdfgGraph *g, int32_t var, int32_t holder, int32_t attr) {
    if (!var) return false;
    int32_t cast = make_index_cast(g, var);
    int32_t before = cdfg_prev(g, var);
    if (before == holder && cdfg_get_node(g, holder, attr) == var) {
        cdfg_set_node(g, holder, attr, cast);
    } else if (cdfg_next(g, before) == var) {
        cdfg_set_next(g, before, cast);
    } else {
        // The head of another owner's chain (a wrapper's operand).
        for (int32_t i = 1, n = cdfg_attr_count(g, before); i <= n; ++i) {
            int32_t id = cdfg_attr_id_at(g, before, i);
            if (cdfg_attr_kind_at(g, before, i) == ATTR_NODE && cdfg_get_node(g, before, id) == var) {
                cdfg_set_node(g, before, id, cast);
                break;
            }
        }
    }
    cdfg_set_prev(g, cast, before);
    cdfg_set_next(g, cast, var);
    cdfg_set_prev(g, var, cast);
    return true;
}

// An index computed where it is used (x[i - 1] in a conditional's
// alternative, which is not split into temporaries): the run-time's value
// converts to an integer only explicitly, so the whole index gets the cast.
void cast_index_operation(CdfgGraph *g, int32_t dim) {
    int32_t head = cdfg_get_node(g, dim, DfgDim_NODE);
    int32_t value = head;
    while (value && cdfg_kind(g, value) == DFG_EDGE_PRESEDENCE) value = cdfg_next(g, value);
    if (!value || cdfg_kind(g, value) != DFG_OPERATION) return;
    ExprType t;
    cdx_expr_type(g, value, &t);
    if (t.pointer_depth > 0 || sim_valtype_is_float(t.valtype) || t.valtype == DECL_VALTYPE_STRUCT) return;
    int32_t cast = cdx_create_node_like(g, DFG_SPEC, value);
    cdfg_set_int(g, cast, DfgSpec_VALTYPE, DECL_VALTYPE_INT);
    cdfg_set_int(g, cast, DfgSpec_SIGNED, DECL_SIGNED);
    cdfg_set_node(g, dim, DfgDim_NODE, cast);
    cdfg_set_prev(g, cast, dim);
    cdfg_set_next(g, cast, head);
    cdfg_set_prev(g, head, cast);
}

void cast_dim_chain(CdfgGraph *g, int32_t first_dim) {
    for (int32_t d = first_dim; d; d = cdfg_next(g, d))
        if (!cast_in(g, cast_target(g, cdfg_get_node(g, d, DfgDim_NODE)), d, DfgDim_NODE)) cast_index_operation(g, d);
}

void cast_port_dims(CdfgGraph *g, int32_t port) {
    cast_dim_chain(g, cdfg_get_node(g, port, DfgPort_DIMNODE));
    for (int32_t m = cdfg_get_node(g, port, DfgPort_STRSON); m; m = cdfg_get_node(g, m, DfgPort_STRSON))
        cast_dim_chain(g, cdfg_get_node(g, m, DfgPort_DIMNODE));
}

void castwalk_expr(CdfgGraph *g, int32_t first);

bool is_allocation(const char *name) {
    return name && (!std::strcmp(name, "malloc") || !std::strcmp(name, "calloc") || !std::strcmp(name, "realloc"));
}

// The condition of a conditional: its variable gets the plain cast, or,
// without one, the operands of the operation it is.
void cast_condition(CdfgGraph *g, int32_t op) {
    int32_t operand = cdfg_get_node(g, op, DfgOpe_COND);
    if (!cast_in(g, cast_target(g, operand), op, DfgOpe_COND) && cdfg_kind(g, operand) == DFG_OPERATION)
        cast_condition(g, operand);
}

// What a branch of a conditional is in the simulation program: a plain C
// value, an object of one of the run-time's classes, or an expression value
// of the run-time (the result of its operators).
enum class Branch { PlainInt, PlainFloat, Fixed, Int, UInt, Value, Unknown };

Branch class_of_text(const char *text) {
    if (!text) return Branch::Unknown;
    if (!std::strcmp(text, "bvn_Fixed")) return Branch::Fixed;
    if (!std::strcmp(text, "bvn_Int")) return Branch::Int;
    if (!std::strcmp(text, "bvn_UInt")) return Branch::UInt;
    return Branch::Unknown;
}

bool is_object(Branch b) { return b == Branch::Fixed || b == Branch::Int || b == Branch::UInt; }

Branch plain_of(const ExprType &t) {
    return sim_valtype_is_float(t.valtype) ? Branch::PlainFloat : Branch::PlainInt;
}

Branch branch_class(CdfgGraph *g, int32_t chain);

// The class of the conditional's own type: what its branches become.
Branch conditional_class(CdfgGraph *g, int32_t op) {
    ExprType t;
    cdx_expr_type(g, op, &t);
    return class_of_text(sim_type_text_of(t.valtype, t.sign));
}

// Whether the two branches give a conditional C++ accepts with the class
// the C type asks for; then the class it yields, else Unknown.
Branch joined_class(Branch l, Branch r, Branch want) {
    auto takes = [&](Branch other) {
        return other == want || other == Branch::Value || other == Branch::PlainInt ||
               (other == Branch::PlainFloat && want != Branch::Fixed);
    };
    if (l == want && takes(r)) return want;
    if (r == want && takes(l)) return want;
    if (l == Branch::Value && r == Branch::Value) return Branch::Value;
    bool plain_l = l == Branch::PlainInt || l == Branch::PlainFloat;
    bool plain_r = r == Branch::PlainInt || r == Branch::PlainFloat;
    if (plain_l && plain_r) return l == Branch::PlainFloat || r == Branch::PlainFloat ? Branch::PlainFloat : Branch::PlainInt;
    return Branch::Unknown;
}

Branch branch_class(CdfgGraph *g, int32_t chain) {
    int32_t n = chain;
    while (n && cdfg_kind(g, n) == DFG_EDGE_PRESEDENCE) n = cdfg_next(g, n);
    if (!n) return Branch::Unknown;
    // "(temp = call)", a converted function's result through its temporary
    // (the slot names the assignment, its target stands before it): the
    // temporary's class.
    if (cdfg_kind(g, n) == DFG_EDGE_BLOCKING || cdfg_kind(g, n) == DFG_EDGE_NONBLOCKING) {
        int32_t target = cdfg_prev(g, n);
        return target && sim_is_var(cdfg_kind(g, target)) ? branch_class(g, target) : Branch::Unknown;
    }
    ExprType t;
    cdx_expr_type(g, n, &t);
    if (t.pointer_depth > 0 || t.valtype == DECL_VALTYPE_STRUCT) return Branch::Unknown;
    int32_t kind = cdfg_kind(g, n);
    if (kind == DFG_SPEC) {
        Branch b = class_of_text(cdfg_get_string(g, n, DfgSpec_TYPESTR));
        return b == Branch::Unknown ? plain_of(t) : b;
    }
    if (kind == DFG_INPUT_CONST) return plain_of(t);
    if (sim_is_var(kind)) {
        int32_t inner = sim_innermost_member(g, n);
        if (cdfg_kind(g, inner) == DFG_FUNC_CALL) return Branch::Unknown;
        int32_t decl = cdfg_get_node(g, inner, DfgPort_DECL);
        if (!decl) return Branch::Unknown;
        Branch b = class_of_text(cdfg_get_string(g, decl, CfgDecl_TYPESTR));
        return b == Branch::Unknown ? plain_of(t) : b;
    }
    if (kind != DFG_OPERATION) return Branch::Unknown;
    int type = cdfg_get_int(g, n, DfgOpe_TYPE);
    if (type == CALC_Not || (type >= CALC_Les && type <= CALC_NotEq) || type == CALC_LogAnd || type == CALC_LogOr)
        return Branch::PlainInt; // the run-time's comparisons give a bool
    if (type == CALC_LogCond) {
        Branch want = conditional_class(g, n);
        Branch joined = joined_class(branch_class(g, cdfg_get_node(g, n, DfgOpe_LEFT)),
                                     branch_class(g, cdfg_get_node(g, n, DfgOpe_RIGHT)), want);
        return joined == Branch::Unknown ? want : joined;
    }
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
        int32_t side = cdfg_get_node(g, n, attr);
        if (!side) continue;
        Branch b = branch_class(g, side);
        if (b == Branch::Unknown) return Branch::Unknown;
        if (is_object(b) || b == Branch::Value) return Branch::Value;
    }
    return plain_of(t);
}

// Whether a branch is an object of the run-time's classes that no variable
// holds: a conditional's result or a cast to a class.
bool is_temporary_object(CdfgGraph *g, int32_t chain) {
    int32_t n = chain;
    while (n && cdfg_kind(g, n) == DFG_EDGE_PRESEDENCE) n = cdfg_next(g, n);
    if (!n) return false;
    if (cdfg_kind(g, n) == DFG_SPEC) return is_object(class_of_text(cdfg_get_string(g, n, DfgSpec_TYPESTR)));
    return cdfg_kind(g, n) == DFG_OPERATION && cdfg_get_int(g, n, DfgOpe_TYPE) == CALC_LogCond;
}

// Puts a cast to the class's type in front of the branch in the
// conditional's slot, the branch in parentheses.
void cast_branch(CdfgGraph *g, int32_t op, int32_t attr, const ExprType &t) {
    int32_t branch = cdfg_get_node(g, op, attr);
    // An assignment (a converted call's result taken into its temporary,
    // "t = f(x)") is written from its target, which its edge reaches
    // backwards: the parentheses go in front of the target.
    if (cdfg_kind(g, branch) == DFG_EDGE_BLOCKING || cdfg_kind(g, branch) == DFG_EDGE_NONBLOCKING)
        branch = sim_statement_head(g, branch);
    if (cdfg_kind(g, branch) != DFG_EDGE_PRESEDENCE) {
        int32_t paren = cdx_create_node_like(g, DFG_EDGE_PRESEDENCE, branch);
        cdfg_set_next(g, paren, branch);
        cdfg_set_prev(g, branch, paren);
        branch = paren;
    }
    int32_t cast = cdx_create_node_like(g, DFG_SPEC, branch);
    cdfg_set_int(g, cast, DfgSpec_VALTYPE, t.valtype);
    cdfg_set_int(g, cast, DfgSpec_SIGNED, t.sign);
    cdfg_set_string(g, cast, DfgSpec_TYPESTR, sim_type_text_of(t.valtype, t.sign));
    cdfg_set_node(g, op, attr, cast);
    cdfg_set_prev(g, cast, op);
    cdfg_set_next(g, cast, branch);
    cdfg_set_prev(g, branch, cast);
}

// The branches of a conditional stay simulated values: a plain cast would
// hand on one lane's number and the other lanes would lose their own
// values. Only where C++ finds no common class (an object of another class,
// a plain floating value beside an object, an expression value beside a
// plain number) the branches not of the conditional's class are converted
// to it.
void cast_cond_operands(CdfgGraph *g, int32_t op) {
    cast_condition(g, op);
    ExprType t;
    cdx_expr_type(g, op, &t);
    if (t.pointer_depth > 0 || t.valtype == DECL_VALTYPE_STRUCT) return;
    Branch want = conditional_class(g, op);
    Branch l = branch_class(g, cdfg_get_node(g, op, DfgOpe_LEFT));
    Branch r = branch_class(g, cdfg_get_node(g, op, DfgOpe_RIGHT));
    // Two branches of one class have that class in common, whatever the
    // C type says (a converted call's temporary on both sides).
    if (l == r && l != Branch::Unknown) return;
    if (joined_class(l, r, want) != Branch::Unknown) {
        // An object made on the spot (a nested conditional's result, a cast)
        // beside a plain number leaves C++ two ways to convert: the plain
        // branch gets the object's class.
        bool plain_l = l == Branch::PlainInt || l == Branch::PlainFloat;
        bool plain_r = r == Branch::PlainInt || r == Branch::PlainFloat;
        if (plain_l && is_object(r) && is_temporary_object(g, cdfg_get_node(g, op, DfgOpe_RIGHT)))
            cast_branch(g, op, DfgOpe_LEFT, t);
        else if (plain_r && is_object(l) && is_temporary_object(g, cdfg_get_node(g, op, DfgOpe_LEFT)))
            cast_branch(g, op, DfgOpe_RIGHT, t);
        return;
    }
    if (l != want) cast_branch(g, op, DfgOpe_LEFT, t);
    if (r != want) cast_branch(g, op, DfgOpe_RIGHT, t);
}

void cast_pointer_operands(CdfgGraph *g, int32_t op) {
    int type = cdfg_get_int(g, op, DfgOpe_TYPE);
    if (type >= CALC_Plus && type <= CALC_BitNot) return;
    if (type == CALC_LogCond) {
        cast_cond_operands(g, op);
        return;
    }
    int32_t left = cdfg_get_node(g, op, DfgOpe_LEFT), right = cdfg_get_node(g, op, DfgOpe_RIGHT);
    if (!left || !right) return;
    ExprType lt, rt;
    cdx_expr_type(g, left, &lt);
    cdx_expr_type(g, right, &rt);
    if (lt.pointer_depth > 0 && rt.pointer_depth == 0)
        cast_in(g, cast_target(g, right), op, DfgOpe_RIGHT);
    else if (lt.pointer_depth == 0 && rt.pointer_depth > 0)
        cast_in(g, cast_target(g, left), op, DfgOpe_LEFT);
}

void cast_operands(CdfgGraph *g, int32_t op) {
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) castwalk_expr(g, cdfg_get_node(g, op, attr));
}

void castwalk_expr(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            cast_operands(g, n);
            cast_pointer_operands(g, n);
        } else if (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING) {
            for (int32_t t = sim_statement_head(g, n); t && t != n; t = cdfg_next(g, t)) {
                if (cdfg_kind(g, t) == DFG_OPERATION) cast_operands(g, t);
                else if (sim_is_var(cdfg_kind(g, t))) cast_port_dims(g, t);
            }
        } else if (cdx_is_port_kind(kind)) {
            cast_port_dims(g, n);
        } else if (kind == DFG_FUNC_CALL) {
            bool allocation = is_allocation(cdfg_get_string(g, n, DfgFuncCall_NAME));
            for (int32_t arg = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
                castwalk_expr(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
                // A size held by a converted integer has no implicit conversion to size_t.
                if (allocation)
                    cast_in(g, cast_target(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL)), arg, DfgPortInfo_SIGNAL);
            }
        }
    }
}

void castwalk_oplist(CdfgGraph *g, int32_t first) {
    for (int32_t op = first; op; op = cdfg_next(g, op)) {
        castwalk_expr(g, cdfg_get_node(g, op, DfgOpeman_OPE));
        if (in_return) continue;
        cast_in(g, cast_target(g, cdfg_get_node(g, op, DfgOpeman_OPE)), op, DfgOpeman_OPE);
    }
}

void castwalk_decls(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        cast_dim_chain(g, cdfg_get_node(g, d, CfgDecl_DIMNODE));
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        if (cdfg_kind(g, init) == DFG_OPERATION) {
            castwalk_expr(g, init);
            continue;
        }
        for (int32_t i = init; i; i = cdfg_next(g, i)) {
            if (cdfg_kind(g, i) == CFG_MEMBER_LIST) {
                for (int32_t m = cdfg_get_node(g, i, 1); m; m = cdfg_next(g, m))
                    if (cdfg_kind(g, m) == CFG_MEMBER) castwalk_expr(g, cdfg_get_node(g, m, CfgMember_SIGNAL));
            } else if (cdfg_kind(g, i) == CFG_MEMBER) {
                castwalk_expr(g, cdfg_get_node(g, i, CfgMember_SIGNAL));
            }
        }
    }
}

void castwalk_stmts(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t kind = cdfg_kind(g, s);
        if (kind == CFG_STATE_BEGIN) {
            if (sim_first_directive_is(g, cdfg_get_node(g, s, CfgStateBegin_DIRECTIVE), "translate_off")) ++cast_depth;
            continue;
        }
        if (kind == CFG_STATE_END) {
            if (sim_first_directive_is(g, cdfg_get_node(g, s, kSimStateEndDirective), "translate_on")) --cast_depth;
            continue;
        }
        if (cast_depth > 0) continue;
        switch (kind) {
        case CFG_DECLARE_DEF: castwalk_decls(g, cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
        case CFG_STATE_DATAPATH: castwalk_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
        case CFG_RETURN:
            in_return = true;
            castwalk_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP));
            in_return = false;
            break;
        default:
            sim_statement_parts(
                g, s, true, [&](int32_t list) { castwalk_oplist(g, list); }, [&](int32_t body) { castwalk_stmts(g, body); });
        }
    }
}

} // namespace

int sim_insert_index_casts(CdfgGraph *g, InfoTable *info) {
    sim_for_converted_functions(g, info, [&](int32_t f, const char *) {
        castwalk_stmts(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        castwalk_decls(g, cdfg_get_node(g, f, CfgFunc_DECLARE));
    });
    return 0;
}
