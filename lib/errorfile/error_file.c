/* The reader of the bit-size error file (see error_file.h). */
#include "error_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tabread.h"

/* The colon is missing here on purpose of the split: a keyword ends at blanks, commas or
   semicolons, while the values behind it also split at a colon, so "3:x" gives two fields. */
#define WORD_DELIMITERS " \t\r\n,;"
#define VALUE_DELIMITERS " \t\r\n,;:"
/* The fields behind $var, in the order add_variable indexes them, v[0] to v[8]. */
#define VARIABLE_FIELDS 9
/* The operation, variable number and cause, then three operands of four fields each: 3 + 3 * 4 =
   15. */
#define EXPRESSION_FIELDS 15
#define MAX_WIDTH 64

/* A refusal beyond the grammar sets the reader's message; a plain syntax
 * error leaves it empty. */
#define SYNTAX_ERROR (-1)
/* bvne_read_error_file copies the reader's message out for this code alone, so a step returning it
   must have had the message set first. */
#define REFUSED (-2)

/* The copy belongs to the record that stores it and is released by bvne_free_error_file. */
static char *copy_text(const char *text) {
    size_t n = strlen(text) + 1;
    char *copy = (char *)malloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

/* Splits off the first word, lower-cased; 0 for an empty or comment line. */
static int split_keyword(char *line, char **word, char **rest) {
    char *p = line + strspn(line, WORD_DELIMITERS);
    char *end;
    if (*p == '\0') return 0;
    end = p + strcspn(p, WORD_DELIMITERS);
    /* The delimiter is overwritten and stepped over. When the word ends the line, end stays on the
       terminator, so the rest is an empty string and not memory behind the line. */
    if (*end != '\0') *end++ = '\0';
    if (p[0] == '#' || (p[0] == '/' && p[1] == '/')) return 0;
    *word = p;
    *rest = end;
    for (; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    return 1;
}

/* Folds the case of a only, so b must be given in lower case. */
static int same_letters(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a - 'A' + 'a') : *a;
        if (x != *b) return 0;
    }
    /* Both strings must end together; "mu" or "mult" does not match "mul". */
    return *a == *b;
}

/* "-", or a sign letter followed by an optional rounding and overflow letter. */
static int format_word(TabReader *r, const char *word) {
    size_t n = strlen(word);
    if (strcmp(word, "-") == 0) return 0;
    /* The length tests come first in each group, so word[1] and word[2] are looked up only when
       they exist; strchr would also find the terminator. "s", "st" and "s-i" pass, "ts" does not. */
    if (n >= 1 && n <= 3 && strchr("su", word[0]) && (n < 2 || strchr("trecf-", word[1])) &&
        (n < 3 || strchr("si", word[2])))
        return 0;
    tabread_refuse(r, "the format word \"%.40s\" is not - or a sign, rounding and overflow letter", word);
    return REFUSED;
}

/* The integer and fraction bits of a format (F -1: an integer). */
static int format_bits(TabReader *r, char **v, int *integer_bits, int *fraction_bits) {
    int width;
    if (tabread_i32(r, v[0], "the integer bits", 0, MAX_WIDTH, integer_bits) != 0 ||
        tabread_i32(r, v[1], "the fraction bits", -1, MAX_WIDTH, fraction_bits) != 0)
        return REFUSED;
    /* A fraction of -1 marks an integer and adds nothing to the width: 16 and -1 give 16. Each
       part may be in range while the sum is not: 40 and 30 give 70, which is refused. */
    width = *integer_bits + (*fraction_bits < 0 ? 0 : *fraction_bits);
    if (width < 1 || width > MAX_WIDTH) {
        tabread_refuse(r, "the width %d (integer and fraction bits) is not from 1 to %d", width, MAX_WIDTH);
        return REFUSED;
    }
    return 0;
}

/* Reads two neighbouring fields, v[0] and v[1], so callers pass the address of the variable
   number's field. */
static int number_and_cause(TabReader *r, char **v, int *var_no, int *cause) {
    if (tabread_i32(r, v[0], "the variable number", 0, TABREAD_INT_MAX, var_no) != 0 ||
        tabread_i32(r, v[1], "the cause", 1, 15, cause) != 0)
        return REFUSED;
    return 0;
}

/* Checks every number and the format word before it allocates anything, so a refused line leaves
   the array and its count as they were and no text to free. */
static int add_variable(TabReader *r, BvneErrorFile *out, char **v) {
    BvneVariable record;
    BvneVariable *grown;
    memset(&record, 0, sizeof record);
    if (format_bits(r, v + 3, &record.integer_bits, &record.fraction_bits) != 0 ||
        number_and_cause(r, v + 5, &record.var_no, &record.cause) != 0 || format_word(r, v[7]) != 0 ||
        tabread_i32(r, v[8], "the group", 1, TABREAD_INT_MAX, &record.group) != 0)
        return REFUSED;
    /* The result goes to a separate pointer first: when realloc fails, the old array is still
       valid and still owned by out. */
    grown = (BvneVariable *)realloc(out->variables, (size_t)(out->variable_count + 1) * sizeof *grown);
    if (!grown) return SYNTAX_ERROR;
    out->variables = grown;
    /* The count before the increment below is the record's position in the array, so the index
       starts at 0. */
    record.index = out->variable_count;
    record.name = copy_text(v[0]);
    record.file = copy_text(v[1]);
    record.function = strcmp(v[2], "$") == 0 || strcmp(v[2], "-") == 0 ? NULL : copy_text(v[2]);
    record.word = copy_text(v[7]);
    grown[out->variable_count++] = record;
    return 0;
}

/* Works in two rounds over the operands: the first only checks, the second copies the texts once
   the array has room, so a refusal in the third operand leaves no copies of the first two. */
static int add_expression(TabReader *r, BvneErrorFile *out, char **v) {
    BvneExpression record;
    BvneExpression *grown;
    int n;
    memset(&record, 0, sizeof record);
    if (same_letters(v[0], "mul"))
        record.is_div = 0;
    else if (same_letters(v[0], "div"))
        record.is_div = 1;
    else
        return SYNTAX_ERROR;
    if (number_and_cause(r, v + 1, &record.var_no, &record.cause) != 0) return REFUSED;
    for (n = 0; n < 3; ++n) {
        /* Operand n starts at field 3 + 4 * n, that is 3, 7 and 11; f[0] is its name, f[1] and
           f[2] the bits, f[3] the word. The last one ends at field 14. */
        char **f = v + 3 + 4 * n;
        BvneOperand *operand = &record.operands[n];
        if (format_bits(r, f + 1, &operand->integer_bits, &operand->fraction_bits) != 0 ||
            format_word(r, f[3]) != 0)
            return REFUSED;
    }
    grown = (BvneExpression *)realloc(out->expressions, (size_t)(out->expression_count + 1) * sizeof *grown);
    if (!grown) return SYNTAX_ERROR;
    out->expressions = grown;
    record.index = out->expression_count;
    for (n = 0; n < 3; ++n) {
        char **f = v + 3 + 4 * n;
        record.operands[n].name = copy_text(f[0]);
        record.operands[n].word = copy_text(f[3]);
    }
    grown[out->expression_count++] = record;
    return 0;
}

static int set_rate(TabReader *r, BvneErrorFile *out, const char *word, const char *value) {
    /* The third character tells the two keywords apart, 'r' in "$erate" and 't' in "$etype";
       section_line passes no other word. */
    char **slot = word[2] == 'r' ? &out->rate : &out->etype;
    if (word[2] == 'r') {
        long double rate;
        if (tabread_real(r, value, "the error rate", 0, 1e300L, &rate) != 0) return REFUSED;
        /* The range given above starts at 0, so 0 itself has to be refused here. */
        if (rate <= 0) {
            tabread_refuse(r, "the error rate %.40s is not above 0", value);
            return REFUSED;
        }
    } else if (!same_letters(value, "m") && !same_letters(value, "a")) {
        tabread_refuse(r, "the error type \"%.40s\" is not m or a", value);
        return REFUSED;
    }
    /* A repeated line replaces the earlier value. On the first one the slot is null, which free
       accepts. */
    free(*slot);
    *slot = copy_text(value);
    return 0;
}

/* One line inside a section: 0 goes on, 1 closes the section, else refused. */
static int section_line(TabReader *r, BvneErrorFile *out, const char *word, char *rest) {
    char *v[EXPRESSION_FIELDS];
    /* Plain strcmp is enough because split_keyword has already lower-cased the word. */
    if (strcmp(word, "$end_varsofbits_error") == 0) return 1;
    if (strcmp(word, "$erate") == 0 || strcmp(word, "$etype") == 0)
        return tabread_words(rest, VALUE_DELIMITERS, v, 1) < 1 ? SYNTAX_ERROR : set_rate(r, out, word, v[0]);
    if (strcmp(word, "$var") == 0)
        return tabread_words(rest, VALUE_DELIMITERS, v, VARIABLE_FIELDS) < VARIABLE_FIELDS ? SYNTAX_ERROR
                                                                                          : add_variable(r, out, v);
    if (strcmp(word, "$exp") == 0)
        return tabread_words(rest, VALUE_DELIMITERS, v, EXPRESSION_FIELDS) < EXPRESSION_FIELDS
                   ? SYNTAX_ERROR
                   : add_expression(r, out, v);
    return SYNTAX_ERROR;
}

int bvne_read_error_file(const char *path, BvneErrorFile *out, int *error_line, char *message, size_t size) {
    TabReader r;
    int in_section = 0, result = 0, got;
    /* Cleared before the open, so bvne_free_error_file can be called on *out after any return
       value. */
    memset(out, 0, sizeof *out);
    if (message && size) message[0] = '\0';
    if (tabread_open(&r, path, TABREAD_LINE_LIMIT) != 0) return -1;
    while ((got = tabread_next(&r)) != 0) {
        char *word, *rest;
        int step = 0;
        if (got < 0) {
            step = REFUSED;
        } else if (!split_keyword(r.text, &word, &rest)) {
            continue;
        } else if (in_section) {
            step = section_line(&r, out, word, rest);
            if (step == 1) in_section = 0;
        } else if (strcmp(word, "$varsofbits_error") == 0) {
            /* Closing a section returns to the state outside, so a further section may follow and
               its records are added to the same arrays. An end keyword met outside a section stops
               the reading without an error. */
            in_section = 1;
        } else if (strcmp(word, "$end_varsofbits_error") == 0) {
            break;
        } else {
            step = SYNTAX_ERROR;
        }
        if (step < 0) {
            if (step == REFUSED && message && size) snprintf(message, size, "%s", r.message);
            result = -2;
            break;
        }
    }
    if (error_line) *error_line = result == -2 ? (int)r.line : 0;
    tabread_close(&r);
    return result;
}

/* Frees the texts before the arrays that hold their pointers. The final clearing leaves null
   pointers and zero counts, so a second call does nothing. */
void bvne_free_error_file(BvneErrorFile *file) {
    int i, n;
    for (i = 0; i < file->variable_count; ++i) {
        free(file->variables[i].name);
        free(file->variables[i].file);
        free(file->variables[i].function);
        free(file->variables[i].word);
    }
    for (i = 0; i < file->expression_count; ++i)
        for (n = 0; n < 3; ++n) {
            free(file->expressions[i].operands[n].name);
            free(file->expressions[i].operands[n].word);
        }
    free(file->variables);
    free(file->expressions);
    free(file->rate);
    free(file->etype);
    memset(file, 0, sizeof *file);
}
