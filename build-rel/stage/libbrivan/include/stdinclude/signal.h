/* Signal handling for designs read by the brivan front end. */
#ifndef BRIVAN_SIGNAL_H
#define BRIVAN_SIGNAL_H

typedef int sig_atomic_t;
typedef void (*__sighandler_t)(int);

#define SIG_ERR ((__sighandler_t) -1)
#define SIG_DFL ((__sighandler_t) 0)
#define SIG_IGN ((__sighandler_t) 1)

#define SIGINT 2
#define SIGILL 4
#define SIGABRT 6
#define SIGFPE 8
#define SIGSEGV 11
#define SIGTERM 15

extern __sighandler_t signal(int sig, __sighandler_t handler);
extern int raise(int sig);

#endif
