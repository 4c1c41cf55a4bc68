/* Variable argument lists for designs read by the brivan front end. */
#ifndef BRIVAN_STDARG_H
#define BRIVAN_STDARG_H

#ifndef BRIVAN_VA_LIST
#define BRIVAN_VA_LIST
typedef __builtin_va_list va_list;
#endif

#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_end(ap) __builtin_va_end(ap)
#define va_arg(ap, type) __builtin_va_arg(ap, type)
#define va_copy(dest, src) __builtin_va_copy(dest, src)

#endif
