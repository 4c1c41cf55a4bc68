/* Reading the text tables that one phase writes and a later one reads back
 * (and that users may edit by hand): whole lines with a length limit and no
 * NUL byte, and numbers checked for their form and their range where they
 * enter. A refusal leaves one message, "<file>:<line>: <what went wrong>", in
 * the reader; the caller prints it with its own prefix and stops without
 * writing anything.
 *
 * One source for the tools and the run-time libraries. It is C99 that also
 * compiles as C++: a C++ run-time library compiles it into a namespace of its
 * own, so that a program linking several of them sees no symbol twice:
 *
 *     #define TABREAD_NAMESPACE bvnsim_tab
 *     #include "tabread.c"             (or tabread.h for the declarations)
 *
 * Without TABREAD_NAMESPACE the names are plain C names. */
#ifndef TABREAD_H
#define TABREAD_H

#include <stddef.h>
#include <stdio.h>

#ifdef TABREAD_NAMESPACE
namespace TABREAD_NAMESPACE {
#elif defined(__cplusplus)
extern "C" {
#endif

/* The line limit of a table whose lines hold names: longer than any line the
 * tools write, short enough that a damaged file cannot exhaust memory. */
#define TABREAD_LINE_LIMIT 65536

#define TABREAD_MESSAGE_SIZE 512

/* The int range (the tables' counts and numbers are C ints on every host). */
#define TABREAD_INT_MIN (-2147483647LL - 1)
#define TABREAD_INT_MAX 2147483647LL

typedef struct TabReader {
    const char *path;     /* the file as messages name it */
    FILE *file;
    long line;            /* the number of the current line, from 1 */
    char *text;           /* the current line without its line end: writable */
    size_t length;        /* of text */
    size_t capacity;
    size_t limit;         /* the longest line accepted, line end excluded */
    int borrowed;         /* the file is the caller's: not closed here */
    char message[TABREAD_MESSAGE_SIZE]; /* the last refusal */
} TabReader;

/* Opens the file for reading. 0, or -1 with "cannot open '<path>': <reason>"
 * in the message. The path is kept, not copied. */
int tabread_open(TabReader *r, const char *path, size_t limit);
/* Reads from an open stream instead (not closed by tabread_close). */
void tabread_attach(TabReader *r, FILE *file, const char *path, size_t limit);
void tabread_close(TabReader *r);

/* The next line into r->text: 1; 0 at the end of the file; -1 (with the
 * message) for a NUL byte, a line longer than the limit or a read error.
 * A carriage return before the line end is dropped. */
int tabread_next(TabReader *r);

/* Cuts a text in place into the words between the delimiters; stores at most
 * max of them and returns how many there are (which may be more than max). */
int tabread_words(char *text, const char *delimiters, char **words, int max);

/* The checked numbers of a line. word is the text of one field; what names
 * the field in the message ("the loop count"). 0 with the value, or -1 with
 * the message when the word is not a number of that kind (trailing text, an
 * empty word, an overflow) or lies outside [low, high]. */
int tabread_int(TabReader *r, const char *word, const char *what, long long low, long long high, long long *value);
int tabread_i32(TabReader *r, const char *word, const char *what, int low, int high, int *value);
int tabread_real(TabReader *r, const char *word, const char *what, long double low, long double high,
                 long double *value);

/* Sets the message "<path>:<line>: " followed by the formatted text; -1. */
int tabread_refuse(TabReader *r, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* The number checks alone, for a value that does not come from a line (an
 * environment setting, a word inside a token scanner). */
#define TABNUM_OK 0
#define TABNUM_FORM 1  /* not a number of that kind */
#define TABNUM_RANGE 2 /* a number outside [low, high] */

/* A whole decimal number: an optional sign and digits, nothing else. */
int tabnum_int(const char *text, long long low, long long high, long long *value);
/* A finite real number as printf writes one: an optional sign, decimal
 * digits with an optional point and exponent, or a hexadecimal float; no
 * blanks, no "inf" or "nan". */
int tabnum_real(const char *text, long double low, long double high, long double *value);

/* The text of a refusal: <what> "<word>" is not a whole number from <low> to
 * <high> (resp. "a number"), with the word shortened and its unprintable
 * bytes written as \xNN. */
void tabnum_describe_int(char *buffer, size_t size, const char *what, const char *word, long long low,
                         long long high);
void tabnum_describe_real(char *buffer, size_t size, const char *what, const char *word, long double low,
                          long double high);

#if defined(TABREAD_NAMESPACE) || defined(__cplusplus)
}
#endif

#endif
