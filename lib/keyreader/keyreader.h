// The keyword-table line reader.
//
// A file is read line by line. Each line's first word is looked up in a table
// of {keyword, selector, handler} rows: a matching row with a handler gets the
// rest of the line, a matching row without a handler ends the current level,
// and an unmatched word or a failing handler is a syntax error at that line.
// Empty lines and lines whose first word begins with "#" or "//" are skipped;
// end of file ends every level. Levels nest: a handler may run a level of its
// own on the same reader (a section inside the file), or read lines itself
// with key_read_line (an entry list).
//
// Lines are read whole up to the checked reader's limit (lib/tabread), and
// each line read counts once, comments and empty lines included, so the line
// number of an error is the line of the file that failed. A NUL byte or a
// longer line is refused like a failing handler, with the reason in
// `refused`; so is a number that key_int refuses.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The delimiters that end a line's first word.
inline constexpr char KEY_WORD_DELIMITERS[] = " \t\r\n,;";

struct KeyLineReader {
    FILE *file = nullptr;
    const char *path = "";            // the file as messages name it
    int line_number = 0;              // lines read so far
    bool lower_case_keywords = false; // compare the first word lower-cased
    std::string line;                 // the current line, line end included
    std::string refused;              // "<file>:<line>: <why>" of a refused line; empty when none
};

struct KeyRow;

// Gets the rest of the line (after the delimiter that ended the keyword,
// writable in place, never null) and the row's selector; 0 for success.
using KeyHandler = int (*)(KeyLineReader &reader, char *rest, int selector, void *context);

struct KeyRow {
    const char *keyword;
    int selector;
    KeyHandler handler; // null: the keyword ends the level
};

// Reads the next line into reader.line and counts it; false at end of file
// and for a refused line (then reader.refused says why).
bool key_read_line(KeyLineReader &reader);

// A number word of the current line: whole, within [low, high]. 0 with the
// value, or -1 with reader.refused set (what names the field).
int key_int(KeyLineReader &reader, const char *word, const char *what, long long low, long long high, int *value);

// Splits the current line into its first word and the rest. False for an
// empty or comment line. The word is lower-cased when the reader says so; both
// point into reader.line.
bool key_split_line(KeyLineReader &reader, char **word, char **rest);

// Runs one level: 0 at end of file or at a row without handler, -1 for an
// unknown keyword, a failing handler or a refused line (reader.line_number is
// then the line that failed).
int key_run_level(KeyLineReader &reader, const KeyRow *rows, size_t row_count, void *context);
