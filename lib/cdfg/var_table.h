// The variable and pointer tables that the pointer-profile run leaves in the
// work directory: qel_work/vartab.lst (one line per variable, struct member
// and member of an array element) and qel_work/ptrtab.lst (one line per
// pointer with the variables it can point to).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

constexpr int32_t VARTAB_MAX_DIMS = 32;
constexpr int32_t VARTAB_ENTRY_BLOCK = 256;
constexpr int32_t PTRTAB_RELATION_BLOCK = 64;

// Storage classes of vartab.lst.
constexpr int32_t VARTAB_AUTO = 0;
constexpr int32_t VARTAB_GLOBAL = 1;
constexpr int32_t VARTAB_STATIC = 2;
constexpr int32_t VARTAB_DYNAMIC = 3;

// A file or function, found again by its name and number.
struct VartabScope {
    const char *name; // pooled text
    int32_t number;
};

struct VartabEntry;

// A member chain, linked through VartabEntry::sibling in file order.
struct VartabChain {
    VartabEntry *head = nullptr;
    VartabEntry *tail = nullptr;
};

struct VartabEntry {
    int32_t number = 0;                // variable number, the key of the entry
    VartabEntry *parent = nullptr;     // none for a top-level variable
    int32_t index = -1;                // element of the parent it belongs to; -1 for the whole parent
    VartabEntry *sibling = nullptr;    // next member under the same parent slot
    VartabScope *file = nullptr;
    VartabScope *function = nullptr;   // none for a file-level variable
    const char *name = nullptr;        // last part of the dotted name (pooled)
    int32_t decl_id = 0;               // the CFG_DECLARE node (for dynamic storage, the allocation)
    int32_t storage = VARTAB_AUTO;
    int32_t pointer = 0;
    int32_t dim_count = 0;
    int32_t dims[VARTAB_MAX_DIMS] = {};
    // Children: one chain for an entry without dimensions; one chain per
    // element for an entry with dimensions (only elements that have members).
    VartabChain members;
    std::unordered_map<int32_t, VartabChain> element_members;
};

struct PtrtabRelation {
    int32_t kind = 0;                  // 1 for "i", 0 for "c"
    PtrtabRelation *next = nullptr;    // next group of the same line
    PtrtabRelation *prev = nullptr;
    VartabScope *file = nullptr;
    VartabScope *function = nullptr;
    int32_t id = 0;                    // relation id: the declaration node id of the pointer
    VartabEntry *source = nullptr;
    int32_t source_index = -1;
    VartabEntry *target = nullptr;     // none for "-"
    int32_t target_index = -1;
};

struct VartabTables {
    std::unordered_set<std::string> names; // each distinct text once
    std::deque<VartabScope> scope_store;
    std::vector<VartabScope *> files;      // creation order
    std::vector<VartabScope *> functions;  // creation order
    std::map<std::pair<const char *, int32_t>, VartabScope *> file_index, function_index;
    std::vector<std::unique_ptr<VartabEntry[]>> entry_blocks;
    int32_t entry_next = VARTAB_ENTRY_BLOCK;
    // Entries by number: a dense table for small numbers, a map for the rest,
    // so a wild number in the file costs one map slot, not gigabytes.
    std::vector<VartabEntry *> dense;
    std::unordered_map<int32_t, VartabEntry *> sparse;
    std::vector<std::unique_ptr<PtrtabRelation[]>> relation_blocks;
    int32_t relation_next = PTRTAB_RELATION_BLOCK;
    std::vector<PtrtabRelation *> lines;   // the first group of each ptrtab.lst line, in file order
};

struct VartabWord {
    const char *word; // null ends a table
    int32_t code;
};
// auto 0, global 1, static 2, dynamic 3, ended by {null, -1}.
extern const VartabWord vartab_storage_words[];

// Reads ./qel_work/vartab.lst, then ./qel_work/ptrtab.lst. Null after any
// error, once "error: " and the message are printed on standard output.
VartabTables *vartab_read();
VartabTables *vartab_new();
void vartab_free(VartabTables *tables);

// The entry with that number; null for a number with no entry.
VartabEntry *vartab_entry(VartabTables *tables, int32_t number);
// Product of the dimension sizes; 1 without dimensions; 0 for no entry.
int32_t vartab_element_count(const VartabEntry *entry);
// The first member of the chain of element index (-1: the chain of an entry
// without dimensions); null when there is none.
VartabEntry *vartab_member_chain(const VartabEntry *entry, int32_t index);

VartabScope *vartab_file(VartabTables *tables, const char *name, int32_t number);
// None for the name "-".
VartabScope *vartab_function(VartabTables *tables, const char *name, int32_t number);
// The word's code; the end entry's code (-1) when absent.
int32_t vartab_word_code(const char *word, const VartabWord *table);
const char *vartab_intern(VartabTables *tables, const char *text);
// An entry named by the last '.'-separated part of the name; null when the
// name has no part other than dots.
VartabEntry *vartab_new_entry(VartabTables *tables, const char *dotted_name);
VartabEntry *vartab_alloc_entry(VartabTables *tables);
// "-" sets no dimensions; otherwise '/'-separated decimal sizes. Null when
// there is no size, a size is not a whole number above 0, there are more than 32 sizes or
// the element count passes the 32-bit range.
VartabEntry *vartab_parse_dims(VartabEntry *entry, const char *text);
VartabEntry *vartab_put_entry(VartabTables *tables, int32_t number, VartabEntry *entry);
PtrtabRelation *ptrtab_new_relation(VartabTables *tables);
void ptrtab_add_line(VartabTables *tables, PtrtabRelation *first);
// The first line whose first group is of kind "i", whose source entry has the
// name and whose relation id is the id; null when none or for no tables.
PtrtabRelation *ptrtab_find_i_by_name_and_decl(VartabTables *tables, const char *name, int32_t id);
