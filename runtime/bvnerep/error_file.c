/* The bit-size error file reader of the report library. */
#include "error_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Loads the bit-size error file into arrays of variables and expressions. bvne_read_error_file
   takes one line at a time, splits off its keyword and, inside a section, hands the rest to
   section_line, which cuts the fields and appends a record. All lines share one buffer and are cut
   in place, so whatever a record keeps is copied out of it. Array positions follow line order, the
   numbering that the instrumented calls use. The result belongs to the caller, who releases it
   with bvne_free_error_file. */
#define WORD_DELIMITERS " \t\r\n,;"
#define VALUE_DELIMITERS " \t\r\n,;:"
#define VARIABLE_FIELDS 9
#define EXPRESSION_FIELDS 15
/* Must be at least as large as both field counts, since it sizes the pointer array that
   section_line fills. */
#define MAX_FIELDS 16

typedef struct {
    FILE *file;
    int line_number;
    char *line;
    size_t capacity;
} LineReader;

static char *copy_text(const char *text) {
    size_t n = strlen(text) + 1;
    char *copy = malloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

/* The next line, whole, with its line end; 0 at end of file. */
static int read_line(LineReader *r) {
    size_t length = 0;
    int c;
    while ((c = fgetc(r->file)) != EOF) {
        /* Leaves room for this character and the NUL: at length 255 a buffer of 256 grows to 512. */
        if (length + 2 > r->capacity) {
            size_t capacity = r->capacity ? 2 * r->capacity : 256;
            char *grown = realloc(r->line, capacity);
            if (!grown) return 0;
            r->line = grown;
            r->capacity = capacity;
        }
        r->line[length++] = (char)c;
        if (c == '\n') break;
    }
    /* A last line without a newline has length above 0 and is still returned. */
    if (length == 0) return 0;
    r->line[length] = '\0';
    ++r->line_number;
    return 1;
}

/* Splits off the first word, lower-cased; 0 for an empty or comment line. */
static int split_keyword(char *line, char **word, char **rest) {
    char *p = line + strspn(line, WORD_DELIMITERS);
    char *end;
    if (*p == '\0') return 0;
    end = p + strcspn(p, WORD_DELIMITERS);
    /* The delimiter becomes the NUL of the keyword and the rest starts after it; at the end of the
       line the rest is an empty string. */
    if (*end != '\0') *end++ = '\0';
    if (p[0] == '#' || (p[0] == '/' && p[1] == '/')) return 0;
    *word = p;
    *rest = end;
    /* Only the keyword is lowered, so names and other values keep their case. */
    for (; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    return 1;
}

/* Cuts the text in place into at most max fields; the number found. */
static int split_values(char *text, char **fields, int max) {
    int n = 0;
    char *p = text;
    /* Stops after max fields and ignores further text. Runs of delimiters count as one and a colon
       is among them, so "3:5" gives two fields. */
    while (n < max) {
        p += strspn(p, VALUE_DELIMITERS);
        if (*p == '\0') break;
        fields[n++] = p;
        p += strcspn(p, VALUE_DELIMITERS);
        if (*p != '\0') *p++ = '\0';
    }
    return n;
}

/* Ignores case in a only, so b must be lower case. Both must end together: "MUL" matches "mul",
   "mult" does not. */
static int same_letters(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a - 'A' + 'a') : *a;
        if (x != *b) return 0;
    }
    return *a == *b;
}

/* Expects all nine fields in v, in the order of the assignments below. */
static int add_variable(BvneErrorFile *out, char **v) {
    BvneVariable *grown = realloc(out->variables, (size_t)(out->variable_count + 1) * sizeof *grown);
    BvneVariable *record;
    if (!grown) return -1;
    out->variables = grown;
    record = &grown[out->variable_count];
    memset(record, 0, sizeof *record);
    record->index = out->variable_count;
    record->name = copy_text(v[0]);
    record->file = copy_text(v[1]);
    /* A function field of "$" or "-" means none and is stored as null. */
    record->function = strcmp(v[2], "$") == 0 || strcmp(v[2], "-") == 0 ? NULL : copy_text(v[2]);
    record->integer_bits = atoi(v[3]);
    record->fraction_bits = atoi(v[4]);
    record->var_no = atoi(v[5]);
    record->cause = atoi(v[6]);
    record->word = copy_text(v[7]);
    record->group = atoi(v[8]);
    ++out->variable_count;
    return 0;
}

static int add_expression(BvneErrorFile *out, char **v) {
    BvneExpression *grown;
    BvneExpression *record;
    int is_div, n;
    /* Checked before the array grows, so an unknown kind adds nothing. */
    if (same_letters(v[0], "mul"))
        is_div = 0;
    else if (same_letters(v[0], "div"))
        is_div = 1;
    else
        return -1;
    grown = realloc(out->expressions, (size_t)(out->expression_count + 1) * sizeof *grown);
    if (!grown) return -1;
    out->expressions = grown;
    record = &grown[out->expression_count];
    memset(record, 0, sizeof *record);
    record->index = out->expression_count;
    record->is_div = is_div;
    record->var_no = atoi(v[1]);
    record->cause = atoi(v[2]);
    for (n = 0; n < 3; ++n) {
        /* Three fields come first, then four for each operand: operand 1 starts at v[7] and
           operand 2 ends at v[14], the last of the 15. */
        char **f = v + 3 + 4 * n;
        record->operands[n].name = copy_text(f[0]);
        record->operands[n].integer_bits = atoi(f[1]);
        record->operands[n].fraction_bits = atoi(f[2]);
        record->operands[n].word = copy_text(f[3]);
    }
    ++out->expression_count;
    return 0;
}

/* One line inside a section: 0 goes on, 1 closes the section, -1 fails. */
static int section_line(BvneErrorFile *out, const char *word, char *rest) {
    char *v[MAX_FIELDS];
    if (strcmp(word, "$end_varsofbits_error") == 0) return 1;
    if (strcmp(word, "$erate") == 0 || strcmp(word, "$etype") == 0) {
        /* The third character tells the two keywords apart: r in $erate, t in $etype. */
        char **slot = word[2] == 'r' ? &out->rate : &out->etype;
        if (split_values(rest, v, 1) < 1) return -1;
        /* A repeated line replaces the earlier value. The first time the slot is null, since the
           reader zeroed the structure, and free ignores it. */
        free(*slot);
        *slot = copy_text(v[0]);
        return 0;
    }
    if (strcmp(word, "$var") == 0)
        return split_values(rest, v, VARIABLE_FIELDS) < VARIABLE_FIELDS ? -1 : add_variable(out, v);
    if (strcmp(word, "$exp") == 0)
        return split_values(rest, v, EXPRESSION_FIELDS) < EXPRESSION_FIELDS ? -1 : add_expression(out, v);
    return -1;
}

/* Returns 0, -1 when the file cannot be opened, or -2 for a line that is refused. After -2 the
   records read so far stay in out and still have to be freed; after -1 *error_line is not written. */
int bvne_read_error_file(const char *path, BvneErrorFile *out, int *error_line) {
    LineReader r = {0};
    int in_section = 0, result = 0;
    memset(out, 0, sizeof *out);
    r.file = fopen(path, "r");
    if (!r.file) return -1;
    while (read_line(&r)) {
        char *word, *rest;
        /* Blank and comment lines are skipped here but were already counted, so the reported
           number matches the file. */
        if (!split_keyword(r.line, &word, &rest)) continue;
        if (in_section) {
            int step = section_line(out, word, rest);
            if (step < 0) {
                result = -2;
                break;
            }
            /* Reading goes on after a section closes, and a further section appends to the same
               arrays. */
            if (step == 1) in_section = 0;
        } else if (strcmp(word, "$varsofbits_error") == 0) {
            in_section = 1;
        } else if (strcmp(word, "$end_varsofbits_error") == 0) {
            /* An end keyword outside a section ends the reading without an error; whatever follows
               it is not looked at. */
            break;
        } else {
            result = -2;
            break;
        }
    }
    fclose(r.file);
    free(r.line);
    if (error_line) *error_line = result == -2 ? r.line_number : 0;
    return result;
}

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
    /* Zeroed counts and pointers let the structure be freed again without effect. */
    memset(file, 0, sizeof *file);
}
