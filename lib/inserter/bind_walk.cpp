// The binding walk over converted functions: bind statements and the stack
// push at the start of each, then every call rewritten to the run-time's
// math library, wrapped for unconverted code, bound as an allocation or
// followed by a stack pop; casts retyped; products and quotients announced.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "sim_bind.h"
#include "sim_directive.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_retype.h"
#include "sim_walk_util.h"

// Rewrites calls, casts and products in converted functions so that a simulation can follow the
// fixed-point values. sim_bind_functions picks the functions, inserts binds and the stack push,
// then hands the body to sim_bindwalk_stmts, which passes operation lists to sim_bindwalk_oplist
// and, through it, expressions to sim_bindwalk_expr. Calls end in visit_call, which chooses one
// treatment for each. New statements are placed relative to sim_bind_current_op, so that global
// must name the enclosing operation before an expression is walked.
int32_t sim_bind_current_op = 0;
// Set when the walk enters a datapath and not cleared on leaving it, so it still names the last
// datapath while a later return expression is walked.
int32_t sim_bind_current_datapath = 0;
// A counter and not a flag: two translate_off marks need two translate_on marks before calls are
// handled again. Only visit_call tests it here, and nothing in the walk resets it between
// functions, so the marks have to balance.
int sim_bind_translate_off_depth = 0;

namespace {

// The record of the assigned variable when it is a floating-point scalar
// (not a pointer, not a struct): the variable node, else 0.
int32_t floating_target(CdfgGraph *g, int32_t node, const SimDeclRecord **record) {
    // The search climbs from any node inside the statement to its top, then down to the innermost
    // member, so for s.a = x * y it is the record of a that decides, while the node returned is
    // the head s with its members still attached.
    int32_t head = sim_statement_head(g, node);
    if (!sim_is_var(cdfg_kind(g, head))) return 0;
    const SimDeclRecord *r = sim_record_of(g, cdfg_get_node(g, sim_innermost_member(g, head), DfgPort_DECL));
    if (!r || r->is_float != 1) return 0;
    if (record) *record = r;
    return head;
}

} // namespace

int32_t sim_statement_head(CdfgGraph *g, int32_t node) { return cdx_top_operation(g, node); }

// Works on a copy because the original variable stays in its own statement. The new member hangs
// behind the innermost existing one: s.a with member varNo gives s.a.varNo, and the links are set
// in both directions.
int32_t sim_member_extended_copy(CdfgGraph *g, int32_t var, const char *member) {
    int32_t copy = cdx_copy_port(g, var);
    int32_t last = sim_innermost_member(g, copy);
    int32_t m = cdx_create_node_like(g, DFG_INPUT_VAR, 0);
    cdfg_set_string(g, m, DfgPort_NAME, member);
    cdfg_set_node(g, last, DfgPort_STRSON, m);
    cdfg_set_node(g, m, DfgPort_STRPARENT, last);
    return copy;
}

namespace {

int32_t port_info_of(CdfgGraph *g, int32_t signal) {
    int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, 0);
    // An argument signal is a chain of its own. A leftover next link would pull the nodes that
    // followed the signal in its old place into the argument.
    cdfg_set_next(g, signal, 0);
    cdfg_set_node(g, info, DfgPortInfo_SIGNAL, signal);
    cdfg_set_prev(g, signal, info);
    return info;
}

// Keeps the back links of the argument list: the first argument points back to the call, each
// later one to the argument before it. The signal is relinked, not copied, so pass a node that is
// not in use elsewhere.
void append_argument(CdfgGraph *g, int32_t call, int32_t signal) {
    int32_t info = port_info_of(g, signal);
    int32_t list = cdfg_get_node(g, call, DfgFuncCall_ARGLIST);
    if (!list) {
        cdfg_set_node(g, call, DfgFuncCall_ARGLIST, info);
        cdfg_set_prev(g, info, call);
    } else {
        int32_t last = cdx_chain_last(g, list);
        cdfg_set_next(g, last, info);
        cdfg_set_prev(g, info, last);
    }
}

int32_t decimal(CdfgGraph *g, int value) { return cdx_create_const(g, nullptr, value, 3, 0, 0, 0); }

} // namespace

// Builds __bvnsim_calcResultVar(target.varNo, rounding) as a statement of its own. The call has to
// be wrapped in an operation before sim_insert_stmts can place it at sim_bind_current_op, so this
// works only during a walk that has set that global.
void sim_insert_result_var_call(CdfgGraph *g, int32_t target_port, int rounding) {
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, 0);
    cdfg_set_string(g, call, DfgFuncCall_NAME, "__bvnsim_calcResultVar");
    append_argument(g, call, sim_member_extended_copy(g, target_port, "varNo"));
    append_argument(g, call, decimal(g, rounding));
    int32_t op = cdx_wrap_operation(g, call, 0);
    sim_insert_stmts(g, sim_bind_current_op, op, 0);
}

// ---- Math calls ---------------------------------------------------------------------------

namespace {

// The rows with a replacement must stay together at the front, since float_variant searches only
// that part. A row with nullptr marks a known function that has no counterpart: it causes a
// warning and the call keeps its name.
const SimMathRow kMathTable[] = {
    {"fabs", "bvnMath_fabs"},   {"pow", "bvnMath_pow"},     {"ldexp", "bvnMath_ldexp"}, {"modf", "bvnMath_modf"},
    {"frexp", "bvnMath_frexp"}, {"fmod", "bvnMath_fmod"},   {"sqrt", "bvnMath_sqrt"},   {"exp", "bvnMath_exp"},
    {"log10", "bvnMath_log10"}, {"log", "bvnMath_log"},     {"sin", "bvnMath_sin"},     {"cos", "bvnMath_cos"},
    {"tan", "bvnMath_tan"},     {"asin", "bvnMath_asin"},   {"acos", "bvnMath_acos"},   {"atan", "bvnMath_atan"},
    {"atan2", "bvnMath_atan2"}, {"sinh", "bvnMath_sinh"},   {"cosh", "bvnMath_cosh"},   {"tanh", "bvnMath_tanh"},
    {"floor", "bvnMath_floor"}, {"ceil", "bvnMath_ceil"},
    {"atof", nullptr},          {"acosf", nullptr},         {"acosh", nullptr},         {"acosl", nullptr},
    {"asinf", nullptr},         {"asinh", nullptr},         {"asinl", nullptr},         {"atan2f", nullptr},
    {"atan2l", nullptr},        {"atanf", nullptr},         {"atanh", nullptr},         {"atanl", nullptr},
    {"cbrt", nullptr},          {"cbrtf", nullptr},         {"cbrtl", nullptr},         {"ceilf", nullptr},
    {"ceill", nullptr},         {"cosf", nullptr},          {"cosl", nullptr},          {"cpow", nullptr},
    {"cpowf", nullptr},         {"cpowl", nullptr},         {"ctan", nullptr},          {"ctanf", nullptr},
    {"ctanl", nullptr},         {"drem", nullptr},          {"fabsf", nullptr},         {"fabsl", nullptr},
    {"floorf", nullptr},        {"floorl", nullptr},        {"frexpf", nullptr},        {"frexpl", nullptr},
    {"ldexpf", nullptr},        {"ldexpl", nullptr},        {"modff", nullptr},         {"moffl", nullptr},
    {"powf", nullptr},          {"powl", nullptr},          {"hypot", nullptr},         {"sinf", nullptr},
    {"sinl", nullptr},          {"sqrtf", nullptr},         {"sqrtl", nullptr},         {"tanf", nullptr},
    {"tanl", nullptr},          {"strtod", nullptr},        {"strtof", nullptr},        {"strtold", nullptr},
};

// Must equal the number of leading rows that have a replacement. If it is too small, float
// spellings of the last supported functions are no longer found; if too large, float_variant can
// return a row without a replacement.
constexpr int kSupported = 22;

// The float spellings of the supported functions are converted by every
// back end like their double functions, so the simulation computes them as
// the output will.
const SimMathRow *float_variant(const char *name) {
    const char *base = cdx_math_double_name(name);
    if (!base) return nullptr;
    for (int i = 0; i < kSupported; ++i)
        if (!std::strcmp(base, kMathTable[i].name)) return &kMathTable[i];
    return nullptr;
}

} // namespace

// Matches the exact spelling and also returns rows whose replacement is null, so a caller has to
// test that field before using it.
const SimMathRow *sim_math_lookup(const char *name) {
    if (!name) return nullptr;
    for (const SimMathRow &row : kMathTable)
        if (!std::strcmp(row.name, name)) return &row;
    return nullptr;
}

// Returns 1 only when the call was renamed. No name, an unlisted name and a listed one without a
// replacement all give 0, and visit_call then goes on to treat the call like any other.
int sim_math_rewrite(CdfgGraph *g, int32_t call) {
    const char *name = cdfg_get_string(g, call, DfgFuncCall_NAME);
    if (!name) return 0;
    // The float spelling is tried first because names such as sqrtf also have a row of their own
    // without a replacement. Looking them up directly would end in the warning instead of
    // bvnMath_sqrt.
    const SimMathRow *row = float_variant(name);
    if (!row) row = sim_math_lookup(name);
    if (!row) return 0;
    if (!row->replacement) {
        std::printf("selvik Warning : standard support func '%s'\n", name);
        return 0;
    }
    // Compared with the row's name, not the call's, so a float spelling that was mapped to the tan
    // row gets the extra argument too.
    bool is_tan = !std::strcmp(row->name, "tan");
    cdfg_set_string(g, call, DfgFuncCall_NAME, row->replacement);
    int32_t target = floating_target(g, call, nullptr);
    // The result's widths go behind the user's arguments, integer width first and for tan only.
    // With a floating target y, tan(x) becomes bvnMath_tan(x, y.i_width, y.f_width) and sin(x)
    // becomes bvnMath_sin(x, y.f_width). Without such a target the widths are the constant 0.
    if (is_tan) append_argument(g, call, target ? sim_member_extended_copy(g, target, "i_width") : decimal(g, 0));
    append_argument(g, call, target ? sim_member_extended_copy(g, target, "f_width") : decimal(g, 0));
    return 1;
}

// ---- Calls into unconverted code --------------------------------------------------------

namespace {

// Calls to these names keep their arguments as written: no shadow statements and no casts are
// added.
const char *const kNeverWrapped[] = {"free",          "__bvn_writeFixed", "__bvn_writeInt", "__bvn_writeUInt",
                                     "__bvn_readFixed", "__bvn_readInt",    "__bvn_readUInt"};

// A structure for which this holds is passed as it is: sim_wrap_unconverted_call neither inserts
// shadow statements for it nor casts it.
bool stays_floating(CdfgGraph *g, int32_t decl, const SimDeclRecord *r) {
    return cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT && r->floating_call && r->shift_mode == 3;
}

bool contains(const std::vector<int32_t> &list, int32_t decl) {
    for (int32_t d : list)
        if (d == decl) return true;
    return false;
}

// The duplicate of a typedef or struct node under the user's own name.
int32_t user_type_copy(CdfgGraph *g, int32_t node, int32_t name_attr, bool cut_at_colon) {
    // The rename is done on a duplicate because other declarations may refer to the same type node
    // and must keep the converted name.
    int32_t copy = cdfg_duplicate_node(g, node);
    const char *name = cdfg_get_string(g, copy, name_attr);
    if (name && !std::strncmp(name, "_bvn_", 5)) {
        std::string s(name + 5);
        if (cut_at_colon) {
            // With cut_at_colon, "_bvn_point:12" has its colon at 10, is cut to "_bvn_point" and
            // ends as "point". The prefix holds no colon, so the cut text has at least five
            // characters and substr(5) stays in range. A name without the prefix is left whole,
            // colon included.
            size_t colon = std::string(name).find(':');
            if (colon != std::string::npos) s = std::string(name, colon).substr(5);
        }
        cdfg_set_string(g, copy, name_attr, s.c_str());
    }
    return copy;
}

} // namespace

// Returns the head of a new chain that stands in for var; the caller must link it where var was. A
// plain scalar x becomes a cast to its own type in front of x, a scalar pointer additionally goes
// through getadr(), and a structure goes through _BVNSIM_SttGetAddr.
int32_t sim_make_arg_cast(CdfgGraph *g, int32_t var) {
    ExprType t;
    cdx_var_type(g, var, &t);
    int32_t cast = cdx_create_node_like(g, DFG_SPEC, var);
    cdfg_set_int(g, cast, DfgSpec_VALTYPE, t.valtype);
    cdfg_set_int(g, cast, DfgSpec_SIGNED, t.sign);
    cdfg_set_int(g, cast, DfgSpec_POINTERCNT, t.pointer_depth);
    // The node the cast is placed in front of: the variable itself, or for a structure the address
    // call that now encloses it.
    int32_t follower = var;
    if (t.valtype == DECL_VALTYPE_STRUCT) {
        int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, var);
        cdfg_set_string(g, call, DfgFuncCall_NAME, "_BVNSIM_SttGetAddr");
        int32_t void_ptr = cdx_create_node_like(g, DFG_SPEC, var);
        cdfg_set_int(g, void_ptr, DfgSpec_VALTYPE, DECL_VALTYPE_VOID);
        cdfg_set_int(g, void_ptr, DfgSpec_POINTERCNT, 1);
        cdfg_set_next(g, void_ptr, var);
        cdfg_set_prev(g, var, void_ptr);
        // The address function receives a void pointer, so a structure passed by value needs its
        // address taken, while a pointer already is one.
        if (t.pointer_depth == 0) cdfg_set_int(g, var, DfgPort_ADDRFLG, 1);
        // Linked by hand because append_argument clears the signal's next link, which would cut
        // var off from the void pointer cast in front of it.
        int32_t info = cdx_create_node_like(g, DFG_PORT_INFO, 0);
        cdfg_set_node(g, info, DfgPortInfo_SIGNAL, void_ptr);
        cdfg_set_prev(g, void_ptr, info);
        cdfg_set_node(g, call, DfgFuncCall_ARGLIST, info);
        cdfg_set_prev(g, info, call);
        // The typedef wins when both are known, so the cast names the type by its typedef. In
        // either case the name is the one without the prefix, as unconverted code knows it.
        if (t.typedef_link) {
            cdfg_set_node(g, cast, DfgSpec_TYPEDEFLINK, user_type_copy(g, t.typedef_link, CfgDecl_NAME, false));
        } else if (t.struct_node) {
            int32_t s = user_type_copy(g, t.struct_node, CfgStruct_TAGNAME, true);
            cdfg_set_node(g, cast, DfgSpec_STRUCTNODE, s);
            cdfg_set_prev(g, s, cast);
        }
        follower = call;
    } else if (t.pointer_depth > 0) {
        int32_t inner = sim_innermost_member(g, var);
        std::string name = cdfg_get_string(g, inner, DfgPort_NAME) ? cdfg_get_string(g, inner, DfgPort_NAME) : "";
        // With the address flag, &x becomes x.getadr(), and the flag is cleared since getadr()
        // already yields the address. Otherwise the variable is itself a pointer, and p becomes
        // p->getadr().
        if (cdfg_get_int(g, inner, DfgPort_ADDRFLG)) {
            cdfg_set_int(g, inner, DfgPort_ADDRFLG, 0);
            name += ".getadr()";
        } else {
            name += "->getadr()";
        }
        cdfg_set_string(g, inner, DfgPort_NAME, name.c_str());
    }
    cdfg_set_next(g, cast, follower);
    cdfg_set_prev(g, follower, cast);
    return cast;
}

// Prepares the arguments for a callee that knows only the user's own types. Values are copied to
// the shadow, copied back where the callee could have written through a pointer, and the argument
// itself is replaced by a cast.
void sim_wrap_unconverted_call(CdfgGraph *g, int32_t call) {
    const char *name = cdfg_get_string(g, call, DfgFuncCall_NAME);
    if (name)
        for (const char *n : kNeverWrapped)
            if (!std::strcmp(name, n)) return;
    // Declarations already handled for this call. In f(p, p) both arguments are cast, but p is
    // copied to its shadow once and back once.
    std::vector<int32_t> sent, returned;
    int32_t op = sim_bind_current_op;
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
        for (int32_t n = cdfg_get_node(g, arg, DfgPortInfo_SIGNAL); n;) {
            if (!sim_is_var(cdfg_kind(g, n))) {
                n = cdfg_next(g, n);
                continue;
            }
            int32_t d = cdfg_get_node(g, n, DfgPort_DECL);
            const SimDeclRecord *r = sim_record_of(g, d);
            // A variable without a record has no simulated counterpart to convert, so it is passed
            // on unchanged.
            if (!r) {
                n = cdfg_next(g, n);
                continue;
            }
            ExprType t;
            cdx_var_type(g, n, &t);
            bool is_struct = cdfg_get_int(g, d, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
            bool floating = stays_floating(g, d, r);
            // A scalar passed by value needs no shadow, as the cast alone delivers its value.
            // Structures are sent even by value.
            if (!contains(sent, d)) {
                sent.push_back(d);
                if (is_struct && !floating)
                    sim_insert_shadow_stmts(g, d, op, 0, 0);
                else if (!is_struct && t.pointer_depth > 0)
                    sim_insert_to_shadow(g, d, op, 0);
            }
            // Only pointers are copied back: a callee cannot change the caller's variable through
            // an argument passed by value.
            if (t.pointer_depth > 0 && !contains(returned, d)) {
                returned.push_back(d);
                if (!is_struct)
                    sim_insert_from_shadow(g, d, op, 1, 1);
                else if (!floating)
                    sim_insert_shadow_stmts(g, d, op, 1, 1);
            }
            if (floating) {
                n = cdfg_next(g, n);
                continue;
            }
            // Both neighbours must be read before sim_make_arg_cast, which overwrites the back
            // link of n with the new node in front of it.
            int32_t before = cdfg_prev(g, n);
            int32_t after = cdfg_next(g, n);
            int32_t cast = sim_make_arg_cast(g, n);
            // Something already stands in front of the variable inside the argument, for example
            // the user's own cast. The new cast is spliced in behind it, and the rest of this
            // argument is not examined; the outer loop goes on with the next one.
            if (before && cdfg_kind(g, before) != DFG_PORT_INFO) {
                cdfg_set_next(g, before, cast);
                cdfg_set_prev(g, cast, before);
                break;
            }
            cdfg_set_node(g, arg, DfgPortInfo_SIGNAL, cast);
            cdfg_set_prev(g, cast, arg);
            n = after;
        }
    }
}

// ---- The walk ------------------------------------------------------------------------------

namespace {

void visit_call(CdfgGraph *g, int32_t call) {
    if (sim_bind_translate_off_depth > 0) return;
    // Arguments come first so that nested calls are treated before the outer one, and so that the
    // nodes added to the outer call are not walked themselves.
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg))
        sim_bindwalk_expr(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
    if (sim_math_rewrite(g, call)) return;
    // A definition in the graph decides the treatment: a converted callee only needs the stack
    // pop, while a call whose directive keeps it in floating point is wrapped. A user's own malloc
    // with a body therefore lands here and not among the allocations below.
    int32_t def = cdfg_jump(g, call);
    if (def && cdfg_kind(g, def) == CFG_FUNCTION) {
        if (cdx_has_unmodule_float(g, cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE)))
            sim_wrap_unconverted_call(g, call);
        else
            sim_insert_stt_pop(g, sim_bind_current_op);
        return;
    }
    const char *name = cdfg_get_string(g, call, DfgFuncCall_NAME);
    if (name && (!std::strcmp(name, "malloc") || !std::strcmp(name, "calloc") || !std::strcmp(name, "realloc"))) {
        sim_dyn_int_args(g, call);
        sim_dyn_bind(g, call);
        return;
    }
    // Reached by whatever has no function body in the graph, including math functions such as cbrt
    // that only drew the warning.
    sim_wrap_unconverted_call(g, call);
}

// Runs for each product and quotient in an expression, not once for a statement: a = b * c + d / e
// announces a twice, once for each operation.
void result_var_rule(CdfgGraph *g, int32_t operation) {
    int type = cdfg_get_int(g, operation, DfgOpe_TYPE);
    if (type != CALC_Mul && type != CALC_Div) return;
    const SimDeclRecord *r = nullptr;
    int32_t head = floating_target(g, operation, &r);
    if (!head) return;
    ExprType t;
    cdx_var_type(g, head, &t);
    // floating_target tests only the is_float field of the record, so pointers and structures are
    // turned away here by the type of the assigned expression.
    if (t.pointer_depth != 0 || t.valtype == DECL_VALTYPE_STRUCT) return;
    sim_insert_result_var_call(g, head, r->rnd_mode);
}

void walk_list_of(CdfgGraph *g, int32_t holder, int32_t attr) { sim_bindwalk_oplist(g, cdfg_get_node(g, holder, attr)); }

} // namespace

void sim_bindwalk_expr(CdfgGraph *g, int32_t first_node) {
    for (int32_t n = first_node; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_OPERATION:
            // Operands before the operation itself, so for a nested product the inner one is
            // announced before the outer one.
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) sim_bindwalk_expr(g, cdfg_get_node(g, n, attr));
            result_var_rule(g, n);
            break;
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_VAR:
            // The variable needs no change, but its index expressions can hold calls, as in
            // a[f(i)].
            for (int32_t d = cdfg_get_node(g, n, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                sim_bindwalk_expr(g, cdfg_get_node(g, d, DfgDim_NODE));
            break;
        case DFG_FUNC_CALL: visit_call(g, n); break;
        case DFG_SIZEOF: sim_bindwalk_expr(g, cdfg_get_node(g, n, DfgSizeof_OPE)); break;
        case DFG_SPEC: sim_retype_cast(g, n); break;
        default: break;
        }
    }
}

void sim_bindwalk_oplist(CdfgGraph *g, int32_t first_operation) {
    for (int32_t op = first_operation; op;) {
        // Statements inserted behind the operation are not visited again.
        int32_t next = cdfg_next(g, op);
        if (cdfg_kind(g, op) == DFG_MANAGE_OPERATION) {
            // Must be set before the expression is walked, since every statement inserted on its
            // behalf is placed relative to this operation.
            sim_bind_current_op = op;
            sim_bindwalk_expr(g, cdfg_get_node(g, op, DfgOpeman_OPE));
        }
        op = next;
    }
}

// Walks a statement chain in source order, which matters for the translate_off and translate_on
// marks: they affect the calls that come after them in the walk.
void sim_bindwalk_stmts(CdfgGraph *g, int32_t first_statement) {
    for (int32_t s = first_statement; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: sim_insert_decl_binds(g, s, cdfg_get_node(g, s, CfgDeclDef_DECL), 0); break;
        case CFG_STATE_BEGIN:
            if (sim_first_directive_is(g, cdfg_get_node(g, s, CfgStateBegin_DIRECTIVE), "translate_off"))
                ++sim_bind_translate_off_depth;
            break;
        case CFG_STATE_END:
            if (sim_first_directive_is(g, cdfg_get_node(g, s, kSimStateEndDirective), "translate_on"))
                --sim_bind_translate_off_depth;
            break;
        case CFG_STATE_DATAPATH:
            sim_bind_current_datapath = s;
            walk_list_of(g, s, CfgDatapath_OPELIST);
            break;
        case CFG_RETURN: walk_list_of(g, s, CfgReturn_EXP); break;
        default:
            // For the remaining kinds, sim_statement_parts hands out the operation lists and the
            // nested bodies; bodies come back to this function, so nesting is followed to any
            // depth.
            sim_statement_parts(
                g, s, true, [&](int32_t list) { sim_bindwalk_oplist(g, list); },
                [&](int32_t body) { sim_bindwalk_stmts(g, body); });
        }
    }
}

void sim_bind_functions(CdfgGraph *g, InfoTable *info, const char *file_name, int32_t first_element) {
    for (int32_t f = first_element; f; f = cdfg_next(g, f)) {
        if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
        // The scope is global state for declaration lookups. It has to match the function being
        // worked on and is cleared after the loop.
        cdx_set_decl_scope(f);
        const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
        // Only functions listed in the table for this file are converted and get the full walk;
        // others, apart from _main, stay untouched.
        if (name && inf_has_function(info, name, file_name)) {
            sim_insert_decl_binds(g, f, cdfg_get_node(g, f, CfgFunc_DECLARE), 0);
            sim_insert_decl_binds(g, f, cdfg_get_node(g, f, CfgFunc_ARGLIST), 1);
            sim_insert_stt_push(g, f);
            sim_bindwalk_stmts(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        } else if (name && !std::strcmp(name, "_main")) {
            // _main gets binds for its declarations and the push, but its statements are not
            // walked. The naming mode is global and must return to 0, or the functions after it
            // would be bound under it.
            sim_bind_naming_mode = 1;
            sim_insert_decl_binds(g, f, cdfg_get_node(g, f, CfgFunc_DECLARE), 0);
            sim_insert_stt_push(g, f);
            sim_bind_naming_mode = 0;
        }
    }
    cdx_set_decl_scope(0);
}
