/* The settings of the option file and the loading of the error file. */
#include <stdlib.h>
#include <string.h>

#include "report_state.h"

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
    while (end > value && (end[-1] == '\n' || end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) --end;
    *end = '\0';
    return *value ? copy_text(value) : NULL;
}

static void read_options(void) {
    char line[4096];
    FILE *file = fopen(OPTION_FILE, "r");
    if (!file) {
        bvne_state.options_note = "no " OPTION_FILE ": the report goes to the display and the error file is "
                                  DEFAULT_VARS_FILE;
        return;
    }
    while (fgets(line, sizeof line, file)) {
        char *start = line + strspn(line, " \t");
        if (strncmp(start, "-debug", 6) == 0 && strchr(" \t\r\n", start[6])) {
            bvne_state.debug = 1;
        } else if (strncmp(start, "-vars_file", 10) == 0 && strchr(" \t", start[10])) {
            free(bvne_state.vars_file);
            bvne_state.vars_file = option_value(start, 10);
        } else if (strncmp(start, "-out_file", 9) == 0 && strchr(" \t", start[9])) {
            free(bvne_state.out_file);
            bvne_state.out_file = option_value(start, 9);
        }
    }
    fclose(file);
}

void bvne_load(void) {
    int i;
    read_options();
    if (!bvne_state.vars_file) bvne_state.vars_file = copy_text(DEFAULT_VARS_FILE);
    bvne_state.read_status = bvne_read_error_file(bvne_state.vars_file, &bvne_state.errors, &bvne_state.error_line);
    if (bvne_state.read_status != 0) return;
    bvne_state.variables = calloc((size_t)bvne_state.errors.variable_count + 1, sizeof(BvneTrack));
    bvne_state.expressions = calloc((size_t)bvne_state.errors.expression_count + 1, sizeof(BvneTrack));
    if (!bvne_state.variables || !bvne_state.expressions) {
        bvne_state.errors.variable_count = bvne_state.errors.expression_count = 0;
        return;
    }
    for (i = 0; i < bvne_state.errors.variable_count; ++i) {
        const BvneVariable *v = &bvne_state.errors.variables[i];
        bvne_state.variables[i].format = bvne_format(v->integer_bits, v->fraction_bits, v->word);
    }
    for (i = 0; i < bvne_state.errors.expression_count; ++i) {
        const BvneOperand *target = &bvne_state.errors.expressions[i].operands[0];
        bvne_state.expressions[i].format = bvne_format(target->integer_bits, target->fraction_bits, target->word);
    }
}
