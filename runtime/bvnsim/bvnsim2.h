/* bvnsim2.h -- what the bit-true simulation program calls.
 *
 * The converted functions of a design compute on the classes bvn_Fixed,
 * bvn_Int and bvn_UInt instead of float, double and integer types. Each
 * object carries the exact reference value of the original program and the
 * fixed-point value of the simulated format; assignments quantise, shadow
 * transfers hand values to and from the floating-point test bench, and the
 * library's main runs the test bench (the design's _main) and judges the
 * fixed-point values against the error rate.
 *
 * C++ only. Deliberately no <math.h>: a design may define functions named
 * like library ones.
 */
#ifndef BVNSIM2_H
#define BVNSIM2_H

#include <stddef.h>
#include <stdio.h>

#ifndef _Bool
#define _Bool bool
#endif

extern int __bvnsim_error;

/* The evaluation template leaves its own definitions out when this is set:
 * in the simulation these calls are judged by the run-time. */
#define _BVNSIM_EVFUNC_HOOK 1
#define evFunc_$rate _BVNSIM_evFunc_rate
#define evFunc_$add _BVNSIM_evFunc_add
int _BVNSIM_evFunc_rate(const double &e, const double &s, double rate);
int _BVNSIM_evFunc_add(const double &e, const double &s, double rate);

#define BVN_LMAX 32 /* lanes: formats evaluated side by side in one run */

/* ---- type helpers (no <type_traits>: this header stays small) ---------- */
template <bool C, class T = void> struct bvn_enable_if {};
template <class T> struct bvn_enable_if<true, T> { typedef T type; };

template <class T> struct bvn_is_int_type { enum { value = 0 }; };
#define BVN_INT_TYPE(T) \
    template <> struct bvn_is_int_type<T> { enum { value = 1 }; }
BVN_INT_TYPE(bool);
BVN_INT_TYPE(char);
BVN_INT_TYPE(signed char);
BVN_INT_TYPE(unsigned char);
BVN_INT_TYPE(wchar_t);
BVN_INT_TYPE(short);
BVN_INT_TYPE(unsigned short);
BVN_INT_TYPE(int);
BVN_INT_TYPE(unsigned int);
BVN_INT_TYPE(long);
BVN_INT_TYPE(unsigned long);
BVN_INT_TYPE(long long);
BVN_INT_TYPE(unsigned long long);
#undef BVN_INT_TYPE
template <class T> struct bvn_is_float_type { enum { value = 0 }; };
template <> struct bvn_is_float_type<float> { enum { value = 1 }; };
template <> struct bvn_is_float_type<double> { enum { value = 1 }; };
template <> struct bvn_is_float_type<long double> { enum { value = 1 }; };
template <class T> struct bvn_is_arith { enum { value = bvn_is_int_type<T>::value || bvn_is_float_type<T>::value }; };
/* size_t alone: the size arguments of malloc, calloc and realloc reach the
 * library call without a cast */
template <class T> struct bvn_is_size { enum { value = 0 }; };
template <> struct bvn_is_size<size_t> { enum { value = 1 }; };
template <class T> struct bvn_is_other_int { enum { value = bvn_is_int_type<T>::value && !bvn_is_size<T>::value }; };
template <class T> struct bvn_is_other_arith { enum { value = bvn_is_arith<T>::value && !bvn_is_size<T>::value }; };

class bvn_Fixed;
class bvn_Int;
class bvn_UInt;
class bvn_Val;
template <class T> struct bvn_is_bvn { enum { value = 0 }; };
template <> struct bvn_is_bvn<bvn_Fixed> { enum { value = 1 }; };
template <> struct bvn_is_bvn<bvn_Int> { enum { value = 1 }; };
template <> struct bvn_is_bvn<bvn_UInt> { enum { value = 1 }; };
template <> struct bvn_is_bvn<bvn_Val> { enum { value = 1 }; };
template <class A, class B> struct bvn_opnds {
    enum {
        value = (bvn_is_bvn<A>::value || bvn_is_bvn<B>::value) && (bvn_is_bvn<A>::value || bvn_is_arith<A>::value) &&
                (bvn_is_bvn<B>::value || bvn_is_arith<B>::value)
    };
};

/* ---- values --------------------------------------------------------------- */

/* A width handed to the math functions: the bits, and the variable they
 * belong to, so that each format is honoured. Reads as its bits. */
struct bvn_Width {
    int bits;
    int varNo;
    operator int() const { return bits; }
};

/* The common part of the three classes; generated code never names it. No
 * virtual functions: objects also live in malloc'ed memory nobody constructed. */
class bvn_Obj {
public:
    int varNo;                 /* variable table number; -1 before a bind */
    bvn_Width f_width, i_width; /* fraction and integer bits of the simulated format */
    unsigned _bvn_magic, _bvn_slot;
    void *_bvn_sh;  /* this element's floating-point shadow */
    int _bvn_rest;  /* elements from here to the end of the bound block */
    signed char _bvn_ovf, _bvn_rnd, _bvn_kind, _bvn_shType;
};

/* The value of an expression: the reference in lane 0, then the lanes. */
class bvn_Val {
public:
    long double _bvn_v[BVN_LMAX + 1];
    int _bvn_kind;  /* 0 floating, 1 integral */
    int _bvn_varNo; /* the variable it was read from, -1 for a computed value */
    int _bvn_from;  /* a variable of the function that computed it, -1 when none */
    unsigned char _bvn_uns, _bvn_wide;

    template <class T, typename bvn_enable_if<bvn_is_float_type<T>::value, int>::type = 0> operator T() const {
        return (T)_bvn_v[1];
    }
    template <class T, typename bvn_enable_if<bvn_is_other_int<T>::value, long>::type = 0> explicit operator T() const;
    template <class T, typename bvn_enable_if<bvn_is_size<T>::value, char>::type = 0> operator T() const;
};

/* One operand of an operation: lanes of an object or value, or a plain number. */
struct bvn_Opnd {
    const long double *lanes; /* 0: the plain number s */
    long double s;
    int kind, varNo, from;
    unsigned char uns, wide;
};

enum {
    BVN_CLS_FIXED = 0,
    BVN_CLS_INT = 1,
    BVN_CLS_UINT = 2
};

/* ---- the library's entry points (called from the inline code below) ---- */
void _bvn_rt_init(bvn_Obj *o, int cls);
void _bvn_rt_init_scalar(bvn_Obj *o, int cls, long double v, int integral);
void _bvn_rt_init_obj(bvn_Obj *o, int cls, const bvn_Obj *src, int srccls);
void _bvn_rt_init_val(bvn_Obj *o, int cls, const bvn_Val *src);
void _bvn_rt_destroy(bvn_Obj *o);
void _bvn_rt_assign_scalar(bvn_Obj *o, int cls, long double v, int integral);
void _bvn_rt_assign_obj(bvn_Obj *o, int cls, const bvn_Obj *src, int srccls);
void _bvn_rt_assign_val(bvn_Obj *o, int cls, const bvn_Val *src);
void _bvn_rt_bind(bvn_Obj *o, int cls, int varNo, long n, int ovf, int rnd, void *sh);
void _bvn_rt_to_shadow(bvn_Obj *o, int cls, int k);
void _bvn_rt_from_shadow(bvn_Obj *o, int cls, int k);
void *_bvn_rt_getadr(bvn_Obj *o, int cls);
long double _bvn_rt_control(const bvn_Obj *o);
long double _bvn_rt_decide(const bvn_Obj *o);
long double _bvn_rt_decide_val(const bvn_Val *v);
long double _bvn_rt_returned(const bvn_Obj *o);
void _bvn_rt_opnd(const bvn_Obj *o, int cls, bvn_Opnd *out);
void _bvn_rt_load(const bvn_Obj *o, int cls, bvn_Val *out);
void _bvn_rt_binop(bvn_Val *r, int op, const bvn_Opnd *a, const bvn_Opnd *b);
bool _bvn_rt_compare(int op, const bvn_Opnd *a, const bvn_Opnd *b);
void _bvn_rt_unop(bvn_Val *r, int op, const bvn_Opnd *a);
void _bvn_rt_math(bvn_Val *r, bvn_Val *second, int fn, const bvn_Opnd *a, const bvn_Opnd *b, bvn_Width fw);

template <class T, typename bvn_enable_if<bvn_is_other_int<T>::value, long>::type>
inline bvn_Val::operator T() const {
    return (T)_bvn_rt_decide_val(this);
}
template <class T, typename bvn_enable_if<bvn_is_size<T>::value, char>::type>
inline bvn_Val::operator T() const {
    return (T)_bvn_rt_decide_val(this);
}

/* Operand of a plain number */
template <class T> inline typename bvn_enable_if<bvn_is_arith<T>::value, bvn_Opnd>::type bvn_opnd(const T &v) {
    bvn_Opnd o;
    o.lanes = 0;
    o.s = (long double)v;
    o.kind = bvn_is_int_type<T>::value ? 1 : 0;
    o.varNo = o.from = -1;
    o.uns = (unsigned char)((T)-1 > (T)0 && bvn_is_int_type<T>::value);
    o.wide = sizeof(T) > 4;
    return o;
}
inline bvn_Opnd bvn_opnd(const bvn_Val &v) {
    bvn_Opnd o;
    o.lanes = v._bvn_v;
    o.s = 0;
    o.kind = v._bvn_kind;
    o.varNo = v._bvn_varNo;
    o.from = v._bvn_from;
    o.uns = v._bvn_uns;
    o.wide = v._bvn_wide;
    return o;
}

/* The members the three classes share, written once. */
#define BVN_CLASS_BODY(C, CLS)                                                                                     \
public:                                                                                                           \
    C() { _bvn_rt_init(this, CLS); }                                                                              \
    C(const C &o) : bvn_Obj() { _bvn_rt_init_obj(this, CLS, &o, CLS); }                                           \
    template <class T, typename bvn_enable_if<bvn_is_arith<T>::value, int>::type = 0> C(T v) {                   \
        _bvn_rt_init_scalar(this, CLS, (long double)v, bvn_is_int_type<T>::value);                                \
    }                                                                                                             \
    C(const bvn_Val &v) { _bvn_rt_init_val(this, CLS, &v); }                                                      \
    ~C() { _bvn_rt_destroy(this); }                                                                                \
    C &operator=(const C &o) {                                                                                    \
        _bvn_rt_assign_obj(this, CLS, &o, CLS);                                                                   \
        return *this;                                                                                             \
    }                                                                                                             \
    template <class T> typename bvn_enable_if<bvn_is_arith<T>::value, C &>::type operator=(const T &v) {         \
        _bvn_rt_assign_scalar(this, CLS, (long double)v, bvn_is_int_type<T>::value);                              \
        return *this;                                                                                             \
    }                                                                                                             \
    C &operator=(const bvn_Val &v) {                                                                              \
        _bvn_rt_assign_val(this, CLS, &v);                                                                        \
        return *this;                                                                                             \
    }                                                                                                             \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator+=(const T &v);          \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator-=(const T &v);          \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator*=(const T &v);          \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator/=(const T &v);          \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator%=(const T &v);          \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator&=(const T &v);          \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator|=(const T &v);          \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator^=(const T &v);          \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator<<=(const T &v);         \
    template <class T> typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type operator>>=(const T &v);         \
    C &operator++();                                                                                              \
    C &operator--();                                                                                              \
    bvn_Val operator++(int);                                                                                      \
    bvn_Val operator--(int);                                                                                      \
    void ToShadowData(int k) { _bvn_rt_to_shadow(this, CLS, k); }                                                \
    void FromShadowData(int k) { _bvn_rt_from_shadow(this, CLS, k); }                                            \
    void *getadr() { return _bvn_rt_getadr(this, CLS); }                                                          \
    /* the value a converted function returns to unconverted code */                                           \
    template <class T, typename bvn_enable_if<bvn_is_arith<T>::value, short>::type = 0> operator T() && {        \
        return (T)_bvn_rt_returned(this);                                                                         \
    }

class bvn_Fixed : public bvn_Obj {
    BVN_CLASS_BODY(bvn_Fixed, BVN_CLS_FIXED)
    bvn_Fixed(const bvn_Int &v);
    bvn_Fixed(const bvn_UInt &v);
    bvn_Fixed &operator=(const bvn_Int &v);
    bvn_Fixed &operator=(const bvn_UInt &v);
    void bind(int no, int ovf, int rnd, void *sh) { _bvn_rt_bind(this, BVN_CLS_FIXED, no, -1, ovf, rnd, sh); }
    template <class N> void bind(int no, const N &n, int ovf, int rnd, void *sh);
    /* floating conversions are implicit (arguments of unconverted calls), the
     * others explicit, so that c ? x : 0 keeps the class */
    template <class T, typename bvn_enable_if<bvn_is_float_type<T>::value, int>::type = 0> operator T() const & {
        return (T)_bvn_rt_control(this);
    }
    template <class T, typename bvn_enable_if<bvn_is_int_type<T>::value, long>::type = 0>
    explicit operator T() const & {
        return (T)_bvn_rt_decide(this);
    }
};

/* The integer classes: every conversion explicit (index, pointer operand and
 * condition get casts), except to size_t, the size of malloc and the like. */
#define BVN_INTEGRAL_CLASS(C, CLS, A, B)                                                                           \
    class C : public bvn_Obj {                                                                                    \
        BVN_CLASS_BODY(C, CLS)                                                                                    \
        C(const A &v);                                                                                            \
        C(const B &v);                                                                                            \
        C &operator=(const A &v);                                                                                 \
        C &operator=(const B &v);                                                                                 \
        void bind(int no, int ovf, void *sh) { _bvn_rt_bind(this, CLS, no, -1, ovf, 0, sh); }                   \
        template <class N> void bind(int no, const N &n, int ovf, void *sh);                                      \
        template <class T, typename bvn_enable_if<bvn_is_other_arith<T>::value, long>::type = 0>                 \
        explicit operator T() const & {                                                                           \
            return (T)_bvn_rt_decide(this);                                                                       \
        }                                                                                                         \
        template <class T, typename bvn_enable_if<bvn_is_size<T>::value, char>::type = 0> operator T() const & { \
            return (T)_bvn_rt_decide(this);                                                                       \
        }                                                                                                         \
    };
BVN_INTEGRAL_CLASS(bvn_Int, BVN_CLS_INT, bvn_Fixed, bvn_UInt)
BVN_INTEGRAL_CLASS(bvn_UInt, BVN_CLS_UINT, bvn_Fixed, bvn_Int)
#undef BVN_INTEGRAL_CLASS
#undef BVN_CLASS_BODY

inline bvn_Opnd bvn_opnd(const bvn_Fixed &x) {
    bvn_Opnd o;
    _bvn_rt_opnd(&x, BVN_CLS_FIXED, &o);
    return o;
}
inline bvn_Opnd bvn_opnd(const bvn_Int &x) {
    bvn_Opnd o;
    _bvn_rt_opnd(&x, BVN_CLS_INT, &o);
    return o;
}
inline bvn_Opnd bvn_opnd(const bvn_UInt &x) {
    bvn_Opnd o;
    _bvn_rt_opnd(&x, BVN_CLS_UINT, &o);
    return o;
}

/* Element counts of bind: a number or a simulated value */
template <class T> inline typename bvn_enable_if<bvn_is_arith<T>::value, long>::type bvn_count(const T &n) {
    return (long)n;
}
template <class T> inline typename bvn_enable_if<bvn_is_bvn<T>::value, long>::type bvn_count(const T &n) {
    return (long)bvn_opnd(n).lanes[1];
}

/* Conversions between the classes */
#define BVN_CROSS(C, CLS, D, DCLS)                                                                                 \
    inline C::C(const D &v) { _bvn_rt_init_obj(this, CLS, &v, DCLS); }                                           \
    inline C &C::operator=(const D &v) {                                                                          \
        _bvn_rt_assign_obj(this, CLS, &v, DCLS);                                                                  \
        return *this;                                                                                             \
    }
BVN_CROSS(bvn_Fixed, BVN_CLS_FIXED, bvn_Int, BVN_CLS_INT)
BVN_CROSS(bvn_Fixed, BVN_CLS_FIXED, bvn_UInt, BVN_CLS_UINT)
BVN_CROSS(bvn_Int, BVN_CLS_INT, bvn_Fixed, BVN_CLS_FIXED)
BVN_CROSS(bvn_Int, BVN_CLS_INT, bvn_UInt, BVN_CLS_UINT)
BVN_CROSS(bvn_UInt, BVN_CLS_UINT, bvn_Fixed, BVN_CLS_FIXED)
BVN_CROSS(bvn_UInt, BVN_CLS_UINT, bvn_Int, BVN_CLS_INT)
#undef BVN_CROSS

template <class N> inline void bvn_Fixed::bind(int no, const N &n, int ovf, int rnd, void *sh) {
    _bvn_rt_bind(this, BVN_CLS_FIXED, no, bvn_count(n), ovf, rnd, sh);
}
template <class N> inline void bvn_Int::bind(int no, const N &n, int ovf, void *sh) {
    _bvn_rt_bind(this, BVN_CLS_INT, no, bvn_count(n), ovf, 0, sh);
}
template <class N> inline void bvn_UInt::bind(int no, const N &n, int ovf, void *sh) {
    _bvn_rt_bind(this, BVN_CLS_UINT, no, bvn_count(n), ovf, 0, sh);
}

/* ---- operators ------------------------------------------------------------ */
enum {
    BVN_OP_ADD,
    BVN_OP_SUB,
    BVN_OP_MUL,
    BVN_OP_DIV,
    BVN_OP_MOD,
    BVN_OP_AND,
    BVN_OP_OR,
    BVN_OP_XOR,
    BVN_OP_SHL,
    BVN_OP_SHR,
    BVN_OP_LT,
    BVN_OP_LE,
    BVN_OP_GT,
    BVN_OP_GE,
    BVN_OP_EQ,
    BVN_OP_NE,
    BVN_OP_NEG,
    BVN_OP_PLUS,
    BVN_OP_NOT
};

#define BVN_BINOP(SYM, CODE)                                                                                       \
    template <class A, class B>                                                                                   \
    inline typename bvn_enable_if<bvn_opnds<A, B>::value, bvn_Val>::type operator SYM(const A &a, const B &b) {   \
        bvn_Val r;                                                                                                \
        bvn_Opnd x = bvn_opnd(a), y = bvn_opnd(b);                                                                \
        _bvn_rt_binop(&r, CODE, &x, &y);                                                                          \
        return r;                                                                                                 \
    }
BVN_BINOP(+, BVN_OP_ADD)
BVN_BINOP(-, BVN_OP_SUB)
BVN_BINOP(*, BVN_OP_MUL)
BVN_BINOP(/, BVN_OP_DIV)
BVN_BINOP(%, BVN_OP_MOD)
BVN_BINOP(&, BVN_OP_AND)
BVN_BINOP(|, BVN_OP_OR)
BVN_BINOP(^, BVN_OP_XOR)
BVN_BINOP(<<, BVN_OP_SHL)
BVN_BINOP(>>, BVN_OP_SHR)
#undef BVN_BINOP

#define BVN_CMPOP(SYM, CODE)                                                                                       \
    template <class A, class B>                                                                                   \
    inline typename bvn_enable_if<bvn_opnds<A, B>::value, bool>::type operator SYM(const A &a, const B &b) {      \
        bvn_Opnd x = bvn_opnd(a), y = bvn_opnd(b);                                                                \
        return _bvn_rt_compare(CODE, &x, &y);                                                                     \
    }
BVN_CMPOP(<, BVN_OP_LT)
BVN_CMPOP(<=, BVN_OP_LE)
BVN_CMPOP(>, BVN_OP_GT)
BVN_CMPOP(>=, BVN_OP_GE)
BVN_CMPOP(==, BVN_OP_EQ)
BVN_CMPOP(!=, BVN_OP_NE)
#undef BVN_CMPOP

/* A converted function's value met by a floating-point operand is unconverted
 * code using the function's value (0.5 * f(x) in the test bench): the value
 * leaves converted code there, quantised to the return format and observed,
 * as when it is assigned. Converted code never meets a plain floating-point
 * operand: its literals are variables of their own. */
#define BVN_RETOP(SYM, R)                                                                                          \
    template <class B>                                                                                            \
    inline typename bvn_enable_if<bvn_is_float_type<B>::value, R>::type operator SYM(bvn_Fixed &&a, const B &b) { \
        return (double)static_cast<bvn_Fixed &&>(a) SYM b;                                                        \
    }                                                                                                             \
    template <class A>                                                                                            \
    inline typename bvn_enable_if<bvn_is_float_type<A>::value, R>::type operator SYM(const A &a, bvn_Fixed &&b) { \
        return a SYM (double)static_cast<bvn_Fixed &&>(b);                                                        \
    }
BVN_RETOP(+, double)
BVN_RETOP(-, double)
BVN_RETOP(*, double)
BVN_RETOP(/, double)
BVN_RETOP(<, bool)
BVN_RETOP(<=, bool)
BVN_RETOP(>, bool)
BVN_RETOP(>=, bool)
BVN_RETOP(==, bool)
BVN_RETOP(!=, bool)
#undef BVN_RETOP

#define BVN_UNOP(SYM, CODE)                                                                                        \
    template <class A> inline typename bvn_enable_if<bvn_is_bvn<A>::value, bvn_Val>::type operator SYM(const A &a) { \
        bvn_Val r;                                                                                                \
        bvn_Opnd x = bvn_opnd(a);                                                                                 \
        _bvn_rt_unop(&r, CODE, &x);                                                                               \
        return r;                                                                                                 \
    }
BVN_UNOP(-, BVN_OP_NEG)
BVN_UNOP(+, BVN_OP_PLUS)
BVN_UNOP(~, BVN_OP_NOT)
#undef BVN_UNOP

#define BVN_COMPOUND(C, SYM, OP)                                                                                   \
    template <class T> inline typename bvn_enable_if<bvn_opnds<C, T>::value, C &>::type C::operator SYM(const T &v) { \
        return *this = *this OP v;                                                                                \
    }
#define BVN_STEPS(C)                                                                                               \
    BVN_COMPOUND(C, +=, +)                                                                                         \
    BVN_COMPOUND(C, -=, -)                                                                                         \
    BVN_COMPOUND(C, *=, *)                                                                                         \
    BVN_COMPOUND(C, /=, /)                                                                                         \
    BVN_COMPOUND(C, %=, %)                                                                                         \
    BVN_COMPOUND(C, &=, &)                                                                                         \
    BVN_COMPOUND(C, |=, |)                                                                                         \
    BVN_COMPOUND(C, ^=, ^)                                                                                         \
    BVN_COMPOUND(C, <<=, <<)                                                                                       \
    BVN_COMPOUND(C, >>=, >>)                                                                                       \
    inline C &C::operator++() { return *this = *this + 1; }                                                       \
    inline C &C::operator--() { return *this = *this - 1; }                                                       \
    inline bvn_Val C::operator++(int) {                                                                           \
        bvn_Val old = +*this;                                                                                     \
        *this = *this + 1;                                                                                        \
        return old;                                                                                               \
    }                                                                                                             \
    inline bvn_Val C::operator--(int) {                                                                           \
        bvn_Val old = +*this;                                                                                     \
        *this = *this - 1;                                                                                        \
        return old;                                                                                               \
    }
BVN_STEPS(bvn_Fixed)
BVN_STEPS(bvn_Int)
BVN_STEPS(bvn_UInt)
#undef BVN_STEPS
#undef BVN_COMPOUND

/* ---- the struct pair table and the calls of the inserted statements -------- */

/* Converts to any object pointer and, for structs, to a reference, so that
 * both (struct S *)_BVNSIM_SttGetAddr(p) and (struct S)_BVNSIM_SttGetAddr(p)
 * compile. */
struct bvn_Addr {
    void *_bvn_p;
    template <class T> operator T *() const { return (T *)_bvn_p; }
    template <class T, typename bvn_enable_if<__is_class(T), int>::type = 0> operator T &() const {
        return *(T *)_bvn_p;
    }
};

/* A local variable of the test bench whose data a target call reads before
 * the bench may have written it (an output array) starts at 0, not with
 * stack garbage: its C value is indeterminate, and garbage would reach the
 * converted copies and the observed ranges. */
template <class T> inline void _BVNSIM_Clear(T &x) { __builtin_memset((void *)&x, 0, sizeof x); }

/* The replay of a target's recorded calls: nonzero when the recorded data at
 * a call's entry differs from what the previous call was recorded to leave. */
inline int _BVNSIM_Changed(const void *now, const void *left, size_t n) { return __builtin_memcmp(now, left, n) != 0; }

void _BVNSIM_SttPush();
void _BVNSIM_SttPop();
void _BVNSIM_SttSetAddr(void *obj, void *shadow);
bvn_Addr _BVNSIM_SttGetAddr(void *obj);
void __bvnsim_calcResultVar(int varNo, int rnd);

void _BVNSIM_debug_exp(int op, const char *target, const char *operand, const char *file, int line);
void _BVNSIM_debug_exp(int op, const char *target, const char *left, const char *right, const char *file, int line);
void _BVNSIM_debug_exp(const char *target, const char *cond, const char *left, const char *right, const char *file,
                       int line);
void _BVNSIM_debug_asgn(const char *target, const char *value, const char *file, int line);
void _BVNSIM_debug_call(int after, const char *target, const char *func, const char *file, int line);
void _BVNSIM_debug_var(const bvn_Fixed *p);
void _BVNSIM_debug_var(const bvn_Int *p);
void _BVNSIM_debug_var(const bvn_UInt *p);
void _bvn_rt_debug_plain(const void *p, long double value, int has_value);
template <class T> inline typename bvn_enable_if<bvn_is_arith<T>::value>::type _BVNSIM_debug_var(const T *p) {
    _bvn_rt_debug_plain((const void *)p, (long double)*p, 1);
}
template <class T>
inline typename bvn_enable_if<!bvn_is_arith<T>::value && !bvn_is_bvn<T>::value>::type _BVNSIM_debug_var(const T *p) {
    _bvn_rt_debug_plain((const void *)p, 0, 0);
}

/* ---- math ------------------------------------------------------------------ */
enum {
    BVN_M_FABS,
    BVN_M_POW,
    BVN_M_LDEXP,
    BVN_M_MODF,
    BVN_M_FREXP,
    BVN_M_FMOD,
    BVN_M_SQRT,
    BVN_M_EXP,
    BVN_M_LOG10,
    BVN_M_LOG,
    BVN_M_SIN,
    BVN_M_COS,
    BVN_M_TAN,
    BVN_M_ASIN,
    BVN_M_ACOS,
    BVN_M_ATAN,
    BVN_M_ATAN2,
    BVN_M_SINH,
    BVN_M_COSH,
    BVN_M_TANH,
    BVN_M_FLOOR,
    BVN_M_CEIL
};

inline bvn_Width bvn_width(const bvn_Width &w) { return w; }
inline bvn_Width bvn_width(int bits) {
    bvn_Width w;
    w.bits = bits;
    w.varNo = -1;
    return w;
}

template <class X, class W> inline bvn_Val bvn_math1(int fn, const X &x, const W &fw) {
    bvn_Val r;
    bvn_Opnd a = bvn_opnd(x);
    _bvn_rt_math(&r, 0, fn, &a, 0, bvn_width(fw));
    return r;
}
template <class X, class Y, class W> inline bvn_Val bvn_math2(int fn, const X &x, const Y &y, const W &fw) {
    bvn_Val r;
    bvn_Opnd a = bvn_opnd(x), b = bvn_opnd(y);
    _bvn_rt_math(&r, 0, fn, &a, &b, bvn_width(fw));
    return r;
}

#define BVN_MATH1(NAME, FN)                                                                                        \
    template <class X, class W> inline bvn_Val NAME(const X &x, const W &fw) { return bvn_math1(FN, x, fw); }
#define BVN_MATH2(NAME, FN)                                                                                        \
    template <class X, class Y, class W> inline bvn_Val NAME(const X &x, const Y &y, const W &fw) {              \
        return bvn_math2(FN, x, y, fw);                                                                           \
    }
BVN_MATH1(bvnMath_fabs, BVN_M_FABS)
BVN_MATH2(bvnMath_pow, BVN_M_POW)
BVN_MATH2(bvnMath_ldexp, BVN_M_LDEXP)
BVN_MATH2(bvnMath_fmod, BVN_M_FMOD)
BVN_MATH1(bvnMath_sqrt, BVN_M_SQRT)
BVN_MATH1(bvnMath_exp, BVN_M_EXP)
BVN_MATH1(bvnMath_log10, BVN_M_LOG10)
BVN_MATH1(bvnMath_log, BVN_M_LOG)
BVN_MATH1(bvnMath_sin, BVN_M_SIN)
BVN_MATH1(bvnMath_cos, BVN_M_COS)
BVN_MATH1(bvnMath_asin, BVN_M_ASIN)
BVN_MATH1(bvnMath_acos, BVN_M_ACOS)
BVN_MATH1(bvnMath_atan, BVN_M_ATAN)
BVN_MATH2(bvnMath_atan2, BVN_M_ATAN2)
BVN_MATH1(bvnMath_sinh, BVN_M_SINH)
BVN_MATH1(bvnMath_cosh, BVN_M_COSH)
BVN_MATH1(bvnMath_tanh, BVN_M_TANH)
BVN_MATH1(bvnMath_floor, BVN_M_FLOOR)
BVN_MATH1(bvnMath_ceil, BVN_M_CEIL)
#undef BVN_MATH1
#undef BVN_MATH2

/* tan takes the integer width too (first) */
template <class X, class IW, class FW> inline bvn_Val bvnMath_tan(const X &x, const IW &, const FW &fw) {
    return bvn_math1(BVN_M_TAN, x, fw);
}

/* The second results of modf (the integer part) and frexp (the exponent) go
 * through the pointer: an object is assigned lane by lane, a plain variable
 * takes the simulated value. */
inline void bvn_store_second(bvn_Fixed *p, const bvn_Val &v) { *p = v; }
inline void bvn_store_second(bvn_Int *p, const bvn_Val &v) { *p = v; }
inline void bvn_store_second(bvn_UInt *p, const bvn_Val &v) { *p = v; }
template <class T> inline typename bvn_enable_if<bvn_is_arith<T>::value>::type bvn_store_second(T *p, const bvn_Val &v) {
    *p = (T)v;
}

template <class X, class P, class W> inline bvn_Val bvn_math_second(int fn, const X &x, P *p, const W &fw) {
    bvn_Val r, second;
    bvn_Opnd a = bvn_opnd(x);
    _bvn_rt_math(&r, &second, fn, &a, 0, bvn_width(fw));
    bvn_store_second(p, second);
    return r;
}
template <class X, class P, class W> inline bvn_Val bvnMath_modf(const X &x, P *ip, const W &fw) {
    return bvn_math_second(BVN_M_MODF, x, ip, fw);
}
template <class X, class P, class W> inline bvn_Val bvnMath_frexp(const X &x, P *ep, const W &fw) {
    return bvn_math_second(BVN_M_FREXP, x, ep, fw);
}

#endif /* BVNSIM2_H */
