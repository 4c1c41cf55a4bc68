/* The print calls of ormak -dump, which the environment compiling the
 * output supplies; the tests pass this header with -include. */
#ifndef AC_PRINT_TEST_H
#define AC_PRINT_TEST_H
#include <stdio.h>
#define AC_PRINT_I(x) printf("I %lld\n", (long long)(x).to_int64())
#define AC_PRINT_F(x) printf("F %.17g\n", (x).to_double())
#endif
