// The passes both inserters run around the declaration table that belong to
// the binding side of the simulation (pointer relations and groups, call-result
// temporaries, the record sort, source binding, loop counters, debug calls,
// the stack check, the division list, the block information), with the
// records they share. Those still to be written are placeholders that change
// nothing and return 0; each says so where it is defined.
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "info_file.h"
#include "sim_decl_table.h"
#include "var_table.h"

// ---- Pointer relation ----------------------------------------------------------------

struct PtrTarget {
    int32_t decl;
    int member_key;           // object: a dynamic entry's outermost variable number, else 0
    int elem_index;
    int elem_count;
    int storage;              // 0 auto, 1 global, 2 static, 3 dynamic
    VartabEntry *entry;
    int32_t slot[8];          // work slots of later passes
    PtrTarget *next;
};

struct PtrSource {
    int32_t decl;
    int member_key;           // object: a dynamic entry's outermost variable number, else 0
    int elem_index;
    const char *index_path;   // null or "-" for none
    int32_t slot;             // the copy declaration a later pass makes
    int target_count;
    PtrTarget **targets;
    PtrtabRelation *relation;
    PtrSource *next;
};

int sim_ptr_relation_build(CdfgGraph *g, VartabTables *tables);
PtrSource *sim_ptr_source_find(int32_t decl, int member_key, int elem_index, const char *index_path);
PtrSource *sim_ptr_source_find_member(int member_key, int elem_index);
// How many objects the struct pointer members pointing to the struct
// definition `def` reach: 0, 1 (*only is then its target) or 2 for more.
int sim_ptr_member_objects(CdfgGraph *g, int32_t def, PtrTarget **only);
void sim_ptr_relation_free();

// ---- Pointer groups ---------------------------------------------------------------------

struct PtrGroupMember {
    VartabEntry *entry;       // may be null
    int32_t var_node;         // a CFG_DECLARE when the member is a declared variable
};

// One element of a chain of variables that must share one format.
struct PtrGroupChain {
    PtrGroupChain *chain_next;  // next element of the same chain
    int group_no;               // the same on every element; above 0 for a numbered group
    PtrGroupMember *member;     // or null
    SimDeclRecord *record;      // a dynamic object's record, filled by the profile update
    PtrGroupChain *next_chain;  // on the first element: the next chain
};

// The chains, first elements linked by next_chain.
extern PtrGroupChain *sim_ptr_chains;
// The number after which further group numbers are handed out.
extern int sim_group_counter;

int sim_ptr_groups_analyse(CdfgGraph *g, VartabTables *tables);
void sim_ptr_groups_free();
void sim_ptr_chains_free();

// ---- Passes ---------------------------------------------------------------------------------

int sim_make_call_result_temps(CdfgGraph *g, InfoTable *info);
int sim_sort_declare_table();
int sim_move_arg_inits_to_stmts(CdfgGraph *g, InfoTable *info);
int sim_write_division_list(CdfgGraph *g, InfoTable *info);
int sim_bind_source_data(CdfgGraph *g, InfoTable *info);
// 0, or -1 when qel_work/loop.lst is damaged (nothing is added then).
int sim_add_loop_counters(CdfgGraph *g, InfoTable *info);
int sim_insert_debug_calls(CdfgGraph *g, InfoTable *info);
int insertStackCheck(CdfgGraph *g);
// 0; -1 when bs_info.txt could not be read whole or bs2_info.txt not be
// written (what was read is written); -2 for a damaged bs_info.txt, and then
// nothing is written.
int sim_convert_bs_info();
void sim_loop_cond_vars_free();
// 1 when the declaration is read in a loop condition (known after the loop counters).
int sim_is_loop_cond_var(int32_t decl);

// ---- Helpers ---------------------------------------------------------------------------------

// A statement printed as the text itself: a DFG_MANAGE_OPERATION whose
// operation is a DFG_INPUT_VAR named by a copy of the text; flag 1 also sets
// the operation's attribute 3 (no " ;" appended).
int32_t sim_make_text_stmt(CdfgGraph *g, const char *text, int flag);
// Product of the DfgDim_CNT values of a dimension chain; 0 for none.
int sim_bind_dim_count(CdfgGraph *g, int32_t first_dimension);
