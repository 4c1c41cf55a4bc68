/* String handling for designs read by the brivan front end. */
#ifndef BRIVAN_STRING_H
#define BRIVAN_STRING_H

#ifndef BRIVAN_SIZE_T
#define BRIVAN_SIZE_T
typedef unsigned int size_t;
#endif
#ifndef NULL
#define NULL ((void *)0)
#endif

/* The regions must not overlap; memmove below allows it. */
extern void *memcpy(void *dest, const void *src, size_t n);
extern void *memmove(void *dest, const void *src, size_t n);
extern void *memset(void *s, int c, size_t n);
extern int memcmp(const void *s1, const void *s2, size_t n);
extern void *memchr(const void *s, int c, size_t n);

extern char *strcpy(char *dest, const char *src);
/* Writes exactly n characters: a shorter src is padded with zeros, while one of n or more leaves
   dest without a terminator. */
extern char *strncpy(char *dest, const char *src, size_t n);
extern char *strcat(char *dest, const char *src);
extern char *strncat(char *dest, const char *src, size_t n);
/* Only the sign of the result has meaning, not its size. */
extern int strcmp(const char *s1, const char *s2);
extern int strncmp(const char *s1, const char *s2, size_t n);
extern size_t strlen(const char *s);
extern char *strchr(const char *s, int c);
extern char *strrchr(const char *s, int c);
extern char *strstr(const char *haystack, const char *needle);
extern size_t strspn(const char *s, const char *accept);
extern size_t strcspn(const char *s, const char *reject);
extern char *strpbrk(const char *s, const char *accept);
/* Writes terminators into s and remembers its place between calls. Pass NULL to continue with the
   same string; starting another one loses the first position. */
extern char *strtok(char *s, const char *delim);
extern char *strerror(int errnum);

#endif
