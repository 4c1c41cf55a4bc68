/* bvnptr.h: included by the sources of the pointer-profile program, which
 * g++ compiles as C++. The design's C may use _Bool, which C++ does not
 * know without <stdbool.h>; map it to bool. */
#ifndef BVNPTR_H
#define BVNPTR_H
#if defined(__cplusplus) && !defined(_Bool)
#define _Bool bool
#endif
#endif
