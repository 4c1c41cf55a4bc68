// The declaration type change: converted variables take the simulation
// run-time's classes (bvn_Fixed, bvn_Int, bvn_UInt) beside a "_bvntmp_"
// shadow of their declared type; extern redeclarations, return types and
// prototypes follow; struct types used by retyped code are registered and
// later copied under a "_bvn_" tag whose scalar members carry the classes.
//
// The walks take the per-node action as a parameter, so the DSP back end
// retypes with actions of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "cdfg.h"
#include "info_file.h"
#include "sim_decl_table.h"

// One struct type used by retyped code.
struct SimStructType {
    int32_t typedef_link; // the CFG_TYPEDEF it was used through; 0 none
    int32_t definition;   // the struct definition; 0 when unknown
    int32_t struct_node;  // a declaration's own struct node; 0 none
    int32_t copy;         // the struct copy, or the typedef copy for a type with a typedef link
    std::vector<int32_t> users; // no node twice
};

SimStructType *sim_struct_type_new(int32_t typedef_link, int32_t definition, int32_t struct_node, int32_t copy);
void sim_struct_type_add_user(SimStructType *type, int32_t node);
SimStructType *sim_struct_type_find_by_typedef(int32_t node);
SimStructType *sim_struct_type_find_by_def(int32_t node);
SimStructType *sim_struct_type_find_by_node(int32_t node);
int sim_struct_type_count();
SimStructType *sim_struct_type_at(int index);
void sim_struct_types_free();
// The type of a declaration that uses a struct (by typedef link, definition,
// struct node), registered when missing; the declaration becomes a user.
SimStructType *sim_struct_type_of_decl(CdfgGraph *g, int32_t decl);
// A struct member of a struct copy (typedef link, definition, struct node)
// pointed at its own type's copy, or made a user of that type until the copy
// exists (the type registered when missing).
void sim_point_member_at_copy(CdfgGraph *g, int32_t m, int32_t tdef, int32_t def, int32_t sn);
// A copy of the node and its subtree without the nodes after it.
int32_t sim_copy_node_alone(CdfgGraph *g, int32_t node);
// The node appended at the end of the chain that member_of_chain is in.
void sim_link_after_chain(CdfgGraph *g, int32_t member_of_chain, int32_t node);
// 1 when the struct definition was written inside a declaration.
int sim_is_nested_struct_def(CdfgGraph *g, int32_t definition);

// "bvn_Fixed" for a floating record, "bvn_UInt" for an unsigned one, else "bvn_Int".
const char *sim_record_type_text(const SimDeclRecord *r);
// The same choice from a value type and a signedness.
const char *sim_type_text_of(int valtype, int sign);

// ---- Walks with per-node actions --------------------------------------------------------

using SimNodeAction = void (*)(CdfgGraph *g, int32_t node);

// Every CFG_DECLARE of every declaration chain (file elements, declaration
// blocks, function locals and bodies, nested bodies), one chain at a time:
// the action per declaration, then `chain_done` with the chain's first node.
void sim_retype_extern_decls(CdfgGraph *g, SimNodeAction action, SimNodeAction chain_done);
// Every CFG_PROTO_FUNC wherever it stands.
void sim_protowalk_decls(CdfgGraph *g, SimNodeAction action);
// For every converted function the action, then the prototype walk with
// `proto_action`, then `done` (null: nothing).
void sim_retype_function_returns(CdfgGraph *g, InfoTable *info, SimNodeAction action, SimNodeAction proto_action,
                                 void (*done)());
// The attribute of a struct type's user (function, cast, declaration) that
// holds its typedef link; 0 for another kind.
int32_t sim_typedef_attr_of(CdfgGraph *g, int32_t user);
// For every registered type in registration order (types registered meanwhile
// included): `typedef_copy` for a type with a typedef link, else `struct_copy`.
void sim_walk_struct_types(CdfgGraph *g, void (*struct_copy)(CdfgGraph *, SimStructType *),
                           void (*typedef_copy)(CdfgGraph *, SimStructType *));

// ---- This tool's pass -----------------------------------------------------------------------

// The pass "Change declation type (simulation)"; 0.
int sim_change_declare_types(CdfgGraph *g, InfoTable *info);
// Retypes a cast of converted code.
int sim_retype_cast(CdfgGraph *g, int32_t cast);
// Makes the copy of every registered type and points its users at it.
void sim_make_struct_copies(CdfgGraph *g);
