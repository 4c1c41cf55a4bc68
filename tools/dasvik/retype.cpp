// Floating declarations become int or the double word; extern
// redeclarations, return types and prototypes follow; struct types that
// converted code uses are registered for their integer copies.
#include <cstring>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "rewrite.h"
#include "dasvik.h"
#include "sim_decl_table.h"
#include "sim_retype.h"

namespace {

// Changes the value types of floating declarations according to the width of their records, then
// carries the result to everything that redeclares them. dsp_retype_declarations first walks all
// records, changing variables and members and collecting the globals in retyped_globals. The
// extern pass looks names up in that list and copies the type already set there, so it must come
// second and before the list is cleared. The function pass works the same way:
// retype_function_return fills converted_functions, and retype_prototype matches prototypes
// against it. Structs keep their value type and are registered instead.
std::vector<int32_t> retyped_globals;
std::vector<int32_t> converted_functions;
CdfgGraph *graph = nullptr;

// A missing name matches nothing, not even another missing name.
bool same_name(const char *a, const char *b) { return a && b && !std::strcmp(a, b); }

void register_struct_of(CdfgGraph *g, int32_t decl) { sim_struct_type_of_decl(g, decl); }

// Matches an extern to its global by current name first, then by the name a shadowed global had
// before its renaming. Externs that match neither keep their type.
void retype_extern(CdfgGraph *g, int32_t x) {
    if (cdfg_kind(g, x) != CFG_DECLARE || cdfg_get_int(g, x, CfgDecl_CLASS) != CDFG_CLASS_EXTERN) return;
    const char *name = cdfg_get_string(g, x, CfgDecl_NAME);
    int32_t found = 0;
    for (int32_t d : retyped_globals)
        if (same_name(cdfg_get_string(g, d, CfgDecl_NAME), name)) {
            found = d;
            break;
        }
    // A global renamed for its shadow: this file gets an extern of the
    // fixed-point global under the prefixed name, beside the one of the shadow.
    if (!found) {
        for (int32_t d : retyped_globals) {
            DspVarRecord *r = dsp_record_of(g, d);
            if (r && r->shadowDecl && same_name(r->name, name)) {
                found = d;
                break;
            }
        }
        if (!found) return;
        int32_t copy = cdx_copy_declaration(g, x, cdfg_get_string(g, found, CfgDecl_NAME));
        if (int32_t link = cdfg_get_node(g, x, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, copy, CfgDecl_TYPEDEFLINK, link);
        // The copied declaration may bring an initialiser along, which an extern must not have.
        cdfg_set_node(g, copy, CfgDecl_INIT, 0);
        cdfg_set_int(g, copy, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
        // If the extern was qualified, the qualifier is dropped from the definition, and both
        // externs lose theirs too, so the declarations of one object still agree.
        if (cdfg_get_int(g, x, CfgDecl_QUALITI)) cdfg_set_int(g, found, CfgDecl_QUALITI, 0);
        cdfg_set_int(g, x, CfgDecl_QUALITI, 0);
        cdfg_set_int(g, copy, CfgDecl_QUALITI, 0);
        dsp_set_next(g, cdx_chain_last(g, x), copy);
        // From here on the copy is the one retyped; the original extern keeps its type for the
        // shadow.
        x = copy;
    }
    if (cdfg_get_int(g, x, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) register_struct_of(g, x);
    else cdfg_set_int(g, x, CfgDecl_VALTYPE, cdfg_get_int(g, found, CfgDecl_VALTYPE));
}

void retype_function_return(CdfgGraph *g, int32_t f) {
    // Recorded even if the function has no record, since retype_prototype still copies its return
    // type and parameters.
    converted_functions.push_back(f);
    DspVarRecord *r = dsp_record_of(g, f);
    if (!r) return;
    if (r->valtype == DECL_VALTYPE_STRUCT) {
        // The struct copies come with the struct regrouping; the function is
        // registered as a user of a type already known.
        SimStructType *t = sim_struct_type_find_by_typedef(cdfg_get_node(g, f, CfgFunc_TYPEDEFLINK));
        if (!t) t = sim_struct_type_find_by_def(cdfg_get_node(g, f, CfgFunc_RETDECL));
        // The function holds a struct node of its own: the type by its tag.
        const char *tag = cdfg_get_string(g, cdfg_get_node(g, f, CfgFunc_RETDECL), CfgStruct_TAGNAME);
        // Runs only while no type has been found and stops at the first match. Types reached
        // through a typedef are left out, because the tag alone is compared here.
        for (int i = 0; !t && tag && i < sim_struct_type_count(); ++i) {
            SimStructType *u = sim_struct_type_at(i);
            if (!u->typedef_link && u->definition &&
                same_name(cdfg_get_string(g, u->definition, CfgStruct_TAGNAME), tag))
                t = u;
        }
        if (t) sim_struct_type_add_user(t, f);
        return;
    }
    // Width mode 3 keeps the declared return type; the same exception applies to parameters and
    // variables.
    if (r->isFloat && r->widthMode != 3) cdfg_set_int(g, f, CfgFunc_RETTYPE, dsp_word_type(r));
}

// A static prototype in a different source file belongs to another function that merely shares the
// name, as with one in a.c and a definition in b.c, so its types must not follow this definition.
// Without both file names it is treated as the same function.
bool static_of_other_c_file(CdfgGraph *g, int32_t proto, int32_t function) {
    if (cdfg_get_int(g, proto, CfgFunc_CLASS) != CDFG_CLASS_STATIC) return false;
    const char *pf = cdfg_file_name(g, proto), *ff = cdfg_file_name(g, function);
    if (!pf || !ff || !std::strcmp(pf, ff)) return false;
    const char *dot = std::strchr(pf, '.');
    return dot && std::strcmp(dot, ".h") != 0;
}

void retype_prototype(CdfgGraph *g, int32_t p) {
    const char *name = cdfg_get_string(g, p, CfgFunc_NAME);
    int32_t d = 0;
    for (int32_t f : converted_functions)
        if (same_name(cdfg_get_string(g, f, CfgFunc_NAME), name)) {
            d = f;
            break;
        }
    if (!d || static_of_other_c_file(g, p, d)) return;
    DspVarRecord *dr = dsp_record_of(g, d);
    if (cdfg_get_int(g, p, CfgFunc_RETTYPE) == DECL_VALTYPE_STRUCT) {
        SimStructType *t = sim_struct_type_find_by_typedef(cdfg_get_node(g, d, CfgFunc_TYPEDEFLINK));
        if (!t) t = sim_struct_type_find_by_def(cdfg_get_node(g, d, CfgFunc_RETDECL));
        if (t) sim_struct_type_add_user(t, p);
    } else if (!dr || dr->widthMode != 3) {
        cdfg_set_int(g, p, CfgFunc_RETTYPE, cdfg_get_int(g, d, CfgFunc_RETTYPE));
    }
    int32_t pa = cdfg_get_node(g, p, CfgFunc_ARGLIST), da = cdfg_get_node(g, d, CfgFunc_ARGLIST);
    // Parameters are paired by position and the loop ends with the shorter list. The definition's
    // parameters were retyped in the record pass, so copying their type is enough.
    for (; pa && da; pa = cdfg_next(g, pa), da = cdfg_next(g, da)) {
        DspVarRecord *ar = dsp_record_of(g, da);
        if (ar && ar->widthMode == 3) continue;
        if (cdfg_get_int(g, da, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT)
            cdfg_set_int(g, pa, CfgDecl_VALTYPE, cdfg_get_int(g, da, CfgDecl_VALTYPE));
        else if (cdfg_get_int(g, pa, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
            register_struct_of(g, pa);
    }
}

// Handed over as a callback, so sim_retype_function_returns decides when the list of functions is
// dropped.
void forget_converted_functions() { converted_functions.clear(); }

} // namespace

// A format that fills the word exactly still fits: with wordBits 32, 16 + 16 stays int, while 17 +
// 16 needs the double word.
int dsp_word_type(const DspVarRecord *r) {
    return r->intBits + r->fracBits > dsp_opt.wordBits ? dsp_opt.dwordType : DECL_VALTYPE_INT;
}

void dsp_retype_record(CdfgGraph *g, const DspVarRecord *r) {
    // Returns are excluded because their type sits on the function and is set by
    // retype_function_return; constants have no variable to retype here.
    if (r->isConstant || r->isReturn || r->widthMode == 3 || !r->declNode) return;
    cdfg_set_int(g, r->declNode, CfgDecl_VALTYPE, dsp_word_type(r));
}

// A cast to a floating type takes the type of what it casts: the double word
// when its operand is in it, so its top bits are kept, else int.
void dsp_retype_spec(CdfgGraph *g, int32_t spec) {
    int vt = cdfg_get_int(g, spec, DfgSpec_VALTYPE);
    if (vt == DECL_VALTYPE_STRUCT) {
        int32_t tdef = cdfg_get_node(g, spec, DfgSpec_TYPEDEFLINK), def = cdfg_get_node(g, spec, DfgSpec_STRUCTNODE);
        // Structs from system headers, and those without floating members, need no integer copy
        // and are not registered.
        if (sim_struct_from_system_header(g, spec) || !dsp_struct_node_has_float(g, def)) return;
        SimStructType *t = sim_struct_type_find_by_typedef(tdef);
        if (!t) t = sim_struct_type_find_by_def(def);
        // A type known by neither typedef nor definition is created, so the cast always ends up as
        // a user of some entry.
        if (!t) t = sim_struct_type_new(tdef, def, 0, 0);
        sim_struct_type_add_user(t, spec);
        return;
    }
    if (!sim_valtype_is_float(vt)) return;
    ExprType operand{};
    // The operand follows the cast in the chain, and its type is read as it stands now. Without an
    // operand ot is 0.
    int32_t next = cdfg_next(g, spec);
    int ot = next ? cdx_expr_type(g, next, &operand) : 0;
    cdfg_set_int(g, spec, DfgSpec_VALTYPE, ot == dsp_opt.dwordType ? dsp_opt.dwordType : DECL_VALTYPE_INT);
}

// Looks into structs held by value but not through pointers, so a struct that points to its own
// type does not recurse endlessly.
int dsp_struct_node_has_float(CdfgGraph *g, int32_t struct_node) {
    for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        int vt = cdfg_get_int(g, m, CfgDecl_VALTYPE);
        // The record is consulted as well as the value type, because a member already retyped to
        // int is still marked floating in its record.
        DspVarRecord *r = dsp_record_of(g, m);
        if (vt == DECL_VALTYPE_STRUCT) {
            if (cdfg_get_int(g, m, CfgDecl_POINTERCNT) <= 0 &&
                dsp_struct_node_has_float(g, cdfg_get_node(g, m, CfgDecl_STRUCTNODE)))
                return 1;
        } else if ((r && r->isFloat) || sim_valtype_is_float(vt)) {
            return 1;
        }
    }
    return 0;
}

int dsp_retype_declarations(CdfgGraph *g, InfoTable *info) {
    graph = g;
    for (DspVarRecord *r = dsp_records; r; r = r->next) {
        if (r->owner && cdfg_get_int(g, r->owner, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
            // For a member of a struct variable only floating scalars are retyped; a nested
            // struct's own record is skipped.
            if (r->valtype == DECL_VALTYPE_STRUCT || !r->isFloat) continue;
            dsp_retype_record(g, r);
            register_struct_of(g, r->owner);
            // The variable is listed, not the member, because externs are matched by the
            // variable's name. Several floating members add it repeatedly, which is harmless since
            // the lookup stops at the first match.
            if (r->isGlobal) retyped_globals.push_back(r->owner);
        } else if (r->isFloat) {
            dsp_retype_record(g, r);
            if (r->isGlobal && r->declNode) retyped_globals.push_back(r->declNode);
        }
    }
    sim_retype_extern_decls(g, retype_extern, nullptr);
    retyped_globals.clear();
    sim_retype_function_returns(g, info, retype_function_return, retype_prototype, forget_converted_functions);
    return 0;
}
