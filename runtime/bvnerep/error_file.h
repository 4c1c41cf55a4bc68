/* The bit-size error file as the report library reads it: the same grammar
 * and the same indexes as the instrumenting tool's reader.
 *
 *   $varsofbits_error
 *   $erate 0.005
 *   $etype m
 *   $var  name file function I F varNo cause word group
 *   $exp  mul|div varNo cause  target I F word  left I F word  right I F word
 *   $end_varsofbits_error
 *
 * Keywords match in any letter case; "$" or "-" as function means none. */
#ifndef BVNE_ERROR_FILE_H
#define BVNE_ERROR_FILE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    int index; /* among the $var lines, from 0 */
    char *name;
    char *file;
    char *function; /* null for none */
    int integer_bits;
    int fraction_bits; /* -1 for an integer record */
    int var_no;
    int cause;
    char *word; /* sign, rounding and overflow letters, "-" for none */
    int group;
} BvneVariable;

typedef struct {
    char *name;
    int integer_bits;
    int fraction_bits;
    char *word;
} BvneOperand;

typedef struct {
    int index; /* among the $exp lines, from 0 */
    int is_div;
    int var_no;
    int cause;
    BvneOperand operands[3]; /* target, left, right */
} BvneExpression;

typedef struct {
    BvneVariable *variables;
    int variable_count;
    BvneExpression *expressions;
    int expression_count;
    char *rate;  /* the $erate value, null when none */
    char *etype; /* the $etype value, null when none */
} BvneErrorFile;

/* Reads the file into *out (records before a syntax error are kept).
 * 0; -1 when the file cannot be opened; -2 for a syntax error, with its
 * line number (every line read counts) in *error_line. */
int bvne_read_error_file(const char *path, BvneErrorFile *out, int *error_line);
void bvne_free_error_file(BvneErrorFile *file);

#ifdef __cplusplus
}
#endif

#endif
