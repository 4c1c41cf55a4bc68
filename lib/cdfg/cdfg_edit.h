// Editing routines on top of the graph store: walking statement and operand
// chains, node builders that inherit a source position, deep copies of
// subtrees and whole functions (with their jump links and declaration links
// made to follow the copy), hanging a child chain under its owner, and the
// trip count of a simple counted loop.
//
// Every routine takes the graph first and works on node ids (0 = no node).
// Node kinds are not checked unless a routine says so; missing attributes
// read as 0, so 0 and missing links pass through without further tests.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cdfg.h"

// ---- Settings of the subtree copy (process-wide, 0 at start) ----------------

// While 1, cdx_copy_subtree records every copied CFG_STRUCT and CFG_DECLARE
// in the copy map and points copied declarations at the copies of the
// structs they were made from.
extern int cdx_copy_remap;
// While non-zero, a copied CFG_MEMBER owns a fresh copy of its signal
// instead of sharing the original's.
extern int cdx_copy_members;

// The (original, copy) pair hung on an original declaration or struct as its
// user pointer while cdx_copy_remap is on; a tool finds the copy of an
// original through it until cdx_clear_copy_map.
struct CopyRemapRecord {
    int32_t original;
    int32_t copy;
};

// ---- Chains and lookups ----------------------------------------------------

// First node of the next chain from `first` whose int attribute 1 equals
// `type`; its attribute 2 text (owned by the graph) goes to *text. 0 and a
// null text when none matches. `text` may be null.
int32_t cdx_find_directive(CdfgGraph *g, int32_t first, int32_t type, const char **text);
// 1 when a directive of the chain from `first` reads "unmodule" followed by
// the word "float" (words at blanks and tabs): the call stays floating point.
int cdx_has_unmodule_float(CdfgGraph *g, int32_t first);
int32_t cdx_chain_last(CdfgGraph *g, int32_t node);
int32_t cdx_chain_first(CdfgGraph *g, int32_t node);
// The loop trip count's name for the same walk as cdx_chain_first.
int32_t cdx_chain_head(CdfgGraph *g, int32_t node);
// Climbs prev links from the node (itself included) to the first node whose
// prev is a DFG_MANAGE_OPERATION; the node without prev when there is none.
// From an assignment edge this is the head of the assignment's target.
int32_t cdx_top_operation(CdfgGraph *g, int32_t node);
// Gives the node and each member port along its DfgPort_STRSON chain the new
// kind, where they have the old one.
void cdx_rekind_members(CdfgGraph *g, int32_t node, int32_t old_kind, int32_t new_kind);
int32_t cdx_input_port_decl(CdfgGraph *g, int32_t node);
int32_t cdx_output_port_decl(CdfgGraph *g, int32_t node);
// Declaration of the innermost member port of a struct access.
int32_t cdx_member_decl(CdfgGraph *g, int32_t port);
// Hangs the child chain under the owner (the owner's child attribute for
// the kinds that have one, else its next link) and makes the owner the
// child's prev. The owner's previous child chain is not unlinked.
void cdx_attach_child(CdfgGraph *g, int32_t owner, int32_t child);

// True for the input port kinds DFG_INPUT_PORT .. DFG_INPUT_VAR and the
// output port kinds DFG_OUTPUT_PORT .. DFG_OUTPUT_VAR.
bool cdx_is_input_port_kind(int32_t kind);
bool cdx_is_output_port_kind(int32_t kind);
// Either of the two.
bool cdx_is_port_kind(int32_t kind);
// Whether a port anywhere in the graph stands for the declaration (or for
// `other`, when not 0): a parameter no port names is never read or written
// by its function.
bool cdx_declaration_named(CdfgGraph *g, int32_t decl, int32_t other);

// ---- Node builders -----------------------------------------------------------

void cdx_copy_position(CdfgGraph *g, int32_t target, int32_t source);
// Creates a node of the kind with the source position of `position` (when
// not 0). A graph that cannot grow ends the process (status -1) after the
// message every tool shares.
int32_t cdx_create_node_like(CdfgGraph *g, int32_t kind, int32_t position);
// A new DFG_MANAGE_OPERATION (positioned like `position`) holding the
// expression as its operation: the statement form of an expression.
int32_t cdx_wrap_operation(CdfgGraph *g, int32_t expression, int32_t position);
// A DFG_INPUT_CONST; with a null text the text is printed from the value by
// base (1 and 4 hexadecimal, 1 recorded as 4; 2 octal; others decimal).
// With wrap 1 the constant is put behind a new DFG_EDGE_PRESEDENCE, which is
// returned instead.
int32_t cdx_create_const(CdfgGraph *g, const char *text, int32_t value, int32_t base, int32_t width,
                         int32_t position, int wrap);
int32_t cdx_copy_const(CdfgGraph *g, int32_t constant);
int32_t cdx_copy_string(CdfgGraph *g, int32_t string_node);
int32_t cdx_copy_port(CdfgGraph *g, int32_t port);
int32_t cdx_copy_operand(CdfgGraph *g, int32_t operand);
int32_t cdx_copy_dimension(CdfgGraph *g, int32_t dimension);
// A new CFG_DECLARE (state 1) made from the declaration, named `name` or the
// original's name when null; linked into no chain.
int32_t cdx_copy_declaration(CdfgGraph *g, int32_t declaration, const char *name);

// ---- Subtree copy ----------------------------------------------------------------

// Deep copy of the whole next chain from `first` with everything it owns;
// jump links inside the copy are redirected to the copies. Returns the first
// node of the copy, 0 for 0.
int32_t cdx_copy_subtree(CdfgGraph *g, int32_t first);
// Drops every CopyRemapRecord and clears the user pointers they sat on.
void cdx_clear_copy_map(CdfgGraph *g);

// The steps of the copy.
int32_t cdx_copy_chain(CdfgGraph *g, int32_t first);
int32_t cdx_copy_prev_chain(CdfgGraph *g, int32_t start);
void cdx_copy_attrs(CdfgGraph *g, int32_t source, int32_t copy);
// Whether attribute attr_id of a node of this kind is a link for the copy
// (keeps its target) rather than owned (copied with it).
int cdx_copy_is_link(int32_t kind, int32_t attr_id);
void cdx_remap_add(CdfgGraph *g, int32_t original, int32_t copy);
void cdx_jump_map_add(int32_t original, int32_t copy);
// Copy of a statement recorded in the jump map, 0 when it is not there.
int32_t cdx_jump_map_find(int32_t original);
void cdx_jump_map_apply(CdfgGraph *g);
void cdx_jump_map_clear();

// ---- Variables that start without a value ------------------------------------------

// Takes out of the function every float or double local (scalar or array,
// at its head or in a block) that no operation of the function names and
// whose initialiser has no call, assignment or increment, and a block
// declaration statement left empty; the declarations taken out, in order.
std::vector<int32_t> cdx_drop_unread_float_locals(CdfgGraph *g, int32_t function);
// True for a local variable of a function body that starts without a value:
// an automatic CFG_DECLARE (not a parameter, not static or extern) without
// initialiser.
bool cdx_starts_unwritten(CdfgGraph *g, int32_t decl);
// A statement calling the named function on the variable: "name(x)".
int32_t cdx_make_variable_call(CdfgGraph *g, const char *name, int32_t decl);
// Puts the statement where the local variable of the function comes into
// being: first in the body for a declaration at the top of the function,
// right behind its declaration statement for one inside the body (also in a
// branch or loop body, so it runs at every entry). 0, or -1 when the
// function does not declare it (nothing changed).
int cdx_insert_at_declaration(CdfgGraph *g, int32_t function, int32_t decl, int32_t statement);

// ---- Loop trip count ---------------------------------------------------------------

struct LoopTripInfo {
    int32_t loop;            // the CFG_LOOP_BEGIN
    int32_t init_part;       // CFG_LOOP_INIT
    int32_t cond_part;       // CFG_LOOP_COND
    int32_t step_part;       // CFG_LOOP_STEP
    int32_t body_part;       // CFG_LOOP_STAT
    int32_t trip_count;      // -1 while unknown
    int32_t start;
    int32_t compare;         // CALC_Les .. CALC_GreEq, as if the variable stood on the left
    int32_t bound;
    int32_t step_value;
    int32_t step_op;         // CALC_Mul, CALC_Div, CALC_Add or CALC_Sub
    int32_t loop_var;        // the loop variable's declaration
    int32_t directive_mode;  // 0 none, 1 directive type 29, 2 directive type 30
    int32_t directive_count;
};

// Fills the record for a loop `for (v = c; v OP c; step)` over constants;
// 0 when the count is known, -1 (trip count -1) otherwise.
int cdx_loop_trip_count(CdfgGraph *g, int32_t loop, LoopTripInfo *info);

// The steps of the trip count, each 0 or -1.
void cdx_loop_info_reset(LoopTripInfo *info);
int cdx_loop_parts(CdfgGraph *g, LoopTripInfo *info);
int cdx_loop_init(CdfgGraph *g, LoopTripInfo *info);
int cdx_loop_cond(CdfgGraph *g, LoopTripInfo *info);
int cdx_loop_step(CdfgGraph *g, LoopTripInfo *info);
// side 0: input ports, constants and strings; side 1: output ports.
int cdx_is_operand(CdfgGraph *g, int32_t node, int side);
// The DfgOpeman_OPE of an operation list that is one DFG_MANAGE_OPERATION.
int32_t cdx_single_operation(CdfgGraph *g, int32_t list);
// The node a DFG_EDGE_PRESEDENCE wraps; 0 for any other node.
int32_t cdx_unwrap_precedence(CdfgGraph *g, int32_t node);

// ---- Struct members a module names ---------------------------------------------

// The member names the accesses through a struct parameter of a function
// name, there and in every design function the parameter (or a member of it)
// is handed on to, directly or further down; `whole` when the parameter or a
// struct member of it is used without a member of its own (assigned, read, or
// handed to what is no design function). `other`, when not 0, is another
// declaration of the same parameter that the body's accesses may name (a back
// end's converted one). Accesses to any other struct do not count.
struct CdxMemberUse {
    std::set<std::string> names;
    bool whole = false;
};
void cdx_members_named(CdfgGraph *g, int32_t function, int32_t parameter, int32_t other, CdxMemberUse *use);
// Whether the member may be read or written by the function `use` describes
// (always, without a description).
bool cdx_member_named(const CdxMemberUse *use, const char *member);
