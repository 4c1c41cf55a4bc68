// Globals that converted and unconverted code share exist twice in the
// output: the fixed-point declaration, renamed "_bvntmp_" + name, for the
// converted code, and a floating shadow under the source name for the rest.
// Around every module call generated functions carry the value from the
// shadow into the fixed-point variable and back.
#include <string>

#include "calls.h"
#include "cdfg_edit.h"
#include "mev_globals.h"
#include "sim_bind.h"

namespace {

void mark_unconverted_use(CdfgGraph *g, int32_t operand, int, const MevWalk *) {
    int32_t decl = cdfg_get_node(g, operand, DfgPort_DECL);
    if (!decl || !dsp_member_list_find(decl)) return;
    if (DspVarRecord *r = dsp_decl_record(g, decl)) r->usedByUnconverted = 1;
}

// A use through an extern of another file is linked to the fixed-point
// definition itself: by name the extern now denotes the shadow.
void rename_to_shadow(CdfgGraph *g, int32_t operand) {
    int32_t decl = cdfg_get_node(g, operand, DfgPort_DECL);
    DspVarRecord *r = dsp_decl_record(g, decl);
    if (!r || !r->shadowDecl || !r->declNode) return;
    cdfg_set_string(g, operand, DfgPort_NAME, cdfg_get_string(g, r->declNode, CfgDecl_NAME));
    if (decl != r->declNode) cdfg_set_node(g, operand, DfgPort_DECL, r->declNode);
}

bool needs_shadow(CdfgGraph *g, int32_t D, const DspVarRecord *R) {
    if (!R || !R->usedByUnconverted) return false;
    if (cdfg_get_int(g, D, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
        return dsp_struct_node_has_float(g, cdfg_get_node(g, D, CfgDecl_STRUCTNODE));
    return R->isFloat;
}

void make_shadow(CdfgGraph *g, int32_t D, DspVarRecord *R) {
    const char *name = cdfg_get_string(g, D, CfgDecl_NAME);
    std::string source = name ? name : "";
    int32_t S = cdx_copy_declaration(g, D, source.c_str());
    if (int32_t link = cdfg_get_node(g, D, CfgDecl_TYPEDEFLINK)) cdfg_set_node(g, S, CfgDecl_TYPEDEFLINK, link);
    if (int32_t init = cdfg_get_node(g, D, CfgDecl_INIT)) {
        int saved = cdx_copy_members;
        cdx_copy_members = 1;
        dsp_set_child(g, S, CfgDecl_INIT, cdx_copy_subtree(g, init));
        cdx_copy_members = saved;
    }
    if (int c = cdfg_get_int(g, D, CfgDecl_CLASS)) cdfg_set_int(g, S, CfgDecl_CLASS, c);
    if (int q = cdfg_get_int(g, D, CfgDecl_QUALITI)) cdfg_set_int(g, S, CfgDecl_QUALITI, q);
    cdfg_set_int(g, S, CfgDecl_VALTYPE, R->valtype);
    cdfg_set_string(g, D, CfgDecl_NAME, ("_bvntmp_" + source).c_str());
    R->shadowDecl = S;
    int32_t behind = cdfg_next(g, D);
    dsp_set_next(g, D, S);
    dsp_set_next(g, S, behind);
}

// ---- Conversion functions ------------------------------------------------------------------

void set_body(CdfgGraph *g, int32_t function, int32_t first) {
    if (first) dsp_set_child(g, function, CfgFunc_STARTCFG, first);
}

void value_conv_body(CdfgGraph *g, DspVarRecord *R, int32_t F, int ftod) {
    int32_t D = R->declNode, S = R->shadowDecl;
    CopyRequest q{};
    q.scope = F;
    q.loopDecl = D;
    int32_t first = 0;
    bool array = cdfg_get_node(g, D, CfgDecl_DIMNODE) != 0;
    if (cdfg_get_int(g, D, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        // Member by member, with the formats of the fixed-point global's
        // members; into fixed point by truncating casts.
        first = ftod ? dsp_copy_struct_decl(g, 1, F, S, D, D) : dsp_copy_struct_decl(g, 0, F, D, S, D);
    } else if (ftod) {
        // The copy takes its format from the destination's record: the
        // global's, hung on the shadow while the copy is built.
        q.mode = 1;
        q.dstDecl = S;
        q.srcDecl = D;
        void *before = cdfg_user(g, S);
        cdfg_set_user(g, S, R);
        first = array ? dsp_copy_array(g, &q) : dsp_copy_value(g, &q, nullptr);
        cdfg_set_user(g, S, before);
    } else {
        q.mode = 0;
        q.dstDecl = D;
        q.srcDecl = S;
        copyWithRoundCall = 1;
        first = array ? dsp_copy_array(g, &q) : dsp_copy_value(g, &q, nullptr);
        copyWithRoundCall = 0;
    }
    set_body(g, F, first);
}

int32_t conversion_function(CdfgGraph *g, const TargetGlobal *t, DspVarRecord *R, int slot) {
    MemberListEntry *M = t->entry;
    if (M->slot[slot]) return M->slot[slot];
    int ftod = slot == kDspFtoDSlot;
    int32_t F = mev_make_conv_function(g, t->decl, M->file, ftod ? "_BVN_GLOBAL_FtoD" : "_BVN_GLOBAL_DtoF");
    M->slot[slot] = F;
    value_conv_body(g, R, F, ftod);
    return F;
}

void make_global_conversions(CdfgGraph *g, const CallSite *site, const TargetGlobal *t, DspVarRecord *R) {
    if (!t->entry) return;
    // A struct crosses whole: members the converted code only reads, or does
    // not touch, are written back too and must hold their values.
    bool whole = cdfg_get_int(g, t->decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
    if (t->read || (whole && (t->written || t->port_direction != 0))) {
        int32_t F = conversion_function(g, t, R, kDspDtoFSlot);
        mev_add_conv_prototype(g, F, site->caller);
        mev_insert_conv_call(g, F, site->operation, 0);
    }
    if (t->written || t->port_direction != 0) {
        int32_t F = conversion_function(g, t, R, kDspFtoDSlot);
        mev_add_conv_prototype(g, F, site->caller);
        mev_insert_conv_call(g, F, site->operation, 1);
    }
}

} // namespace

int dsp_mark_unconverted_uses(CdfgGraph *g, InfoTable *info) {
    MevWalk walk{mark_unconverted_use, nullptr, nullptr};
    mev_walk_unconverted_files(g, info, &walk);
    return 0;
}

int dsp_add_shadow_decls(CdfgGraph *g) {
    for (MemberListEntry *e = sim_member_list; e; e = e->next) {
        if (e->parent) continue;
        DspVarRecord *R = dsp_record_of(g, e->decl);
        if (needs_shadow(g, e->decl, R) && !R->shadowDecl) make_shadow(g, e->decl, R);
    }
    return 0;
}

int dsp_rename_shadowed_uses(CdfgGraph *g, InfoTable *info) {
    sim_opwalk_files(g, info, rename_to_shadow);
    return 0;
}

int dsp_convert_target_globals(CdfgGraph *g) {
    for (CallSite *site = dsp_call_sites; site; site = site->next) {
        mev_collect_target_globals(g, site->callee);
        for (TargetGlobal *t = mev_target_globals; t; t = t->next) {
            DspVarRecord *R = dsp_decl_record(g, t->decl);
            if (!R || !R->usedByUnconverted || !R->shadowDecl) continue;
            cdfg_set_int(g, t->decl, CfgDecl_QUALITI, 0);
            cdfg_set_int(g, R->shadowDecl, CfgDecl_QUALITI, 0);
            if (cdfg_get_int(g, t->decl, CfgDecl_POINTERCNT) <= 0) make_global_conversions(g, site, t, R);
        }
        mev_target_globals_free();
    }
    return 0;
}
