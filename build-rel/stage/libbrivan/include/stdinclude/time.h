/* Date and time for designs read by the brivan front end. */
#ifndef BRIVAN_TIME_H
#define BRIVAN_TIME_H

#ifndef BRIVAN_SIZE_T
#define BRIVAN_SIZE_T
typedef unsigned int size_t;
#endif
#ifndef NULL
#define NULL ((void *)0)
#endif

typedef long int time_t;
typedef long int clock_t;

#define CLOCKS_PER_SEC ((clock_t) 1000000)

/* The C library guards its own definition with the same macro, so the two
 * headers can be read together. */
#ifndef __struct_tm_defined
#define __struct_tm_defined 1
struct tm {
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;
    int tm_year;
    int tm_wday;
    int tm_yday;
    int tm_isdst;
    long int tm_gmtoff;
    const char *tm_zone;
};
#endif

extern clock_t clock(void);
extern time_t time(time_t *timer);
extern double difftime(time_t time1, time_t time0);
extern time_t mktime(struct tm *tp);
extern size_t strftime(char *s, size_t maxsize, const char *format, const struct tm *tp);
extern struct tm *gmtime(const time_t *timer);
extern struct tm *localtime(const time_t *timer);
extern char *asctime(const struct tm *tp);
extern char *ctime(const time_t *timer);

#endif
