/* The print calls of ormak -dump, which the environment compiling the
 * output supplies; the tests pass this header with -include. A value may be
 * an AC value or a plain number (a variable kept in double). */
#ifndef AC_PRINT_TEST_H
#define AC_PRINT_TEST_H
#include <stdio.h>
#include <type_traits>
template <class T, typename std::enable_if<std::is_arithmetic<T>::value, int>::type = 0>
inline double ac_print_test_f(const T &v) { return (double)v; }
template <class T, typename std::enable_if<!std::is_arithmetic<T>::value, int>::type = 0>
inline double ac_print_test_f(const T &v) { return v.to_double(); }
template <class T, typename std::enable_if<std::is_arithmetic<T>::value, int>::type = 0>
inline long long ac_print_test_i(const T &v) { return (long long)v; }
template <class T, typename std::enable_if<!std::is_arithmetic<T>::value, int>::type = 0>
inline long long ac_print_test_i(const T &v) { return v.to_int64(); }
#define AC_PRINT_I(x) printf("I %lld\n", ac_print_test_i(x))
#define AC_PRINT_F(x) printf("F %.17g\n", ac_print_test_f(x))
#endif
