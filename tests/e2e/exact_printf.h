/* Forced into a design's program (-include) when the end-to-end test records
   or compares its exact outputs: printf writes every floating-point argument
   in hexadecimal (%a, %La), which shows each bit of the value, and every
   other conversion as the program asked. C and C++. */
#ifndef BRIVAN_EXACT_PRINTF_H
#define BRIVAN_EXACT_PRINTF_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* Walks the format once, passing plain text through and rebuilding each conversion in `spec`, so
   that the library's printf handles one argument at a time. The length modifiers decide which type
   va_arg reads, since reading the wrong type would shift the arguments after it. Floating-point
   conversions lose their flags, width and precision, so 0.25 under "%8.3f" comes out as 0x1p-2. */
static int brivan_exact_printf(const char *format, ...)
{
    va_list ap;
    const char *p = format;
    int total = 0;
    va_start(ap, format);
    while (*p != '\0') {
        char spec[64];
        size_t n = 0;
        int longs = 0, wide_float = 0, size_t_arg = 0;
        if (*p != '%') {
            putchar(*p++);
            ++total;
            continue;
        }
        spec[n++] = *p++;
        if (*p == '%') {
            putchar('%');
            ++p;
            ++total;
            continue;
        }
        /* flags, width and precision; a '*' takes an int argument */
        while (*p != '\0' && strchr("-+ #0123456789.*", *p) != NULL && n < sizeof spec - 8) {
            /* The width goes into the spec as digits: "%*d" with 6 and 42 becomes "%6d". It has to
               be read even when a floating-point conversion ignores the spec, because it precedes
               the value. */
            if (*p == '*') {
                n += (size_t)sprintf(spec + n, "%d", va_arg(ap, int));
                ++p;
            } else
                spec[n++] = *p++;
        }
        /* strchr also finds the terminating zero of its set, hence the separate end test. */
        while (*p != '\0' && strchr("hlLqjzt", *p) != NULL) {
            if (*p == 'l' || *p == 'q')
                ++longs;
            if (*p == 'L')
                wide_float = 1;
            if (*p == 'z' || *p == 't' || *p == 'j')
                size_t_arg = *p == 'j' ? 2 : 1;
            spec[n++] = *p++;
        }
        /* A format that ends inside a conversion leaves the outer loop, and nothing is printed for
           it. */
        if (*p == '\0')
            break;
        spec[n++] = *p;
        spec[n] = '\0';
        switch (*p++) {
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            if (wide_float)
                total += printf("%La", va_arg(ap, long double));
            else
                total += printf("%a", va_arg(ap, double));
            break;
        case 'd': case 'i': case 'c':
            /* With -m32, long long is wider than long, so the two are read separately. */
            if (size_t_arg == 2 || longs >= 2)
                total += printf(spec, va_arg(ap, long long));
            else if (size_t_arg == 1)
                total += printf(spec, va_arg(ap, ptrdiff_t));
            else if (longs == 1)
                total += printf(spec, va_arg(ap, long));
            else
                total += printf(spec, va_arg(ap, int));
            break;
        case 'u': case 'x': case 'X': case 'o':
            if (size_t_arg == 2 || longs >= 2)
                total += printf(spec, va_arg(ap, unsigned long long));
            else if (size_t_arg == 1)
                total += printf(spec, va_arg(ap, size_t));
            else if (longs == 1)
                total += printf(spec, va_arg(ap, unsigned long));
            else
                total += printf(spec, va_arg(ap, unsigned int));
            break;
        case 's':
            total += printf(spec, va_arg(ap, const char *));
            break;
        case 'p':
            (void)va_arg(ap, void *); /* addresses differ from run to run */
            total += printf("<pointer>");
            break;
        default:
            (void)va_arg(ap, void *);
            break;
        }
    }
    va_end(ap);
    /* Counts the characters really written, hexadecimal text included. */
    return total;
}

/* Must follow the function, whose own printf calls would otherwise call it again. */
#define printf brivan_exact_printf

#endif
