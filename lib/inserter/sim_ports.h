// Target calls (calls under a `module` directive), their ports, and the port
// list qel_work/portlist.txt that the profiling run wrote.
#pragma once

#include <cstdint>
#include <vector>

#include "cdfg.h"
#include "info_file.h"

struct TargetPort;
struct PortEntry;

// One set of copies of a port: data, simulated and reference copy.
struct PortCopySet {
    int32_t data_copy;
    int32_t sim_copy;
    int32_t ref_copy;    // may be 0
    int elem_count;
    int elem_index;
};

struct TargetPort {
    int32_t argument;        // the DFG_PORT_INFO (0 for global ports and sub-ports)
    int32_t arg_ref;         // last node of the argument's signal chain
    int32_t member_ref;      // end of that reference's member chain, or arg_ref
    int32_t decl;            // matched parameter, global or member declaration
    int32_t file;            // global port: the global's CFG_FILEINFO
    int32_t own_data, own_sim, own_ref;
    std::vector<PortCopySet> copies;
    int direction;           // 0 input, 1 output, 2 inout
    int return_turn;
    int rate_unit;           // 0 relative, 1 absolute
    double rate;
    char *rate_text;         // owned
    char *evfunc;            // owned
    std::vector<TargetPort *> element_ports;
    std::vector<TargetPort *> member_ports;
    int unresolved;
    int32_t target_decl;
    int32_t saved_sim_ref;
    TargetPort *shared;
    int32_t global_member;   // $global entry naming a member: the reference chain from its variable
};

struct TargetModule {
    int32_t call;
    int32_t statement;
    int32_t callee;
    const char *file_name;    // borrowed from the graph
    const char *caller_name;  // borrowed; "main" for "__main"
    const char *port_module;  // borrowed from the PortModule, once matched
    char *evfunc;             // owned
    int32_t evfunc_def;
    std::vector<TargetPort *> arg_ports;
    std::vector<TargetPort *> global_ports;
    std::vector<PortEntry *> entries; // borrowed
};

struct PortEntry {
    int kind;            // 0 $port, 1 $global
    char *name;          // owned
    char *text;          // owned: a global's file name; null for a port
    int type;            // the matched declaration's value type
    int direction;       // 0 in, 1 out, 2 inout
    TargetPort *matched;
};

struct PortModule {
    char *name;          // owned
    int number;          // after the last underscore of the name
    std::vector<PortEntry *> entries; // file order
};

// In the order found (new modules appended).
extern std::vector<TargetModule *> sim_target_modules;
// Newest first.
extern std::vector<PortModule *> sim_port_modules;
// The first `main` definition of the design and its file (0 when none).
extern int32_t sim_main_function;
extern int32_t sim_main_file;

void sim_find_main(CdfgGraph *g);
// Whether a module call's callee is converted: the information file names it
// (a callee without definition, or no table, counts as named). A directive
// such as "module,prefix:p" marks a module for the module table but not for
// the checker, whose file then leaves the callee out.
bool sim_info_names_callee(CdfgGraph *g, InfoTable *info, int32_t callee);
// The calls under `module` directives whose callee the information file names.
void sim_collect_target_calls(CdfgGraph *g, InfoTable *info);
void sim_make_argument_ports(CdfgGraph *g);
// 0, or -1 after "selvik:Error:Cat't open '%s'" when the file cannot be opened.
int sim_read_port_list(const char *path);
PortModule *sim_port_module_find(int number);
TargetModule *sim_target_module_new(int32_t call, int32_t callee, const char *file_name, const char *caller_name);
TargetPort *sim_target_port_new(int32_t argument, int32_t arg_ref, int32_t member_ref, int32_t decl);
void sim_target_modules_free();
void sim_port_list_free();
