/* Error numbers for designs read by the brivan front end. */
#ifndef BRIVAN_ERRNO_H
#define BRIVAN_ERRNO_H

extern int *__errno_location(void);
#define errno (*__errno_location())

#define EDOM 33
#define ERANGE 34

#endif
