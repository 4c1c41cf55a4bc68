/* General utilities for designs read by the brivan front end. */
#ifndef BRIVAN_STDLIB_H
#define BRIVAN_STDLIB_H

#ifndef BRIVAN_SIZE_T
#define BRIVAN_SIZE_T
typedef unsigned int size_t;
#endif
#ifndef BRIVAN_WCHAR_T
#define BRIVAN_WCHAR_T
typedef long wchar_t;
#endif

#ifndef NULL
#define NULL ((void *)0)
#endif
#define EXIT_FAILURE 1
#define EXIT_SUCCESS 0
#define RAND_MAX 2147483647

extern double atof(const char *nptr);
extern int atoi(const char *nptr);
extern long int atol(const char *nptr);
extern long long int atoll(const char *nptr);
/* Sets *endptr to the first unused character; if it equals nptr, nothing was converted. atof above
   cannot report that. */
extern double strtod(const char *nptr, char **endptr);
extern float strtof(const char *nptr, char **endptr);
extern long int strtol(const char *nptr, char **endptr, int base);
extern unsigned long int strtoul(const char *nptr, char **endptr, int base);

extern int rand(void);
extern void srand(unsigned int seed);

extern void *malloc(size_t size);
extern void *calloc(size_t nmemb, size_t size);
/* On failure it returns null and leaves the old block allocated, so keep the old pointer until the
   result is checked. */
extern void *realloc(void *ptr, size_t size);
extern void free(void *ptr);

extern void abort(void);
/* Registered functions run in reverse order of registration at a normal exit, but not on abort. */
extern int atexit(void (*func)(void));
extern void exit(int status);
extern char *getenv(const char *name);
extern int system(const char *command);

/* The array must already be sorted in the order compar defines; compar receives the key as its
   first argument. */
extern void *bsearch(const void *key, const void *base, size_t nmemb, size_t size,
                     int (*compar)(const void *, const void *));
extern void qsort(void *base, size_t nmemb, size_t size, int (*compar)(const void *, const void *));

/* The most negative int has no positive counterpart, so its result is undefined. */
extern int abs(int x);
extern long int labs(long int x);
extern long long int llabs(long long int x);

#endif
