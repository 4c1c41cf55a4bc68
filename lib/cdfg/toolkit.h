// The tool kit: checked allocation, a hash table with fixed-size keys and
// values, a growable array, a first-in first-out queue, a reporter for coded
// messages, and text and number utilities, shared by every tool.
//
// Status results are 0 for done and -1 (or null) for failure. The containers
// report exhausted memory themselves with perror ("error memory" for the table
// and the array, "memory" for the others); the checked allocators instead call
// the handler a tool registers, which as a rule prints the tool's own message
// and ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Checked allocation ----------------------------------------------------
using TkOomHandler = void (*)();

// Registers the function the allocators call when memory runs out (null
// removes it). One handler for the whole process.
void tk_set_oom_handler(TkOomHandler handler);
// Zero-filled memory, or null after calling the handler.
void *tk_alloc(size_t size);
// The resized memory (the old block stays valid on failure), or null after
// calling the handler.
void *tk_realloc(void *memory, size_t size);
// A copy of the text; null for a null text, or null after calling the handler.
char *tk_strdup(const char *text);
// Releases memory from the three allocators above (null is accepted).
void tk_free(void *memory);

// ---- Growable array ----------------------------------------------------------
struct TkArray {
    char *data;           // capacity slots of element_size bytes
    int64_t capacity;     // slots allocated
    int32_t element_size; // bytes per slot
    int32_t highest;      // highest slot set, -1 when none
    int32_t count;        // highest + 1
};

constexpr int32_t TK_ARRAY_DEFAULT_CAPACITY = 200;

// An empty array with the given capacity (200 when it is not positive), or
// null after perror "error memory".
TkArray *tk_array_new(int32_t element_size, int32_t capacity);
// Copies element_size bytes of element into slot n, doubling the capacity
// until it is above n. Returns the element argument; null for n < 0 or when
// growing fails (then "error memory" is printed and the array is unchanged).
void *tk_array_set(TkArray *array, int32_t n, const void *element);
// Slot n; null when n < 0, above the highest slot set, or beyond the capacity.
void *tk_array_get(TkArray *array, int32_t n);
// The element of the highest slot set, after which highest and count drop by
// one; null when the array is empty.
void *tk_array_pop(TkArray *array);
int tk_array_free(TkArray *array);

// ---- Hash table --------------------------------------------------------------
// hash: key pointer -> integer (taken modulo 233 into 0..232).
// equal: (stored key, probe key) -> non-zero when equal.
using TkHashFn = int32_t (*)(const void *key);
using TkEqualFn = int (*)(const void *stored_key, const void *probe_key);

constexpr int32_t TK_HASH_BUCKETS = 233;
// Entries come in blocks of this many; entry 0 of a block links the blocks,
// so a block yields one entry fewer.
constexpr int32_t TK_HASH_BLOCK = 100;

struct TkHashEntry {
    void *key;   // points into the entry's block; never moves
    void *value; // likewise
    TkHashEntry *next;
};

struct TkHashTable {
    TkHashEntry *buckets[TK_HASH_BUCKETS]; // newest entry first
    int32_t next_slot;                     // next entry of the current block, 1..100
    TkHashEntry *current_block;
    TkHashEntry *block_list;               // newest block first, linked through entry 0
    TkHashEntry *free_list;                // removed entries, ready for reuse
    int32_t free_count;
    int32_t value_size;
    int32_t key_size;
    TkHashFn hash;
    TkEqualFn equal;
    // A copy of the key of every insertion, in insertion order: callers walk
    // it with tk_array_get from 0 to count - 1. A removed key stays listed.
    TkArray *keys;
    // Called by tk_hash_free before the table's own storage goes, so that a
    // reader whose values own further memory can release it. Null for none.
    void (*release)(TkHashTable *table);
};

// An empty table, or null after perror "error memory".
TkHashTable *tk_hash_new(int32_t key_size, int32_t value_size, TkHashFn hash, TkEqualFn equal);
// Stores copies of key and value (a null value stores zero bytes) without
// looking for an equal key; the stored value, or null when no entry or key
// slot could be had (then nothing is inserted).
void *tk_hash_insert(TkHashTable *table, const void *key, const void *value);
// The stored value of the newest entry with an equal key, or null.
void *tk_hash_find(TkHashTable *table, const void *key);
// Overwrites the stored value of an equal key, or inserts; the stored value.
void *tk_hash_put(TkHashTable *table, const void *key, const void *value);
// Moves the newest entry with an equal key to the free list; 0.
int tk_hash_remove(TkHashTable *table, const void *key);
// Releases the blocks with their key and value storage, the keys array and
// the table; 0.
int tk_hash_free(TkHashTable *table);

// Callbacks for tables whose key is a pointer to a text (key size = one
// pointer): 137 for an empty (or null) text, else the first two characters as
// signed bytes plus 137; equal is 1 when the texts are equal.
int32_t tk_str_hash(const void *key);
int tk_str_equal(const void *stored_key, const void *probe_key);

// ---- Queue -----------------------------------------------------------------
struct TkQueueNode {
    void *element;     // storage in the node's block
    TkQueueNode *next; // towards the back (older)
    TkQueueNode *prev; // towards the front (newer)
};

constexpr int32_t TK_QUEUE_BLOCK = 100;

struct TkQueue {
    TkQueueNode *front;      // newest element
    TkQueueNode *back;       // oldest element
    TkQueueNode *free_nodes;
    TkQueueNode *block_list; // linked through node 0 of each block
    int32_t next_node;       // next node of the current block; 100 = used up
    int32_t element_size;
};

// An empty queue, or null after perror "memory".
TkQueue *tk_queue_new(int32_t element_size);
// Copies the element into a node put at the front; the stored copy, or null
// (after perror "memory") when no node can be had.
void *tk_queue_put(TkQueue *queue, const void *element);
// Removes the oldest element; its stored copy stays valid until the next
// put. Null for an empty or null queue.
void *tk_queue_take(TkQueue *queue);
void tk_queue_free(TkQueue *queue);

// ---- Coded messages ----------------------------------------------------------
constexpr int32_t TK_MSG_ERROR = 1;
constexpr int32_t TK_MSG_WARNING = 2;

struct TkMessage {
    int32_t number;       // not used by the reporter
    int32_t kind;         // TK_MSG_ERROR, TK_MSG_WARNING, anything else: neither
    int32_t code;
    const char *format;   // printf conversions for the report's arguments
    int (*callback)();    // optional
};

struct TkReporter {
    void *value;          // the caller's, kept as given
    int32_t errors;
    int32_t warnings;
    FILE *stream;         // standard error
    const TkMessage *table; // indexed by message number
};

// A reporter writing to standard error with both counts 0, or null after
// perror "memory". Release it with tk_free.
TkReporter *tk_reporter_new(const TkMessage *table, void *value);
// Prints message n: "error:" or "warning:" by kind (counting it), the format
// with the arguments, then " (CODE0x%x).\n"; then calls the callback. The
// callback's result when there is one, else that of the last print.
int tk_report(TkReporter *reporter, int32_t n, ...);

// ---- Texts ---------------------------------------------------------------------
// The maximal runs of non-delimiter characters of a copy of the text, as a
// null-ended array of pointers; null for a null text or delimiters, or after
// perror "memory". The array and the copy are one block: tk_free(result)
// releases both.
char **tk_tokenize(const char *text, const char *delimiters);
// Cuts the text in place at runs of delimiter characters; stores at most n
// fields (n >= 1); the number stored. A strtok scan of the caller is left
// undisturbed.
int tk_split(int n, char **fields, char *text, const char *delimiters);
// Like tk_split, but once n - 1 fields are stored the n-th is the rest of the
// text after the delimiter that ended field n - 1 (further delimiters kept),
// or null when nothing follows; that field is counted. n >= 2.
int tk_split_rest(int n, char **fields, char *text, const char *delimiters);
// Cuts the text in place at single delimiter characters; a field opened by a
// double quote runs to the next double quote (delimiters inside kept, two
// quotes in a row give an empty field). At most n fields; the number stored.
int tk_split_quoted(int n, char **fields, char *text, const char *delimiters);
// 1 when the character occurs in the text (the terminating zero does not).
int tk_char_in(int character, const char *text);
// Removes trailing blanks and tabs in place.
void tk_trim_right(char *text);
// 1 when every character is a digit, '-' or '.' (also for the empty text).
int tk_is_numeric(const char *text);
// Convert ASCII letters in place; return a pointer to the terminating zero.
char *tk_to_lower(char *text);
char *tk_to_upper(char *text);

// ---- Numbers -------------------------------------------------------------------
// Buffers for the two formatters must hold TK_NUMBER_BUFFER bytes.
constexpr size_t TK_NUMBER_BUFFER = 32;
// form 1 "0x%x", form 2 "0%o", other forms "%u" (unsigned) or "%d"; the
// number of characters written.
int tk_format_int(char *buffer, int32_t value, int unsigned_flag, int form);
// form 1 "0x" then "%llx", form 2 "0" then "%llo", other forms "%llu" or
// "%lld"; the number of characters written after the "0x" or "0" prefix.
int tk_format_llong(char *buffer, int64_t value, int unsigned_flag, int form);
// "0x"/"0X" hexadecimal, "0" and an octal digit octal, else signed decimal,
// each up to the first character that is not part of the number; 0 when no
// digit can be read. Values beyond the width are clamped (decimal) or taken
// modulo the width from a clamped unsigned reading (hexadecimal, octal).
int32_t tk_parse_int(const char *text);
int64_t tk_parse_llong(const char *text);
// Magnitude; the most negative value maps to itself.
int64_t tk_abs_llong(int64_t value);
// Binary digits of an unsigned value; 1 for 0.
int tk_bit_width(uint32_t value);
int tk_bit_width_llong(uint64_t value);
// Binary digits of the magnitude plus one for the sign; 1 for 0.
int tk_bit_width_signed(int32_t value);
int tk_bit_width_signed_llong(int64_t value);
// The n low bits set; all bits for n at or above the width, 0 for n <= 0.
uint32_t tk_low_mask(int n);
uint64_t tk_low_mask_llong(int n);
