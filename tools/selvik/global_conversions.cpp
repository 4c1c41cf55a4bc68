// The fourth step of "Bind source data": a file-scope variable that both
// the test bench and a target's code use is carried from its double data to
// its converted object in front of the target call (a "_BVN_GLOBAL_DtoF_"
// function) and back behind it when the target may change it
// ("_BVN_GLOBAL_FtoD_"). Each variable gets each function once per run.
#include <string>

#include "cdfg_edit.h"
#include "mev_globals.h"
#include "selvik.h"
#include "sim_decl_table.h"
#include "sim_passes.h"

namespace {

const char kDtoF[] = "_BVN_GLOBAL_DtoF";
const char kFtoD[] = "_BVN_GLOBAL_FtoD";
// The slots of a member-list entry that keep the two functions.
constexpr int kFtoDSlot = 0;
constexpr int kDtoFSlot = 1;

void mark_unconverted_use(CdfgGraph *g, int32_t operand, int, const MevWalk *) {
    int32_t decl = cdfg_get_node(g, operand, DfgPort_DECL);
    if (!decl || !sim_member_list_find(decl)) return;
    if (SimDeclRecord *r = sim_record_of(g, decl)) r->used_unconverted = 1;
}

// The function of the slot, made with its one transfer statement on first use.
int32_t conversion_function(CdfgGraph *g, const TargetGlobal *t, const SimDeclRecord *r, int slot) {
    MemberListEntry *m = t->entry;
    if (m->slot[slot]) return m->slot[slot];
    int32_t f = mev_make_conv_function(g, t->decl, m->file, slot == kDtoFSlot ? kDtoF : kFtoD);
    int32_t statement = 0;
    if (cdfg_get_int(g, r->decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        // Member by member.
        statement = mev_struct_transfer_statement(g, r->decl, slot == kDtoFSlot, 0);
    } else {
        std::string text = mev_transfer_text(g, r->decl, slot == kDtoFSlot);
        statement = cdx_create_node_like(g, CFG_STATE_DATAPATH, 0);
        int32_t op = sim_make_text_stmt(g, text.c_str(), 0);
        cdfg_set_node(g, statement, CfgDatapath_OPELIST, op);
        cdfg_set_prev(g, op, statement);
    }
    if (statement) {
        cdfg_set_node(g, f, CfgFunc_STARTCFG, statement);
        cdfg_set_prev(g, statement, f);
    }
    m->slot[slot] = f;
    return f;
}

void make_global_conversions(CdfgGraph *g, const TargetCall *call, const TargetGlobal *t, const SimDeclRecord *r) {
    // A struct or array the module only writes is copied in as well: the
    // copy back writes every member and element, also those the module
    // leaves alone (`port.tag` set by main would come back as 0).
    bool aggregate = cdfg_get_int(g, t->decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT ||
                     cdfg_get_int(g, t->decl, CfgDecl_DIMCNT) > 0;
    if (t->read || (t->written && aggregate)) {
        int32_t f = conversion_function(g, t, r, kDtoFSlot);
        mev_add_conv_prototype(g, f, call->caller);
        mev_insert_conv_call(g, f, call->operation, 0);
    }
    if (t->written || t->port_direction == 1 || t->port_direction == 2) {
        int32_t f = conversion_function(g, t, r, kFtoDSlot);
        mev_add_conv_prototype(g, f, call->caller);
        mev_insert_conv_call(g, f, call->operation, 1);
    }
}

} // namespace

int mev_convert_target_globals(CdfgGraph *g, InfoTable *info) {
    MevWalk mark{mark_unconverted_use, nullptr, nullptr};
    mev_walk_unconverted_files(g, info, &mark);
    for (TargetCall *call = mev_target_calls; call; call = call->next) {
        mev_collect_target_globals(g, call->callee);
        for (TargetGlobal *t = mev_target_globals; t; t = t->next) {
            SimDeclRecord *r = sim_record_of(g, t->decl);
            if (!r || !r->used_unconverted || cdfg_get_int(g, t->decl, CfgDecl_POINTERCNT) > 0) continue;
            make_global_conversions(g, call, t, r);
        }
        mev_target_globals_free();
    }
    return 0;
}
