/* Standard I/O declarations for designs read by the brivan front end. */
#ifndef BRIVAN_STDIO_H
#define BRIVAN_STDIO_H
#endif
