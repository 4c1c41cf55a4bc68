// The profile and directive update of the declaration table, and the
// float-zero marks.
#pragma once

#include "cdfg.h"
#include "profile_result.h"
#include "sim_decl_table.h"

// The pass "Updateing declare table"; always 0 (errors set the error flag).
int sim_update_declare_table(CdfgGraph *g, ProfileTable *profile);
// Asks the next update to give the follower the leader's group and format
// once the groups are formed (a new group for both when the leader is in
// none): a copy made for an object the pointer groups do not know (a block
// from malloc) and the member that reaches it are one quantity.
void sim_follow_group(SimDeclRecord *follower, SimDeclRecord *leader);
// The follower takes the leader's group (a new one for both when the leader
// has none) and its format.
void sim_join_group(SimDeclRecord *follower, SimDeclRecord *leader);
// The format, float and muladd_var directives of the declarations of one list; 0.
int sim_apply_decl_directives(CdfgGraph *g, SimDeclRecord *list);
// The pass "Set float zero flag"; 0.
int sim_set_float_zero_flags();
