// The fragments the test bench is assembled from: references to the port
// copies, counted index loops, the statements (bind, address pair, pointer
// assignment, read from a data file, shadow transfer, evaluation call, file
// opening) and the functions into which the statements of a $global port
// are wrapped in the global's own file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "model.h"
#include "sim_model_index.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

// The index variables are named by this prefix, an underscore and the loop's number.
// sim_model_index_loops gives the same prefix to the loop maker and to the index text, so both
// must come from this constant.
const char kLoopPrefix[] = "c$";
// For statements placed in the model main, where fp1 and fp2 are in scope. The functions made for
// a $global entry to evaluate it take no files, so they return -1 instead and their caller runs
// this text.
const char kEvalFailModel[] = "if( evRet != 0 ){ __bvnsim_error = -1; fclose(fp1); fclose(fp2); return -1; }";

// Holders can be linked one behind another, which lets a single datapath carry an operation and
// the check that follows it.
int32_t holder(CdfgGraph *g, int32_t operation) {
    int32_t h = cdx_create_node_like(g, DFG_MANAGE_OPERATION, 0);
    sim_model_hang(g, h, DfgOpeman_OPE, operation);
    return h;
}

int32_t datapath(CdfgGraph *g, int32_t holders) {
    int32_t d = cdx_create_node_like(g, CFG_STATE_DATAPATH, 0);
    sim_model_hang(g, d, CfgDatapath_OPELIST, holders);
    return d;
}

// The name is raw C text, not necessarily an identifier: a whole argument list such as "fp1, fp2,
// sysTurn" or a complete if statement travels through the graph as one node.
int32_t text_var(CdfgGraph *g, const char *kind_text, int32_t kind) {
    int32_t v = cdx_create_node_like(g, kind, 0);
    cdfg_set_string(g, v, DfgPort_NAME, kind_text);
    return v;
}

int32_t number(CdfgGraph *g, int value) {
    return cdx_create_const(g, std::to_string(value).c_str(), value, 10, 32, 0, 0);
}

// An argument holding the chain from `first`.
int32_t argument(CdfgGraph *g, int32_t first) {
    int32_t a = cdx_create_node_like(g, DFG_PORT_INFO, 0);
    sim_model_hang(g, a, DfgPortInfo_SIGNAL, first);
    return a;
}

// The name may begin with an assignment, as in "sysRet = fread", so that the result is stored
// without building an assignment edge. An argument that is already a DFG_PORT_INFO is linked as it
// is and others get a wrapper; an empty list leaves the argument attribute 0.
int32_t call(CdfgGraph *g, const std::string &name, const std::vector<int32_t> &args) {
    int32_t c = cdx_create_node_like(g, DFG_FUNC_CALL, 0);
    cdfg_set_string(g, c, DfgFuncCall_NAME, name.c_str());
    int32_t first = 0, last = 0;
    for (int32_t a : args) {
        int32_t pi = cdfg_kind(g, a) == DFG_PORT_INFO ? a : argument(g, a);
        if (last) cdfg_insert_after(g, last, pi);
        else first = pi;
        last = pi;
    }
    sim_model_hang(g, c, DfgFuncCall_ARGLIST, first);
    return c;
}

// A `(void *)` cast in front of the operand chain.
int32_t void_cast(CdfgGraph *g, int32_t operand) {
    int32_t s = cdx_create_node_like(g, DFG_SPEC, 0);
    cdfg_set_int(g, s, DfgSpec_VALTYPE, DECL_VALTYPE_VOID);
    cdfg_set_int(g, s, DfgSpec_POINTERCNT, 1);
    cdfg_insert_after(g, s, operand);
    return s;
}

// Tells the callers whether the reference already yields an address; they set the address flag
// only when it does not.
bool has_pointer_depth(CdfgGraph *g, int32_t ref) {
    ExprType t;
    cdx_expr_type(g, ref, &t);
    return t.pointer_depth > 0;
}

// A copy of a reference chain.
int32_t copy_ref(CdfgGraph *g, int32_t ref) { return cdx_copy_port(g, ref); }

// Links left, edge and right as neighbours in both directions. Both operands must be fresh nodes,
// since their links are overwritten; the callers pass copies or new references.
int32_t assignment(CdfgGraph *g, int32_t left, int32_t right) {
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, 0);
    cdfg_set_next(g, left, edge);
    cdfg_set_prev(g, edge, left);
    cdfg_set_next(g, edge, right);
    cdfg_set_prev(g, right, edge);
    int32_t h = cdx_create_node_like(g, DFG_MANAGE_OPERATION, 0);
    // Set directly and not through sim_model_hang, which would replace the edge's prev, the left
    // operand, by the holder.
    cdfg_set_node(g, h, DfgOpeman_OPE, edge);
    return datapath(g, h);
}

// The size is left as a sizeof text for the generated C, so the compiler that builds the test
// bench settles it and not the machine this tool runs on.
const char *size_text(int valtype) {
    switch (valtype) {
    case DECL_VALTYPE_CHAR: return "sizeof(char)";
    case 3: // short return "sizeof(short)";
    case DECL_VALTYPE_LONG: return "sizeof(long)";
    case DECL_VALTYPE_LONGLONG: return "sizeof(long long)";
    // The profiling run records a bool in its own size; a read of an int would run past the copy.
    case DECL_VALTYPE_BOOL: return "sizeof(_Bool)";
    case DECL_VALTYPE_FLOAT: return "sizeof(float)";
    case DECL_VALTYPE_DOUBLE: return "sizeof(double)";
    case 11: // long double return "sizeof(long double)";
    default: return "sizeof(int)";
    }
}

// The body may be 0, which gives an empty block. The end is appended after the body because it has
// to be the last node of the chain, and the two jumps let either bracket find the other.
int32_t block_of(CdfgGraph *g, int32_t body) {
    int32_t begin = cdx_create_node_like(g, CFG_STATE_BEGIN, 0);
    int32_t end = cdx_create_node_like(g, CFG_STATE_END, 0);
    cdfg_set_jump(g, begin, end);
    cdfg_set_jump(g, end, begin);
    sim_model_chain(g, begin, body);
    sim_model_chain(g, begin, end);
    return begin;
}

// ---- Global functions -------------------------------------------------------------------------

struct GlobalFunctions {
    // The key of the row: one global declaration has one row, whatever the number of kinds made
    // for it.
    int32_t decl;
    // The function node for each GlobalKind, with the kind as the index; 0 means not made yet.
    int32_t slot[4];
};
// Lives across calls until sim_model_gfunc_table_free. Adding a row may move the others, so a
// pointer to a row must not be kept over a push_back.
std::vector<GlobalFunctions> gfunc_table;
int bind_counter = 0, shadow_counter = 0, eval_counter = 0;

// Indexed by GlobalKind, so the order must stay bind, from shadow, to shadow, evaluation.
const char *const kPrefix[] = {"_BVN_GLOBAL_BIND", "_BVN_GLOBAL_FROMSHADOW", "_BVN_GLOBAL_TOSHADOW",
                               "_BVN_GLOBAL_EVFUNC"};

// One declaration stands for the entire parameter list: the text, types and commas included, is
// its name and no value type is set.
int32_t type_less_param(CdfgGraph *g, const char *text) {
    int32_t d = cdx_create_node_like(g, CFG_DECLARE, 0);
    cdfg_set_string(g, d, CfgDecl_NAME, text);
    cdfg_set_int(g, d, CfgDecl_KIND, DECL_ARG);
    return d;
}

// Builds the function around the statements, declares it in the model main and appends it to the
// elements of the port's file. For a member g.v the first bind function is named
// _BVN_GLOBAL_BIND_0000_g_v. The model main must exist already, because the prototype is linked
// into it.
int32_t make_gfunc(CdfgGraph *g, GlobalKind kind, TargetPort *port, int32_t statements) {
    // The two shadow kinds share a counter, so the numbers within one of them may have gaps; the
    // prefix still keeps the names apart.
    int &counter = kind == kGlobalBind ? bind_counter : kind == kGlobalEval ? eval_counter : shadow_counter;
    char num[16];
    std::snprintf(num, sizeof num, "%04d", counter++);
    std::string gname;
    if (port->global_member) {
        // Follows the member chain from the struct variable to the leaf, giving "g.v" for a member
        // v of g.
        for (int32_t m = port->global_member; m; m = cdfg_get_node(g, m, DfgPort_STRSON)) {
            const char *n = cdfg_get_string(g, m, DfgPort_NAME);
            gname += std::string(gname.empty() ? "" : ".") + (n ? n : "");
        }
    } else if (const char *n = cdfg_get_string(g, port->decl, CfgDecl_NAME)) {
        gname = n;
    }
    // A dot cannot be part of a C identifier.
    for (char &c : gname)
        if (c == '.') c = '_';
    std::string name = std::string(kPrefix[kind]) + "_" + num + "_" + gname;
    int32_t f = cdx_create_node_like(g, CFG_FUNCTION, 0);
    cdfg_set_string(g, f, CfgFunc_NAME, name.c_str());
    // Only these two kinds can fail: a short read or a failed evaluation returns -1 from inside,
    // and the "return 0" added below is the good end. The other two kinds are void.
    bool returns_int = kind == kGlobalFromShadow || kind == kGlobalEval;
    cdfg_set_int(g, f, CfgFunc_RETTYPE, returns_int ? DECL_VALTYPE_INT : DECL_VALTYPE_VOID);
    if (kind == kGlobalFromShadow || kind == kGlobalToShadow)
        sim_model_hang(g, f, CfgFunc_ARGLIST, type_less_param(g, "FILE *fp1, FILE *fp2, int sysTurn"));
    int32_t locals = 0;
    if (kind == kGlobalFromShadow) locals = sim_model_decl(g, DECL_VALTYPE_INT, "sysRet");
    // The statements assign evRet and call the evaluation functions by name, so the function needs
    // its own variable and prototypes; those of the model main are not visible in it.
    if (kind == kGlobalEval) {
        locals = sim_model_decl(g, DECL_VALTYPE_INT, "evRet");
        sim_model_chain(g, locals, sim_model_proto(g, "evFunc_$rate", "double, double, double"));
        sim_model_chain(g, locals, sim_model_proto(g, "evFunc_$add", "double, double, double"));
        if (port->evfunc) sim_model_chain(g, locals, sim_model_proto(g, port->evfunc, "double, double, double"));
    }
    if (locals) sim_model_hang(g, f, CfgFunc_DECLARE, locals);
    if (returns_int) statements = sim_model_chain(g, statements, sim_model_text_stmt(g, "return 0"));
    sim_model_body_append(g, f, statements);
    // Its prototype heads the model main's local declarations.
    int32_t proto = cdx_create_node_like(g, CFG_PROTO_FUNC, 0);
    cdfg_set_string(g, proto, CfgFunc_NAME, name.c_str());
    cdfg_set_int(g, proto, CfgFunc_RETTYPE, cdfg_get_int(g, f, CfgFunc_RETTYPE));
    cdfg_set_int(g, proto, CfgFunc_CLASS, CDFG_CLASS_EXTERN);
    // A copy, because a node has a single prev link and the definition keeps the original
    // parameter.
    if (int32_t a = cdfg_get_node(g, f, CfgFunc_ARGLIST)) sim_model_hang(g, proto, CfgFunc_ARGLIST, cdx_copy_subtree(g, a));
    sim_model_local_first(g, proto);
    if (port->file) {
        int32_t first = cdfg_get_node(g, port->file, CfgFileinfo_ELEMENT);
        if (first) cdfg_append(g, first, f);
        else sim_model_hang(g, port->file, CfgFileinfo_ELEMENT, f);
    }
    return f;
}

} // namespace

// Whatever the attribute held before is replaced without being freed or relinked. A child of 0
// clears the attribute.
void sim_model_hang(CdfgGraph *g, int32_t owner, int32_t attr, int32_t child) {
    cdfg_set_node(g, owner, attr, child);
    if (child) cdfg_set_prev(g, child, owner);
}

// With `a` 0 the result is `b`, so a caller that ignores the result must be sure that `a` is not
// 0.
int32_t sim_model_chain(CdfgGraph *g, int32_t a, int32_t b) {
    if (!a) return b;
    if (b) cdfg_append(g, a, b);
    return a;
}

void sim_model_local_first(CdfgGraph *g, int32_t decl) {
    // Read before the new head is hung, which would otherwise lose the existing list.
    int32_t old = cdfg_get_node(g, sim_model.model_main, CfgFunc_DECLARE);
    sim_model_hang(g, sim_model.model_main, CfgFunc_DECLARE, decl);
    // This overwrites the next link, so `decl` must be a single node; the rest of a chain would be
    // cut off.
    cdfg_set_next(g, decl, old);
    if (old) cdfg_set_prev(g, old, decl);
}

int32_t sim_model_ref(CdfgGraph *g, int32_t decl) {
    int32_t r = cdx_create_node_like(g, DFG_INPUT_VAR, 0);
    cdfg_set_string(g, r, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
    // The declaration link matters as much as the name: the dereference rule, the address choice
    // and the size text all read the declaration through it.
    cdfg_set_node(g, r, DfgPort_DECL, decl);
    return r;
}

int32_t sim_model_global_ref(CdfgGraph *g, const TargetPort *port, int32_t decl, bool simulated) {
    // For a member entry the stored chain is copied and `decl` is not used.
    int32_t r = port->global_member ? cdx_copy_port(g, port->global_member) : sim_model_ref(g, decl);
    if (simulated) {
        const char *name = cdfg_get_string(g, r, DfgPort_NAME);
        // Only the head of the chain is renamed, since the copy is a whole struct variable: g.v
        // becomes _bvntmp_g.v and the member keeps its name.
        cdfg_set_string(g, r, DfgPort_NAME, (std::string("_bvntmp_") + (name ? name : "")).c_str());
    }
    return r;
}

// Extends the parent chain in place and returns its head, or the new reference itself when there
// is no parent. `created` receives the new last link, which a caller can hand to sim_model_detach
// to shorten the shared chain again.
int32_t sim_model_member_ref(CdfgGraph *g, int32_t decl, int32_t parent, int32_t *created) {
    int32_t r = sim_model_ref(g, decl);
    if (created) *created = r;
    if (!parent) return r;
    int32_t last = sim_operand_last_member(g, parent);
    cdfg_set_node(g, last, DfgPort_STRSON, r);
    cdfg_set_node(g, r, DfgPort_STRPARENT, last);
    cdfg_set_prev(g, r, last);
    return parent;
}

void sim_model_detach(CdfgGraph *g, int32_t member) {
    if (!member) return;
    // Only the forward link is cleared; the member still points at its parent. A root reference
    // has no parent, so nothing changes for it.
    if (int32_t before = cdfg_get_node(g, member, DfgPort_STRPARENT)) cdfg_set_node(g, before, DfgPort_STRSON, 0);
}

void sim_model_body_append(CdfgGraph *g, int32_t function, int32_t statements) {
    if (!statements) return;
    int32_t first = cdfg_get_node(g, function, CfgFunc_STARTCFG);
    if (first) cdfg_append(g, first, statements);
    else sim_model_hang(g, function, CfgFunc_STARTCFG, statements);
}

int32_t sim_model_text_stmt(CdfgGraph *g, const char *text) { return datapath(g, sim_make_text_stmt(g, text, 0)); }

int32_t sim_model_decl(CdfgGraph *g, int valtype, const char *name) {
    int32_t d = cdx_create_node_like(g, CFG_DECLARE, 0);
    cdfg_set_string(g, d, CfgDecl_NAME, name);
    cdfg_set_int(g, d, CfgDecl_KIND, DECL_VAR);
    cdfg_set_int(g, d, CfgDecl_STATE, 1);
    // A valtype of 0 leaves both the value type and the signedness unset.
    if (valtype) {
        cdfg_set_int(g, d, CfgDecl_VALTYPE, valtype);
        cdfg_set_int(g, d, CfgDecl_SIGNED, DECL_SIGNED);
    }
    return d;
}

void sim_model_loop_body(CdfgGraph *g, int32_t loop, int32_t body) {
    int32_t stat = cdx_create_node_like(g, CFG_LOOP_STAT, 0);
    sim_model_hang(g, stat, CfgLoopStat_CFG, block_of(g, body));
    // The statement part goes behind what the loop's own chain already holds, so the loop must
    // come with that chain filled.
    cdfg_append(g, cdfg_get_node(g, loop, CfgLoopBegin_CFG), stat);
}

// Dimensions [4][3] give a loop over 4 with a loop over 3 in its body. If the loops are numbered 7
// and 8, the index text is "[c$_7][c$_8]", outermost first. An empty chain returns 0, with
// `innermost` 0 and the text empty. The innermost loop is still without a body, which the caller
// adds.
int32_t sim_model_index_loops(CdfgGraph *g, int32_t first_dim, int32_t *innermost, std::string *index) {
    int32_t outer = 0, inner = 0;
    index->clear();
    for (int32_t d = first_dim; d; d = cdfg_next(g, d)) {
        int n = 0;
        int32_t loop = sim_make_index_loop(g, cdfg_get_int(g, d, DfgDim_CNT), &n, kLoopPrefix, "int ");
        *index += std::string("[") + kLoopPrefix + "_" + std::to_string(n) + "]";
        if (inner) sim_model_loop_body(g, inner, loop); // the loop end follows the loop in the body
        else outer = loop;
        inner = loop;
    }
    if (innermost) *innermost = inner;
    return outer;
}

// The new dimensions follow those already there and the count grows with them: a[2] with "[c$_7]"
// added becomes a[2][c$_7]. The reference is changed in place, so callers that need the original
// pass a copy.
void sim_model_add_index(CdfgGraph *g, int32_t ref, const std::string &index) {
    if (!ref) return;
    int count = 0;
    int32_t dims = sim_parse_dim_text(g, index.c_str(), &count);
    int32_t last = sim_operand_last_member(g, ref);
    int32_t old = cdfg_get_node(g, last, DfgPort_DIMNODE);
    if (old) cdfg_append(g, old, dims);
    else sim_model_hang(g, last, DfgPort_DIMNODE, dims);
    cdfg_set_int(g, last, DfgPort_DIMCNT, cdfg_get_int(g, last, DfgPort_DIMCNT) + count);
}

void sim_model_set_index(CdfgGraph *g, int32_t ref, int index) {
    if (!ref) return;
    int32_t last = sim_operand_last_member(g, ref);
    int32_t dim = cdx_create_node_like(g, DFG_DIMENSION, 0);
    cdfg_set_int(g, dim, DfgDim_CNT, 1);
    sim_model_hang(g, dim, DfgDim_NODE, number(g, index));
    // Replaces the link to the old dimension chain, and so the count below is set to 1 rather than
    // increased.
    sim_model_hang(g, last, DfgPort_DIMNODE, dim);
    cdfg_set_int(g, last, DfgPort_DIMCNT, 1);
}

std::string sim_model_dims_text(CdfgGraph *g, int32_t first_dim) {
    std::string text;
    for (int32_t d = first_dim; d; d = cdfg_next(g, d)) {
        int n = cdfg_get_int(g, d, DfgDim_CNT);
        text += '[';
        // A dimension of 8 gives "[8]". One with neither a count nor an expression gives "[]",
        // while a count of 0 with an expression gives "[0]".
        if (n > 0 || cdfg_get_node(g, d, DfgDim_NODE)) text += std::to_string(n);
        text += ']';
    }
    return text;
}

// An array of several dimensions named without an index gets one dereference for each dimension,
// so that it denotes its first element: for x[4][3] the reference becomes **x. References with an
// index or a dereference of their own, pointer declarations and arrays of one dimension stay as
// they are.
void sim_model_deref_rule(CdfgGraph *g, int32_t ref) {
    int32_t last = sim_operand_last_member(g, ref);
    int32_t decl = cdfg_get_node(g, last, DfgPort_DECL);
    if (cdfg_get_int(g, last, DfgPort_POINTERCNT) || cdfg_get_int(g, last, DfgPort_DIMCNT)) return;
    if (cdfg_get_int(g, decl, CfgDecl_POINTERCNT) == 0 && cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 1)
        cdfg_set_int(g, last, DfgPort_POINTERCNT, cdfg_get_int(g, decl, CfgDecl_DIMCNT));
}

int32_t sim_model_addr_pair(CdfgGraph *g, int32_t a, int32_t b) {
    std::vector<int32_t> args;
    for (int32_t r : {a, b}) {
        int32_t c = copy_ref(g, r);
        // An array or pointer already yields an address; taking the address again would pass the
        // location of the pointer itself. The flag is set on the copy, so the caller's reference
        // is unchanged.
        if (!has_pointer_depth(g, c)) cdfg_set_int(g, sim_operand_last_member(g, c), DfgPort_ADDRFLG, 1);
        args.push_back(void_cast(g, c));
    }
    return datapath(g, holder(g, call(g, "_BVNSIM_SttSetAddr", args)));
}

// Builds the member call on a copy of f_ref. With variable number 3, count 8, overflow mode 1 and
// a float record of rounding mode 0, the arguments are (3, 8, 1, 0, (void *)d). Without a count
// and for a record that is not float they are (3, 1, (void *)&d). No record gives 0, which
// sim_model_chain skips.
int32_t sim_model_bind(CdfgGraph *g, int32_t f_ref, int32_t d_ref, int count, const SimDeclRecord *r) {
    if (!r) return 0;
    int32_t f = copy_ref(g, f_ref);
    sim_model_deref_rule(g, f);
    std::vector<int32_t> args{number(g, r->var_no)};
    if (count > 0) args.push_back(number(g, count));
    args.push_back(number(g, r->ovf_mode));
    if (r->is_float == 1) args.push_back(number(g, r->rnd_mode));
    int32_t d = copy_ref(g, d_ref);
    int32_t dl = sim_operand_last_member(g, d);
    // A single plain variable needs its address taken. With a count the reference names an array,
    // and a pointer declaration holds an address already.
    if (count == 0 && cdfg_get_int(g, cdfg_get_node(g, dl, DfgPort_DECL), CfgDecl_POINTERCNT) == 0)
        cdfg_set_int(g, dl, DfgPort_ADDRFLG, 1);
    args.push_back(void_cast(g, d));
    int32_t c = call(g, "bind", args);
    int32_t last = sim_operand_last_member(g, f);
    // The call hangs where a member would, so the statement reads as a method called on the last
    // member of the reference.
    cdfg_set_node(g, last, DfgPort_STRSON, c);
    cdfg_set_prev(g, c, last);
    return datapath(g, holder(g, f));
}

int32_t sim_model_shadow(CdfgGraph *g, int32_t f_ref, int store) {
    int32_t f = copy_ref(g, f_ref);
    sim_model_deref_rule(g, f);
    int32_t last = sim_operand_last_member(g, f);
    // The argument is part of the name text, so the method call is one text node and not a
    // DFG_FUNC_CALL.
    int32_t m = text_var(g, store ? "ToShadowData(1)" : "FromShadowData(0)", DFG_INPUT_PORT);
    cdfg_set_node(g, last, DfgPort_STRSON, m);
    cdfg_set_node(g, m, DfgPort_STRPARENT, last);
    cdfg_set_prev(g, m, last);
    return datapath(g, holder(g, f));
}

namespace {

// The address of a copy's data as fread and _BVNSIM_Changed take it, and the size of
// the data in bytes as C text.
int32_t data_address(CdfgGraph *g, int32_t ref, int count, std::string *size) {
    // The address flag set below must not reach the caller's reference, which is used again in
    // other statements.
    int32_t c = copy_ref(g, ref);
    int32_t last = sim_operand_last_member(g, c);
    int32_t decl = cdfg_get_node(g, last, DfgPort_DECL);
    // Arrays and pointers already stand for an address, so only a plain variable gets the flag.
    if (cdfg_get_int(g, decl, CfgDecl_POINTERCNT) == 0 && cdfg_get_int(g, decl, CfgDecl_DIMCNT) == 0)
        cdfg_set_int(g, last, DfgPort_ADDRFLG, 1);
    *size = size_text(cdfg_get_int(g, decl, CfgDecl_VALTYPE));
    // Eight doubles give "sizeof(double)*8"; a count of 0 leaves the size of one element.
    if (count > 0) *size += "*" + std::to_string(count);
    // fread and _BVNSIM_Changed take no volatile data: a global the design declares
    // volatile is reached in place through a (void *) cast.
    if (cdfg_get_int(g, decl, CfgDecl_QUALITI) == CDFG_QUAL_VOLATILE) c = void_cast(g, c);
    return c;
}

// sysRet becomes 0 when the recorded value this call starts with is the one
// the previous call of the target was recorded to leave (the reference copy
// still holds it): nothing outside the target changed the port between the
// two calls, so the simulated value that call left is what this one starts
// with, as in the converted program.
int32_t changed_since_last_call(CdfgGraph *g, int32_t d_ref, int32_t r_ref, int count) {
    std::string size;
    int32_t d = data_address(g, d_ref, count, &size);
    int32_t r = data_address(g, r_ref, count, &size);
    // In the first turn there is no earlier result to compare with. The || then stops before
    // _BVNSIM_Changed and sysRet becomes 1, so the recorded value is taken.
    return datapath(g, holder(g, call(g, "sysRet = sysTurn == 0 || _BVNSIM_Changed",
                                      {d, r, text_var(g, size.c_str(), DFG_INPUT_PORT)})));
}

} // namespace

// The whole port is read as one item, so fread returns 1 or 0 and any short read shows as sysRet
// below 1. For an array of eight doubles the arguments are the address, sizeof(double)*8, 1 and
// the file.
int32_t sim_model_fread(CdfgGraph *g, int32_t ref, int count, const char *file) {
    std::string size;
    int32_t c = data_address(g, ref, count, &size);
    std::string text = size + ", 1, " + file;
    int32_t read = holder(g, call(g, "sysRet = fread", {c, text_var(g, text.c_str(), DFG_INPUT_PORT)}));
    // A goto cannot leave a function, so inside the function of a $global entry a short read
    // returns -1 and the caller ends the loop. Elsewhere the jump uses sim_model.end_label, which
    // must be set before this is called.
    std::string check = sim_model.global_port ? std::string("if( sysRet < 1 ) return -1")
                                              : "if( sysRet < 1 ) goto " + sim_model.end_label;
    cdfg_insert_after(g, read, holder(g, text_var(g, check.c_str(), DFG_INPUT_PORT)));
    return datapath(g, read);
}

int32_t sim_model_if(CdfgGraph *g, const char *condition, int32_t body) {
    int32_t s = cdx_create_node_like(g, CFG_STATE_IF, 0);
    sim_model_hang(g, s, CfgStateIf_CONDOPE, sim_make_text_stmt(g, condition, 0));
    int32_t then = cdx_create_node_like(g, CFG_IF_THEN, 0);
    sim_model_hang(g, then, CfgIfThen_CFG, block_of(g, body));
    sim_model_hang(g, s, CfgStateIf_STATOPE, then);
    int32_t end = cdx_create_node_like(g, CFG_STATE_ENDIF, 0);
    // The end node is linked behind the if at once, so the returned head is a complete chain and
    // statements appended to it land after the whole if.
    cdfg_insert_after(g, s, end);
    cdfg_set_jump(g, s, end);
    return s;
}

// Direction 0 is read only, 1 is written only and 2 is both. Loading reads inputs from fp1 into
// `d` and expected results from fp2 into `r`, then moves `d` into the simulated variable where the
// target takes it as input. Storing moves the simulated variable back to its copy for written
// ports. Unsuitable combinations give 0.
int32_t sim_model_port_io(CdfgGraph *g, int32_t f, int32_t d, int32_t r, int count, int direction, int return_turn,
                          int load, int store) {
    int32_t chain = 0;
    if (load) {
        // A port the target both reads and writes may carry the target's own
        // result from one call to the next; the recorded value would hide the
        // quantisation that result had in the converted program.
        bool carried = direction == 2 && !return_turn && r;
        // The record is read even in turns that do not use its value, because later reads from fp1
        // rely on the file position.
        if (direction == 0 || direction == 2) chain = sim_model_chain(g, chain, sim_model_fread(g, d, count, "fp1"));
        // The comparison must come before the read from fp2: until then `r` holds what the
        // previous call was recorded to leave, and that read replaces it with the result of the
        // current call.
        if (carried) {
            chain = sim_model_chain(g, chain, changed_since_last_call(g, d, r, count));
            chain = sim_model_chain(g, chain, sim_model_if(g, "sysRet", sim_model_shadow(g, f, 0)));
        }
        if ((direction == 1 || direction == 2) && r) chain = sim_model_chain(g, chain, sim_model_fread(g, r, count, "fp2"));
        // A carried port is left out because its transfer was already added above, under the
        // sysRet condition.
        if (direction == 0 || (direction == 2 && !return_turn && !carried))
            chain = sim_model_chain(g, chain, sim_model_shadow(g, f, 0));
        else if (direction == 2 && return_turn)
            chain = sim_model_chain(g, chain, sim_model_if(g, "sysTurn == 0", sim_model_shadow(g, f, 0)));
    }
    if (store && (direction == 1 || direction == 2)) chain = sim_model_chain(g, chain, sim_model_shadow(g, f, 1));
    return chain;
}

// A named evaluation function wins over the unit; otherwise unit 1 selects evFunc_$add and other
// units evFunc_$rate. The arguments are the reference value, the simulated value and the tolerance
// as text, so the tolerance appears in the C source exactly as given.
int32_t sim_model_eval_call(CdfgGraph *g, int32_t r_ref, int32_t d_ref, int unit, const char *rate_text,
                            const char *evfunc) {
    std::string name = std::string("evRet = ") + (evfunc ? evfunc : unit == 1 ? "evFunc_$add" : "evFunc_$rate");
    int32_t c = call(g, name, {copy_ref(g, r_ref), copy_ref(g, d_ref), text_var(g, rate_text, DFG_INPUT_PORT)});
    int32_t h = holder(g, c);
    // The function of a $global entry has no fp1 or fp2 to close, so it only reports -1 and leaves
    // the closing to its caller.
    const char *fail = sim_model.global_port ? "if( evRet != 0 ) return -1" : kEvalFailModel;
    cdfg_insert_after(g, h, holder(g, text_var(g, fail, DFG_INPUT_PORT)));
    return datapath(g, h);
}

// Returns 0 for ports the target does not write. An array is compared element by element in
// generated loops, other data by a single call.
int32_t sim_model_eval_leaf(CdfgGraph *g, int32_t decl, int32_t d_ref, int32_t r_ref, const TargetPort *port) {
    if (port->direction != 1 && port->direction != 2) return 0;
    auto *rec = static_cast<SimDeclRecord *>(cdfg_user(g, decl));
    // A record with neither integer nor fraction bits is treated as an unused variable: it is
    // reported and not compared.
    if (rec && rec->int_bits == 0 && rec->frac_bits == 0) {
        int32_t pd = port->decl;
        const char *file = cdfg_file_name(g, pd);
        const char *name = cdfg_get_string(g, pd, CfgDecl_NAME);
        std::printf("selvik:Warning:%s:%d:Not used module arg variable : %s\n", file ? file : "", cdfg_line(g, pd),
                    name ? name : "");
        return 0;
    }
    char rate[64];
    // The user's own text is preferred to the parsed number. A rate of 0.01 without text is
    // written as 0.0100000000000000. The buffer holds 63 characters and longer text is cut.
    if (port->rate_text) std::snprintf(rate, sizeof rate, "%s", port->rate_text);
    else std::snprintf(rate, sizeof rate, "%.16f", port->rate);
    int32_t dims = cdfg_get_node(g, decl, CfgDecl_DIMNODE);
    if (cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 0 && dims) {
        int32_t inner = 0;
        std::string index;
        int32_t outer = sim_model_index_loops(g, dims, &inner, &index);
        // Copies, because the loop index is valid only inside the loops and must not stay on the
        // caller's references.
        int32_t d = copy_ref(g, d_ref), r = copy_ref(g, r_ref);
        sim_model_add_index(g, d, index);
        sim_model_add_index(g, r, index);
        sim_model_loop_body(g, inner, sim_model_eval_call(g, r, d, port->rate_unit, rate, port->evfunc));
        return outer;
    }
    // Data of the port's own without a declared dimension is compared at its first element only.
    if (port->own_data && !port->copies.empty()) {
        int32_t d = copy_ref(g, d_ref), r = copy_ref(g, r_ref);
        sim_model_add_index(g, d, "0");
        sim_model_add_index(g, r, "0");
        return sim_model_eval_call(g, r, d, port->rate_unit, rate, port->evfunc);
    }
    return sim_model_eval_call(g, r_ref, d_ref, port->rate_unit, rate, port->evfunc);
}

// Returns the opening statement followed by the check, which prints a message, sets __bvnsim_error
// and returns -1. The path goes unescaped into a C string and a printf format, so it must not
// contain quotes, backslashes or percent signs.
int32_t sim_model_fopen(CdfgGraph *g, const char *path, const char *file) {
    std::string open = std::string(file) + " = fopen( \"" + path + "\", \"rb\" )";
    int32_t first = sim_model_text_stmt(g, open.c_str());
    std::string msg = std::string("printf( \"Error:Can't open '") + path + "'\\n\")";
    int32_t body = sim_model_text_stmt(g, msg.c_str());
    sim_model_chain(g, body, sim_model_text_stmt(g, "__bvnsim_error = -1"));
    sim_model_chain(g, body, sim_model_text_stmt(g, "return -1"));
    std::string cond = std::string("!") + file;
    sim_model_chain(g, first, sim_model_if(g, cond.c_str(), body));
    return first;
}

int32_t sim_model_ptr_assign(CdfgGraph *g, int32_t ref, int32_t decl, int index) {
    int32_t left = copy_ref(g, ref);
    int32_t right = sim_model_ref(g, decl);
    // Counts the levels of address left in the right side. For an array v[4], index 0 leaves 1 and
    // the plain name is assigned; index 2 uses up that level and gives &v[2]. A plain variable
    // starts at 0 and gives &v.
    int s = cdfg_get_int(g, decl, CfgDecl_POINTERCNT) + cdfg_get_int(g, decl, CfgDecl_DIMCNT);
    if (index > 0) {
        sim_model_set_index(g, right, index);
        --s;
    }
    if (s <= 0) cdfg_set_int(g, right, DfgPort_ADDRFLG, 1);
    // The copied reference was built as an input; as the left side of an assignment it has to be
    // an output.
    cdfg_set_kind(g, left, DFG_OUTPUT_VAR);
    return assignment(g, left, right);
}

int32_t sim_model_shared_assign(CdfgGraph *g, int32_t ref, int32_t saved) {
    // Without a saved reference there is nothing to assign, and the 0 adds nothing to a statement
    // chain.
    if (!saved) return 0;
    int32_t left = copy_ref(g, ref);
    int32_t right = copy_ref(g, saved);
    if (!has_pointer_depth(g, right)) cdfg_set_int(g, sim_operand_last_member(g, right), DfgPort_ADDRFLG, 1);
    cdfg_set_kind(g, left, DFG_OUTPUT_VAR);
    return assignment(g, left, right);
}

int32_t sim_model_null_assign(CdfgGraph *g, int32_t ref) {
    int32_t left = copy_ref(g, ref);
    cdfg_set_kind(g, left, DFG_OUTPUT_VAR);
    return assignment(g, left, text_var(g, "0", DFG_INPUT_VAR));
}

int32_t sim_model_proto(CdfgGraph *g, const char *name, const char *parameters) {
    int32_t p = cdx_create_node_like(g, CFG_PROTO_FUNC, 0);
    cdfg_set_string(g, p, CfgFunc_NAME, name);
    cdfg_set_int(g, p, CfgFunc_RETTYPE, DECL_VALTYPE_INT);
    cdfg_set_int(g, p, CfgFunc_CLASS, CDFG_CLASS_EXTERN);
    sim_model_hang(g, p, CfgFunc_ARGLIST, type_less_param(g, parameters));
    return p;
}

// The statements are used only when the function is first made. For a later call with the same
// declaration and kind they are not linked anywhere, and just a new call of the existing function
// is returned.
int32_t sim_model_gfunc(CdfgGraph *g, GlobalKind kind, TargetPort *port, int32_t statements) {
    GlobalFunctions *row = nullptr;
    for (GlobalFunctions &r : gfunc_table)
        if (r.decl == port->decl) row = &r;
    if (!row) {
        gfunc_table.push_back({port->decl, {0, 0, 0, 0}});
        row = &gfunc_table.back();
    }
    // The row pointer stays valid here because make_gfunc adds nothing to the table.
    if (!row->slot[kind]) row->slot[kind] = make_gfunc(g, kind, port, statements);
    int32_t f = row->slot[kind];
    const char *fname = cdfg_get_string(g, f, CfgFunc_NAME);
    switch (kind) {
    case kGlobalBind: return datapath(g, holder(g, call(g, fname, {})));
    case kGlobalFromShadow: {
        // The function returns -1 after a short read. The break appended to this call ends the
        // enclosing loop of the model, so the statement has to be placed directly inside that
        // loop.
        int32_t h = holder(g, call(g, std::string("sysRet = ") + fname, {text_var(g, "fp1, fp2, sysTurn", DFG_INPUT_VAR)}));
        int32_t st = datapath(g, h);
        return sim_model_chain(g, st, sim_model_text_stmt(g, "if( sysRet != 0 ) break"));
    }
    case kGlobalToShadow:
        return datapath(g, holder(g, call(g, fname, {text_var(g, "fp1, fp2, sysTurn", DFG_INPUT_VAR)})));
    case kGlobalEval: {
        int32_t c = call(g, std::string("evRet = ") + fname, {});
        // Ties the call to the definition of the evaluation function; the other kinds are linked
        // by name only.
        cdfg_set_jump(g, c, f);
        int32_t st = datapath(g, holder(g, c));
        return sim_model_chain(g, st, sim_model_text_stmt(g, kEvalFailModel));
    }
    }
    return 0;
}

// The name counters are not reset, so functions made afterwards continue the numbering and do not
// repeat an earlier name.
void sim_model_gfunc_table_free() { gfunc_table.clear(); }
