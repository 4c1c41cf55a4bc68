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
    int32_t numbers;    // how many numbers the format had (1 to 4)
    int32_t tail;       // 1: a trailing number was given, 2: a ':' number, 3: both
    int32_t file_line;  // the line of the file the record ends on, from 1
};

// The widest integer or fraction part a profile-result file may give: the
// profiling run writes up to this many integer bits for the largest values
// of a long double.
constexpr int32_t PROF_MAX_BITS = 20000;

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
// Beyond the grammar it refuses, each with "error: <file>:<line>: <why>\n",
// a NUL byte, a word longer than 65536 characters, a format number or line
// that is not a whole number in its range (integer and fraction bits and
// the shift within PROF_MAX_BITS either way, width mode 0 to 3, the line
// within int) and a bound or trailing number too large for a double.
ProfileTable *prof_read(const char *path);

// The bit-size phase's result.pfl as the back ends take it: prof_read, and
// then every record must be a format the output can hold: an integer record
// (sint, uint) with one number, its width, from 1 to 64; a fixed-point record
// (sfloat, ufloat) with two numbers or four, integer and fraction bits from 0
// to 64, width mode 0 to 3 and shift from 0 to 64, and a width of 1 to 64
// bits (I + F for mode 0, F for mode 1, I for mode 2; mode 3 stays double;
// 0 and 0 in mode 0 is a value without bits of its own), and no number
// after the bounds.
// Null, after a message for each record that is not and the error count,
// otherwise the table.
ProfileTable *prof_read_result(const char *path);
// The record stored under (variable, function, file), or null.
ProfileRecord *prof_lookup(ProfileTable *table, const char *variable, const char *function, const char *file);
