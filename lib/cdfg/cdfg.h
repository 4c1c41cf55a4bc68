// The CDFG: an in-memory control/data-flow graph of a whole design, its binary
// file form, its vocabulary and its text dump.
//
// Nodes are addressed by id everywhere (links and node-valued attributes hold
// ids, never addresses), so a graph written to a file and read back has the
// same shape. Every operation takes the graph first; a null graph or an id 0
// is a failure. Failure values: 0 for ids, kinds, links, counts and integers,
// 0.0 for doubles, null for pointers, -1 for status results (0 = done).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "cdfg_vocab.h"

struct CdfgAttr {
    CdfgAttr *next;
    int32_t id;    // attribute id; its meaning depends on the node kind
    int32_t kind;  // value kind, ATTR_CHAR .. ATTR_NODE
    union {
        int8_t c;
        int32_t i; // ATTR_INT and ATTR_NODE
        int64_t ll;
        double d;
        char *s;   // owned by the graph; may be null
    } value;
};

struct CdfgHolder;

struct CdfgNode {
    int32_t id;
    int32_t kind;
    int32_t prev;
    int32_t next;
    int32_t jump;
    int32_t attr_count;
    CdfgAttr *attrs;   // in the order the attribute ids were first set
    char *file_name;   // owned by the graph; null for none
    int32_t line;
    int32_t column;
    void *user;        // the running tool's record; never read or released here
    CdfgHolder *holder;
};

// One element of the node list. A holder outlives its node: a deleted node
// leaves an empty holder, so its id is never handed out again.
struct CdfgHolder {
    CdfgHolder *next;
    CdfgNode *node;
};

// The id index grows with the ids actually present: a dense table for the
// ids near the node count and a map for stray huge ids, so a file naming id
// 2^31-1 costs one map entry instead of gigabytes.
struct CdfgRecordPools; // the graph's own storage of its records (graph.cpp)

struct CdfgGraph {
    CdfgRecordPools *pools = nullptr; // node, holder and attribute records
    CdfgHolder *head = nullptr;
    CdfgHolder *tail = nullptr;
    int32_t last_id = 0;
    int64_t holder_count = 0;
    std::vector<CdfgHolder *> dense;                  // slot id-1
    std::unordered_map<int32_t, CdfgHolder *> sparse; // ids beyond the dense table
};

// ---- Graph -------------------------------------------------------------
CdfgGraph *cdfg_new();
void cdfg_free(CdfgGraph *graph);

// ---- Nodes -------------------------------------------------------------
int32_t cdfg_create_node(CdfgGraph *graph, int32_t kind);
int32_t cdfg_create_node_with_id(CdfgGraph *graph, int32_t id);
int32_t cdfg_duplicate_node(CdfgGraph *graph, int32_t id);
int32_t cdfg_copy_node_to(CdfgGraph *graph, int32_t id, CdfgGraph *target);
void cdfg_delete_node(CdfgGraph *graph, int32_t id);
void cdfg_delete_subtree(CdfgGraph *graph, int32_t id);
int cdfg_is_link_attr(CdfgGraph *graph, int32_t id, int32_t attr_id);
int32_t cdfg_find_root(CdfgGraph *graph);
int cdfg_set_root(CdfgGraph *graph, int32_t id);

// Whether attribute attr_id of a node of this kind is a link (points at a
// node owned elsewhere) rather than owning its target.
int cdfg_kind_attr_is_link(int32_t kind, int32_t attr_id);

// ---- Node header ---------------------------------------------------------
int32_t cdfg_kind(CdfgGraph *graph, int32_t id);
int cdfg_set_kind(CdfgGraph *graph, int32_t id, int32_t kind);
int32_t cdfg_prev(CdfgGraph *graph, int32_t id);
int cdfg_set_prev(CdfgGraph *graph, int32_t id, int32_t value);
int32_t cdfg_next(CdfgGraph *graph, int32_t id);
int cdfg_set_next(CdfgGraph *graph, int32_t id, int32_t value);
int32_t cdfg_jump(CdfgGraph *graph, int32_t id);
int cdfg_set_jump(CdfgGraph *graph, int32_t id, int32_t value);

// ---- Chains ------------------------------------------------------------
int cdfg_append(CdfgGraph *graph, int32_t a, int32_t b);
int cdfg_insert_after(CdfgGraph *graph, int32_t a, int32_t b);

// ---- Attributes ----------------------------------------------------------
int32_t cdfg_attr_count(CdfgGraph *graph, int32_t id);
int32_t cdfg_attr_kind(CdfgGraph *graph, int32_t id, int32_t attr_id);
int32_t cdfg_attr_kind_at(CdfgGraph *graph, int32_t id, int32_t n);
int32_t cdfg_attr_id_at(CdfgGraph *graph, int32_t id, int32_t n);

int8_t cdfg_get_char(CdfgGraph *graph, int32_t id, int32_t attr_id);
int32_t cdfg_get_int(CdfgGraph *graph, int32_t id, int32_t attr_id);
int64_t cdfg_get_llong(CdfgGraph *graph, int32_t id, int32_t attr_id);
double cdfg_get_double(CdfgGraph *graph, int32_t id, int32_t attr_id);
const char *cdfg_get_string(CdfgGraph *graph, int32_t id, int32_t attr_id);
int32_t cdfg_get_node(CdfgGraph *graph, int32_t id, int32_t attr_id);

int cdfg_set_char(CdfgGraph *graph, int32_t id, int32_t attr_id, int8_t value);
int cdfg_set_int(CdfgGraph *graph, int32_t id, int32_t attr_id, int32_t value);
int cdfg_set_llong(CdfgGraph *graph, int32_t id, int32_t attr_id, int64_t value);
int cdfg_set_double(CdfgGraph *graph, int32_t id, int32_t attr_id, double value);
int cdfg_set_string(CdfgGraph *graph, int32_t id, int32_t attr_id, const char *value);
int cdfg_set_node(CdfgGraph *graph, int32_t id, int32_t attr_id, int32_t value);

// ---- Source position and user record ---------------------------------------
const char *cdfg_file_name(CdfgGraph *graph, int32_t id);
int cdfg_set_file_name(CdfgGraph *graph, int32_t id, const char *text);
int32_t cdfg_line(CdfgGraph *graph, int32_t id);
int cdfg_set_line(CdfgGraph *graph, int32_t id, int32_t value);
int32_t cdfg_column(CdfgGraph *graph, int32_t id);
int cdfg_set_column(CdfgGraph *graph, int32_t id, int32_t value);
void *cdfg_user(CdfgGraph *graph, int32_t id);
int cdfg_set_user(CdfgGraph *graph, int32_t id, void *value);

// ---- Index (used inside the library) ---------------------------------------
int cdfg_index_insert(CdfgGraph *graph, CdfgHolder *holder);
CdfgHolder *cdfg_index_lookup(CdfgGraph *graph, int32_t id);
// The live node of an id, or null for a missing node.
CdfgNode *cdfg_node(CdfgGraph *graph, int32_t id);

// ---- File form -----------------------------------------------------------
CdfgGraph *cdfg_read(const char *path);
CdfgGraph *cdfg_read_nodes(FILE *file);
// Writes the whole graph; the file appears complete or not at all (written
// beside the target and renamed over it), and a write error gives -1.
int cdfg_write(CdfgGraph *graph, const char *path);
int cdfg_write_node(CdfgGraph *graph, int32_t id, FILE *file);

// Primitive field readers: 1 when the value was read whole, else 0.
int cdfg_read_byte(FILE *file, int8_t *value);
int cdfg_read_int32(FILE *file, int32_t *value);
int cdfg_read_int64(FILE *file, int64_t *value);
int cdfg_read_double(FILE *file, double *value);
// The string form: a 16-bit length then the bytes. *text points into the
// reader's buffer (valid until the next string is read).
int cdfg_read_string(FILE *file, const char **text);
void cdfg_write_byte(FILE *file, int8_t value);
void cdfg_write_int32(FILE *file, int32_t value);
void cdfg_write_int64(FILE *file, int64_t value);
void cdfg_write_double(FILE *file, double value);
void cdfg_write_string(FILE *file, const char *text);

// Longest text the string form can carry.
constexpr size_t CDFG_MAX_STRING = 65535;

// ---- Vocabulary lookups: write the name (or "") into buffer, return 0 ------
// The buffer must hold at least CDFG_NAME_BUFFER bytes.
constexpr size_t CDFG_NAME_BUFFER = 29;
int cdfg_kind_name(char *buffer, int32_t kind);
int cdfg_attr_name(char *buffer, int32_t kind, int32_t attr_id);
int cdfg_attr_kind_name(char *buffer, int32_t value_kind);
int cdfg_value_name(char *buffer, int32_t kind, int32_t attr_id, int32_t value);

// Reverse lookups for the dump reader: the code of a name, -1 when unknown.
int32_t cdfg_kind_code(const char *name);
int32_t cdfg_attr_code(int32_t kind, const char *name);
int32_t cdfg_attr_kind_code(const char *name);
int32_t cdfg_value_code(int32_t kind, int32_t attr_id, const char *name);

// ---- Text dump -------------------------------------------------------------
int cdfg_dump(CdfgGraph *graph, const char *path);
int cdfg_dump_node(CdfgGraph *graph, int32_t id, FILE *file);

// Reads the text of cdfg_dump back into a new graph (for hand-written test
// graphs and debugging). On a malformed line it writes "<line>: <what>" into
// error (when given) and returns null.
CdfgGraph *cdfg_parse_dump(FILE *file, std::string *error);
