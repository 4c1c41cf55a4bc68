/* The bit-size error file, read by the error-report annotator and by the
 * report library alike (one source in C99, compiled into both).
 *
 *   $varsofbits_error
 *   $erate 0.005
 *   $etype m
 *   $var  name file function I F varNo cause word group
 *   $exp  mul|div varNo cause  target I F word  left I F word  right I F word
 *   $end_varsofbits_error
 *
 * Keywords match in any letter case; "$" or "-" as function means none.
 * The numbers are checked against what the simulation writes: I from 0 to
 * 64, F from -1 (an integer) to 64, a width I + F from 1 to 64, variable
 * numbers and groups within int, causes from 1 to 15; the word is "-" or a
 * sign letter (s, u), a rounding letter (t, r, e, c, f) and an overflow
 * letter (s, i), the later ones optional; $erate is a number above 0 and
 * $etype m or a. */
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

/* Reads the file into *out (records before a refused line are kept).
 * 0; -1 when the file cannot be opened; -2 for a refused line, with its
 * number (every line read counts) in *error_line and, when the line breaks
 * more than the grammar (a number out of range, a NUL byte, an over-long
 * line), "<file>:<line>: <why>" in message (else ""). message may be null. */
int bvne_read_error_file(const char *path, BvneErrorFile *out, int *error_line, char *message, size_t size);
void bvne_free_error_file(BvneErrorFile *file);

#ifdef __cplusplus
}
#endif

#endif
