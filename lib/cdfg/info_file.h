// Information files (checkInput.inf, elaboration.inf): for each converted
// function its directive text and the directive texts of its variables.
//
// The file as read: "%%...%%" and "##...##" are comments, removed character
// by character before anything else. A record is: name ',' file ','
// ["directive"] then ';' or one or more variable entries '%' name ','
// ["directive"] followed by ';'. Inside a word or a quoted text a backslash
// takes the character after it as it is, so names and directive texts may
// hold any of '"', ',', ';', '%', '#' and '\\' (the writer escapes them with
// inf_write_escaped).
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit.h"

struct InfoVariableEntry {
    char *directive; // null when the entry has no quoted text
    intptr_t user;   // 0 after reading
};

struct InfoFunctionEntry {
    TkHashTable *variables; // name -> InfoVariableEntry; null when the record has no variable entries
    char *directive;        // null when the record has no quoted text
    void *user;             // the tool's record; null after reading
};

struct InfoKey {
    const char *function;
    const char *file;
};

// A TkHashTable of InfoKey -> InfoFunctionEntry. tk_hash_free releases the
// variable tables and texts with it; inf_free also releases the user values.
using InfoTable = TkHashTable;

// Comment skipping for a character c just read from in: "%%" and "##" start
// a comment that runs to the next such pair; the character after it is
// returned (passed through the same test, so comments may follow each other),
// EOF at the end of the file. A single '%' or '#' is returned as it is.
int inf_getc(FILE *in, int c);

// Null when the file cannot be opened (no message: the caller reports).
InfoTable *inf_read(const char *path);
int inf_has_function(InfoTable *table, const char *function, const char *file);
const char *inf_get_directive(InfoTable *table, const char *function, const char *file);
void *inf_get_user(InfoTable *table, const char *function, const char *file);
void *inf_set_user(InfoTable *table, const char *function, const char *file, void *user);
int inf_has_var(InfoTable *table, const char *function, const char *file, const char *variable);
const char *inf_get_var_directive(InfoTable *table, const char *function, const char *file, const char *variable);
intptr_t inf_get_var_user(InfoTable *table, const char *function, const char *file, const char *variable);
intptr_t inf_set_var_user(InfoTable *table, const char *function, const char *file, const char *variable,
                          intptr_t user);
// Frees every function's user value (with free), its variable table and
// texts, then the table. Null is accepted.
void inf_free(InfoTable *table);
// Writes the text with a backslash before each of '\\', '"', '%', '#', ','
// and ';', so that it reads back unchanged as a word or a quoted text and can
// neither end it early nor open a comment. A null text writes nothing.
void inf_write_escaped(FILE *out, const char *text);
// 1 when the texts differ, 0 when they are equal.
int inf_text_differs(const char *a, const char *b);
