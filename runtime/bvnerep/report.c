/* The report: one row per listed variable with the range its assignments
 * took, the overflows of its listed format and the largest quantisation
 * error, then the assignment sites, the listed expressions and constants,
 * and what the format would need. */
#include <stdlib.h>
#include <string.h>

#include "report_state.h"

/* Formats the gathered statistics as text when the program ends. bvne_write_report picks the
   destination and hands it to bvne_print_report, which prints the header, builds the table in
   memory so that column widths can be measured, and then prints expressions, constants and
   suggestions straight from bvne_state. Tracks and error file records are parallel arrays, so one
   index serves both. The thresholds behind the "!" marks and the suggestions come from the same
   helpers. Nothing here changes the gathered data. */
#define COLUMNS 13
/* Longer texts, such as a deep file path, are cut by snprintf to 95 characters. */
#define CELL 96

typedef struct {
    char cells[COLUMNS][CELL];
} Row;

/* The order is tied to the cell numbers written in fill_row; a new column means changing both and
   COLUMNS. */
static const char *const kHeadings[COLUMNS] = {"no",  "name", "file",     "function", "format", "cause",     "updates",
                                                "min", "max",  "ovf", "max qerr", "rel",    "worst site"};

static const char *operator_text(int op) {
    /* The position is the operator code stored in a site. "+" and "-" appear twice: codes 2 and 3
       are the unary forms, 8 and 9 the binary ones. Code 0 and codes outside the table print as
       "?". */
    static const char *const kText[] = {"?",  "=",  "+",  "-",  "!",  "*",  "/",  "%",  "+",  "-",  ">>", "<<",
                                        "<",  "<=", ">",  ">=", "==", "!=", "&&", "||", "&",  "|",  "^",  "?:"};
    return op >= 0 && op < (int)(sizeof kText / sizeof kText[0]) ? kText[op] : "?";
}

/* Codes 2 to 4 are unary "+", "-" and "!" in the table above, so the two must be kept in step. */
static int is_unary(int op) { return op >= 2 && op <= 4; }

static double rate_value(void) {
    const char *rate = bvne_state.errors.rate;
    /* The default also stands as the text "0.005" in print_suggestions and bvne_print_report;
       change all three together. Text that does not start with a number counts as 0, which puts
       every nonzero error over the threshold. */
    return rate ? strtod(rate, NULL) : 0.005;
}

static int rate_is_absolute(void) {
    const char *etype = bvne_state.errors.etype;
    /* Just the first letter decides, in either case; anything else, or no $etype line, means
       relative. */
    return etype && (etype[0] == 'a' || etype[0] == 'A');
}

/* A relative rate scales with the largest magnitude the variable took: 0.005 with a peak of 4
   allows an error of 0.02. */
static double threshold_of(const BvneTrack *t) { return rate_is_absolute() ? rate_value() : rate_value() * t->peak; }

static void cause_text(int cause, char *buffer, size_t size) {
    static const char *const kWords[] = {"port", "ovf", "contrib", "other"};
    int bit;
    buffer[0] = '\0';
    /* Bits are named from the lowest up, so cause 5 becomes "port+contrib". Bits above the fourth
       are ignored, and a cause with none of the four prints "-". */
    for (bit = 0; bit < 4; ++bit) {
        if (!(cause & (1 << bit))) continue;
        /* strncat's limit excludes the terminator it adds, hence the extra 1 taken off the free
           space. */
        if (buffer[0]) strncat(buffer, "+", size - strlen(buffer) - 1);
        strncat(buffer, kWords[bit], size - strlen(buffer) - 1);
    }
    if (!buffer[0]) snprintf(buffer, size, "-");
}

static void fill_row(Row *row, int index) {
    const BvneVariable *v = &bvne_state.errors.variables[index];
    const BvneTrack *t = &bvne_state.variables[index];
    int i;
    snprintf(row->cells[0], CELL, "%d", v->index);
    snprintf(row->cells[1], CELL, "%s", v->name);
    snprintf(row->cells[2], CELL, "%s", v->file);
    snprintf(row->cells[3], CELL, "%s", v->function ? v->function : "-");
    bvne_format_text(&t->format, row->cells[4], CELL);
    cause_text(v->cause, row->cells[5], CELL);
    snprintf(row->cells[6], CELL, "%ld", t->updates);
    /* Without an update the range and error fields hold no measurement, so they show "-" rather
       than a misleading 0. */
    if (t->updates == 0) {
        for (i = 7; i < 12; ++i) snprintf(row->cells[i], CELL, "-");
        snprintf(row->cells[12], CELL, "(not assigned here)");
        return;
    }
    snprintf(row->cells[7], CELL, "%g", t->low);
    snprintf(row->cells[8], CELL, "%g", t->high);
    snprintf(row->cells[9], CELL, "%ld", t->overflows);
    snprintf(row->cells[10], CELL, "%.2e", t->max_error);
    /* The figure is relative to the peak even when the rate is absolute, while the "!" follows
       threshold_of. An error of 0.03 at peak 4 and relative rate 0.005 prints 7.5e-03!, since 0.03
       exceeds 0.02. A peak of 0 prints 0 instead of dividing by it. */
    snprintf(row->cells[11], CELL, "%.1e%s", t->peak > 0 ? t->max_error / t->peak : 0.0,
             t->max_error > threshold_of(t) ? "!" : "");
    if (t->worst)
        snprintf(row->cells[12], CELL, "%s:%d", t->worst->file, t->worst->line);
    else
        snprintf(row->cells[12], CELL, "-");
}

/* Row r must describe variable r, because the site lines below use r to index the tracks and the
   error file records. Sorting or filtering the rows would attach sites to the wrong names. */
static void print_rows(FILE *out, Row *rows, int count) {
    int width[COLUMNS], c, r;
    for (c = 0; c < COLUMNS; ++c) {
        width[c] = (int)strlen(kHeadings[c]);
        for (r = 0; r < count; ++r)
            if ((int)strlen(rows[r].cells[c]) > width[c]) width[c] = (int)strlen(rows[r].cells[c]);
    }
    /* The last column is printed separately and unpadded, which avoids trailing blanks. */
    for (c = 0; c + 1 < COLUMNS; ++c) fprintf(out, "%-*s ", width[c], kHeadings[c]);
    fprintf(out, "%s\n", kHeadings[COLUMNS - 1]);
    for (r = 0; r < count; ++r) {
        fprintf(out, "%*s ", width[0], rows[r].cells[0]);
        for (c = 1; c + 1 < COLUMNS; ++c) fprintf(out, "%-*s ", width[c], rows[r].cells[c]);
        fprintf(out, "%s\n", rows[r].cells[COLUMNS - 1]);
        if (bvne_state.variables[r].site_count > 0) {
            const BvneTrack *t = &bvne_state.variables[r];
            int s;
            fprintf(out, "   sites of %s:", bvne_state.errors.variables[r].name);
            for (s = 0; s < t->site_count; ++s) {
                const BvneSite *site = &t->sites[s];
                fprintf(out, "%s %s:%d (%s) %ld updates", s ? ";" : "", site->file, site->line,
                        operator_text(site->op), site->count);
                /* A first operand of kind -1 means none was recorded for this site, and the whole
                   operand part is left out. */
                if (site->operands[0].kind >= 0) {
                    int k;
                    fputs(", operands ", out);
                    for (k = 0; k < 2; ++k) {
                        const BvneOperandRange *o = &site->operands[k];
                        if (o->kind < 0) continue;
                        /* A unary operator goes in front of its operand; a binary one is printed
                           when the second operand is reached, giving "[0, 1] * [2, 3]". */
                        if (k == 0 && is_unary(site->op)) fprintf(out, "%s", operator_text(site->op));
                        if (k == 1) fprintf(out, " %s ", operator_text(site->op));
                        /* Kinds 2 and 3 are shown by a word in place of their range. */
                        if (o->kind == 2)
                            fputs("call", out);
                        else if (o->kind == 3)
                            fputs("(?:)", out);
                        else
                            fprintf(out, "[%.6g, %.6g]", o->low, o->high);
                    }
                }
            }
            fputc('\n', out);
        }
    }
}

static void print_expressions(FILE *out) {
    int i;
    if (bvne_state.errors.expression_count == 0) return;
    fputs("expressions:\n", out);
    for (i = 0; i < bvne_state.errors.expression_count; ++i) {
        const BvneExpression *e = &bvne_state.errors.expressions[i];
        const BvneTrack *t = &bvne_state.expressions[i];
        char formats[3][32];
        int n;
        for (n = 0; n < 3; ++n) {
            /* The track holds the target's format alone, so the formats of all three operands are
               worked out again from the record. */
            BvneFormat f = bvne_format(e->operands[n].integer_bits, e->operands[n].fraction_bits, e->operands[n].word);
            bvne_format_text(&f, formats[n], sizeof formats[n]);
        }
        fprintf(out, "%2d %s target %s %s = %s %s %s %s %s  ", e->index, e->is_div ? "div" : "mul",
                e->operands[0].name, formats[0], e->operands[1].name, formats[1], e->is_div ? "/" : "x",
                e->operands[2].name, formats[2]);
        if (t->updates == 0) {
            fputs("(not evaluated here)\n", out);
            continue;
        }
        fprintf(out, "%ld updates  range [%g, %g]  ovf %ld  max qerr %.2e", t->updates, t->low, t->high,
                t->overflows, t->max_error);
        if (t->worst) fprintf(out, " at %s:%d", t->worst->file, t->worst->line);
        /* The smallest divisor shows how far the quotient can grow, and is printed just for tracks
           that recorded one. */
        if (t->has_divisor) fprintf(out, "  min |divisor| %g", t->min_divisor);
        fputc('\n', out);
    }
}

static void print_constants(FILE *out) {
    int i;
    if (bvne_state.constant_count == 0) return;
    fputs("constants:\n", out);
    for (i = 0; i < bvne_state.constant_count; ++i) {
        const BvneConstUse *c = &bvne_state.constants[i];
        /* The absolute difference is taken by comparison, which needs nothing from the math
           library. */
        double error = c->value > c->quantised ? c->value - c->quantised : c->quantised - c->value;
        /* Seventeen significant digits tell any two doubles apart, so even a tiny difference
           between the two values stays visible. */
        fprintf(out, "%2d %s %s at %s:%d (%s): value %.17g held as %.17g, error %.2e%s, used %ld times\n",
                c->variable, bvne_state.errors.variables[c->variable].name, c->literal, c->file, c->line,
                c->function, c->value, c->quantised, error, c->overflowed ? " (overflow)" : "", c->count);
    }
}

static void print_suggestions(FILE *out) {
    int i, any = 0;
    fputs("suggestions:\n", out);
    for (i = 0; i < bvne_state.errors.variable_count; ++i) {
        const BvneVariable *v = &bvne_state.errors.variables[i];
        const BvneTrack *t = &bvne_state.variables[i];
        char format[32];
        double threshold = threshold_of(t);
        /* The threshold of an untouched track would rest on a peak that was never measured. */
        if (t->updates == 0) continue;
        bvne_format_text(&t->format, format, sizeof format);
        /* Overflow is handled first and ends the advice for this variable: a wrapped value can be
           off by a whole span, which would call for absurdly many fraction bits. */
        if (t->overflows > 0) {
            fprintf(out, " %s: %ld of %ld values overflow %s; the range [%g, %g] needs at least %d integer bits\n",
                    v->name, t->overflows, t->updates, format, t->low, t->high,
                    bvne_bits_for_range(&t->format, t->low, t->high));
            any = 1;
        }
        /* An overflow's error says nothing about the fraction bits. */
        if (t->overflows > 0 || t->format.is_integer || bvne_width(&t->format) <= 0) continue;
        if (t->max_error > threshold) {
            fprintf(out,
                    " %s: one quantisation at %s costs %.2e, more than the threshold %.2e; give it at least %d "
                    "fraction bits or relax -erate\n",
                    v->name, format, t->max_error, threshold, bvne_fraction_bits_for(&t->format, threshold));
            any = 1;
        } else if ((v->cause & 4) && t->max_error > 0) {
            fprintf(out,
                    " %s: one quantisation at %s costs %.1e of the threshold %s%s; add fraction bits or relax "
                    "-erate\n",
                    v->name, format, threshold > 0 ? t->max_error / threshold : 0.0,
                    bvne_state.errors.rate ? bvne_state.errors.rate : "0.005", rate_is_absolute() ? "" : " x peak");
            any = 1;
        }
    }
    if (!any) fputs(" none from the values of this run\n", out);
}

void bvne_print_report(FILE *out) {
    const char *rate = bvne_state.errors.rate ? bvne_state.errors.rate : "0.005";
    Row *rows;
    int i;
    fputs("brivan error report: bit-size simulation failed\n", out);
    if (bvne_state.options_note) fprintf(out, "note: %s\n", bvne_state.options_note);
    if (bvne_state.read_status == -1) {
        fprintf(out, "the bit-size error file '%s' cannot be read: nothing to report\n", bvne_state.vars_file);
        return;
    }
    if (rate_is_absolute())
        fprintf(out, "vars file: %s   rate: %s absolute (threshold per variable = rate)\n\n", bvne_state.vars_file,
                rate);
    else
        fprintf(out, "vars file: %s   rate: %s relative (threshold per variable = rate x peak)\n\n",
                bvne_state.vars_file, rate);
    /* The extra element keeps the request nonzero; calloc may return null for zero elements, which
       the next line would take for lack of memory. */
    rows = calloc((size_t)bvne_state.errors.variable_count + 1, sizeof *rows);
    if (!rows) return;
    for (i = 0; i < bvne_state.errors.variable_count; ++i) fill_row(&rows[i], i);
    print_rows(out, rows, bvne_state.errors.variable_count);
    free(rows);
    print_expressions(out);
    print_constants(out);
    print_suggestions(out);
    if (bvne_state.unknown_calls > 0)
        fprintf(out, "note: %ld calls named a variable or expression the error file does not list\n",
                bvne_state.unknown_calls);
}

void bvne_write_report(void) {
    FILE *out = stdout;
    /* Pushes out the design's own output first, so that it comes before a message on the standard
       error. */
    fflush(stdout);
    if (bvne_state.out_file) {
        /* The file is opened at exit, so a relative name is resolved against the directory the
           program is in by then. Existing content is replaced. */
        out = fopen(bvne_state.out_file, "w");
        if (!out) {
            fprintf(stderr, "bvnerep: cannot write '%s'; the report follows on the display\n", bvne_state.out_file);
            out = stdout;
        }
    }
    bvne_print_report(out);
    /* The standard output is flushed but left open, as it does not belong to this function. */
    if (out != stdout)
        fclose(out);
    else
        fflush(stdout);
}
