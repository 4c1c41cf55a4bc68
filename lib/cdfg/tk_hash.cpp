// Hash table with fixed-size keys and values. Entries are handed out from
// blocks and recycled through a free list, so a stored key or value keeps its
// address until the table is freed.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit.h"

namespace {

// Key and value slots are padded so that any stored type is aligned.
size_t slot_stride(int32_t size) {
    // Rounds up to a multiple of the alignment: with 16, a size of 12 gives 27 / 16 * 16 = 16, and
    // a size of 0 stays 0.
    constexpr size_t align = alignof(std::max_align_t);
    return (size_t(size) + align - 1) / align * align;
}

int32_t bucket_of(TkHashTable *t, const void *key) {
    // The remainder of a negative hash is negative in C++, so it is shifted up: -3 becomes
    // TK_HASH_BUCKETS - 3.
    int32_t h = t->hash(key) % TK_HASH_BUCKETS;
    return h < 0 ? h + TK_HASH_BUCKETS : h;
}

// A block: TK_HASH_BLOCK entries, then the key slots, then the value slots.
TkHashEntry *new_block(TkHashTable *t) {
    // Everything sits in one allocation, so freeing the block pointer releases entries, keys and
    // values together. The entry array is rounded up so that the first key slot is aligned too.
    size_t entries = sizeof(TkHashEntry) * TK_HASH_BLOCK;
    entries = (entries + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    size_t key_stride = slot_stride(t->key_size), value_stride = slot_stride(t->value_size);
    char *raw = static_cast<char *>(std::calloc(1, entries + (key_stride + value_stride) * TK_HASH_BLOCK));
    if (!raw) return nullptr;
    auto *block = reinterpret_cast<TkHashEntry *>(raw);
    char *keys = raw + entries, *values = keys + key_stride * TK_HASH_BLOCK;
    // Entry 0 gets no slots: its next field chains the blocks for tk_hash_free, so it must never
    // be handed out.
    for (int32_t i = 1; i < TK_HASH_BLOCK; ++i) {
        block[i].key = keys + key_stride * size_t(i);
        block[i].value = values + value_stride * size_t(i);
    }
    return block;
}

// Recycled entries go first; they still carry their key and value pointers, so only the contents
// need rewriting. The contents are stale, which is why tk_hash_insert always writes both.
TkHashEntry *take_entry(TkHashTable *t) {
    if (t->free_list) {
        TkHashEntry *e = t->free_list;
        t->free_list = e->next;
        --t->free_count;
        return e;
    }
    if (t->next_slot >= TK_HASH_BLOCK) {
        TkHashEntry *block = new_block(t);
        if (!block) {
            std::perror("error memory");
            return nullptr;
        }
        block[0].next = t->block_list;
        t->block_list = block;
        t->current_block = block;
        t->next_slot = 1;
    }
    return &t->current_block[t->next_slot++];
}

void give_back(TkHashTable *t, TkHashEntry *e) {
    e->next = t->free_list;
    t->free_list = e;
    ++t->free_count;
}

// On a match, link receives the address of the pointer that leads to the entry, either the bucket
// head or the predecessor's next, so removal needs no special case for the first entry.
TkHashEntry *find_entry(TkHashTable *t, const void *key, TkHashEntry ***link) {
    TkHashEntry **at = &t->buckets[bucket_of(t, key)];
    for (; *at; at = &(*at)->next) {
        if (t->equal((*at)->key, key)) {
            if (link) *link = at;
            return *at;
        }
    }
    return nullptr;
}

} // namespace

TkHashTable *tk_hash_new(int32_t key_size, int32_t value_size, TkHashFn hash, TkEqualFn equal) {
    if (key_size <= 0 || value_size < 0 || !hash || !equal) return nullptr;
    auto *t = static_cast<TkHashTable *>(std::calloc(1, sizeof(TkHashTable)));
    if (!t) {
        std::perror("error memory");
        return nullptr;
    }
    t->keys = tk_array_new(key_size, 0);
    if (!t->keys) {
        std::free(t);
        return nullptr;
    }
    // Marks the current block as used up, so the first insertion allocates one and an empty table
    // holds no block.
    t->next_slot = TK_HASH_BLOCK;
    t->key_size = key_size;
    t->value_size = value_size;
    t->hash = hash;
    t->equal = equal;
    return t;
}

// Does not look for an existing key. A duplicate is placed ahead of the older entry and hides it
// from tk_hash_find until removed; tk_hash_put is the call that replaces.
void *tk_hash_insert(TkHashTable *table, const void *key, const void *value) {
    if (!table || !key) return nullptr;
    TkHashEntry *e = take_entry(table);
    if (!e) return nullptr;
    // The last step that can fail, done before the entry is linked, so on failure returning the
    // entry leaves the buckets and key list as they were.
    if (!tk_array_set(table->keys, table->keys->count, key)) {
        give_back(table, e);
        return nullptr;
    }
    std::memcpy(e->key, key, size_t(table->key_size));
    if (value)
        std::memcpy(e->value, value, size_t(table->value_size));
    else
        std::memset(e->value, 0, size_t(table->value_size));
    TkHashEntry **head = &table->buckets[bucket_of(table, key)];
    e->next = *head;
    *head = e;
    return e->value;
}

void *tk_hash_find(TkHashTable *table, const void *key) {
    if (!table || !key) return nullptr;
    TkHashEntry *e = find_entry(table, key, nullptr);
    return e ? e->value : nullptr;
}

// An existing key is overwritten in place: the value keeps its address and the key keeps its
// position in the key list.
void *tk_hash_put(TkHashTable *table, const void *key, const void *value) {
    if (!table || !key) return nullptr;
    TkHashEntry *e = find_entry(table, key, nullptr);
    if (!e) return tk_hash_insert(table, key, value);
    if (value)
        std::memcpy(e->value, value, size_t(table->value_size));
    else
        std::memset(e->value, 0, size_t(table->value_size));
    return e->value;
}

// Returns 0 whether or not the key was found. The key list is not touched, so it records
// insertions rather than current contents. The entry may be reused by the next insertion, so
// pointers to its value must be dropped.
int tk_hash_remove(TkHashTable *table, const void *key) {
    if (!table || !key) return 0;
    TkHashEntry **link = nullptr;
    TkHashEntry *e = find_entry(table, key, &link);
    if (e) {
        *link = e->next;
        give_back(table, e);
    }
    return 0;
}

int tk_hash_free(TkHashTable *table) {
    if (!table) return 0;
    // Runs while entries and keys are still intact, so the callback can walk the table to release
    // what they own.
    if (table->release) table->release(table);
    for (TkHashEntry *block = table->block_list; block;) {
        TkHashEntry *next = block[0].next;
        std::free(block);
        block = next;
    }
    tk_array_free(table->keys);
    std::free(table);
    return 0;
}

// The key slot holds a pointer to the text, not the text itself. Only the first two characters
// count: "ab" gives 97 + 98 + 137 = 332, and "a" gives 234 because its second is the terminator.
// The signed casts make bytes above 127 hash alike on every platform.
int32_t tk_str_hash(const void *key) {
    const char *text = *static_cast<const char *const *>(key);
    if (!text || !text[0]) return 137;
    return int32_t(static_cast<signed char>(text[0])) + static_cast<signed char>(text[1]) + 137;
}

// Two null texts are equal, but null differs from the empty string although both hash to 137.
int tk_str_equal(const void *stored_key, const void *probe_key) {
    const char *a = *static_cast<const char *const *>(stored_key);
    const char *b = *static_cast<const char *const *>(probe_key);
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}
