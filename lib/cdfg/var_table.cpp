// The variable and pointer tables: pools, scopes, entries by number.
#include <cstdlib>
#include <cstring>

#include "tabread.h"
#include "var_table.h"

namespace {

// Numbers below this always go to the dense table; larger ones to the map.
constexpr int32_t kDenseLimit = 1 << 16;

} // namespace

// The end entry's code is what vartab_word_code returns for an unknown word, so it must stay
// distinct from the storage codes; vartab_line rejects a negative code.
const VartabWord vartab_storage_words[] = {
    {"auto", VARTAB_AUTO}, {"global", VARTAB_GLOBAL}, {"static", VARTAB_STATIC}, {"dynamic", VARTAB_DYNAMIC},
    {nullptr, -1}};

VartabTables *vartab_new() { return new VartabTables(); }

void vartab_free(VartabTables *tables) { delete tables; }

VartabEntry *vartab_entry(VartabTables *tables, int32_t number) {
    if (!tables || number < 0) return nullptr;
    // Numbers beyond the dense table's present size are looked up in the map; vartab_put_entry
    // puts no small number there, so such a number gives null.
    if (number < int32_t(tables->dense.size())) return tables->dense[size_t(number)];
    auto it = tables->sparse.find(number);
    return it == tables->sparse.end() ? nullptr : it->second;
}

int32_t vartab_element_count(const VartabEntry *entry) {
    if (!entry) return 0;
    // Multiplied in 64 bits; vartab_parse_dims keeps the product of the sizes it stores within
    // INT32_MAX, so the narrowing loses nothing for them. Sizes 3 and 4 give 12.
    int64_t count = 1;
    for (int32_t d = 0; d < entry->dim_count; ++d) count *= entry->dims[d];
    return int32_t(count);
}

VartabEntry *vartab_member_chain(const VartabEntry *entry, int32_t index) {
    if (!entry) return nullptr;
    if (index < 0) return entry->members.head;
    auto it = entry->element_members.find(index);
    return it == entry->element_members.end() ? nullptr : it->second.head;
}

const char *vartab_intern(VartabTables *tables, const char *text) {
    // The set's elements keep their addresses when it grows, so equal texts share one pointer for
    // the life of the tables.
    return tables->names.insert(text).first->c_str();
}

namespace {

VartabScope *find_or_add_scope(VartabTables *t, std::map<std::pair<const char *, int32_t>, VartabScope *> &index,
                               std::vector<VartabScope *> &list, const char *name, int32_t number) {
    const char *pooled = vartab_intern(t, name);
    // The key holds the pooled address and the map compares addresses, so the name has to be
    // interned before the lookup, or the same scope would be added again.
    auto key = std::make_pair(pooled, number);
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    t->scope_store.push_back(VartabScope{pooled, number});
    // A deque does not move its elements when one is appended, so this pointer stays valid for the
    // list, the index and the entries that refer to it.
    VartabScope *scope = &t->scope_store.back();
    list.push_back(scope);
    index.emplace(key, scope);
    return scope;
}

} // namespace

VartabScope *vartab_file(VartabTables *tables, const char *name, int32_t number) {
    return find_or_add_scope(tables, tables->file_index, tables->files, name, number);
}

VartabScope *vartab_function(VartabTables *tables, const char *name, int32_t number) {
    if (std::strcmp(name, "-") == 0) return nullptr;
    return find_or_add_scope(tables, tables->function_index, tables->functions, name, number);
}

int32_t vartab_word_code(const char *word, const VartabWord *table) {
    for (; table->word; ++table)
        if (std::strcmp(word, table->word) == 0) break;
    return table->code;
}

VartabEntry *vartab_alloc_entry(VartabTables *tables) {
    // The counter starts at the block size, so the first call allocates. Growing the vector moves
    // only the owning pointers, and entries already handed out keep their addresses.
    if (tables->entry_next >= VARTAB_ENTRY_BLOCK) {
        tables->entry_blocks.emplace_back(new VartabEntry[VARTAB_ENTRY_BLOCK]);
        tables->entry_next = 0;
    }
    return &tables->entry_blocks.back()[tables->entry_next++];
}

VartabEntry *vartab_new_entry(VartabTables *tables, const char *dotted_name) {
    // The last part that is not empty: "s.m" gives m, "s." gives s.
    const char *end = dotted_name + std::strlen(dotted_name);
    while (end > dotted_name && end[-1] == '.') --end;
    if (end == dotted_name) return nullptr;
    const char *start = end;
    while (start > dotted_name && start[-1] != '.') --start;
    VartabEntry *entry = vartab_alloc_entry(tables);
    entry->name = vartab_intern(tables, std::string(start, end).c_str());
    return entry;
}

VartabEntry *vartab_parse_dims(VartabEntry *entry, const char *text) {
    if (std::strcmp(text, "-") == 0) return entry;
    // Sizes collect here first, so a rejected text leaves the entry's dimensions as they were.
    int32_t sizes[VARTAB_MAX_DIMS];
    int32_t count = 0;
    // Stays at or below INT32_MAX between steps, so one more product cannot overflow 64 bits:
    // "65536/32768" reaches 2147483648 and is refused.
    int64_t elements = 1;
    for (const char *p = text; *p;) {
        if (*p == '/') {
            ++p;
            continue;
        }
        if (count == VARTAB_MAX_DIMS) return nullptr;
        size_t length = std::strcspn(p, "/");
        std::string piece(p, length);
        long long size = 0;
        // No array of a 32-bit program has more elements than this.
        if (tabnum_int(piece.c_str(), 1, INT32_MAX, &size) != TABNUM_OK || (elements *= size) > INT32_MAX)
            return nullptr;
        sizes[count++] = int32_t(size);
        p += length;
    }
    if (count == 0) return nullptr;
    entry->dim_count = count;
    std::memcpy(entry->dims, sizes, sizeof(int32_t) * size_t(count));
    return entry;
}

VartabEntry *vartab_put_entry(VartabTables *tables, int32_t number, VartabEntry *entry) {
    if (number < 0) return nullptr;
    if (number < kDenseLimit) {
        // Grows in steps of 256 slots: number 300 gives 512. The largest dense number, 65535,
        // gives exactly 65536, so the numbers sent to the map lie outside the dense range.
        if (number >= int32_t(tables->dense.size()))
            tables->dense.resize(size_t(number / 256 + 1) * 256, nullptr);
        tables->dense[size_t(number)] = entry;
    } else {
        tables->sparse[number] = entry;
    }
    return entry;
}

PtrtabRelation *ptrtab_new_relation(VartabTables *tables) {
    if (tables->relation_next >= PTRTAB_RELATION_BLOCK) {
        tables->relation_blocks.emplace_back(new PtrtabRelation[PTRTAB_RELATION_BLOCK]);
        tables->relation_next = 0;
    }
    return &tables->relation_blocks.back()[tables->relation_next++];
}

void ptrtab_add_line(VartabTables *tables, PtrtabRelation *first) { tables->lines.push_back(first); }

// Walks the lines in file order and tests just the first group of each. Names are compared by text
// because the caller's need not be pooled.
PtrtabRelation *ptrtab_find_i_by_name_and_decl(VartabTables *tables, const char *name, int32_t id) {
    if (!tables || !name) return nullptr;
    for (PtrtabRelation *r : tables->lines)
        if (r->kind == 1 && r->id == id && r->source && r->source->name && std::strcmp(r->source->name, name) == 0)
            return r;
    return nullptr;
}
