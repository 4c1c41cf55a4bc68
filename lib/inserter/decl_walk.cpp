// The walk that makes the declaration records, and its record creators.
#include <cstdio>
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "sim_decl_table.h"
#include "sim_directive.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

constexpr int32_t kStateEndDirective = 4; // CFG_STATE_END's directive attribute

// A depth above zero means the walk stands between translate_off and translate_on, where
// statements and declarations make no records.
bool in_region() { return sim_translate_off_depth > 0; }

// Relies on the order of the node kinds: whatever lies between the two ends of a range counts as a
// reference, so a kind added inside a range is visited as one too.
bool is_reference_kind(int32_t kind) {
    return (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_CONCAT) || (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_CONCAT);
}

// Prefix s and name a give s.a; a null part counts as empty text. The caller releases the result
// with tk_free.
char *joined_path(const char *prefix, const char *name) {
    std::string s = std::string(prefix ? prefix : "") + "." + (name ? name : "");
    return tk_strdup(s.c_str());
}

// Class of an operation code: 2 mul, 4 div, 1 add/sub, 0 other.
int class_of_operator(int op) {
    if (op == CALC_Mul) return 2;
    if (op == CALC_Div) return 4;
    if (op == CALC_Add || op == CALC_Sub) return 1;
    return 0;
}

// The first DFG_OPERATION along the next links from the node decides.
int class_from(CdfgGraph *g, int32_t node) {
    for (int32_t n = node; n; n = cdfg_next(g, n))
        if (cdfg_kind(g, n) == DFG_OPERATION) return class_of_operator(cdfg_get_int(g, n, DfgOpe_TYPE));
    return 0;
}

// The class of an assignment whose target starts at `target`.
int assignment_class(CdfgGraph *g, int32_t target) {
    int c = class_from(g, target);
    if (c != 2) return c;
    int32_t following = cdfg_next(g, sim_current_datapath);
    if (cdfg_kind(g, following) != CFG_STATE_DATAPATH) return c;
    int32_t first_op = cdfg_get_node(g, following, CfgDatapath_OPELIST);
    int32_t ope = cdfg_get_node(g, first_op, DfgOpeman_OPE);
    if (ope && class_from(g, cdx_top_operation(g, ope)) == 2) return 3;
    return c;
}

// The class of a record can rise but not fall, so the highest use wins: a variable met first in a
// division (4) and later in an addition (1) stays at 4.
void raise_class(SimDeclRecord *r) {
    if (sim_current_class > r->op_class) r->op_class = sim_current_class;
}

void visit_operation_operands(CdfgGraph *g, int32_t op, const SimDeclVisitors *v) {
    for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
        if (int32_t chain = cdfg_get_node(g, op, attr)) v->expression(g, chain);
}

// A reference: its index expressions, those of each member access, then its record.
void visit_reference(CdfgGraph *g, int32_t ref, const SimDeclVisitors *v) {
    // Indexes come before the record, so in a[i] the variable i is numbered ahead of a when both
    // are new. They are visited under the sim_current_class in force for the reference, so i takes
    // the class of an assignment to a[i].
    sim_declwalk_operand_dims(g, ref, v);
    sim_declwalk_member_chain(g, ref, v);
    sim_add_decl_record(g, ref);
}

// The flag is up while the arguments are walked, and sim_decl_record_new copies it into the
// records made meanwhile. It is raised when cdfg_jump yields nothing for the call or its directive
// asks for it.
void visit_call(CdfgGraph *g, int32_t call, const SimDeclVisitors *v) {
    if (!cdfg_jump(g, call) || cdx_has_unmodule_float(g, cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE)))
        sim_floating_call = 1;
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg))
        if (int32_t signal = cdfg_get_node(g, arg, DfgPortInfo_SIGNAL)) v->expression(g, signal);
    sim_floating_call = 0;
}

// Member creator of this tool's struct records.
void add_member_record(CdfgGraph *g, int32_t member, int32_t owner, const char *path) {
    if (auto *existing = static_cast<SimDeclRecord *>(cdfg_user(g, member))) {
        raise_class(existing);
        return;
    }
    SimDeclRecord *r = sim_decl_record_new(member, sim_current_class, tk_strdup(path), cdfg_line(g, member),
                                           sim_current_function(), sim_current_file());
    r->is_unsigned = cdfg_get_int(g, member, CfgDecl_SIGNED) == DECL_UNSIGNED;
    r->valtype = cdfg_get_int(g, member, CfgDecl_VALTYPE);
    r->is_float = sim_valtype_is_float(r->valtype);
    r->elem_count = sim_decl_dim_count(g, cdfg_get_node(g, member, CfgDecl_DIMNODE));
    r->struct_owner = owner;
    r->is_return = sim_return_context;
    cdfg_set_user(g, member, r);
}

// The dotted path of the member accesses after `from` (each preceded by a point).
std::string access_path_after(CdfgGraph *g, int32_t from) {
    std::string path;
    for (int32_t a = cdfg_get_node(g, from, DfgPort_STRSON); a; a = cdfg_get_node(g, a, DfgPort_STRSON)) {
        const char *n = cdfg_get_string(g, a, DfgPort_NAME);
        path += ".";
        path += n ? n : "";
    }
    return path;
}

// The member of a struct node whose dotted path (from the struct) is `path`.
int32_t member_at_path(CdfgGraph *g, int32_t struct_node, const std::string &prefix, const std::string &path) {
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        const char *n = cdfg_get_string(g, m, CfgDecl_NAME);
        std::string p = prefix + "." + (n ? n : "");
        if (p == path) return m;
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT && path.compare(0, p.size() + 1, p + ".") == 0)
            if (int32_t found = member_at_path(g, cdfg_get_node(g, m, CfgDecl_STRUCTNODE), p, path)) return found;
    }
    return 0;
}

// The first declaration of V's struct tree other than `skip` whose definition is `def`.
int32_t find_same_type(CdfgGraph *g, int32_t decl, int32_t skip, int32_t def) {
    if (decl != skip && cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE) == def) return decl;
    // The skipped declaration is not searched below either, so a pointer member cannot be matched
    // with something inside itself.
    if (decl == skip) return 0;
    for (int32_t m = cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER); m;
         m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE || cdfg_get_int(g, m, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) continue;
        if (int32_t found = find_same_type(g, m, skip, def)) return found;
    }
    return 0;
}

} // namespace

// ---- Generic walk pieces -------------------------------------------------------------------

void sim_declwalk_oplist(CdfgGraph *g, int32_t first_operation, const SimDeclVisitors *v) {
    for (int32_t m = first_operation; m; m = cdfg_next(g, m))
        if (int32_t ope = cdfg_get_node(g, m, DfgOpeman_OPE)) v->expression(g, ope);
}

void sim_declwalk_operand_dims(CdfgGraph *g, int32_t operand, const SimDeclVisitors *v) {
    for (int32_t d = cdfg_get_node(g, operand, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
        if (int32_t index = cdfg_get_node(g, d, DfgDim_NODE)) v->expression(g, index);
}

// For s.b[i].c[j] this visits i and j. Indexes on the operand itself are left to a separate call
// of sim_declwalk_operand_dims, as visit_reference makes.
void sim_declwalk_member_chain(CdfgGraph *g, int32_t operand, const SimDeclVisitors *v) {
    for (int32_t a = cdfg_get_node(g, operand, DfgPort_STRSON); a; a = cdfg_get_node(g, a, DfgPort_STRSON))
        sim_declwalk_operand_dims(g, a, v);
}

// Braced initialisers nest, so an inner list is walked by recursion and its signals are visited in
// source order with the rest.
void sim_declwalk_member_inits(CdfgGraph *g, int32_t init, const SimDeclVisitors *v) {
    for (int32_t n = init; n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) == CFG_MEMBER_LIST)
            sim_declwalk_member_inits(g, cdfg_get_node(g, n, CfgMemberList_MEMBER), v);
        else if (cdfg_kind(g, n) == CFG_MEMBER)
            if (int32_t signal = cdfg_get_node(g, n, CfgMember_SIGNAL)) v->expression(g, signal);
    }
}

void sim_declwalk_if(CdfgGraph *g, int32_t statement, const SimDeclVisitors *v) {
    // Inside a translate_off region the statement is skipped whole. Its branches are not entered,
    // so markers within them do not change the depth.
    if (in_region()) return;
    sim_declwalk_oplist(g, cdfg_get_node(g, statement, CfgStateIf_CONDOPE), v);
    for (int32_t b = cdfg_get_node(g, statement, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
        if (cdfg_kind(g, b) == CFG_IF_THEN) v->statements(g, cdfg_get_node(g, b, CfgIfThen_CFG));
        else if (cdfg_kind(g, b) == CFG_IF_ELSE) v->statements(g, cdfg_get_node(g, b, CfgIfElse_CFG));
    }
}

void sim_declwalk_case(CdfgGraph *g, int32_t statement, const SimDeclVisitors *v) {
    if (in_region()) return;
    sim_declwalk_oplist(g, cdfg_get_node(g, statement, CfgStateCase_CONDOPE), v);
    // Just the body of an item is walked; its label expressions are not visited and make no
    // records.
    for (int32_t item = cdfg_get_node(g, statement, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
        if (cdfg_kind(g, item) == CFG_CASE_ITEM) v->statements(g, cdfg_get_node(g, item, CfgCaseItem_CFG));
}

void sim_declwalk_loop(CdfgGraph *g, int32_t statement, const SimDeclVisitors *v) {
    if (in_region()) return;
    for (int32_t part = cdfg_get_node(g, statement, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
        switch (cdfg_kind(g, part)) {
        case CFG_LOOP_INIT:
        case CFG_LOOP_COND:
        // The three parts keep their operation list at the same attribute position, 2, which is
        // why one branch can read them all.
        case CFG_LOOP_STEP: sim_declwalk_oplist(g, cdfg_get_node(g, part, 2), v); break;
        case CFG_LOOP_STAT: v->statements(g, cdfg_get_node(g, part, CfgLoopStat_CFG)); break;
        default: break;
        }
    }
}

// The arguments visitor runs last, so it finds the records the body has already made and adds
// those still lacking. The return_record, declarations, statements and arguments entries may be
// null, but the walk helpers call expression without a test.
void sim_declwalk_functions(CdfgGraph *g, InfoTable *info, const char *file, int32_t first_element,
                            const SimDeclVisitors *v) {
    for (int32_t f = first_element; f; f = cdfg_next(g, f)) {
        if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
        const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
        sim_set_current_function(name);
        if (!name || !file || !inf_has_function(info, name, file)) continue;
        if (v->return_record) v->return_record(g, f);
        if (v->declarations) v->declarations(g, cdfg_get_node(g, f, CfgFunc_DECLARE));
        if (v->statements) v->statements(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        if (v->arguments) v->arguments(g, f);
    }
}

// ---- This tool's visitors ---------------------------------------------------------------------

const SimDeclVisitors sim_decl_visitors = {sim_add_return_record, sim_declwalk_declarations,
                                           sim_declwalk_statements, sim_declwalk_expression,
                                           sim_add_argument_records};

void sim_declwalk_statements(CdfgGraph *g, int32_t first_statement) {
    const SimDeclVisitors *v = &sim_decl_visitors;
    for (int32_t s = first_statement; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF:
            if (!in_region()) v->declarations(g, cdfg_get_node(g, s, CfgDeclDef_DECL));
            break;
        // Begin and end markers are handled without asking in_region, since otherwise the
        // translate_on that closes a region would be passed over and the rest of the walk would
        // make no records.
        case CFG_STATE_BEGIN:
            if (sim_directive_chain_has(g, cdfg_get_node(g, s, CfgStateBegin_DIRECTIVE), "translate_off"))
                ++sim_translate_off_depth;
            break;
        case CFG_STATE_END:
            if (sim_directive_chain_has(g, cdfg_get_node(g, s, kStateEndDirective), "translate_on"))
                --sim_translate_off_depth;
            break;
        case CFG_STATE_DATAPATH:
            if (in_region()) break;
            // Set before the operations are walked, because assignment_class looks from here to
            // the next statement.
            sim_current_datapath = s;
            sim_declwalk_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST), v);
            break;
        case CFG_STATE_IF: sim_declwalk_if(g, s, v); break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ: sim_declwalk_case(g, s, v); break;
        case CFG_LOOP_BEGIN: sim_declwalk_loop(g, s, v); break;
        case CFG_RETURN:
            if (!in_region()) sim_declwalk_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP), v);
            break;
        default: break;
        }
    }
}

// Visits what a declaration uses, not what it declares: index expressions and initialisers are
// walked, including those of struct members. A local variable that nothing refers to therefore
// gets no record here.
void sim_declwalk_declarations(CdfgGraph *g, int32_t first_decl) {
    const SimDeclVisitors *v = &sim_decl_visitors;
    for (int32_t d = first_decl; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        for (int32_t dim = cdfg_get_node(g, d, CfgDecl_DIMNODE); dim; dim = cdfg_next(g, dim))
            if (int32_t index = cdfg_get_node(g, dim, DfgDim_NODE)) v->expression(g, index);
        if (int32_t sn = cdfg_get_node(g, d, CfgDecl_STRUCTNODE))
            sim_declwalk_declarations(g, cdfg_get_node(g, sn, CfgStruct_MEMBER));
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        if (!init) continue;
        int32_t kind = cdfg_kind(g, init);
        // An initialiser that is a single expression goes to the expression visitor; other kinds
        // are taken as a chain of members or nested lists.
        if (kind == DFG_OPERATION || kind == DFG_EDGE_PRESEDENCE) v->expression(g, init);
        else sim_declwalk_member_inits(g, init, v);
    }
}

void sim_declwalk_expression(CdfgGraph *g, int32_t first_node) {
    const SimDeclVisitors *v = &sim_decl_visitors;
    for (int32_t n = first_node; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            visit_operation_operands(g, n, v);
        } else if (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING) {
            // The parts of the assignment are linked from the top operation by next and end at the
            // edge n itself, which is where the loop stops.
            int32_t top = cdx_top_operation(g, n);
            int saved = sim_current_class;
            int c = assignment_class(g, top);
            for (int32_t t = top; t && t != n; t = cdfg_next(g, t)) {
                int32_t tk = cdfg_kind(g, t);
                if (tk == DFG_OPERATION) {
                    // Operands below the operation are visited under the outer class, not the
                    // class of the assignment. In x = a * b the target x gets 2 from its place in
                    // this chain, while a and b under the operation do not.
                    visit_operation_operands(g, t, v);
                } else if (tk == DFG_INPUT_VAR || tk == DFG_OUTPUT_VAR) {
                    sim_current_class = c;
                    visit_reference(g, t, v);
                    sim_current_class = saved;
                }
            }
        } else if (is_reference_kind(kind)) {
            visit_reference(g, n, v);
        } else if (kind == DFG_FUNC_CALL) {
            visit_call(g, n, v);
        }
    }
}

// ---- Records ----------------------------------------------------------------------------------

void sim_add_struct_member_records(CdfgGraph *g, int32_t struct_node, int32_t owner, const char *path,
                                   SimMemberCreator creator) {
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        char *p = joined_path(path, cdfg_get_string(g, m, CfgDecl_NAME));
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
            sim_add_struct_member_records(g, cdfg_get_node(g, m, CfgDecl_STRUCTNODE), owner, p, creator);
        else
            creator(g, m, owner, p);
        tk_free(p);
    }
}

// A struct from one of the listed system headers gets no record, and neither do its members, so
// callers must expect the user slot to stay empty. Otherwise one reference to s.x makes records
// for the members of s as a whole.
void sim_add_struct_record(CdfgGraph *g, int32_t decl, const char *name) {
    if (sim_struct_from_system_header(g, decl)) return;
    SimDeclRecord *r = sim_decl_record_new(decl, sim_current_class, tk_strdup(name), cdfg_line(g, decl),
                                           sim_current_function(), sim_current_file());
    if (cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 0)
        r->elem_count = sim_decl_dim_count(g, cdfg_get_node(g, decl, CfgDecl_DIMNODE));
    r->valtype = DECL_VALTYPE_STRUCT;
    r->is_return = sim_return_context;
    cdfg_set_user(g, decl, r);
    sim_add_struct_member_records(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), decl, name, add_member_record);
}

// Gives the member at the end of an access chain the record of the matching member of a real
// object. Take s.p->x, where p points to type T and s also holds a member t of type T:
// find_same_type returns t, the path after p is .x, and the x reached through p is given the
// record of s.t.x. When s has no such member, the object is sought through sim_ptr_member_objects.
void sim_link_pointer_member_records(CdfgGraph *g, int32_t decl, int32_t first_access, SimPointedMemberMaker make) {
    int32_t last = 0;
    for (int32_t a = first_access; a; a = cdfg_get_node(g, a, DfgPort_STRSON)) last = a;
    int32_t last_decl = cdfg_get_node(g, last, DfgPort_DECL);
    for (int32_t a = first_access; a; a = cdfg_get_node(g, a, DfgPort_STRSON)) {
        int32_t c = cdfg_get_node(g, a, DfgPort_DECL);
        // A member that is not a struct cannot lead to further members, so the search ends here.
        if (cdfg_get_int(g, c, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) break;
        if (cdfg_get_int(g, c, CfgDecl_POINTERCNT) <= 0 || cdfg_user(g, c)) continue;
        int32_t def = cdfg_get_node(g, c, CfgDecl_STRUCTORGNODE);
        int32_t s = find_same_type(g, decl, c, def);
        if (!s) {
            // The accessed member is the definition's own, shared by every
            // pointer member of this type: it can carry the record of the
            // object they reach only when there is one such object.
            PtrTarget *t = nullptr;
            int objects = sim_ptr_member_objects(g, def, &t);
            // With no known object for this pointer member, a later access in the chain may still
            // resolve.
            if (objects == 0) continue;
            if (objects > 1) {
                if (last_decl && !cdfg_user(g, last_decl))
                    std::printf("Warning : '%s' is reached through struct pointer members that point to more than "
                                "one object; it gets no format\n",
                                cdfg_get_string(g, last_decl, CfgDecl_NAME));
                return;
            }
            std::string path = access_path_after(g, a);
            int32_t peer = member_at_path(g, cdfg_get_node(g, t->decl, CfgDecl_STRUCTNODE), "", path);
            if (!last_decl || cdfg_user(g, last_decl)) return;
            if (peer && cdfg_user(g, peer)) {
                // Both nodes now share one record, so a change made through either is seen through
                // the other.
                cdfg_set_user(g, last_decl, cdfg_user(g, peer));
            } else if (peer && make) {
                const char *name = cdfg_get_string(g, t->decl, CfgDecl_NAME);
                // The object buf and the path .x give the name buf.x. The text is a temporary that
                // ends with this call, so make has to copy it.
                make(g, last_decl, peer, t, (std::string(name ? name : "") + path).c_str());
            }
            return;
        }
        std::string path = access_path_after(g, a);
        int32_t peer = member_at_path(g, cdfg_get_node(g, s, CfgDecl_STRUCTNODE), "", path);
        if (peer && cdfg_user(g, peer) && last_decl && !cdfg_user(g, last_decl))
            cdfg_set_user(g, last_decl, cdfg_user(g, peer));
        return;
    }
}

// Gives each struct declaration that lacks a member tree its own copy of the definition, so that
// two variables of one type can carry separate member records. Pointers are left out, which also
// ends the recursion for a struct that holds a pointer to its own type.
void sim_attach_struct_copies(CdfgGraph *g, int32_t first_decl) {
    for (int32_t d = first_decl; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE || cdfg_get_int(g, d, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT ||
            cdfg_get_int(g, d, CfgDecl_POINTERCNT) > 0)
            continue;
        int32_t sn = cdfg_get_node(g, d, CfgDecl_STRUCTNODE);
        if (!sn) {
            int32_t def = cdfg_get_node(g, d, CfgDecl_STRUCTORGNODE);
            if (!def) continue;
            sn = cdx_copy_subtree(g, def);
            cdfg_set_node(g, d, CfgDecl_STRUCTNODE, sn);
            cdfg_set_prev(g, sn, d);
        }
        sim_attach_struct_copies(g, cdfg_get_node(g, sn, CfgStruct_MEMBER));
    }
}

// In declaration mode the node is the declaration itself; otherwise it is a reference whose
// DfgPort_DECL leads there. The result is 0 whether or not a record was made, so callers look at
// the user slot instead.
int sim_add_decl_record(CdfgGraph *g, int32_t node) {
    int32_t decl = sim_declaration_mode ? node : cdfg_get_node(g, node, DfgPort_DECL);
    decl = sim_record_decl(g, decl);
    // Text (a char buffer, a string) holds no numbers: no record, so it keeps
    // its plain type.
    if (!decl || cdx_is_text_declaration(g, decl)) return 0;
    const char *name = sim_declaration_mode ? cdfg_get_string(g, decl, CfgDecl_NAME)
                                            : cdfg_get_string(g, node, DfgPort_NAME);
    auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, decl));
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        if (!r) sim_add_struct_record(g, decl, name);
        else if (sim_floating_call) r->floating_call = 1;
        // Run after the struct has its records, because the link borrows the record of a matching
        // member and no maker is passed to create one.
        if (!sim_declaration_mode)
            sim_link_pointer_member_records(g, decl, cdfg_get_node(g, node, DfgPort_STRSON), nullptr);
        return 0;
    }
    if (r) {
        // A later reference leaves the line, function and name of the first one in place.
        raise_class(r);
        return 0;
    }
    r = sim_decl_record_new(decl, sim_current_class, tk_strdup(name), cdfg_line(g, decl), sim_current_function(),
                            sim_current_file());
    r->is_unsigned = cdfg_get_int(g, decl, CfgDecl_SIGNED) == DECL_UNSIGNED;
    r->valtype = cdfg_get_int(g, decl, CfgDecl_VALTYPE);
    r->is_float = sim_valtype_is_float(r->valtype);
    r->elem_count = sim_decl_dim_count(g, cdfg_get_node(g, decl, CfgDecl_DIMNODE));
    r->is_return = sim_return_context;
    cdfg_set_user(g, decl, r);
    return 0;
}

// Builds a declaration node to stand for the returned value, since a function has none of its own.
// The record is hung on that node and on the function, so it can be found from either; a void
// return type makes none.
void sim_add_return_record(CdfgGraph *g, int32_t function) {
    int rettype = cdfg_get_int(g, function, CfgFunc_RETTYPE);
    if (rettype == DECL_VALTYPE_VOID) return;
    const char *fname = cdfg_get_string(g, function, CfgFunc_NAME);
    std::string ret_name = std::string("_bvn_FNC_") + (fname ? fname : "");
    int32_t r_decl = cdx_create_node_like(g, CFG_DECLARE, function);
    cdfg_set_int(g, r_decl, CfgDecl_STATE, 1);
    cdfg_set_int(g, r_decl, CfgDecl_SIGNED, cdfg_get_int(g, function, CfgFunc_SIGNED));
    cdfg_set_int(g, r_decl, CfgDecl_POINTERCNT, cdfg_get_int(g, function, CfgFunc_POINTERCNT));
    cdfg_set_int(g, r_decl, CfgDecl_VALTYPE, rettype);
    if (int32_t ret_struct = cdfg_get_node(g, function, CfgFunc_RETDECL)) {
        // The returned struct is copied so that its members carry records apart from those of the
        // definition.
        int32_t copy = cdx_copy_subtree(g, ret_struct);
        cdfg_set_node(g, r_decl, CfgDecl_STRUCTNODE, copy);
        cdfg_set_prev(g, copy, r_decl);
        cdfg_set_node(g, r_decl, CfgDecl_STRUCTORGNODE, copy);
        sim_attach_struct_copies(g, cdfg_get_node(g, copy, CfgStruct_MEMBER));
        cdfg_set_node(g, r_decl, CfgDecl_TYPEDEFLINK, cdfg_get_node(g, function, CfgFunc_TYPEDEFLINK));
    }
    if (rettype == DECL_VALTYPE_STRUCT) {
        cdfg_set_string(g, r_decl, CfgDecl_NAME, fname);
        int saved = sim_return_context;
        sim_return_context = 1;
        // The plain function name is passed, so for a function f returning a struct with member a
        // the records are named f and f.a. Just the node is renamed afterwards, to _bvn_FNC_f.
        sim_add_struct_record(g, r_decl, fname);
        sim_return_context = saved;
        cdfg_set_string(g, r_decl, CfgDecl_NAME, ret_name.c_str());
        // Empty when the struct was turned down as one from a system header.
        if (auto *r = static_cast<SimDeclRecord *>(cdfg_user(g, r_decl))) {
            r->is_return = 1;
            r->display_name = fname;
            r->struct_owner = r_decl;
            cdfg_set_user(g, function, r);
        }
        return;
    }
    cdfg_set_string(g, r_decl, CfgDecl_NAME, ret_name.c_str());
    // Unlike the struct case, the record itself carries the prefixed name, while display_name
    // borrows the plain one. It starts at class 0 whatever class the walk is in.
    SimDeclRecord *r = sim_decl_record_new(r_decl, 0, tk_strdup(ret_name.c_str()), cdfg_line(g, function), fname,
                                           sim_current_file());
    r->is_return = 1;
    r->is_unsigned = cdfg_get_int(g, function, CfgFunc_SIGNED) == DECL_UNSIGNED;
    r->valtype = rettype;
    r->is_float = sim_valtype_is_float(rettype);
    r->display_name = fname;
    cdfg_set_user(g, function, r);
    cdfg_set_user(g, r_decl, r);
}

void sim_add_argument_records(CdfgGraph *g, int32_t function) {
    for (int32_t a = cdfg_get_node(g, function, CfgFunc_ARGLIST); a; a = cdfg_next(g, a)) {
        if (cdfg_kind(g, a) != CFG_DECLARE) continue;
        const char *name = cdfg_get_string(g, a, CfgDecl_NAME);
        // Unnamed arguments are passed over, and those the body has already referred to keep the
        // record and class they got there.
        if (!name || !*name || cdfg_user(g, a)) continue;
        // The argument is a declaration, not a reference, so the mode is on for this one call. It
        // must be off again before the next function is walked, or references would be read as
        // declarations.
        sim_declaration_mode = 1;
        sim_add_decl_record(g, a);
        sim_declaration_mode = 0;
    }
}
