#!/usr/bin/env python3
"""Prints the constants of qel_core.h, computed with exact integer arithmetic.

Each xf constant is written as its 128-bit mantissa (top bit set) and its
exponent e: value = m * 2^(e - 127).  2/pi is also written as 384 fraction
bits for the exact argument reduction of sin, cos and tan; 2^(j/64) for
j = 0..63 with 63 fraction bits and 1/n! with 64, rounded to nearest, for the
quick path of e^x; 1/(1 + j/64) rounded up, the logarithms of their
reciprocals and 1/n for the quick path of ln x.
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


def root64(j):  # 2^(j/64) * 2^P: six square roots of 2^j * 2^(64P)
    v = (1 << j) << (64 * P)
    for _ in range(6):
        v = isqrt(v)
    return v


def nearest(v, bits):  # v * 2^-P rounded to bits fraction bits
    return (v + (1 << (P - bits - 1))) >> (P - bits)


print("/* 2^(j/64), j = 0..63, 63 fraction bits */")
table = ["0x%016xULL" % nearest(root64(j), 63) for j in range(64)]
for i in range(0, 64, 4):
    print(", ".join(table[i:i + 4]) + ",")
fact = 1
for n in range(1, 8):
    fact *= n
    if n >= 3:
        print("#define QEL_INV_FACT%d 0x%016xULL" % (n, nearest(ONE // fact, 64)))


def atanh_frac(num, den):  # atanh(num / den) * 2^P, 0 <= num / den < 1
    x = (num << P) // den
    x2 = (x * x) >> P
    total, term, k = x, x, 1
    while term:
        term = (term * x2) >> P
        total += term // (2 * k + 1)
        k += 1
    return total


# ln x = E ln 2 + ln(x * inv_j) - ln(inv_j): inv_j = 1 / (1 + j/64) rounded up
# at 63 fraction bits, so that x * inv_j >= 1 over its interval; ln(1 / inv_j)
# with 64 fraction bits
inv = [-(-(1 << 69) // (64 + j)) for j in range(64)]
print("/* 1 / (1 + j/64) rounded up, 63 fraction bits */")
for i in range(0, 64, 4):
    print(", ".join("0x%016xULL" % v for v in inv[i:i + 4]) + ",")
print("/* ln(1 / that), 64 fraction bits */")
lns = [nearest(2 * atanh_frac((1 << 63) - v, (1 << 63) + v), 64) for v in inv]
for i in range(0, 64, 4):
    print(", ".join("0x%016xULL" % v for v in lns[i:i + 4]) + ",")
for n in range(2, 10):
    print("#define QEL_INV_%d 0x%016xULL" % (n, nearest(ONE // n, 64)))
