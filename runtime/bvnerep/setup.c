/* The settings of the option file and the loading of the error file. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "report_state.h"
#include "tabread.h"

/* Prepares bvne_state before the design runs. bvne_load reads the option file first, because that
   may name the error file, then loads the error file and gives each listed variable and expression
   a zeroed track with its decoded format. The texts kept in the state are heap copies owned by it.
   Both paths are relative to the directory the program is started in. */
#define OPTION_FILE "qel_work/bvnerep_opt.txt"
#define DEFAULT_VARS_FILE "qel_work/varsOfBits_error.txt"

static char *copy_text(const char *text) {
    size_t n = strlen(text) + 1;
    char *copy = malloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

/* The text after an option word on its line, trimmed; null when empty. */
static char *option_value(char *line, size_t word_length) {
    char *value = line + word_length;
    char *end;
    value += strspn(value, " \t");
    end = value + strlen(value);
    while (end > value && (end[-1] == ' ' || end[-1] == '\t')) --end;
    *end = '\0';
    /* The copy outlives the reader's line buffer. Blanks inside the value are kept, so a file name
       may contain them. */
    return *value ? copy_text(value) : NULL;
}

/* 0, or -1 with the message for an option file that cannot be read whole. */
static int read_options(void) {
    TabReader r;
    int got;
    if (tabread_open(&r, OPTION_FILE, TABREAD_LINE_LIMIT) != 0) {
        /* The note is joined from adjacent string literals at compile time, so both macros must
           stay plain literals. */
        bvne_state.options_note = "no " OPTION_FILE ": the report goes to the display and the error file is "
                                  DEFAULT_VARS_FILE;
        return 0;
    }
    while ((got = tabread_next(&r)) > 0) {
        char *start = r.text + strspn(r.text, " \t");
        /* strchr also finds the terminating null, so the test accepts an option that ends its
           line, while "-debugger" does not match. Lines that match no option are skipped without a
           message. */
        if (strncmp(start, "-debug", 6) == 0 && strchr(" \t", start[6])) {
            bvne_state.debug = 1;
        } else if (strncmp(start, "-vars_file", 10) == 0 && strchr(" \t", start[10])) {
            /* A repeated option replaces the earlier one, and the old copy is freed. An option
               without a value leaves null, which brings back the default error file or, for
               -out_file, the display. */
            free(bvne_state.vars_file);
            bvne_state.vars_file = option_value(start, 10);
        } else if (strncmp(start, "-out_file", 9) == 0 && strchr(" \t", start[9])) {
            free(bvne_state.out_file);
            bvne_state.out_file = option_value(start, 9);
        }
    }
    if (got < 0) fprintf(stderr, "bvnerep: %s\n", r.message);
    tabread_close(&r);
    /* After the loop got is 0 at the end of the file or negative for a failed read, which serves
       as the result. */
    return got;
}

int bvne_load(void) {
    char message[TABREAD_MESSAGE_SIZE];
    int i;
    if (read_options() != 0) return -1;
    if (!bvne_state.vars_file) bvne_state.vars_file = copy_text(DEFAULT_VARS_FILE);
    bvne_state.read_status = bvne_read_error_file(bvne_state.vars_file, &bvne_state.errors, &bvne_state.error_line,
                                                  message, sizeof message);
    if (bvne_state.read_status == -2) {
        if (message[0])
            fprintf(stderr, "bvnerep: %s\n", message);
        else
            fprintf(stderr, "bvnerep: %s:%d: syntax error\n", bvne_state.vars_file, bvne_state.error_line);
        return -1;
    }
    /* A file that cannot be opened leaves the tracks null; bvne_print_report stops at this status
       before it would use them. */
    if (bvne_state.read_status != 0) return 0;
    /* One spare element keeps the request nonzero for an empty list, so null really means lack of
       memory. Zeroed tracks start with updates at 0, which the report reads as not assigned. */
    bvne_state.variables = calloc((size_t)bvne_state.errors.variable_count + 1, sizeof(BvneTrack));
    bvne_state.expressions = calloc((size_t)bvne_state.errors.expression_count + 1, sizeof(BvneTrack));
    if (!bvne_state.variables || !bvne_state.expressions) {
        /* With the counts at 0, loops over the records never touch a missing track array; the
           program still runs and reports an empty table. */
        bvne_state.errors.variable_count = bvne_state.errors.expression_count = 0;
        return 0;
    }
    for (i = 0; i < bvne_state.errors.variable_count; ++i) {
        const BvneVariable *v = &bvne_state.errors.variables[i];
        bvne_state.variables[i].format = bvne_format(v->integer_bits, v->fraction_bits, v->word);
    }
    for (i = 0; i < bvne_state.errors.expression_count; ++i) {
        /* Operand 0 is the target, whose format is the one an expression's track is held to. */
        const BvneOperand *target = &bvne_state.errors.expressions[i].operands[0];
        bvne_state.expressions[i].format = bvne_format(target->integer_bits, target->fraction_bits, target->word);
    }
    return 0;
}
