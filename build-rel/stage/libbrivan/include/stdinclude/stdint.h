/* Fixed-width integer types of the 32-bit target (i386). */
#ifndef BRIVAN_STDINT_H
#define BRIVAN_STDINT_H

typedef signed char int8_t;
typedef short int int16_t;
typedef int int32_t;
/* long is only 32 bits on i386, so the 64-bit types need long long. */
typedef long long int int64_t;
typedef unsigned char uint8_t;
typedef unsigned short int uint16_t;
typedef unsigned int uint32_t;
typedef unsigned long long int uint64_t;

typedef signed char int_least8_t;
typedef short int int_least16_t;
typedef int int_least32_t;
typedef long long int int_least64_t;
typedef unsigned char uint_least8_t;
typedef unsigned short int uint_least16_t;
typedef unsigned int uint_least32_t;
typedef unsigned long long int uint_least64_t;

typedef signed char int_fast8_t;
/* The fast 16-bit types are full ints, so they do not wrap at 16 bits as int16_t and uint16_t
   storage does. */
typedef int int_fast16_t;
typedef int int_fast32_t;
typedef long long int int_fast64_t;
typedef unsigned char uint_fast8_t;
typedef unsigned int uint_fast16_t;
typedef unsigned int uint_fast32_t;
typedef unsigned long long int uint_fast64_t;

/* Pointers are 32 bits wide on this target, so an int holds one. */
typedef int intptr_t;
typedef unsigned int uintptr_t;
typedef long long int intmax_t;
typedef unsigned long long int uintmax_t;

#define INT8_MIN (-128)
#define INT16_MIN (-32767-1)
/* Written as a subtraction because 2147483648 does not fit an int; negating that literal would
   give the expression a wider type. */
#define INT32_MIN (-2147483647-1)
#define INT64_MIN (-9223372036854775807LL-1)
#define INT8_MAX (127)
#define INT16_MAX (32767)
#define INT32_MAX (2147483647)
#define INT64_MAX (9223372036854775807LL)
#define UINT8_MAX (255)
#define UINT16_MAX (65535)
#define UINT32_MAX (4294967295U)
#define UINT64_MAX (18446744073709551615ULL)
#define INTPTR_MIN (-2147483647-1)
#define INTPTR_MAX (2147483647)
#define UINTPTR_MAX (4294967295U)
#define SIZE_MAX (4294967295U)

#define INT8_C(c) c
#define INT16_C(c) c
#define INT32_C(c) c
/* Pastes the suffix onto the argument, so INT64_C(5) becomes 5LL. The argument must be a plain
   literal, since a macro name next to ## is not expanded first. */
#define INT64_C(c) c ## LL
#define UINT8_C(c) c
#define UINT16_C(c) c
#define UINT32_C(c) c ## U
#define UINT64_C(c) c ## ULL

#endif
