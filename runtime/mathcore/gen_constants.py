#!/usr/bin/env python3
"""Prints the constants of qel_core.h, computed with exact integer arithmetic.

Each xf constant is written as its 128-bit mantissa (top bit set) and its
exponent e: value = m * 2^(e - 127).  2/pi is also written as 384 fraction
bits for the exact argument reduction of sin, cos and tan.
"""
P = 600  # working precision in bits


def arctan_inv(n):  # atan(1/n) * 2^P
    x = (1 << P) // n
    total, k, sign, n2 = x, 1, -1, n * n
    while x:
        x //= n2
        total += sign * (x // (2 * k + 1))
        sign, k = -sign, k + 1
    return total


def atanh_inv(n):  # atanh(1/n) * 2^P
    x = (1 << P) // n
    total, k, n2 = x, 1, n * n
    while x:
        x //= n2
        total += x // (2 * k + 1)
        k += 1
    return total


PI = 16 * arctan_inv(5) - 4 * arctan_inv(239)
LN2 = 2 * atanh_inv(3)
LN10 = LN2 * 3 + 2 * atanh_inv(9)  # ln 10 = 3 ln 2 + ln(5/4), ln(5/4) = 2 atanh(1/9)


def isqrt(n):
    x = 1 << ((n.bit_length() + 1) // 2)
    while True:
        y = (x + n // x) // 2
        if y >= x:
            return x
        x = y


SQRT2 = isqrt(2 << (2 * P))
ONE = 1 << P


def xf(v):  # v = value * 2^P
    e = v.bit_length() - 1 - P
    m = v >> (v.bit_length() - 128)
    return m, e


def emit(name, v):
    m, e = xf(v)
    print("#define %s_HI 0x%016xULL" % (name, m >> 64))
    print("#define %s_LO 0x%016xULL" % (name, m & ((1 << 64) - 1)))
    print("#define %s_EXP %d" % (name, e))


emit("QEL_PI", PI)
emit("QEL_PI_2", PI // 2)
emit("QEL_LN2", LN2)
emit("QEL_LOG2E", (ONE << P) // LN2)
emit("QEL_LOG10E", (ONE << P) // LN10)
emit("QEL_SQRT2", SQRT2)
two_over_pi = (2 * ONE << P) // PI  # (2/pi) * 2^P
frac384 = two_over_pi >> (P - 384)
print("/* 2/pi * 2^384, limbs from least significant */")
print(", ".join("0x%016xULL" % ((frac384 >> (64 * i)) & ((1 << 64) - 1)) for i in range(6)))
