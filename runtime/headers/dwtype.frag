/* The double word of the DSP output, defined alike in every helper header. */
#ifndef _BVN_DW_T
#ifdef __BVN_MAX_16BIT
#define _BVN_DW_T long
#define _BVN_UDW_T unsigned long
#else
#define _BVN_DW_T long long
#define _BVN_UDW_T unsigned long long
#endif
#endif
