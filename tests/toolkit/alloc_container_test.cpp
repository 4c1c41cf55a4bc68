// Checked allocation and the containers: array growth, hash table blocks and
// reuse, queue order.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "toolkit.h"

// Huge requests must come back as null instead of stopping the test program,
// so the failure paths can be exercised.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// 2^62 bytes still fits size_t but is more than an allocator can supply, so the request itself
// fails.
constexpr size_t kImpossible = size_t(1) << 62;

// The handler takes no argument, so its count has to live in a global.
int g_oom_calls = 0;
void count_oom() { ++g_oom_calls; }

// Starts the count at zero and installs the counting handler for one scope. The destructor takes
// the handler out again but leaves the count as it is, which lets a test check afterwards that
// nothing more was counted.
struct OomGuard {
    OomGuard() {
        g_oom_calls = 0;
        tk_set_oom_handler(count_oom);
    }
    ~OomGuard() { tk_set_oom_handler(nullptr); }
};

TEST(CheckedAlloc, ZeroFilledAndCopies) {
    auto *p = static_cast<unsigned char *>(tk_alloc(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    p = static_cast<unsigned char *>(tk_realloc(p, 4096));
    ASSERT_NE(p, nullptr);
    tk_free(p);
    char *s = tk_strdup("abc");
    EXPECT_STREQ(s, "abc");
    tk_free(s);
    // Null passes straight through tk_strdup, and tk_free has to accept it as well.
    EXPECT_EQ(tk_strdup(nullptr), nullptr);
    tk_free(nullptr);
}

TEST(CheckedAlloc, FailureCallsHandlerThenReturnsNull) {
    {
        OomGuard guard;
        EXPECT_EQ(tk_alloc(kImpossible), nullptr);
        EXPECT_EQ(g_oom_calls, 1);
        // The block is filled with a known byte so that its contents can be checked after the
        // resize fails.
        void *keep = tk_alloc(16);
        std::memset(keep, 7, 16);
        EXPECT_EQ(tk_realloc(keep, kImpossible), nullptr);
        EXPECT_EQ(g_oom_calls, 2);
        // The old block survives a failed resize.
        EXPECT_EQ(static_cast<unsigned char *>(keep)[15], 7);
        tk_free(keep);
        // A null result for null input is not an allocation failure, so the count has to stay at
        // 2.
        EXPECT_EQ(tk_strdup(nullptr), nullptr);
        EXPECT_EQ(g_oom_calls, 2);
    }
    // Without a handler the caller simply gets null.
    EXPECT_EQ(tk_alloc(kImpossible), nullptr);
    // Still 2, because the guard's destructor has removed the handler before this last failing
    // request.
    EXPECT_EQ(g_oom_calls, 2);
}

// The initial size of 0 selects the default of 200 slots. Setting index 500 doubles that until the
// index fits, 200 to 400 to 800, and count becomes the highest index plus one, 501.
TEST(Array, GrowsByDoublingAndBoundsGet) {
    TkArray *a = tk_array_new(4, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->capacity, 200);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(tk_array_get(a, 0), nullptr);
    int32_t x = 42, y = 7;
    // tk_array_set returns the pointer it was given, not the address of the slot.
    EXPECT_EQ(tk_array_set(a, 500, &x), &x);
    EXPECT_EQ(a->capacity, 800);
    EXPECT_EQ(a->count, 501);
    EXPECT_EQ(a->highest, 500);
    EXPECT_EQ(tk_array_get(a, 501), nullptr);
    EXPECT_EQ(*static_cast<int32_t *>(tk_array_get(a, 500)), 42);
    // Slots never set read as zero.
    EXPECT_EQ(*static_cast<int32_t *>(tk_array_get(a, 3)), 0);
    // Index 300 lies beyond the first 200 slots, so this checks that memory added by growth is
    // zeroed too.
    EXPECT_EQ(*static_cast<int32_t *>(tk_array_get(a, 300)), 0);
    // Setting a lower slot leaves the count alone.
    tk_array_set(a, 2, &y);
    EXPECT_EQ(a->count, 501);
    // A negative index is refused with null by both set and get.
    EXPECT_EQ(tk_array_set(a, -1, &x), nullptr);
    EXPECT_EQ(tk_array_get(a, -1), nullptr);
    tk_array_free(a);
    EXPECT_EQ(tk_array_free(nullptr), 0);
}

// Starting from 2 slots, five elements force the capacity from 2 to 4 to 8. Each pop returns the
// last element and lowers count by one, so after popping value 4 the count is 4.
TEST(Array, PopWalksDownToEmpty) {
    TkArray *a = tk_array_new(sizeof(int), 2);
    for (int i = 0; i < 5; ++i) tk_array_set(a, i, &i);
    EXPECT_EQ(a->capacity, 8);
    for (int i = 4; i >= 0; --i) {
        int *top = static_cast<int *>(tk_array_pop(a));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(*top, i);
        EXPECT_EQ(a->count, i);
    }
    EXPECT_EQ(tk_array_pop(a), nullptr);
    // An empty array has highest at -1, one below the first valid index.
    EXPECT_EQ(a->highest, -1);
    tk_array_free(a);
}

TEST(Array, FailedGrowthKeepsTheElements) {
    TkArray *a = tk_array_new(1 << 20, 1);
    ASSERT_NE(a, nullptr);
    std::vector<char> element(1 << 20, 'e');
    ASSERT_NE(tk_array_set(a, 0, element.data()), nullptr);
    testing::internal::CaptureStderr();
    // Index 2^30 with elements of 2^20 bytes needs more than 2^50 bytes, so the growth has to
    // fail. The message on stderr is captured so that its text can be checked.
    EXPECT_EQ(tk_array_set(a, 1 << 30, element.data()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("error memory"), std::string::npos);
    EXPECT_EQ(a->count, 1);
    ASSERT_NE(tk_array_get(a, 0), nullptr);
    EXPECT_EQ(static_cast<char *>(tk_array_get(a, 0))[12345], 'e');
    // The array still works after the failure.
    EXPECT_NE(tk_array_set(a, 1, element.data()), nullptr);
    EXPECT_EQ(a->count, 2);
    tk_array_free(a);
}

// Keys are ints; the hash sends every key to bucket key % 3 so buckets are shared.
int32_t int_hash(const void *k) { return *static_cast<const int *>(k) % 3; }
int int_equal(const void *a, const void *b) { return *static_cast<const int *>(a) == *static_cast<const int *>(b); }

// Entry 0 of each block carries the link to the next block, so following b[0].next visits every
// block once.
int block_count(const TkHashTable *t) {
    int n = 0;
    for (const TkHashEntry *b = t->block_list; b; b = b[0].next) ++n;
    return n;
}

TEST(HashTable, BlocksOfNinetyNineAndStableValues) {
    // A 4-byte key is paired with an 8-byte value on purpose: a value placed right behind its key
    // could be misaligned, which the modulo check below would show.
    TkHashTable *t = tk_hash_new(sizeof(int), sizeof(double), int_hash, int_equal);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(block_count(t), 0);
    std::vector<double *> stored;
    for (int k = 0; k < 250; ++k) {
        double v = k * 0.5;
        auto *p = static_cast<double *>(tk_hash_insert(t, &k, &v));
        ASSERT_NE(p, nullptr);
        stored.push_back(p);
        // Keys 0 to 98 are 99 entries and fill the first block; key 99 is the hundredth and opens
        // the second. 250 entries need three blocks, since two hold only 198.
        if (k == 98) {
            EXPECT_EQ(block_count(t), 1);
        }
        if (k == 99) {
            EXPECT_EQ(block_count(t), 2);
        }
    }
    EXPECT_EQ(block_count(t), 3);
    for (int k = 0; k < 250; ++k) {
        // The addresses are compared, not just the values: a pointer returned by an insert has to
        // stay valid while later inserts add blocks.
        EXPECT_EQ(tk_hash_find(t, &k), stored[size_t(k)]) << k;
        EXPECT_EQ(*stored[size_t(k)], k * 0.5);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(stored[size_t(k)]) % alignof(double), 0u);
    }
    EXPECT_EQ(t->keys->count, 250);
    // The keys array lists the keys in the order they were inserted.
    for (int k = 0; k < 250; ++k) EXPECT_EQ(*static_cast<int *>(tk_array_get(t->keys, k)), k);
    tk_hash_free(t);
}

// A removed entry goes to a free list and serves the next insert, even for another bucket: key 5
// sits in bucket 2, while 100 belongs to bucket 1 and gets the same value address.
TEST(HashTable, RemovedEntryIsReused) {
    TkHashTable *t = tk_hash_new(sizeof(int), sizeof(int), int_hash, int_equal);
    for (int k = 0; k < 10; ++k) tk_hash_insert(t, &k, &k);
    int five = 5, hundred = 100;
    void *old = tk_hash_find(t, &five);
    // The result is 0 for a present key and for an absent one alike, so it does not tell whether
    // anything was removed.
    EXPECT_EQ(tk_hash_remove(t, &five), 0);
    EXPECT_EQ(tk_hash_find(t, &five), nullptr);
    EXPECT_EQ(t->free_count, 1);
    EXPECT_EQ(tk_hash_insert(t, &hundred, &hundred), old);
    EXPECT_EQ(t->free_count, 0);
    EXPECT_EQ(*static_cast<int *>(tk_hash_find(t, &hundred)), 100);
    // Removing an absent key changes nothing; the removed key stays listed.
    EXPECT_EQ(tk_hash_remove(t, &five), 0);
    // Ten keys plus 100 make 11; removing 5 does not shorten the list, so a walk over keys can
    // meet keys that are no longer found.
    EXPECT_EQ(t->keys->count, 11);
    int others_found = 0;
    for (int k = 0; k < 10; ++k) others_found += tk_hash_find(t, &k) != nullptr;
    EXPECT_EQ(others_found, 9);
    tk_hash_free(t);
}

TEST(HashTable, InsertTwiceFindsNewestPutOverwrites) {
    // The key is the char pointer itself, so the callbacks receive the address of a pointer, and
    // the texts have to outlive their use in the table.
    TkHashTable *t = tk_hash_new(sizeof(const char *), sizeof(int), tk_str_hash, tk_str_equal);
    std::string k1 = "alpha", k2 = "alpha"; // equal texts at different addresses
    const char *p1 = k1.c_str(), *p2 = k2.c_str();
    int one = 1, two = 2, three = 3;
    tk_hash_insert(t, &p1, &one);
    tk_hash_insert(t, &p2, &two);
    EXPECT_EQ(*static_cast<int *>(tk_hash_find(t, &p1)), 2);
    EXPECT_EQ(t->keys->count, 2);
    // Unlike insert, put changes the value of the entry that find would return and adds no second
    // one, so the key list stays at 2. For an absent key it inserts.
    int *v = static_cast<int *>(tk_hash_put(t, &p1, &three));
    EXPECT_EQ(*v, 3);
    EXPECT_EQ(t->keys->count, 2);
    const char *beta = "beta";
    tk_hash_put(t, &beta, &one);
    EXPECT_EQ(t->keys->count, 3);
    EXPECT_STREQ(*static_cast<const char **>(tk_array_get(t->keys, 2)), "beta");
    // After removing the newest "alpha" the older one is found again.
    tk_hash_remove(t, &p1);
    EXPECT_EQ(*static_cast<int *>(tk_hash_find(t, &p1)), 1);
    tk_hash_free(t);
}

TEST(HashTable, NullTableAndNegativeHash) {
    int k = 1;
    EXPECT_EQ(tk_hash_find(nullptr, &k), nullptr);
    EXPECT_EQ(tk_hash_insert(nullptr, &k, &k), nullptr);
    EXPECT_EQ(tk_hash_put(nullptr, &k, &k), nullptr);
    EXPECT_EQ(tk_hash_remove(nullptr, &k), 0);
    EXPECT_EQ(tk_hash_free(nullptr), 0);
    // Texts of bytes above 127 hash below zero; they must still land in a bucket.
    TkHashTable *t = tk_hash_new(sizeof(const char *), sizeof(int), tk_str_hash, tk_str_equal);
    // With signed char each byte is -128, so the hash is -128 - 128 + 137 = -119, and a plain
    // remainder would give a negative bucket index.
    const char *high = "\x80\x80";
    EXPECT_LT(tk_str_hash(&high), 0);
    tk_hash_insert(t, &high, &k);
    EXPECT_EQ(*static_cast<int *>(tk_hash_find(t, &high)), 1);
    tk_hash_free(t);
}

TEST(HashTable, StringCallbacks) {
    // The rows fix the hash as 137 plus the first two bytes, taken as signed. "ab" and "abc"
    // therefore both give 332 and have to be told apart by the equality callback.
    struct Row { const char *text; int32_t hash; } rows[] = {
        {"", 137}, {"ab", 97 + 98 + 137}, {"a", 97 + 137}, {"abc", 97 + 98 + 137}, {"\x80", -128 + 137}};
    for (const Row &r : rows) EXPECT_EQ(tk_str_hash(&r.text), r.hash) << r.text;
    const char *a = "x", *b = "x", *c = "y";
    EXPECT_EQ(tk_str_equal(&a, &b), 1);
    EXPECT_EQ(tk_str_equal(&a, &c), 0);
}

int g_released = 0;
void note_release(TkHashTable *) { ++g_released; }

TEST(HashTable, ReleaseHookRunsOnFree) {
    TkHashTable *t = tk_hash_new(sizeof(int), sizeof(int), int_hash, int_equal);
    // The hook is set on the finished table, and tk_hash_free has to call it exactly once.
    t->release = note_release;
    g_released = 0;
    tk_hash_free(t);
    EXPECT_EQ(g_released, 1);
}

// Each round puts 150 and takes 100, so 50 more stay behind every time; after five rounds 750 went
// in, 500 came out, and the final loop drains 250.
TEST(Queue, FirstInFirstOutAcrossBlocks) {
    TkQueue *q = tk_queue_new(sizeof(int));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(tk_queue_take(q), nullptr);
    int next_in = 0, next_out = 0;
    // Interleave puts and takes so nodes are recycled and blocks added.
    for (int round = 0; round < 5; ++round) {
        // The same variable is passed each time and then incremented, so the order check passes
        // only if the queue copies the value.
        for (int i = 0; i < 150; ++i, ++next_in) ASSERT_NE(tk_queue_put(q, &next_in), nullptr);
        for (int i = 0; i < 100; ++i, ++next_out) {
            int *v = static_cast<int *>(tk_queue_take(q));
            ASSERT_NE(v, nullptr);
            ASSERT_EQ(*v, next_out);
        }
    }
    while (int *v = static_cast<int *>(tk_queue_take(q))) EXPECT_EQ(*v, next_out++);
    EXPECT_EQ(next_out, next_in);
    // Draining has to leave front null, not pointing at a recycled node.
    EXPECT_EQ(q->front, nullptr);
    EXPECT_EQ(tk_queue_take(nullptr), nullptr);
    tk_queue_free(q);
    tk_queue_free(nullptr);
}

} // namespace
