/* Diagnostics for designs read by the brivan front end. Deliberately not
 * guarded: the meaning of assert follows NDEBUG at each inclusion. */
#undef assert
#ifdef NDEBUG
#define assert(expr) ((void)0)
#else
extern void __assert_fail(const char *assertion, const char *file, unsigned int line,
                          const char *function);
#define assert(expr) ((expr) ? (void)0 : __assert_fail(#expr, __FILE__, __LINE__, __func__))
#endif
