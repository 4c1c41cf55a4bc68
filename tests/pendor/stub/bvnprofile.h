// Test stand-in for the profiling run-time header, for building pendor's
// programs where the run-time library is not installed. Bound shadows read
// and write their plain variables, so a program computes what the design
// computes; nothing is recorded (no profile, no block counts, no watch
// files), and heap shadow blocks are not followed.
#ifndef BVNPROFILE_H
#define BVNPROFILE_H
#ifndef __cplusplus
#error "bvnprofile.h is for the C++ profiling stage"
#endif
#ifndef _Bool
#define _Bool bool
#endif
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <type_traits>

namespace kolmar {

enum Store : unsigned char { S_NONE, S_I8, S_U8, S_I16, S_U16, S_I32, S_U32, S_I64, S_U64, S_F32, S_F64, S_F80, S_BOOL };

template <class P> constexpr Store store_of() {
    if (std::is_same<P, bool>::value) return S_BOOL;
    if (std::is_floating_point<P>::value) return sizeof(P) == 4 ? S_F32 : sizeof(P) == 8 ? S_F64 : S_F80;
    bool s = std::is_signed<P>::value;
    switch (sizeof(P)) {
    case 1: return s ? S_I8 : S_U8;
    case 2: return s ? S_I16 : S_U16;
    case 4: return s ? S_I32 : S_U32;
    default: return s ? S_I64 : S_U64;
    }
}

template <class T> T load(const void *p, Store s) {
    switch (s) {
    case S_I8: return (T) * (const signed char *)p;
    case S_U8: return (T) * (const unsigned char *)p;
    case S_I16: return (T) * (const short *)p;
    case S_U16: return (T) * (const unsigned short *)p;
    case S_I32: return (T) * (const int *)p;
    case S_U32: return (T) * (const unsigned *)p;
    case S_I64: return (T) * (const long long *)p;
    case S_U64: return (T) * (const unsigned long long *)p;
    case S_F32: return (T) * (const float *)p;
    case S_F64: return (T) * (const double *)p;
    case S_F80: return (T) * (const long double *)p;
    case S_BOOL: return (T) * (const bool *)p;
    default: return T();
    }
}

template <class T> void store(void *p, Store s, T v) {
    switch (s) {
    case S_I8: *(signed char *)p = (signed char)v; break;
    case S_U8: *(unsigned char *)p = (unsigned char)v; break;
    case S_I16: *(short *)p = (short)v; break;
    case S_U16: *(unsigned short *)p = (unsigned short)v; break;
    case S_I32: *(int *)p = (int)v; break;
    case S_U32: *(unsigned *)p = (unsigned)v; break;
    case S_I64: *(long long *)p = (long long)v; break;
    case S_U64: *(unsigned long long *)p = (unsigned long long)v; break;
    case S_F32: *(float *)p = (float)v; break;
    case S_F64: *(double *)p = (double)v; break;
    case S_F80: *(long double *)p = (long double)v; break;
    case S_BOOL: *(bool *)p = v != 0; break;
    default: break;
    }
}

// Column 8 (element count) of qel_work/unitinfo.lst for the unit.
inline int unit_count(int unit) {
    static int counts[4096];
    static bool read = false;
    if (!read) {
        read = true;
        if (FILE *f = fopen("qel_work/unitinfo.lst", "r")) {
            char line[1024];
            while (fgets(line, sizeof line, f)) {
                int id = 0, count = 0;
                char file[256], fn[256], name[256], kind[64], sign[8];
                int l = 0;
                if (sscanf(line, "%d %255s %255s %255s %d %63s %7s %d", &id, file, fn, name, &l, kind, sign, &count) ==
                        8 &&
                    id >= 0 && id < 4096)
                    counts[id] = count;
            }
            fclose(f);
        }
    }
    return unit >= 0 && unit < 4096 && counts[unit] > 0 ? counts[unit] : 1;
}

template <class T> class Num {
public:
    Num() = default;
    Num(const Num &o) : p_(0), v_(o.get()), s_(S_NONE) {}
    template <class U, class = typename std::enable_if<std::is_arithmetic<U>::value>::type>
    Num(U x) : p_(0), v_((T)x), s_(S_NONE) {}
    template <class U, class = typename std::enable_if<(sizeof(U) < sizeof(T) ||
                                                        (std::is_floating_point<T>::value &&
                                                         !std::is_floating_point<U>::value))>::type>
    Num(const Num<U> &o) : p_(0), v_((T)o.get()), s_(S_NONE) {}

    operator T() const { return get(); }
    Num &operator=(const Num &o) {
        set(o.get());
        return *this;
    }
    template <class U, class = typename std::enable_if<std::is_arithmetic<U>::value>::type> Num &operator=(U x) {
        set((T)x);
        return *this;
    }
    template <class U> Num &operator=(const Num<U> &o) {
        set((T)o.get());
        return *this;
    }
#define KOLMAR_COMPOUND(op)                                                                                            \
    template <class U> Num &operator op##=(const U &x) {                                                               \
        T v = get();                                                                                                   \
        v op## = x;                                                                                                    \
        set(v);                                                                                                        \
        return *this;                                                                                                  \
    }
    KOLMAR_COMPOUND(+)
    KOLMAR_COMPOUND(-)
    KOLMAR_COMPOUND(*)
    KOLMAR_COMPOUND(/)
#undef KOLMAR_COMPOUND
    Num &operator++() { return *this += 1; }
    Num &operator--() { return *this -= 1; }
    T operator++(int) {
        T old = get();
        set(old + 1);
        return old;
    }
    T operator--(int) {
        T old = get();
        set(old - 1);
        return old;
    }

    typename std::conditional<std::is_same<T, float>::value, double, T>::type data() const { return get(); }
    T *c_addr() { return p_ ? (T *)p_ : &v_; }

    template <class P> void bind(int unit, P *addr, int mode) {
        typedef typename std::remove_cv<typename std::remove_all_extents<P>::type>::type E;
        E *base = (E *)(addr);
        if (!base) return;
        int n = unit_count(unit);
        for (int k = 0; k < n; ++k) {
            Num &e = this[k];
            e.p_ = base + k;
            e.s_ = store_of<E>();
            if (mode == 2) store<T>(e.p_, e.s_, e.v_);
        }
    }
    void rec(int) {}
    template <class P> void verify(int, P *) {}

    T get() const { return p_ ? load<T>(p_, s_) : v_; }
    void set(T v) {
        if (p_)
            store<T>(p_, s_, v);
        else
            v_ = v;
    }

private:
    void *p_;
    T v_;
    Store s_;
};

class Raw {
public:
    Raw() = default;
    Raw(const Raw &) : plain_(0) {}
    Raw &operator=(const Raw &) { return *this; }
    void mmap(const void *a) { plain_ = (void *)a; }

private:
    void *plain_;
};

} // namespace kolmar

typedef kolmar::Num<char> PFL_C;
typedef kolmar::Num<unsigned char> PFL_UC;
typedef kolmar::Num<short> PFL_S;
typedef kolmar::Num<unsigned short> PFL_US;
typedef kolmar::Num<int> PFL_I;
typedef kolmar::Num<unsigned int> PFL_UI;
typedef kolmar::Num<long long> PFL_L;
typedef kolmar::Num<unsigned long long> PFL_UL;
typedef kolmar::Num<float> PFL_F;
typedef kolmar::Num<double> PFL_D;
typedef kolmar::Raw __PFL_RAW;

inline void __PFL_LOOP(int) {}
inline void __PFL_LOOP_CNT(int) {}
inline void __PFL_BLOCK(int) {}
inline void __PFL_WATCH_ON(int, const char *) {}
inline void __PFL_WATCH_OFF() {}
inline int __PFL_ISNOT_OVERFLOWED() { return 1; }
template <class A, class B> void __PFL_VAR_C_ADDR(A **a, B *b) { *a = reinterpret_cast<A *>(b); }
template <class S, class P> void __PFL_MAP_ADDR(S *, P *) {}
template <class P, class S> void __PFL_GET_ADDR(P *, S *&sh) { sh = 0; }

template <class R> int __PFL_START(R (*f)(), int, char **) {
    if constexpr (std::is_void<R>::value) {
        f();
        return 0;
    } else {
        return (int)f();
    }
}
template <class R, class A, class B> int __PFL_START(R (*f)(A, B), int argc, char **argv) {
    if constexpr (std::is_void<R>::value) {
        f((A)argc, reinterpret_cast<B>(argv));
        return 0;
    } else {
        return (int)f((A)argc, reinterpret_cast<B>(argv));
    }
}
template <class R, class A, class B, class C> int __PFL_START(R (*f)(A, B, C), int argc, char **argv) {
    extern char **environ;
    if constexpr (std::is_void<R>::value) {
        f((A)argc, reinterpret_cast<B>(argv), reinterpret_cast<C>(environ));
        return 0;
    } else {
        return (int)f((A)argc, reinterpret_cast<B>(argv), reinterpret_cast<C>(environ));
    }
}

#endif
