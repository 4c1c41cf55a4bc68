/* What the report library gathers while the program runs, and the settings
 * its main read. */
#ifndef BVNE_REPORT_STATE_H
#define BVNE_REPORT_STATE_H

#include <stdio.h>

#include "error_file.h"
#include "quantise.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The range of one operand at one site. */
typedef struct {
    int kind; /* -1 none; the kind of the last value seen */
    long count;
    double low, high;
} BvneOperandRange;

/* One assignment site of a variable or expression. */
typedef struct {
    const char *file;
    const char *function;
    int line;
    int op;
    long count;
    BvneOperandRange operands[2];
} BvneSite;

/* The values one variable or expression took. */
typedef struct {
    BvneFormat format;
    long updates;
    double low, high;   /* of the values assigned */
    double peak;        /* largest magnitude */
    long overflows;
    double max_error;   /* largest |v - quantised v| */
    const BvneSite *worst; /* where it happened */
    BvneSite *sites;
    int site_count;
    /* Operands recorded by the last reference call, waiting for the update. */
    int pending;
    int pending_kind[2];
    double pending_value[2];
    /* Divisions: the smallest divisor magnitude seen. */
    int has_divisor;
    double min_divisor;
} BvneTrack;

/* One use of a listed constant. */
typedef struct {
    int variable;
    const char *literal;
    const char *file;
    const char *function;
    int line;
    long count;
    double value;
    double quantised;
    int overflowed;
} BvneConstUse;

typedef struct {
    int debug;
    const char *options_note;  /* why the report went to the display, or null */
    char *vars_file;
    char *out_file;
    int read_status;           /* of the error file: 0, -1 missing, -2 refused */
    int error_line;
    BvneErrorFile errors;
    BvneTrack *variables;      /* by $var index */
    BvneTrack *expressions;    /* by $exp index */
    BvneConstUse *constants;
    int constant_count;
    long unknown_calls;        /* calls naming an index the file does not have */
} BvneState;

extern BvneState bvne_state;

/* Loads the option file and the error file it names and sets up the tracks;
 * -1 after a message on the standard error for a file that is damaged (a
 * missing error file is no failure: the report says so). */
int bvne_load(void);
/* Writes the report (to the -out_file or the display). */
void bvne_write_report(void);
void bvne_print_report(FILE *out);

#ifdef __cplusplus
}
#endif

#endif
