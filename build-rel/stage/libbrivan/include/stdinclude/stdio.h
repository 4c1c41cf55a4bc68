/* Standard input and output for designs read by the brivan front end.
 * The prototypes agree with the C library's, so sources that the tools
 * write back compile against the library's own header. */
#ifndef BRIVAN_STDIO_H
#define BRIVAN_STDIO_H

#ifndef BRIVAN_SIZE_T
#define BRIVAN_SIZE_T
/* The guard macro is shared with the other headers here that define size_t, so they can be
   included together in either order. */
typedef unsigned int size_t;
#endif
#ifndef BRIVAN_VA_LIST
#define BRIVAN_VA_LIST
typedef __builtin_va_list va_list;
#endif

/* Left incomplete: designs can only hold pointers to a FILE, not create or copy one. */
typedef struct _IO_FILE FILE;

#ifndef NULL
#define NULL ((void *)0)
#endif
/* Lies outside the 0 to 255 range that fgetc returns for characters, so keep the result in an int;
   a char could confuse a real byte with the end of input. */
#define EOF (-1)
#define BUFSIZ 8192
#define FILENAME_MAX 4096
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

extern FILE *stdin;
extern FILE *stdout;
extern FILE *stderr;

extern int remove(const char *filename);
extern int rename(const char *oldname, const char *newname);
extern FILE *tmpfile(void);
extern int fclose(FILE *stream);
extern int fflush(FILE *stream);
extern FILE *fopen(const char *filename, const char *mode);
extern FILE *freopen(const char *filename, const char *mode, FILE *stream);
/* A non-null buf must hold at least BUFSIZ bytes and outlive its use by the stream. */
extern void setbuf(FILE *stream, char *buf);
extern int setvbuf(FILE *stream, char *buf, int mode, size_t size);

extern int fprintf(FILE *stream, const char *format, ...);
extern int printf(const char *format, ...);
extern int sprintf(char *s, const char *format, ...);
/* Returns the length the whole text needs, not what was stored: 12345 printed with maxlen 4 stores
   "123" and returns 5. A result of maxlen or more therefore means truncation. */
extern int snprintf(char *s, size_t maxlen, const char *format, ...);
/* The v forms consume arg, so a caller that needs the list again must va_copy it first. */
extern int vfprintf(FILE *s, const char *format, va_list arg);
extern int vprintf(const char *format, va_list arg);
extern int vsprintf(char *s, const char *format, va_list arg);
extern int vsnprintf(char *s, size_t maxlen, const char *format, va_list arg);
extern int fscanf(FILE *stream, const char *format, ...);
extern int scanf(const char *format, ...);
extern int sscanf(const char *s, const char *format, ...);

extern int fgetc(FILE *stream);
extern int getc(FILE *stream);
extern int getchar(void);
extern int fputc(int c, FILE *stream);
extern int putc(int c, FILE *stream);
extern int putchar(int c);
/* Stores at most n - 1 characters plus the terminator, and keeps the newline if it was reached. */
extern char *fgets(char *s, int n, FILE *stream);
extern int fputs(const char *s, FILE *stream);
extern int puts(const char *s);
extern int ungetc(int c, FILE *stream);

extern size_t fread(void *ptr, size_t size, size_t n, FILE *stream);
extern size_t fwrite(const void *ptr, size_t size, size_t n, FILE *s);
extern int fseek(FILE *stream, long int off, int whence);
extern long int ftell(FILE *stream);
extern void rewind(FILE *stream);
extern void clearerr(FILE *stream);
/* Becomes true only after a read has hit the end, so test the read's own result first. */
extern int feof(FILE *stream);
extern int ferror(FILE *stream);
extern void perror(const char *s);

#endif
