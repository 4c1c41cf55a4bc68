// Profile-result files (profile.pfl, result.pfl, dspout.pfl): one record per
// variable with its observed value range and chosen fixed-point format.
#pragma once

#include <cstdint>

#include "toolkit.h"

struct ProfileRecord {
    int8_t mark;        // 0 for '!' (stayed in range), 1 for '?' (overflowed)
    char *variable;     // a struct member as a dotted path such as s.m
    char *function;     // or "_GLOBAL_"
    char *file;
    int32_t line;       // declaration line
    int32_t int_bits;
    int32_t frac_bits;  // -1 for a record with one number
    int32_t width_mode; // 0 when absent
    int32_t shift;      // 0 when absent
    int32_t sign;       // 0 for a type word beginning with s, 1 for u
    int32_t is_float;   // 0 for a type word ending in int, 1 for float
    double max_pos;     // largest positive value
    double min_pos;     // smallest positive value
    double max_neg;     // largest negative value
    double min_neg;     // smallest negative value
    double trailing;    // optional number after the bounds; 0 when absent
    double colon;       // optional number after ':'; 0 when absent
};

// The key of a record. The texts of records and keys are never freed by the
// table: they live until the program ends, so pointers taken from a record
// stay valid after the table is released.
struct ProfileKey {
    const char *variable;
    const char *function;
    const char *file;
};

// A TkHashTable of ProfileKey -> ProfileRecord; keys() lists the keys in the
// order they were first read. Release it with tk_hash_free.
using ProfileTable = TkHashTable;

// Parses a profile-result file (null path: standard input). Null when the file
// cannot be opened (perror with the path) or when the parse reported errors
// ("error '%s': %d (%s)\n" each, then "%d error(s).\n\n", on standard error).
ProfileTable *prof_read(const char *path);
// The record stored under (variable, function, file), or null.
ProfileRecord *prof_lookup(ProfileTable *table, const char *variable, const char *function, const char *file);
