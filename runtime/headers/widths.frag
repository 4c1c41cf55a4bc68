/* Widths of int and of the double word, in bits. */
#if UINT_MAX == 0xffffu
#define @P@IBITS 16
#elif UINT_MAX == 0xffffffffu
#define @P@IBITS 32
#else
#define @P@IBITS 64
#endif
#if defined(__BVN_MAX_16BIT) && ULONG_MAX == 0xffffffffu
#define @P@DWBITS 32
#else
#define @P@DWBITS 64
#endif
