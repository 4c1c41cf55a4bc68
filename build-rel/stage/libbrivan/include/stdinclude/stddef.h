/* Basic types and macros for designs read by the brivan front end (i386). */
#ifndef BRIVAN_STDDEF_H
#define BRIVAN_STDDEF_H

#ifndef BRIVAN_SIZE_T
#define BRIVAN_SIZE_T
typedef unsigned int size_t;
#endif
typedef int ptrdiff_t;
#ifndef BRIVAN_WCHAR_T
#define BRIVAN_WCHAR_T
typedef long wchar_t;
#endif

#ifndef NULL
#define NULL ((void *)0)
#endif

#define offsetof(type, member) __builtin_offsetof(type, member)

#endif
