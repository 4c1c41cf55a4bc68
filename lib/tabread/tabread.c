/* The checked table reader (see tabread.h). Written in the common subset of
 * C99 and C++ and without the math library: the error-report run-time is
 * linked where -lm may already have been passed. */
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "tabread.h"

#ifdef TABREAD_NAMESPACE
namespace TABREAD_NAMESPACE {
#endif

/* The longest piece of a refused word that a message repeats. */
#define SHOWN_WORD 40

/* Reads a text table line by line and turns its words into integers and reals checked for form and
   range. A reader is set up by tabread_open or tabread_attach, tabread_next fills its line buffer,
   tabread_words cuts that line in place, and the typed readers check single words. The number
   checks underneath need no reader and return only a code, which the typed readers turn into a
   message through tabread_refuse. Words point into the line buffer, so they hold only until the
   next tabread_next or tabread_close. */
static int is_digit(char c) { return c >= '0' && c <= '9'; }

static int is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/* Finite: infinities and NaNs give a NaN here. */
static int is_finite(long double v) { return v - v == 0; }

/* The digits are gathered as an unsigned magnitude and the sign is applied last. *value is written
   only for TABNUM_OK; a null text, an empty one or a lone sign is TABNUM_FORM. */
int tabnum_int(const char *text, long long low, long long high, long long *value) {
    const char *p = text;
    int negative = 0;
    unsigned long long magnitude = 0, limit;
    if (!p) return TABNUM_FORM;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!is_digit(*p)) return TABNUM_FORM;
    /* The magnitude of the most negative long long is one above the largest. */
    limit = negative ? (unsigned long long)9223372036854775807LL + 1u : (unsigned long long)9223372036854775807LL;
    for (; is_digit(*p); ++p) {
        unsigned d = (unsigned)(*p - '0');
        /* Tested before multiplying, so the new magnitude cannot pass the limit. Without a minus
           sign, 922337203685477580 may be followed by a 7, as (limit - 7) / 10 is that same
           number, but an 8 makes the quotient one less and is refused. */
        if (magnitude > (limit - d) / 10u) {
            while (is_digit(*p)) ++p;
            /* The remaining digits are skipped first so that form wins over range: thirty digits
               followed by an x are malformed, not too large. */
            return *p ? TABNUM_FORM : TABNUM_RANGE;
        }
        magnitude = magnitude * 10u + d;
    }
    if (*p) return TABNUM_FORM;
    {
        long long v;
        if (!negative)
            v = (long long)magnitude;
        else if (magnitude == (unsigned long long)9223372036854775807LL + 1u)
            v = -9223372036854775807LL - 1;
        else
            v = -(long long)magnitude;
        if (v < low || v > high) return TABNUM_RANGE;
        *value = v;
    }
    return TABNUM_OK;
}

/* The end of a mantissa in digits of `digit` and an optional exponent after
   `mark` (either case; its digits always decimal), else null. */
static const char *mantissa_exponent_end(const char *p, int (*digit)(char), char mark) {
    int digits = 0;
    for (; digit(*p); ++p) ++digits;
    if (*p == '.')
        for (++p; digit(*p); ++p) ++digits;
    /* Digits on both sides of the point count together, so "5." and ".5" pass while "." alone does
       not. */
    if (!digits) return NULL;
    if (*p == mark || *p == mark - 'a' + 'A') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!is_digit(*p)) return NULL;
        while (is_digit(*p)) ++p;
    }
    return p;
}

/* The end of a real number's text when it has the form printf writes, else null. */
static const char *real_form_end(const char *p) {
    if (*p == '+' || *p == '-') ++p;
    /* In hexadecimal e is a digit, hence the mark p: 0x1e2 has three digits and no exponent, while
       0x1.8p3 is 1.5 * 8 = 12. */
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return mantissa_exponent_end(p + 2, is_hex_digit, 'p');
    return mantissa_exponent_end(p, is_digit, 'e');
}

int tabnum_real(const char *text, long double low, long double high, long double *value) {
    const char *end;
    char *stop = NULL;
    long double v;
    if (!text) return TABNUM_FORM;
    end = real_form_end(text);
    if (!end || *end) return TABNUM_FORM;
    errno = 0;
    v = strtold(text, &stop);
    /* strtold must stop where the form check did. In a locale with a decimal comma it stops at the
       point of "1.5", and the word is refused instead of being read as 1. */
    if (stop != end) return TABNUM_FORM;
    /* An overflow reads as an infinity; an underflow as a value near 0, which is kept. */
    if (!is_finite(v) || v < low || v > high) return TABNUM_RANGE;
    *value = v;
    return TABNUM_OK;
}

/* The word as a message repeats it: quoted, shortened, unprintable bytes
 * escaped. The buffer holds SHOWN_WORD * 4 + 8 characters. */
static void quote_word(char *buffer, const char *word) {
    static const char hex[] = "0123456789abcdef";
    const unsigned char *p = (const unsigned char *)(word ? word : "");
    size_t n = 0, shown = 0;
    buffer[n++] = '"';
    /* The longest result is 40 bytes of four characters each, two quotes, three dots and the NUL:
       166 of the 168 characters. */
    for (; *p && shown < SHOWN_WORD; ++p, ++shown) {
        if (*p < 0x20 || *p >= 0x7f || *p == '"' || *p == '\\') {
            buffer[n++] = '\\';
            buffer[n++] = 'x';
            buffer[n++] = hex[*p >> 4];
            buffer[n++] = hex[*p & 15];
        } else {
            buffer[n++] = (char)*p;
        }
    }
    if (*p) {
        memcpy(buffer + n, "...", 3);
        n += 3;
    }
    buffer[n++] = '"';
    buffer[n] = '\0';
}

void tabnum_describe_int(char *buffer, size_t size, const char *what, const char *word, long long low,
                         long long high) {
    char quoted[SHOWN_WORD * 4 + 8];
    quote_word(quoted, word);
    snprintf(buffer, size, "%s %s is not a whole number from %lld to %lld", what, quoted, low, high);
}

void tabnum_describe_real(char *buffer, size_t size, const char *what, const char *word, long double low,
                          long double high) {
    char quoted[SHOWN_WORD * 4 + 8];
    quote_word(quoted, word);
    snprintf(buffer, size, "%s %s is not a number from %Lg to %Lg", what, quoted, low, high);
}

int tabread_refuse(TabReader *r, const char *format, ...) {
    int n = snprintf(r->message, sizeof r->message, "%s:%ld: ", r->path ? r->path : "", r->line);
    va_list args;
    if (n < 0) n = 0;
    /* snprintf returns the length it wanted, which a long path can push past the buffer; the size
       subtraction below would then wrap around. */
    if ((size_t)n < sizeof r->message) {
        va_start(args, format);
        vsnprintf(r->message + n, sizeof r->message - (size_t)n, format, args);
        va_end(args);
    }
    return -1;
}

int tabread_int(TabReader *r, const char *word, const char *what, long long low, long long high, long long *value) {
    char text[TABREAD_MESSAGE_SIZE];
    if (tabnum_int(word, low, high, value) == TABNUM_OK) return 0;
    tabnum_describe_int(text, sizeof text, what, word, low, high);
    /* Passed through %s because the field name and the word may hold percent signs. */
    return tabread_refuse(r, "%s", text);
}

int tabread_i32(TabReader *r, const char *word, const char *what, int low, int high, int *value) {
    long long v = 0;
    /* Both bounds are ints, so an accepted value fits the cast below. */
    if (tabread_int(r, word, what, low, high, &v) != 0) return -1;
    *value = (int)v;
    return 0;
}

int tabread_real(TabReader *r, const char *word, const char *what, long double low, long double high,
                 long double *value) {
    char text[TABREAD_MESSAGE_SIZE];
    if (tabnum_real(word, low, high, value) == TABNUM_OK) return 0;
    tabnum_describe_real(text, sizeof text, what, word, low, high);
    return tabread_refuse(r, "%s", text);
}

/* Overwrites the whole reader, including its pointer to a line buffer, so a reader in use must go
   through tabread_close first. */
void tabread_attach(TabReader *r, FILE *file, const char *path, size_t limit) {
    memset(r, 0, sizeof *r);
    r->file = file;
    r->path = path;
    r->limit = limit;
    r->borrowed = 1;
}

int tabread_open(TabReader *r, const char *path, size_t limit) {
    FILE *file = fopen(path, "r");
    /* Done even when fopen failed, because it clears the message written below. The null file then
       makes tabread_next report the end of the file. */
    tabread_attach(r, file, path, limit);
    r->borrowed = 0;
    if (file) return 0;
    snprintf(r->message, sizeof r->message, "cannot open '%s': %s", path, strerror(errno));
    return -1;
}

void tabread_close(TabReader *r) {
    if (r->file && !r->borrowed) fclose(r->file);
    free(r->text);
    r->file = NULL;
    r->text = NULL;
    r->length = r->capacity = 0;
}

/* Room for n more characters and the terminating NUL. */
static int reserve(TabReader *r, size_t n) {
    size_t capacity = r->capacity ? r->capacity : 256;
    char *grown;
    /* Index n must exist for the NUL, so n = 256 grows a buffer of 256 to 512. If that fails, the
       old buffer stays with the reader. */
    if (n < r->capacity) return 0;
    while (capacity <= n) capacity *= 2;
    grown = (char *)realloc(r->text, capacity);
    if (!grown) return -1;
    r->text = grown;
    r->capacity = capacity;
    return 0;
}

/* Refusals from the loop onwards raise the line number first, so that the message names the line
   being read. They leave r->text without a new NUL, and those inside the loop leave the rest of
   the line unread. */
int tabread_next(TabReader *r) {
    size_t n = 0;
    int c;
    if (!r->file) return 0;
    if (reserve(r, 0) != 0) return tabread_refuse(r, "out of memory");
    for (;;) {
        c = getc(r->file);
        if (c == EOF || c == '\n') break;
        if (c == '\0') {
            ++r->line;
            return tabread_refuse(r, "a NUL byte in the line");
        }
        if (n >= r->limit) {
            ++r->line;
            return tabread_refuse(r, "the line is longer than %lu characters", (unsigned long)r->limit);
        }
        if (reserve(r, n + 1) != 0) {
            ++r->line;
            return tabread_refuse(r, "out of memory");
        }
        r->text[n++] = (char)c;
    }
    if (c == EOF && ferror(r->file)) {
        ++r->line;
        return tabread_refuse(r, "cannot read the file");
    }
    /* Characters collected before the end of the file form a last line without a newline, which is
       returned as a line; the next call then comes here with n == 0. */
    if (c == EOF && n == 0) {
        r->text[0] = '\0';
        r->length = 0;
        return 0;
    }
    ++r->line;
    if (n > 0 && r->text[n - 1] == '\r') --n;
    r->text[n] = '\0';
    r->length = n;
    return 1;
}

int tabread_words(char *text, const char *delimiters, char **words, int max) {
    int n = 0;
    char *p = text;
    for (;;) {
        p += strspn(p, delimiters);
        if (!*p) break;
        /* Words beyond max are still cut and counted, so the caller can notice them: "a,b,c" cut
           at commas with max 2 stores a and b and returns 3. */
        if (n < max) words[n] = p;
        ++n;
        p += strcspn(p, delimiters);
        if (*p) *p++ = '\0';
    }
    return n;
}

#ifdef TABREAD_NAMESPACE
}
#endif
