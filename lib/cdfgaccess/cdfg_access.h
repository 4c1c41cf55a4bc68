// The CDFG access layer of the tools that rewrite a loaded graph with records
// of their own (the profiling inserter and the AlgorithmicC and ANSI-C back
// ends): one object holding the graph, forwarding single node and attribute
// operations, the chain edits and node groups every rewriting pass repeats,
// and a few helpers on top of it.
//
// Chain convention of every edit here: a child chain hangs from an owner's
// node-valued slot; the first element's prev is the owner, every later
// element's prev its predecessor, the last element's next 0. Whatever puts a
// node at the head of a slot gives it the owner as prev.
//
// Node ids are int, 0 meaning no node in every argument and result.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "cdfg.h"

class CdfgAccess {
public:
    // No graph until load. Copying copies the handle: both objects reach the
    // same graph. The graph is never freed by this object; it lives until the
    // process ends.
    CdfgAccess() = default;
    ~CdfgAccess() = default;
    CdfgAccess(const CdfgAccess &) = default;
    CdfgAccess &operator=(const CdfgAccess &) = default;

    // -1 when a graph is already loaded (it stays) or the file cannot be read.
    int load(const char *path);
    // -1 when no graph is loaded or the file cannot be written (the writer
    // leaves no partial file behind); 0 otherwise.
    int save(const char *path);
    // Takes an existing graph (tests, tools that build a graph in memory);
    // -1 when one is loaded already.
    int adopt(CdfgGraph *graph);
    CdfgGraph *graph() const { return graph_; }
    int root();

    // ---- Forwarders ------------------------------------------------------------------
    int get_node(int node, int attr);
    int set_node(int node, int attr, int value);
    const char *get_string(int node, int attr);
    int set_string(int node, int attr, const char *text);
    // As set_string, but the text may be the attribute's own current value.
    int set_string_copy(int node, int attr, const char *text);
    int get_int(int node, int attr);
    int set_int(int node, int attr, int value);
    int next(int node);
    int prev(int node);
    int set_next(int node, int target);
    int set_prev(int node, int target);
    int set_jump(int node, int target);
    int kind(int node);
    int line(int node);
    // A node with the next free id, no attributes and no links; 0 when the
    // graph cannot grow.
    int create_node(int kind);
    // Releases the node's record; a node already deleted is passed over.
    // Links to it are not touched.
    int delete_node(int node);
    int set_user(int node, void *record);
    void *user(int node);

    // ---- Composite operations ---------------------------------------------------------
    // a.next := b; b.prev := a when b is a node.
    int link(int a, int b);
    // The source's integer (0 when absent) is set on the destination.
    int copy_int(int destination, int source, int attr);
    // The source's text, copied to the destination when present.
    const char *copy_string(int destination, int source, int attr);
    // File name (when present) and line; not the column.
    int copy_position(int destination, int source);
    // The first node from `node` on along next that is no precedence edge.
    int skip_precedence(int node);
    // The declaration's struct definition, directly or through its typedef.
    int struct_of_declaration(int declaration);
    // The n-th argument (from 1) of a call, behind its precedence edges.
    int call_argument(int call, int n);
    // Puts the new node in front of the anchor in the owner's slot chain; 0
    // and nothing changed when the anchor is in no chain (prev 0).
    int insert_before(int owner, int slot, int anchor, int new_node);
    // The new node follows the anchor; at the end of a chain the new node's
    // own next is kept.
    int insert_after(int anchor, int new_node);
    // Puts the nodes, one by one and in order, after the anchor; the anchor's
    // old successor (none at the end of a chain) follows the last, whatever
    // next links the nodes came with. Returns the last node (the anchor for
    // an empty list).
    int insert_nodes_after(int anchor, const std::vector<int> &nodes);
    int insert_first(int owner, int slot, int new_node);
    // Puts `fresh` in `old`'s place: first of the owner's slot chain, or after
    // old's predecessor; fresh takes old's successor (its own next is cut).
    void replace_in_chain(int owner, int slot, int old, int fresh);
    // Appends one node (its next cut to 0).
    int append_child(int owner, int slot, int new_node);
    // Appends the node with the chain that follows it.
    int append_chain(int owner, int slot, int first);
    // A declaration of the C library's FILE type (struct behind a typedef
    // named FILE).
    bool is_file_declaration(int declaration);
    // A precedence edge in front of the expression; returns the edge.
    int new_precedence_edge(int expression);
    // A DFG_PORT_INFO whose signal is a new precedence edge in front of the
    // expression.
    int new_argument(int expression);
    // A call of the name with the expressions as its arguments, in order.
    int new_call(const char *name, const std::vector<int> &arguments);
    int new_operation(int operation);
    // A datapath statement holding the operation through a new manager.
    int new_datapath(int operation);
    int new_int_constant(int value);
    int set_child(int owner, int slot, int child);
    // A reference (DFG_OUTPUT_VAR with output set, else DFG_INPUT_VAR) to the
    // declaration, named like it.
    int new_variable_ref(int declaration, bool output);
    int link_member(int struct_ref, int member_ref);

    // Every node of the graph, in the order they were made.
    std::vector<int> node_ids();

private:
    CdfgGraph *graph_ = nullptr;
};

// ---- Text helpers ---------------------------------------------------------------

// printf-style formatting; replaces the output's contents.
void cda_format(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void cda_vformat(std::string &out, const char *format, va_list args);
// Appends the words of the text, separated by runs of any delimiter
// character, to the list. Nothing for a null or empty text or delimiter set.
void cda_split(const char *text, const char *delimiters, std::vector<std::string> &out);

// ---- Graph helpers shared by the tools of this layer ----------------------------

// The element count of an array declaration with its sizes (outermost first)
// in `sizes`: 0 without dimensions (sizes untouched), -1 when the dimension
// chain is longer than CfgDecl_DIMCNT (sizes emptied).
int cda_element_count(CdfgAccess &cdfg, int declaration, std::vector<int> &sizes);
// The end of a reference's member chain (the reference itself without one).
int cda_innermost_member_ref(CdfgAccess &cdfg, int reference);
// Makes every loop counter of a function free again: the free list becomes
// a copy of the list of all counters, handed out newest first.
void cda_reset_loop_counters(std::vector<int> &free_counters, const std::vector<int> &all_counters);
// Puts the statement at the end of the loop's body block (in front of the
// body chain's first block end).
void cda_append_to_loop_body(CdfgAccess &cdfg, int loop, int statement);

// A function definition by name, seen from a file: the file's own functions
// first, then the non-static definitions of the other files in root order.
// Prototypes are never found. 0 with both outputs set, or -1 (outputs
// untouched).
int pfl_find_function(CdfgAccess &cdfg, int file, const char *name, int *found_file, int *definition);
