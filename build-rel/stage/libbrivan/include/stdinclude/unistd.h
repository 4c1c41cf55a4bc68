/* A few POSIX services for designs read by the brivan front end. */
#ifndef BRIVAN_UNISTD_H
#define BRIVAN_UNISTD_H

#ifndef BRIVAN_SIZE_T
#define BRIVAN_SIZE_T
typedef unsigned int size_t;
#endif
typedef int ssize_t;
#ifndef NULL
#define NULL ((void *)0)
#endif

#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2

extern ssize_t read(int fd, void *buf, size_t nbytes);
extern ssize_t write(int fd, const void *buf, size_t n);
extern int close(int fd);
extern unsigned int sleep(unsigned int seconds);
extern int getpid(void);

#endif
