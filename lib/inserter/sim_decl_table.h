// The declaration table: one SimDeclRecord per variable of converted code
// (scalars, struct variables and their members, arguments, return values,
// constants, call-result temporaries, dynamic objects), hung on its
// declaration node through the node's user pointer, and kept in three lists.
// Also the global declaration list and the walk that makes the records.
//
// The walk is generic: it hands what it meets to a set of visitors, so the
// default inserter and the DSP back end plug in record creators of their own.
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "info_file.h"

struct SimDeclRecord {
    int var_no;              // unique, in creation order; the number the tables and bind calls use
    int is_arg;              // argument of a converted function
    int32_t decl;            // the CFG_DECLARE the record stands for
    int32_t partner_decl;    // the _bvntmp_ shadow, or the user's declaration of a port copy; 0 none
    int32_t owner_function;  // for an argument, its CFG_FUNCTION
    int32_t struct_owner;    // member: the struct variable; struct return and call-result temporary: itself
    int is_global;           // file-level variable or member of one
    int op_class;            // 1 add/sub, 2 mul, 3 mul chain or muladd_var, 4 div, 0 other
    int profile_mark;        // profile overflow mark; 0 with -Ec
    char *name;              // owned; a member's dotted path
    const char *display_name; // profile/simvar name when it differs (return values); not owned
    int int_bits;
    int frac_bits;
    int shift_mode;          // 0 none, 1 fraction shift, 2 integer shift, 3 stays floating
    int shift;
    int is_directive;        // a directive gave the format
    int is_unsigned;
    int is_float;
    int line;
    const char *function_name; // not owned
    const char *file_name;     // not owned
    int valtype;             // DECL_VALTYPE_*; 4 until set
    int is_const;            // a constant turned into a declaration
    int is_return;           // return value or one of its members
    int elem_count;          // product of the dimensions; 0 for a scalar
    int64_t int_bounds[4];   // largest positive, smallest positive, largest negative, smallest negative
    long double float_bounds[4];
    int float_zero;          // all four floating bounds are whole numbers
    int ovf_mode;            // 1 saturate, 0 wrap
    int rnd_mode;            // 0 t, 1 r, 2 e
    int no_bind;             // no bind statement is made (port copies)
    int not_written;         // left out of simvar.lst, simvaldata.txt and the float-kept grouping
    int is_port_copy;
    int group_no;            // records with one non-zero number share one format
    int floating_call;       // passed to a function that stays floating point
    // Fields the later passes of both inserters set.
    int is_used;
    int is_assigned;
    int is_arg_copy;         // record of a copy made for a target-call argument
    int used_unconverted;    // default inserter: unconverted code uses the global
    SimDeclRecord *source;   // call-result temporary: the return-value record it copies
    SimDeclRecord *sort_link;
    SimDeclRecord *next;
};

// The three lists, newest first.
extern SimDeclRecord *sim_decl_list;  // main list
extern SimDeclRecord *sim_temp_list;  // call-result temporaries
extern SimDeclRecord *sim_dyn_list;   // dynamic objects reached through pointers

// One file-level declaration, or a member of a file-level struct variable.
struct MemberListEntry {
    int32_t decl;
    MemberListEntry *parent;  // the entry of the struct variable, for members
    int32_t file;             // the CFG_FILEINFO
    int slot[2];              // the default inserter's two slots
    MemberListEntry *next;
};
extern MemberListEntry *sim_member_list;

// ---- Context of record making (process-wide) -----------------------------------

void sim_set_current_function(const char *name);
void sim_set_current_file(const char *name);
const char *sim_current_function();
const char *sim_current_file();
extern int sim_current_class;       // 0, except while assignment targets are visited
extern int sim_declaration_mode;    // sim_add_decl_record is given declarations, not references
extern int sim_return_context;      // new records get the return-value flag
extern int sim_floating_call;       // copied into new records
extern int sim_dynamic_switch;      // new records stay off the main list
extern int32_t sim_current_datapath; // the CFG_STATE_DATAPATH last entered by the walk
extern int sim_translate_off_depth; // open translate_off regions

// ---- Records ------------------------------------------------------------------------

// A new record with the next variable number, value type int, the default
// overflow and rounding modes and the floating-call flag of the context; on
// the main list unless the dynamic-object switch is on. The name is taken
// over. Not hung on any node.
SimDeclRecord *sim_decl_record_new(int32_t decl, int op_class, char *name, int line, const char *function,
                                   const char *file);
// A zero-filled record in front of the temporary list.
SimDeclRecord *sim_temp_record_new();
// The number the next record gets.
int sim_next_var_no();
// Frees the records of the three lists, clearing the user pointers of their
// declarations first.
void sim_decl_records_free(CdfgGraph *g);

// The record of a declaration. An `extern` declaration of a global defined
// elsewhere in the design stands for the defining declaration, so both find
// one record.
SimDeclRecord *sim_record_of(CdfgGraph *g, int32_t decl);
// The declaration that holds the records of `decl` (the defining one for an
// extern of a global defined elsewhere).
int32_t sim_record_decl(CdfgGraph *g, int32_t decl);
// Builds (and later frees) the extern-to-definition map that the two above use.
void sim_global_map_open(CdfgGraph *g);
void sim_global_map_close();

// Makes or updates the record of a declaration (declaration mode) or of a
// reference; 0.
int sim_add_decl_record(CdfgGraph *g, int32_t node);
// The record of a struct declaration and its member records.
void sim_add_struct_record(CdfgGraph *g, int32_t decl, const char *name);
// Member creator of the struct walk: path is the dotted name of the member.
using SimMemberCreator = void (*)(CdfgGraph *g, int32_t member, int32_t owner, const char *path);
// For every CFG_DECLARE member of the struct node, in order: struct members
// recursively with "%s.%s" of the path and their name, scalars to the creator.
void sim_add_struct_member_records(CdfgGraph *g, int32_t struct_node, int32_t owner, const char *path,
                                   SimMemberCreator creator);
struct PtrTarget;
// Maker of the record of an accessed member that stands for the member `peer`
// of the target object, at the dotted path `path` (the object's name first).
using SimPointedMemberMaker = void (*)(CdfgGraph *g, int32_t member, int32_t peer, const PtrTarget *target,
                                       const char *path);
// For every pointer member along the member-access chain of a reference to
// the struct variable whose declaration has no record: the record of the
// member at the same path inside the variable's own struct of that type.
// When the variable's tree holds none, the record of the member at the same
// path of the one object that pointer members of that type reach, or, when
// that member has none, one made by `make` (if given); with more than one
// such object the member gets no record and a warning names it.
void sim_link_pointer_member_records(CdfgGraph *g, int32_t decl, int32_t first_access, SimPointedMemberMaker make);
// Every non-pointer struct declaration of the chain without a struct node of
// its own gets a deep copy of its definition as struct node, recursively.
void sim_attach_struct_copies(CdfgGraph *g, int32_t first_decl);

// ---- Queries ---------------------------------------------------------------------------

int sim_struct_from_system_header(CdfgGraph *g, int32_t node);
int sim_decl_dim_count(CdfgGraph *g, int32_t first_dimension);
int sim_valtype_is_float(int valtype);
// Bits of a value type: char 8, short 16, long long and double 64, bool 1,
// long double 96, others 32.
int sim_valtype_width(int valtype);
MemberListEntry *sim_member_list_find(int32_t decl);
// A new entry at the head of the list.
MemberListEntry *sim_member_list_add(int32_t decl, MemberListEntry *parent, int32_t file);
MemberListEntry *sim_member_list_find_by_name(CdfgGraph *g, const char *name, const char *file);
void sim_member_list_free();
// Sets the global flag of the declaration's record (and of its members'
// records, for a struct) and, when given, the file name.
void sim_mark_global_in_file(CdfgGraph *g, int32_t decl, int value, const char *file);

// ---- The walk ------------------------------------------------------------------------------

// What the walk hands on; null entries are skipped.
struct SimDeclVisitors {
    void (*return_record)(CdfgGraph *g, int32_t function);
    void (*declarations)(CdfgGraph *g, int32_t first_decl);
    void (*statements)(CdfgGraph *g, int32_t first_statement);
    void (*expression)(CdfgGraph *g, int32_t first_node);
    void (*arguments)(CdfgGraph *g, int32_t function);
};

// For each CFG_FUNCTION of the chain that the information table lists for
// the file: the return-value creator, the declaration visitor on its local
// declarations, the statement visitor on its body, the argument creator. The
// current function name is set for the creators.
void sim_declwalk_functions(CdfgGraph *g, InfoTable *info, const char *file, int32_t first_element,
                            const SimDeclVisitors *v);
// Control lists to the expression visitor, bodies to the statement visitor,
// nothing inside a translate_off region.
void sim_declwalk_if(CdfgGraph *g, int32_t statement, const SimDeclVisitors *v);
void sim_declwalk_case(CdfgGraph *g, int32_t statement, const SimDeclVisitors *v);
void sim_declwalk_loop(CdfgGraph *g, int32_t statement, const SimDeclVisitors *v);
// The operation of every DFG_MANAGE_OPERATION of the list to the expression visitor.
void sim_declwalk_oplist(CdfgGraph *g, int32_t first_operation, const SimDeclVisitors *v);
void sim_declwalk_operand_dims(CdfgGraph *g, int32_t operand, const SimDeclVisitors *v);
void sim_declwalk_member_chain(CdfgGraph *g, int32_t operand, const SimDeclVisitors *v);
// The values of a member-initialiser list (CFG_MEMBER_LIST, CFG_MEMBER).
void sim_declwalk_member_inits(CdfgGraph *g, int32_t init, const SimDeclVisitors *v);

// This tool's visitors.
extern const SimDeclVisitors sim_decl_visitors;
void sim_declwalk_statements(CdfgGraph *g, int32_t first_statement);
void sim_declwalk_declarations(CdfgGraph *g, int32_t first_decl);
void sim_declwalk_expression(CdfgGraph *g, int32_t first_node);
void sim_add_return_record(CdfgGraph *g, int32_t function);
void sim_add_argument_records(CdfgGraph *g, int32_t function);

// The pass "Makeing declare table"; 0.
int sim_make_declare_table(CdfgGraph *g, InfoTable *info);
