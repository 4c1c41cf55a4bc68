// The graph store: nodes, links, typed attributes, the id index.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <unordered_set>

#include "cdfg.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// GCC announces AddressSanitizer with a macro and Clang through __has_feature, so both are asked.
#define CDFG_POOL_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define CDFG_POOL_CHECKED 1
#endif
#endif

namespace {

// Records of one kind, carved out of large blocks: a graph of a large design
// has millions of them, and one allocation each made reading, building and
// freeing a graph spend most of their time in the allocator. Released records
// are reused. Under AddressSanitizer a released record is poisoned and never
// handed out again, so a use after release is still caught.
template <class T> class RecordPool {
public:
    RecordPool() = default;
    // The destructor frees the blocks, so a copied pool would free them twice.
    RecordPool(const RecordPool &) = delete;
    RecordPool &operator=(const RecordPool &) = delete;
    // Frees the blocks only. Texts that records point to must be freed before this, as cdfg_free
    // does.
    ~RecordPool() {
        for (void *b : blocks_) {
#ifdef CDFG_POOL_CHECKED
            ASAN_UNPOISON_MEMORY_REGION(b, kBlock * sizeof(T));
#endif
            std::free(b);
        }
    }

    // A zeroed record; null when memory runs out.
    T *take() {
        void *slot = nullptr;
        // A released record's first bytes hold the address of the next released one, so taking one
        // pops the head of that list.
        if (free_) {
            slot = free_;
            free_ = *static_cast<void **>(slot);
        } else {
            // used_ starts at kBlock, so the very first call allocates a block. With no releases,
            // the 4097th record opens the second one.
            if (used_ == kBlock) {
                void *block = std::malloc(kBlock * sizeof(T));
                if (!block) return nullptr;
                try {
                    blocks_.push_back(block);
                } catch (const std::bad_alloc &) {
                    std::free(block);
                    return nullptr;
                }
#ifdef CDFG_POOL_CHECKED
                ASAN_POISON_MEMORY_REGION(block, kBlock * sizeof(T));
#endif
                // Reset only once the new block is in the list; after a failure used_ is still
                // kBlock and the next call tries again.
                used_ = 0;
            }
            slot = static_cast<T *>(blocks_.back()) + used_++;
#ifdef CDFG_POOL_CHECKED
            ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(T));
#endif
        }
        // Value-initialising in place also wipes the list link left in a reused slot.
        return new (slot) T{};
    }

    // Null is accepted because enter_node returns both of its records when either could not be
    // had. The link overwrites the start of the record, so a caller must read what it still needs
    // first.
    void give_back(T *record) {
        if (!record) return;
#ifdef CDFG_POOL_CHECKED
        ASAN_POISON_MEMORY_REGION(record, sizeof(T));
#else
        *reinterpret_cast<void **>(record) = free_;
        free_ = record;
#endif
    }

private:
    // A released record must have room for the list link, and no destructor is ever run on a
    // record.
    static_assert(sizeof(T) >= sizeof(void *) && std::is_trivially_destructible_v<T>);
    static constexpr size_t kBlock = 4096;
    std::vector<void *> blocks_;
    size_t used_ = kBlock; // records handed out of the newest block
    void *free_ = nullptr;
};

} // namespace

struct CdfgRecordPools {
    RecordPool<CdfgNode> nodes;
    RecordPool<CdfgHolder> holders;
    RecordPool<CdfgAttr> attrs;
};

namespace {

// Ids up to this bound always go to the dense table; above it an id goes
// there only when the table would stay proportionate to the node count.
constexpr int32_t kDenseAlways = 1 << 16;

// Allocated with malloc because the owners release texts with std::free. The text must not be
// null; the result is null when memory runs out.
char *copy_text(const char *text) {
    size_t n = std::strlen(text);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// Does not unlink the attribute from its node; it suits a caller that is discarding the whole
// list.
void free_attr(CdfgGraph *g, CdfgAttr *a) {
    if (a->kind == ATTR_STRING) std::free(a->value.s);
    g->pools->attrs.give_back(a);
}

CdfgAttr *find_attr(CdfgNode *n, int32_t attr_id) {
    for (CdfgAttr *a = n->attrs; a; a = a->next)
        if (a->id == attr_id) return a;
    return nullptr;
}

// Positions count from 1, in list order: position 3 is reached by two steps from the head.
CdfgAttr *find_attr_at(CdfgNode *n, int32_t pos) {
    if (pos < 1 || pos > n->attr_count) return nullptr;
    CdfgAttr *a = n->attrs;
    for (int32_t i = 1; a && i < pos; ++i) a = a->next;
    return a;
}

// Finds or appends the attribute a setter writes to; null when memory runs out.
CdfgAttr *slot_for(CdfgGraph *g, CdfgNode *n, int32_t attr_id) {
    CdfgAttr *last = nullptr;
    for (CdfgAttr *a = n->attrs; a; a = a->next) {
        if (a->id == attr_id) return a;
        last = a;
    }
    // The new record is zeroed, so its kind is 0 until the caller sets it. Appending at the end
    // leaves the positions of the earlier attributes unchanged.
    CdfgAttr *a = g->pools->attrs.take();
    if (!a) return nullptr;
    a->id = attr_id;
    if (last) last->next = a; else n->attrs = a;
    ++n->attr_count;
    return a;
}

// Releases a string value before the attribute takes another kind.
void retype(CdfgAttr *a, int32_t kind) {
    if (a->kind == ATTR_STRING) std::free(a->value.s);
    // Clears the whole value, so a getter reading a wider member than the one set next does not
    // pick up remains of the old value.
    std::memset(&a->value, 0, sizeof a->value);
    a->kind = kind;
}

// Frees the node and its attributes but not the nodes they refer to. The holder stays in the list
// and in the index with a null node, which is why walks over holders test h->node.
void release_node(CdfgGraph *g, CdfgNode *n) {
    for (CdfgAttr *a = n->attrs; a;) {
        // Read before the release, which may write the pool's link over the record.
        CdfgAttr *next = a->next;
        free_attr(g, a);
        a = next;
    }
    std::free(n->file_name);
    if (n->holder) n->holder->node = nullptr;
    g->pools->nodes.give_back(n);
}

// Creates a node record under an id; 0 when memory runs out.
int32_t enter_node(CdfgGraph *g, int32_t id, int32_t kind) {
    CdfgNode *n = g->pools->nodes.take();
    CdfgHolder *h = g->pools->holders.take();
    if (!n || !h) {
        g->pools->nodes.give_back(n);
        g->pools->holders.give_back(h);
        return 0;
    }
    n->id = id;
    n->kind = kind;
    n->holder = h;
    h->node = n;
    // The index reads the id through the holder, so both must be filled in first. If the id is
    // already taken, lookups now find the new node, while the older one remains in the holder list
    // and is still written out.
    if (cdfg_index_insert(g, h) != 0) {
        g->pools->nodes.give_back(n);
        g->pools->holders.give_back(h);
        return 0;
    }
    // Linked only after the index accepted the holder, so a failure leaves nothing in the list.
    if (g->tail) g->tail->next = h; else g->head = h;
    g->tail = h;
    ++g->holder_count;
    g->last_id = id;
    return id;
}

// Deletes a node with everything its owning attributes lead to. The walk is
// iterative and marks what it has seen, so a damaged file whose owning
// attributes form cycles or share targets cannot recurse without bound or
// free a node twice.
void delete_owned_tree(CdfgGraph *g, CdfgNode *start) {
    // Nodes are collected first and released afterwards, since the walk still reads their
    // attributes. Only attributes are followed, not the prev, next and jump fields.
    std::vector<CdfgNode *> order;
    std::vector<CdfgNode *> stack{start};
    std::unordered_set<CdfgNode *> seen{start};
    while (!stack.empty()) {
        CdfgNode *n = stack.back();
        stack.pop_back();
        order.push_back(n);
        for (CdfgAttr *a = n->attrs; a; a = a->next) {
            // A link refers to a node owned elsewhere, which must survive this deletion.
            if (a->kind != ATTR_NODE || cdfg_kind_attr_is_link(n->kind, a->id)) continue;
            CdfgNode *t = cdfg_node(g, a->value.i);
            // Marked when pushed rather than when popped, so a node reached by two paths is
            // stacked, and later released, once.
            if (t && seen.insert(t).second) stack.push_back(t);
        }
    }
    for (CdfgNode *n : order) release_node(g, n);
}

} // namespace

CdfgGraph *cdfg_new() {
    CdfgGraph *g = new (std::nothrow) CdfgGraph();
    if (!g) return nullptr;
    g->pools = new (std::nothrow) CdfgRecordPools();
    if (!g->pools) {
        delete g;
        return nullptr;
    }
    return g;
}

void cdfg_free(CdfgGraph *graph) {
    if (!graph) return;
    // Every node goes, so ownership need not be followed; the records go
    // with their pools, only the texts they own are freed one by one.
    for (CdfgHolder *h = graph->head; h; h = h->next) {
        CdfgNode *n = h->node;
        if (!n) continue;
        for (CdfgAttr *a = n->attrs; a; a = a->next)
            if (a->kind == ATTR_STRING) std::free(a->value.s);
        std::free(n->file_name);
    }
    // The pools go last because the loop above still reads nodes and attributes that live in their
    // blocks.
    delete graph->pools;
    delete graph;
}

// Enters the holder under its node's id, replacing a previous entry for that id. Returns -1 for an
// id below 1 or when memory runs out. Id n sits in slot n - 1 of the dense table; ids too far out
// for the table go to the map.
int cdfg_index_insert(CdfgGraph *g, CdfgHolder *holder) {
    if (!g || !holder || !holder->node || holder->node->id <= 0) return -1;
    int32_t id = holder->node->id;
    try {
        size_t want = static_cast<size_t>(id);
        if (want <= g->dense.size()) {
            g->dense[want - 1] = holder;
            return 0;
        }
        // With 100000 holders the bound is 4 * 100001 + 1024 = 401028, so id 300000 may grow the
        // table while id 500000 goes to the map.
        int64_t proportionate = 4 * (g->holder_count + 1) + 1024;
        if (id <= kDenseAlways || id <= proportionate) {
            // Doubling from 1024 keeps regrowth rare: id 5000 gives a table of 8192 slots.
            size_t size = g->dense.size() ? g->dense.size() : 1024;
            while (size < want) size *= 2;
            g->dense.resize(size, nullptr);
            // Ids that lived in the map move into the table they now fall in.
            for (auto it = g->sparse.begin(); it != g->sparse.end();) {
                // Lookup never consults the map for an id within the table's size, so an entry
                // left behind here would be lost.
                if (static_cast<size_t>(it->first) <= size) {
                    g->dense[it->first - 1] = it->second;
                    it = g->sparse.erase(it);
                } else {
                    ++it;
                }
            }
            // Set after the move, so a holder that just came from the map under the same id gives
            // way to the new one.
            g->dense[want - 1] = holder;
        } else {
            g->sparse[id] = holder;
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

// The holder found may belong to a deleted node; cdfg_node is the call that filters those out.
CdfgHolder *cdfg_index_lookup(CdfgGraph *g, int32_t id) {
    if (!g || id <= 0) return nullptr;
    if (static_cast<size_t>(id) <= g->dense.size()) return g->dense[id - 1];
    auto it = g->sparse.find(id);
    return it == g->sparse.end() ? nullptr : it->second;
}

// The accessors by id go through here, so an unused, deleted or non-positive id reads as null and
// each of them needs only one test.
CdfgNode *cdfg_node(CdfgGraph *g, int32_t id) {
    CdfgHolder *h = cdfg_index_lookup(g, id);
    if (!h || !h->node || h->node->id != id) return nullptr;
    return h->node;
}

int32_t cdfg_create_node(CdfgGraph *g, int32_t kind) {
    // At the largest id, adding one would overflow a signed integer.
    if (!g || g->last_id == std::numeric_limits<int32_t>::max()) return 0;
    return enter_node(g, g->last_id + 1, kind);
}

// The kind is 0 until cdfg_set_kind is called. An id already in use is accepted.
int32_t cdfg_create_node_with_id(CdfgGraph *g, int32_t id) {
    if (!g || id <= 0) return 0;
    return enter_node(g, id, 0);
}

namespace {

// Copies one node, not what it refers to: node values keep their numbers, so in another graph they
// name whatever has those ids there. src stays valid when both graphs are the same, because pool
// blocks never move as the pool grows. The user pointer is not copied.
int32_t copy_node_into(CdfgNode *src, CdfgGraph *target) {
    int32_t nid = cdfg_create_node(target, src->kind);
    if (!nid) return 0;
    bool ok = true;
    for (CdfgAttr *a = src->attrs; a && ok; a = a->next) {
        int r = 0;
        switch (a->kind) {
        case ATTR_CHAR: r = cdfg_set_char(target, nid, a->id, a->value.c); break;
        case ATTR_INT: r = cdfg_set_int(target, nid, a->id, a->value.i); break;
        case ATTR_LONGLONG: r = cdfg_set_llong(target, nid, a->id, a->value.ll); break;
        case ATTR_FLOAT: r = cdfg_set_double(target, nid, a->id, a->value.d); break;
        case ATTR_STRING: r = cdfg_set_string(target, nid, a->id, a->value.s); break;
        case ATTR_NODE: r = cdfg_set_node(target, nid, a->id, a->value.i); break;
        default: {
            // A value kind outside the vocabulary is carried as it is.
            CdfgNode *n = cdfg_node(target, nid);
            CdfgAttr *c = slot_for(target, n, a->id);
            if (!c) { r = -1; break; }
            c->kind = a->kind;
            c->value = a->value;
        }
        }
        ok = r == 0;
    }
    CdfgNode *n = cdfg_node(target, nid);
    if (ok && src->file_name) ok = cdfg_set_file_name(target, nid, src->file_name) == 0;
    if (!ok) {
        // A copy that could not be completed is taken back, so the caller gets a whole node or 0.
        cdfg_delete_node(target, nid);
        return 0;
    }
    // The neighbours still point at the source. The caller has to link the copy in if it is to be
    // part of a chain.
    n->prev = src->prev;
    n->next = src->next;
    n->jump = src->jump;
    n->line = src->line;
    n->column = src->column;
    return nid;
}

} // namespace

int32_t cdfg_duplicate_node(CdfgGraph *g, int32_t id) {
    CdfgNode *src = cdfg_node(g, id);
    // A node whose kind was never set is refused here, whereas cdfg_copy_node_to copies it.
    if (!src || src->kind == 0) return 0;
    return copy_node_into(src, g);
}

int32_t cdfg_copy_node_to(CdfgGraph *g, int32_t id, CdfgGraph *target) {
    CdfgNode *src = cdfg_node(g, id);
    if (!src || !target) return 0;
    return copy_node_into(src, target);
}

// References to this id in other nodes are left in place and find no node from then on.
void cdfg_delete_node(CdfgGraph *g, int32_t id) {
    CdfgNode *n = cdfg_node(g, id);
    if (n) release_node(g, n);
}

void cdfg_delete_subtree(CdfgGraph *g, int32_t id) {
    CdfgNode *n = cdfg_node(g, id);
    if (n) delete_owned_tree(g, n);
}

int cdfg_is_link_attr(CdfgGraph *g, int32_t id, int32_t attr_id) {
    CdfgNode *n = cdfg_node(g, id);
    return n ? cdfg_kind_attr_is_link(n->kind, attr_id) : 0;
}

// Tells references from ownership. cdfg_delete_subtree follows each node attribute not listed
// here, so a new attribute that points at a node owned elsewhere must be added, or deleting the
// referrer deletes its target too.
int cdfg_kind_attr_is_link(int32_t kind, int32_t attr_id) {
    switch (kind) {
    case CFG_FUNCTION: return attr_id == CfgFunc_TYPEDEFLINK;
    case CFG_INSTANCE: return attr_id == CfgInstance_CELL;
    case CFG_TYPEDEF: return attr_id == CfgTDef_STRUCTNODE;
    case CFG_DECLARE:
        return attr_id == CfgDecl_FIRSTUSE || attr_id == CfgDecl_LASTUSE ||
               attr_id == CfgDecl_STRUCTORGNODE || attr_id == CfgDecl_TYPEDEFLINK;
    case CFG_MEMBER: return attr_id == CfgMember_SIGNAL;
    case DFG_FUNC_CALL:
        return attr_id == DfgFuncCall_FUNC_RETDECL || attr_id == DfgFuncCall_FUNC_TYPEDEFLINK;
    case DFG_SPEC: return attr_id == DfgSpec_TYPEDEFLINK;
    case DFG_POSTFIX: return attr_id == DfgPostfix_STRPARENT;
    case DFG_PORT_INFO: return attr_id == DfgPortInfo_ALIAS;
    case DFG_PORT_LIST: return attr_id == DfgPortList_DECL;
    default: break;
    }
    // The port kinds are tested as two ranges, so their numeric order matters: a kind given a
    // value inside either range is treated as a port.
    bool port = (kind >= DFG_INPUT_PORT && kind <= DFG_INPUT_VAR) ||
                (kind >= DFG_OUTPUT_PORT && kind <= DFG_OUTPUT_VAR);
    if (port)
        return attr_id == DfgPort_DECL || attr_id == DfgPort_BEFOR || attr_id == DfgPort_PREV ||
               attr_id == DfgPort_NEXT || attr_id == DfgPort_STRPARENT;
    return 0;
}

// Scans in order of entry and returns the first root, or 0 if there is none.
int32_t cdfg_find_root(CdfgGraph *g) {
    if (!g) return 0;
    for (CdfgHolder *h = g->head; h; h = h->next)
        if (h->node && h->node->kind == CFG_ROOT) return h->node->id;
    return 0;
}

int cdfg_set_root(CdfgGraph *g, int32_t id) { return cdfg_set_kind(g, id, CFG_ROOT); }

// Generates a getter and setter pair for one field of the node record. The getter's 0 can mean a
// missing node or a field that is 0; the setter's -1 tells a missing node apart.
#define CDFG_HEADER_FIELD(getter, setter, field)                          \
    int32_t getter(CdfgGraph *g, int32_t id) {                            \
        CdfgNode *n = cdfg_node(g, id);                                   \
        return n ? n->field : 0;                                          \
    }                                                                     \
    int setter(CdfgGraph *g, int32_t id, int32_t value) {                 \
        CdfgNode *n = cdfg_node(g, id);                                   \
        if (!n) return -1;                                                \
        n->field = value;                                                 \
        return 0;                                                         \
    }

CDFG_HEADER_FIELD(cdfg_kind, cdfg_set_kind, kind)
CDFG_HEADER_FIELD(cdfg_prev, cdfg_set_prev, prev)
CDFG_HEADER_FIELD(cdfg_next, cdfg_set_next, next)
CDFG_HEADER_FIELD(cdfg_jump, cdfg_set_jump, jump)
CDFG_HEADER_FIELD(cdfg_line, cdfg_set_line, line)
CDFG_HEADER_FIELD(cdfg_column, cdfg_set_column, column)
#undef CDFG_HEADER_FIELD

int cdfg_append(CdfgGraph *g, int32_t a, int32_t b) {
    if (!g || !a || !b) return -1;
    // A chain that loops back on itself has no last node; refuse it.
    std::unordered_set<int32_t> seen;
    // For the chain 5, 6, 7 and b = 9, the walk ends at 7; then 9 gets prev 7 and 7 gets next 9.
    // The next of b is untouched, so b may itself head a chain.
    int32_t last = a;
    for (;;) {
        int32_t next = cdfg_next(g, last);
        if (next == 0) break;
        if (next == last || !seen.insert(last).second) return -1;
        last = next;
    }
    // Done first because it fails when b does not exist, before the chain has been changed.
    if (cdfg_set_prev(g, b, last) != 0) return -1;
    cdfg_set_next(g, last, b);
    return 0;
}

int cdfg_insert_after(CdfgGraph *g, int32_t a, int32_t b) {
    if (!g || !a || !b) return -1;
    // Read before the next line overwrites it. Inserting 9 after 5 in the chain 5, 6 gives 5, 9,
    // 6; whatever next 9 had before is replaced.
    int32_t c = cdfg_next(g, a);
    cdfg_set_next(g, a, b);
    cdfg_set_prev(g, b, a);
    cdfg_set_next(g, b, c);
    if (c) cdfg_set_prev(g, c, b);
    return 0;
}

int32_t cdfg_attr_count(CdfgGraph *g, int32_t id) {
    CdfgNode *n = cdfg_node(g, id);
    return n ? n->attr_count : 0;
}

// Returns 0 when the node or the attribute is missing.
int32_t cdfg_attr_kind(CdfgGraph *g, int32_t id, int32_t attr_id) {
    CdfgNode *n = cdfg_node(g, id);
    CdfgAttr *a = n ? find_attr(n, attr_id) : nullptr;
    return a ? a->kind : 0;
}

int32_t cdfg_attr_kind_at(CdfgGraph *g, int32_t id, int32_t pos) {
    CdfgNode *n = cdfg_node(g, id);
    CdfgAttr *a = n ? find_attr_at(n, pos) : nullptr;
    return a ? a->kind : 0;
}

int32_t cdfg_attr_id_at(CdfgGraph *g, int32_t id, int32_t pos) {
    CdfgNode *n = cdfg_node(g, id);
    CdfgAttr *a = n ? find_attr_at(n, pos) : nullptr;
    return a ? a->id : 0;
}

namespace {
// Null covers both a missing node and a missing attribute, so the getters below give the same
// default for either.
CdfgAttr *get_attr(CdfgGraph *g, int32_t id, int32_t attr_id) {
    CdfgNode *n = cdfg_node(g, id);
    return n ? find_attr(n, attr_id) : nullptr;
}
} // namespace

int8_t cdfg_get_char(CdfgGraph *g, int32_t id, int32_t attr_id) {
    CdfgAttr *a = get_attr(g, id, attr_id);
    return a ? a->value.c : 0;
}

// The stored kind is not checked. cdfg_get_node relies on this, since node references share the i
// member with plain integers.
int32_t cdfg_get_int(CdfgGraph *g, int32_t id, int32_t attr_id) {
    CdfgAttr *a = get_attr(g, id, attr_id);
    return a ? a->value.i : 0;
}

int64_t cdfg_get_llong(CdfgGraph *g, int32_t id, int32_t attr_id) {
    CdfgAttr *a = get_attr(g, id, attr_id);
    if (!a) return 0;
    // A narrower value reads back as that value, not as the bytes around it.
    switch (a->kind) {
    case ATTR_CHAR: return a->value.c;
    case ATTR_INT:
    case ATTR_NODE: return a->value.i;
    case ATTR_LONGLONG: return a->value.ll;
    default: return 0;
    }
}

double cdfg_get_double(CdfgGraph *g, int32_t id, int32_t attr_id) {
    CdfgAttr *a = get_attr(g, id, attr_id);
    return a && a->kind == ATTR_FLOAT ? a->value.d : 0.0;
}

// The text belongs to the graph and lasts until the attribute is set again or its node is deleted.
const char *cdfg_get_string(CdfgGraph *g, int32_t id, int32_t attr_id) {
    CdfgAttr *a = get_attr(g, id, attr_id);
    return a && a->kind == ATTR_STRING ? a->value.s : nullptr;
}

int32_t cdfg_get_node(CdfgGraph *g, int32_t id, int32_t attr_id) {
    return cdfg_get_int(g, id, attr_id);
}

// A scalar setter may change an attribute's kind, and retype frees an old text before the value is
// overwritten. If no slot can be had it returns -1 and the node is unchanged.
#define CDFG_SCALAR_SETTER(name, type, kind_code, member)               \
    int name(CdfgGraph *g, int32_t id, int32_t attr_id, type value) {     \
        CdfgNode *n = cdfg_node(g, id);                                   \
        if (!n) return -1;                                                \
        CdfgAttr *a = slot_for(g, n, attr_id);                            \
        if (!a) return -1;                                                \
        retype(a, kind_code);                                             \
        a->value.member = value;                                          \
        return 0;                                                         \
    }

CDFG_SCALAR_SETTER(cdfg_set_char, int8_t, ATTR_CHAR, c)
CDFG_SCALAR_SETTER(cdfg_set_int, int32_t, ATTR_INT, i)
CDFG_SCALAR_SETTER(cdfg_set_llong, int64_t, ATTR_LONGLONG, ll)
CDFG_SCALAR_SETTER(cdfg_set_double, double, ATTR_FLOAT, d)
CDFG_SCALAR_SETTER(cdfg_set_node, int32_t, ATTR_NODE, i)
#undef CDFG_SCALAR_SETTER

int cdfg_set_string(CdfgGraph *g, int32_t id, int32_t attr_id, const char *value) {
    CdfgNode *n = cdfg_node(g, id);
    if (!n) return -1;
    CdfgAttr *existing = find_attr(n, attr_id);
    // Unlike the scalar setters, this one does not convert an attribute that holds another kind.
    if (existing && existing->kind != ATTR_STRING) return -1;
    char *copy = nullptr;
    // Copied before anything is changed: value may be the attribute's own current text, and a
    // failed copy leaves the old one in place. A null value is stored as a null text.
    if (value && !(copy = copy_text(value))) return -1;
    CdfgAttr *a = existing ? existing : slot_for(g, n, attr_id);
    if (!a) {
        std::free(copy);
        return -1;
    }
    if (existing) std::free(a->value.s);
    a->kind = ATTR_STRING;
    a->value.s = copy;
    return 0;
}

const char *cdfg_file_name(CdfgGraph *g, int32_t id) {
    CdfgNode *n = cdfg_node(g, id);
    return n ? n->file_name : nullptr;
}

// A null text succeeds and keeps the current name. As with string attributes, the copy comes
// before the free, so passing the node's own name works.
int cdfg_set_file_name(CdfgGraph *g, int32_t id, const char *text) {
    CdfgNode *n = cdfg_node(g, id);
    if (!n) return -1;
    if (!text) return 0;
    char *copy = copy_text(text);
    if (!copy) return -1;
    std::free(n->file_name);
    n->file_name = copy;
    return 0;
}

void *cdfg_user(CdfgGraph *g, int32_t id) {
    CdfgNode *n = cdfg_node(g, id);
    return n ? n->user : nullptr;
}

// The pointer is only stored: the graph does not free it, and it is not part of the written
// record.
int cdfg_set_user(CdfgGraph *g, int32_t id, void *value) {
    CdfgNode *n = cdfg_node(g, id);
    if (!n) return -1;
    n->user = value;
    return 0;
}
