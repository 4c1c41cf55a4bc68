// The variable records of converted code and the global declaration list.
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "dasvik.h"
#include "sim_decl_table.h"
#include "sim_passes.h"
#include "sim_walk_util.h"
#include "toolkit.h"

// Builds the linked list of records for the variables, struct members, return values and
// floating-point literals that converted code uses, and hangs each record on a graph node through
// that node's user slot. dsp_make_declare_table drives it in two passes. The first walks the
// functions listed in the InfoTable and creates records as references turn up; the second goes
// through the file-level declarations, fills the member list and marks existing records global.
// The user slot doubles as the "already recorded" test, so a variable met again keeps its first
// record. New records take their function and file from shared state, which must therefore be set
// before a walk starts.
DspVarRecord *dsp_records = nullptr;

namespace {

// Scope stamped on the records created next. The pointers are kept as they are, without a copy,
// and the records hold the same pointers, so the names have to outlive the records.
const char *current_function = nullptr;
const char *current_file = nullptr;
int building_return = 0; // new struct and member records belong to a return value

// A null text becomes an empty string. The result belongs to the record it is given to and is
// released with tk_free in dsp_var_records_free.
char *copy_text(const char *text) {
    char *c = tk_strdup(text ? text : "");
    if (!c) dsp_out_of_memory();
    return c;
}

// Two inclusive ranges, so this depends on the numeric order of the DFG kinds: a kind inserted
// between the end points counts as a reference too.
bool is_reference_kind(int32_t kind) {
    return (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_CONCAT) || (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_CONCAT);
}

// Type fields common to variables and members.
void fill_from_declaration(CdfgGraph *g, DspVarRecord *r, int32_t decl) {
    if (cdfg_get_int(g, decl, CfgDecl_SIGNED) == DECL_UNSIGNED) r->sign = r->declSign = 2;
    r->valtype = cdfg_get_int(g, decl, CfgDecl_VALTYPE);
    r->isFloat = sim_valtype_is_float(r->valtype);
    // The rounding mode copied from the options survives on floating-point records alone.
    if (!r->isFloat) r->roundMode = 0;
    if (cdfg_get_node(g, decl, CfgDecl_DIMNODE))
        r->elemCount = sim_decl_dim_count(g, cdfg_get_node(g, decl, CfgDecl_DIMNODE));
}

// ---- The walk's visitors ---------------------------------------------------------------------

void visit_expression(CdfgGraph *g, int32_t first);
void visit_statements(CdfgGraph *g, int32_t first);
void visit_declarations(CdfgGraph *g, int32_t first);

// Initialised by position, so the order must match SimDeclVisitors. The sim_declwalk helpers call
// back through this table, which makes the walk mutually recursive and is why the visitors are
// declared ahead of it.
const SimDeclVisitors visitors = {nullptr, visit_declarations, visit_statements, visit_expression, nullptr};

void visit_node(CdfgGraph *g, int32_t n);

void visit_expression(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) visit_node(g, n);
}

// Operands, assignment targets and call arguments lead back here until a reference or a literal is
// reached, and those are the two cases that create records.
void visit_node(CdfgGraph *g, int32_t n) {
    int32_t kind = cdfg_kind(g, n);
    if (kind == DFG_OPERATION) {
        for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND})
            if (int32_t chain = cdfg_get_node(g, n, attr)) visit_expression(g, chain);
    } else if (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING) {
        // An assignment's target stands in front of its edge.
        for (int32_t t = cdx_top_operation(g, n); t && t != n; t = cdfg_next(g, t))
            if (cdfg_kind(g, t) != DFG_EDGE_BLOCKING && cdfg_kind(g, t) != DFG_EDGE_NONBLOCKING) visit_node(g, t);
    } else if (is_reference_kind(kind)) {
        // Index expressions and the member chain are walked before the reference itself, so in
        // a[i] the variable i can get its record ahead of a.
        sim_declwalk_operand_dims(g, n, &visitors);
        sim_declwalk_member_chain(g, n, &visitors);
        dsp_add_decl_record(g, n, 0);
    } else if (kind == DFG_INPUT_CONST) {
        // Integer literals pass through here as well; dsp_add_const_record drops them.
        dsp_add_const_record(g, n);
    } else if (kind == DFG_FUNC_CALL) {
        // An argument is a port node wrapped around the real expression, which sits in its SIGNAL
        // attribute.
        for (int32_t arg = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg))
            if (int32_t signal = cdfg_get_node(g, arg, DfgPortInfo_SIGNAL)) visit_expression(g, signal);
    }
}

// Creates no record for the declared names themselves. It walks the dimension and initialiser
// expressions, so a local gets its record when something refers to it.
void visit_declarations(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        for (int32_t dim = cdfg_get_node(g, d, CfgDecl_DIMNODE); dim; dim = cdfg_next(g, dim))
            if (int32_t size = cdfg_get_node(g, dim, DfgDim_NODE)) visit_expression(g, size);
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        if (!init) continue;
        // Member lists need the struct-aware walk; an operation and any other initialiser are both
        // plain expression chains.
        if (cdfg_kind(g, init) == DFG_OPERATION) visit_expression(g, init);
        else if (cdfg_kind(g, init) == CFG_MEMBER_LIST || cdfg_kind(g, init) == CFG_MEMBER)
            sim_declwalk_member_inits(g, init, &visitors);
        else visit_expression(g, init);
    }
}

// Every statement, translate_off regions included.
void visit_statements(CdfgGraph *g, int32_t first) {
    // Statement kinds without a case are passed over, so a new kind that holds expressions needs
    // its own case or its variables get no record.
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: visit_declarations(g, cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
        case CFG_STATE_DATAPATH: sim_declwalk_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST), &visitors); break;
        case CFG_STATE_IF: sim_declwalk_if(g, s, &visitors); break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ: sim_declwalk_case(g, s, &visitors); break;
        case CFG_LOOP_BEGIN: sim_declwalk_loop(g, s, &visitors); break;
        case CFG_RETURN: sim_declwalk_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP), &visitors); break;
        default: break;
        }
    }
}

// Adapter that gives dsp_add_member_record the callback signature sim_add_struct_member_records
// expects, dropping the constant return value.
void member_creator(CdfgGraph *g, int32_t member, int32_t owner, const char *path) {
    dsp_add_member_record(g, member, owner, path);
}

MemberListEntry *push_entry(int32_t decl, MemberListEntry *parent, int32_t file) {
    return sim_member_list_add(decl, parent, file);
}

// Does nothing for a declaration without a record, meaning a global that converted code did not
// reach. For a non-struct it also replaces the file: a global declared in a.c but first used from
// b.c was created with b.c and gets a.c when a.c is walked.
void mark_global(CdfgGraph *g, int32_t decl) {
    if (DspVarRecord *r = dsp_record_of(g, decl)) {
        r->isGlobal = 1;
        if (r->valtype != DECL_VALTYPE_STRUCT) r->file = current_file;
    }
}

// Adds one entry per member beneath the parent entry and recurses into nested structs, so a global
// s with s.a.b yields the chain s, a, b. Members that are not structs are marked global on the
// way.
void add_global_members(CdfgGraph *g, int32_t decl, MemberListEntry *parent, int32_t file) {
    for (int32_t m = cdfg_get_node(g, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), CfgStruct_MEMBER); m;
         m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        MemberListEntry *e = push_entry(m, parent, file);
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) add_global_members(g, m, e, file);
        else mark_global(g, m);
    }
}

} // namespace

// Keeps this module and the simulation library on the same function name; setting one alone would
// let their scopes drift apart.
void dsp_set_current_function(const char *name) {
    current_function = name;
    sim_set_current_function(name);
}

void dsp_set_current_file(const char *name) {
    current_file = name;
    sim_set_current_file(name);
}

// Takes ownership of name, which must come from the tk allocator, but merely borrows function and
// file. The new record goes to the head of the list, so walking dsp_records meets the newest
// first. Sign starts at 2, the same value an unsigned declaration gets.
DspVarRecord *dsp_var_record_new(int32_t node, char *name, int line, const char *function, const char *file) {
    auto *r = static_cast<DspVarRecord *>(tk_alloc(sizeof(DspVarRecord)));
    if (!r) dsp_out_of_memory();
    r->declNode = node;
    r->name = name;
    r->line = line;
    r->function = function;
    r->file = file;
    r->sign = 2;
    r->overflowMode = dsp_opt.overflowMode;
    r->roundMode = dsp_opt.roundMode;
    r->next = dsp_records;
    dsp_records = r;
    return r;
}

// Node 0 means "no node" and gives null, so callers can pass an attribute without testing it
// first.
DspVarRecord *dsp_record_of(CdfgGraph *g, int32_t node) {
    return node ? static_cast<DspVarRecord *>(cdfg_user(g, node)) : nullptr;
}

namespace {
// Named as the simulation names the target's member: under the function that
// declares a local target, else under the caller of the module call, main.
// The record's declaration is the target's own member: the accessed member
// belongs to the struct definition, which keeps its floating-point types.
void add_pointed_member_record(CdfgGraph *g, int32_t member, int32_t peer, const PtrTarget *t, const char *path) {
    const char *function = t->entry && t->entry->function ? t->entry->function->name : "main";
    DspVarRecord *r = dsp_var_record_new(peer, copy_text(path), cdfg_line(g, t->decl), function,
                                         cdfg_file_name(g, t->decl));
    fill_from_declaration(g, r, peer);
    // The record hangs on the accessed member while its declNode is the target's member, so a
    // lookup from the access reaches the target's types.
    cdfg_set_user(g, member, r);
}
} // namespace

// With declaration_form set, node is the declaration itself; otherwise it is a reference whose
// DECL attribute leads there. The return value is always 0, so success has to be checked with
// dsp_record_of.
int dsp_add_decl_record(CdfgGraph *g, int32_t node, int declaration_form) {
    int32_t decl = declaration_form ? node : cdfg_get_node(g, node, DfgPort_DECL);
    // An extern of a global defined in another file stands for the definition.
    decl = sim_record_decl(g, decl);
    if (!decl) return 0;
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        if (!dsp_record_of(g, decl)) dsp_add_struct_record(g, decl);
        // Runs on every reference, even when the struct already has its record, because each
        // access can name a different pointer member.
        if (!declaration_form)
            sim_link_pointer_member_records(g, decl, cdfg_get_node(g, node, DfgPort_STRSON), add_pointed_member_record);
        return 0;
    }
    // The first use wins: name, function and file stay as they were when the variable was first
    // met.
    if (dsp_record_of(g, decl)) return 0;
    const char *name = declaration_form ? cdfg_get_string(g, decl, CfgDecl_NAME) : cdfg_get_string(g, node, DfgPort_NAME);
    DspVarRecord *r = dsp_var_record_new(decl, copy_text(name), cdfg_line(g, decl), current_function, current_file);
    fill_from_declaration(g, r, decl);
    cdfg_set_user(g, decl, r);
    return 0;
}

// Creates nothing for a struct from a system header, so callers must cope with a missing record
// afterwards. The struct owns itself, and its members receive the same declaration as owner.
int dsp_add_struct_record(CdfgGraph *g, int32_t decl) {
    if (sim_struct_from_system_header(g, decl)) return 0;
    const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
    DspVarRecord *r = dsp_var_record_new(decl, copy_text(name), cdfg_line(g, decl), current_function, current_file);
    if (cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 0)
        r->elemCount = sim_decl_dim_count(g, cdfg_get_node(g, decl, CfgDecl_DIMNODE));
    r->valtype = DECL_VALTYPE_STRUCT;
    r->roundMode = 0;
    r->structOrg = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
    r->structNode = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
    r->typedefLink = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK);
    r->owner = decl;
    r->isReturn = building_return;
    cdfg_set_user(g, decl, r);
    // The struct's own name is the root of the dotted member paths: for a variable s, member a is
    // recorded as s.a.
    sim_add_struct_member_records(g, r->structNode, decl, r->name, member_creator);
    return 0;
}

int dsp_add_member_record(CdfgGraph *g, int32_t member, int32_t owner, const char *path) {
    if (dsp_record_of(g, member)) return 0;
    // The struct walk hands over the full dotted path of the member.
    DspVarRecord *r = dsp_var_record_new(member, copy_text(path), cdfg_line(g, member), current_function, current_file);
    fill_from_declaration(g, r, member);
    r->owner = owner;
    r->isReturn = building_return;
    cdfg_set_user(g, member, r);
    return 0;
}

// A struct result gets a synthetic declaration so that the ordinary struct code can build its
// member records; a scalar result gets a single record with no declaration; void gets none.
int dsp_add_return_record(CdfgGraph *g, int32_t function, const char *file, const char *functionName) {
    int rettype = cdfg_get_int(g, function, CfgFunc_RETTYPE);
    if (rettype == DECL_VALTYPE_VOID) return 0;
    if (rettype == DECL_VALTYPE_STRUCT) {
        int32_t e = cdx_create_node_like(g, CFG_DECLARE, function);
        cdfg_set_int(g, e, CfgDecl_STATE, 1);
        cdfg_set_int(g, e, CfgDecl_SIGNED, cdfg_get_int(g, function, CfgFunc_SIGNED));
        cdfg_set_int(g, e, CfgDecl_POINTERCNT, cdfg_get_int(g, function, CfgFunc_POINTERCNT));
        cdfg_set_int(g, e, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        if (int32_t ret = cdfg_get_node(g, function, CfgFunc_RETDECL)) {
            // Member records are attached to the member nodes, and a member that already has one
            // is skipped. A private copy lets the return value have its own set, apart from
            // variables of the same struct type.
            int32_t copy = cdx_copy_subtree(g, ret);
            cdfg_set_node(g, e, CfgDecl_STRUCTNODE, copy);
            cdfg_set_node(g, e, CfgDecl_STRUCTORGNODE, copy);
            cdfg_set_prev(g, copy, e);
            sim_attach_struct_copies(g, cdfg_get_node(g, copy, CfgStruct_MEMBER));
        }
        cdfg_set_node(g, e, CfgDecl_TYPEDEFLINK, cdfg_get_node(g, function, CfgFunc_TYPEDEFLINK));
        cdfg_set_string(g, e, CfgDecl_NAME, functionName);
        // Member records are created inside a callback that has no parameter for this, so the flag
        // has to be raised around the whole call and lowered straight after, or later records
        // would count as return values.
        building_return = 1;
        dsp_add_struct_record(g, e);
        building_return = 0;
        if (DspVarRecord *r = dsp_record_of(g, e)) {
            r->isReturn = 1;
            r->displayName = functionName;
            r->owner = e;
            // The function node shares the record of the synthetic declaration, so it can be found
            // from either.
            cdfg_set_user(g, function, r);
        }
        return 0;
    }
    // Node 0 as declaration: the record is reachable through the function node and the list.
    DspVarRecord *r = dsp_var_record_new(0, copy_text(functionName), cdfg_line(g, function), functionName, file);
    r->isReturn = 1;
    if (cdfg_get_int(g, function, CfgFunc_SIGNED) == DECL_UNSIGNED) r->sign = r->declSign = 2;
    r->valtype = rettype;
    r->isFloat = sim_valtype_is_float(rettype);
    if (!r->isFloat) r->roundMode = 0;
    r->displayName = functionName;
    cdfg_set_user(g, function, r);
    return 0;
}

// Literals are recorded when their type is floating point. The name is the literal's own text, and
// sign and type come from the literal instead of a declaration.
int dsp_add_const_record(CdfgGraph *g, int32_t literal) {
    int32_t sign = 0;
    int type = cdx_literal_type(g, literal, &sign);
    if (!sim_valtype_is_float(type) || dsp_record_of(g, literal)) return 0;
    DspVarRecord *r = dsp_var_record_new(literal, copy_text(cdfg_get_string(g, literal, DfgInputCnst_STRVALUE)),
                                         cdfg_line(g, literal), current_function, current_file);
    r->isFloat = 1;
    r->sign = r->declSign = sign;
    r->valtype = type;
    r->isConstant = 1;
    cdfg_set_user(g, literal, r);
    return 0;
}

int dsp_make_declare_table(CdfgGraph *g, InfoTable *info) {
    int32_t root = cdfg_find_root(g);
    sim_global_map_open(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        const char *file_name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        dsp_set_current_file(file_name);
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            dsp_set_current_function(name);
            // Functions that the table does not list for this file are skipped, and their
            // variables get no record from them.
            if (!name || !file_name || !inf_has_function(info, name, file_name)) continue;
            dsp_add_return_record(g, f, file_name, name);
            visit_declarations(g, cdfg_get_node(g, f, CfgFunc_DECLARE));
            visit_statements(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
            // Runs after the body, so it adds the named parameters that the body never referred
            // to. Unnamed ones, as in a prototype-style list, are left out.
            for (int32_t a = cdfg_get_node(g, f, CfgFunc_ARGLIST); a; a = cdfg_next(g, a)) {
                const char *arg = cdfg_get_string(g, a, CfgDecl_NAME);
                if (cdfg_kind(g, a) == CFG_DECLARE && arg && *arg && !dsp_record_of(g, a)) dsp_add_decl_record(g, a, 1);
            }
        }
    }
    // A separate pass, because a global may be used first by a function in a later file; all
    // records from function bodies must exist before any is marked.
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        dsp_set_current_file(cdfg_get_string(g, file, CfgFileinfo_NAME));
        for (int32_t el = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); el; el = cdfg_next(g, el)) {
            if (cdfg_kind(g, el) != CFG_DECLARE_DEF) continue;
            for (int32_t d = cdfg_get_node(g, el, CfgDeclDef_DECL); d; d = cdfg_next(g, d)) {
                if (cdfg_kind(g, d) != CFG_DECLARE) continue;
                // Every file-level declaration gets an entry, with or without a record; a null
                // parent marks the top level.
                MemberListEntry *e = push_entry(d, nullptr, file);
                if (cdfg_get_int(g, d, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
                    if (DspVarRecord *r = dsp_record_of(g, d)) r->isGlobal = 1;
                    add_global_members(g, d, e, file);
                } else {
                    // The objects a converted global pointer's initialiser
                    // names are converted with it (float *p = &t[0]).
                    if (dsp_record_of(g, d) && cdfg_get_int(g, d, CfgDecl_POINTERCNT) > 0)
                        sim_initialiser_references(g, cdfg_get_node(g, d, CfgDecl_INIT), [g](int32_t n) {
                            // For float t[8]; float *p = &t[0]; with p used by converted code, t
                            // may have no record when its own declaration is passed. It is
                            // therefore recorded and marked global here, at p. Pointer and struct
                            // targets are left out.
                            int32_t target = cdfg_get_node(g, n, DfgPort_DECL);
                            if (target && !dsp_record_of(g, target) &&
                                cdfg_get_int(g, target, CfgDecl_POINTERCNT) == 0 &&
                                cdfg_get_int(g, target, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
                                dsp_add_decl_record(g, n, 0);
                                mark_global(g, target);
                            }
                        });
                    mark_global(g, d);
                }
            }
        }
    }
    sim_global_map_close();
    return 0;
}

MemberListEntry *dsp_member_list_find(int32_t decl) { return sim_member_list_find(decl); }

// Widens target until it covers both records; other is left unchanged. Each width is raised
// separately, so 8:4 merged with 6:10 gives 8:10.
void dsp_var_record_merge(DspVarRecord *target, const DspVarRecord *other) {
    if (!target || !other) return;
    auto raise = [](int &a, int b) {
        if (b > a) a = b;
    };
    raise(target->intBits, other->intBits);
    raise(target->fracBits, other->fracBits);
    raise(target->ownFracBits, other->ownFracBits);
    raise(target->widthMode, other->widthMode);
    raise(target->shift, other->shift);
    // Any sign other than 2 in the other record turns the target to 0, and merging never turns it
    // back to 2.
    if (other->sign != 2) target->sign = 0;
    if (target->intBits + target->fracBits > dsp_opt.maxBits) {
        std::printf("dasvik:Warning:bit size over '%s' (%d:%d) > MAXBIT(%d)\n", target->name, target->intBits,
                    target->fracBits, dsp_opt.maxBits);
        // The fraction is kept and the integer part gives way: with 40:30 and a limit of 64, the
        // sum 70 is too wide and the integer part becomes 34.
        target->intBits = dsp_opt.maxBits - target->fracBits;
    }
}

// Moves the head on before freeing, since the link lives inside the record. The declaration's user
// slot is cleared only if it still points at this record. The graph must still be alive at this
// point.
void dsp_var_records_free(CdfgGraph *g) {
    while (DspVarRecord *r = dsp_records) {
        dsp_records = r->next;
        if (r->declNode && cdfg_user(g, r->declNode) == r) cdfg_set_user(g, r->declNode, nullptr);
        tk_free(r->name);
        tk_free(r);
    }
}

// The member list is held by the simulation library, so freeing the records does not release it.
void dsp_member_list_free() { sim_member_list_free(); }
