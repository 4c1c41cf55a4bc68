/* Character classes for designs read by the brivan front end. The names are
 * bracketed so that a function-like macro of the same name cannot touch them. */
#ifndef BRIVAN_CTYPE_H
#define BRIVAN_CTYPE_H

extern int (isalnum)(int c);
extern int (isalpha)(int c);
extern int (iscntrl)(int c);
extern int (isdigit)(int c);
extern int (islower)(int c);
extern int (isgraph)(int c);
extern int (isprint)(int c);
extern int (ispunct)(int c);
extern int (isspace)(int c);
extern int (isupper)(int c);
extern int (isxdigit)(int c);
extern int (tolower)(int c);
extern int (toupper)(int c);

#endif
