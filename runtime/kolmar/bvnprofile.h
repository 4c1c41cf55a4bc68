/* The profiling run-time as the instrumented design sees it: the shadow
 * classes PFL_*, __PFL_RAW and the __PFL_* hooks.
 *
 * A shadow element stands beside one plain variable (or element) of the
 * design. Once bound it holds the plain variable's address and reads and
 * writes go there, so plain code, library calls handed plain addresses and
 * the shadow never disagree; every value read or written through a bound
 * element is a sample of its unit. An unbound element holds a value of its
 * own (by-value parameters, returned values, constants wrapped for ?:).
 *
 * A value the program never wrote is no sample: an element bound without a
 * value (a variable declared without initialiser, a return variable, an
 * output port) is unset until something writes it, and a copy of an unset
 * value (a struct assigned before all its members were set) leaves its
 * target unset. Reading an unset element samples nothing. Plain code may
 * write the variable behind the shadow's back (a library call handed its
 * address), so an unset element remembers the value it was bound to and
 * counts as written as soon as the plain variable holds another.
 *
 * The classes are trivially default-constructible and destructible, so a
 * jump over a shadow declaration stays well-formed, and a static shadow
 * starts out zero: unbound, without a unit.
 */
#ifndef BVNPROFILE_H
#define BVNPROFILE_H

#ifndef __cplusplus
#error "bvnprofile.h is for the C++ profiling stage"
#endif

#ifndef _Bool
#define _Bool bool
#endif

#include <stddef.h>
#include <string.h>

#include <type_traits>

namespace kolmar {

/* Storage kind of a plain variable, as the -m32 program lays it out. */
enum Store : unsigned char {
    S_NONE, S_I8, S_U8, S_I16, S_U16, S_I32, S_U32, S_I64, S_U64, S_F32, S_F64, S_F80, S_BOOL
};

/* Number class of a unit, decided by the shadow class that touches it. */
enum NumClass { C_NONE = 0, C_SINT = 1, C_UINT = 2, C_FLOAT = 3 };

template <class P> constexpr Store store_of() {
    static_assert(std::is_arithmetic<P>::value, "a shadow binds only to a number");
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

template <class T> constexpr NumClass class_of() {
    return std::is_floating_point<T>::value ? C_FLOAT : std::is_signed<T>::value ? C_SINT : C_UINT;
}

inline size_t store_size(Store s) {
    static const unsigned char sizes[] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, sizeof(long double), sizeof(bool)};
    return sizes[s];
}

/* Reads the plain value at p with C's conversion to T (memcpy: the plain
 * variable may be of another type than T, such as long behind PFL_I). */
template <class T> T load(const void *p, Store s) {
#define KOLMAR_LOAD(type)                                                                                              \
    {                                                                                                                  \
        type x;                                                                                                        \
        memcpy(&x, p, sizeof x);                                                                                       \
        return (T)x;                                                                                                   \
    }
    switch (s) {
    case S_I8: KOLMAR_LOAD(signed char)
    case S_U8: KOLMAR_LOAD(unsigned char)
    case S_I16: KOLMAR_LOAD(short)
    case S_U16: KOLMAR_LOAD(unsigned short)
    case S_I32: KOLMAR_LOAD(int)
    case S_U32: KOLMAR_LOAD(unsigned int)
    case S_I64: KOLMAR_LOAD(long long)
    case S_U64: KOLMAR_LOAD(unsigned long long)
    case S_F32: KOLMAR_LOAD(float)
    case S_F64: KOLMAR_LOAD(double)
    case S_F80: KOLMAR_LOAD(long double)
    case S_BOOL: KOLMAR_LOAD(bool)
    default: return T();
    }
#undef KOLMAR_LOAD
}

/* Writes v into the plain variable at p with C's conversion. */
template <class T> void store(void *p, Store s, T v) {
#define KOLMAR_STORE(type)                                                                                             \
    {                                                                                                                  \
        type x = (type)v;                                                                                              \
        memcpy(p, &x, sizeof x);                                                                                       \
        return;                                                                                                        \
    }
    switch (s) {
    case S_I8: KOLMAR_STORE(signed char)
    case S_U8: KOLMAR_STORE(unsigned char)
    case S_I16: KOLMAR_STORE(short)
    case S_U16: KOLMAR_STORE(unsigned short)
    case S_I32: KOLMAR_STORE(int)
    case S_U32: KOLMAR_STORE(unsigned int)
    case S_I64: KOLMAR_STORE(long long)
    case S_U64: KOLMAR_STORE(unsigned long long)
    case S_F32: KOLMAR_STORE(float)
    case S_F64: KOLMAR_STORE(double)
    case S_F80: KOLMAR_STORE(long double)
    case S_BOOL: {
        bool x = v ? true : false;
        memcpy(p, &x, sizeof x);
        return;
    }
    default: return;
    }
#undef KOLMAR_STORE
}

/* The library side (libkolmar). Unit ids are those of qel_work/unitinfo.lst. */
void sample(int unit, int cls, long double v);
/* How many shadow elements a bind starting at self covers (the unit's element
 * count, or up to the end of a shadow block from new[]); also validates the
 * unit (returns its tag: id + 1, or 0 for none) and the mode. */
int bind_plan(int unit, const void *self, size_t self_size, int cls, const void *addr, int *mode, unsigned *tag);
/* Elements a record or verify of the unit covers, and its tag. */
int unit_span(int unit, const void *self, size_t self_size, int cls, unsigned *tag);
/* Appends bytes to the current watch file; false when there is none. */
bool rec_open(int unit);
void rec_write(const void *bytes, size_t n);
void warn_unbound_rec(int unit);
void warn_null_verify(int unit);
size_t heap_map(const void *shadow, size_t elem_size, bool numbers, const void *plain);
void *heap_shadow_of(const void *plain);
void loop_enter(int id);
void loop_iter(int id);
void block_hit(int id);
void watch_on(int n, const char *name);
void watch_off();
int start();
int finish_status(int status);

template <class T> class Num;

/* What converts to and from a shadow like a number: arithmetic types and
 * enumerations. */
template <class U> struct is_value : std::integral_constant<bool, std::is_arithmetic<U>::value || std::is_enum<U>::value> {};

/* Implicit conversion between shadow classes only towards the wider class,
 * so that c ? i$pfl_ : x$pfl_ has one meaning, as in C. */
template <class U> constexpr int rank() {
    return std::is_same<U, char>::value                 ? 1
           : std::is_same<U, unsigned char>::value      ? 2
           : std::is_same<U, short>::value              ? 3
           : std::is_same<U, unsigned short>::value     ? 4
           : std::is_same<U, int>::value                ? 5
           : std::is_same<U, unsigned int>::value       ? 6
           : std::is_same<U, long long>::value          ? 7
           : std::is_same<U, unsigned long long>::value ? 8
           : std::is_same<U, float>::value              ? 9
                                                        : 10;
}

template <class T> struct data_type { typedef T type; };
/* A float handed to a library function arrives as a double, as in C. */
template <> struct data_type<float> { typedef double type; };

template <class T> class Num {
public:
    Num() = default;
    /* Copies (by-value parameters, returned values) carry the value only,
     * and whether it is unset. */
    Num(const Num &o) : p_(0), v_(), u_(o.unset() ? kUnset : 0) { v_ = o.get(); }
    template <class U, typename std::enable_if<is_value<U>::value, int>::type = 0>
    Num(U x) : p_(0), v_((T)x), u_(0) {}
    template <class U, typename std::enable_if<(rank<U>() < rank<T>()), int>::type = 0>
    Num(const Num<U> &o) : p_(0), v_(), u_(o.unset() ? kUnset : 0) {
        v_ = (T)o.get();
    }

    operator T() const { return get(); }

    /* Assignment changes the value, never the binding. */
    Num &operator=(const Num &o) {
        copy_from(o);
        return *this;
    }
    template <class U, typename std::enable_if<is_value<U>::value, int>::type = 0>
    Num &operator=(U x) {
        set((T)x);
        return *this;
    }
    template <class U> Num &operator=(const Num<U> &o) {
        copy_from(o);
        return *this;
    }

#define KOLMAR_COMPOUND(op)                                                                                            \
    template <class U, typename std::enable_if<is_value<U>::value, int>::type = 0>                           \
    Num &operator op##=(U x) {                                                                                         \
        set((T)(get() op x));                                                                                          \
        return *this;                                                                                                  \
    }                                                                                                                  \
    template <class U> Num &operator op##=(const Num<U> &o) {                                                          \
        U x = o.get();                                                                                                 \
        set((T)(get() op x));                                                                                          \
        return *this;                                                                                                  \
    }
    KOLMAR_COMPOUND(+)
    KOLMAR_COMPOUND(-)
    KOLMAR_COMPOUND(*)
    KOLMAR_COMPOUND(/)
    KOLMAR_COMPOUND(%)
    KOLMAR_COMPOUND(&)
    KOLMAR_COMPOUND(|)
    KOLMAR_COMPOUND(^)
    KOLMAR_COMPOUND(<<)
    KOLMAR_COMPOUND(>>)
#undef KOLMAR_COMPOUND

    Num &operator++() {
        set((T)(get() + 1));
        return *this;
    }
    Num &operator--() {
        set((T)(get() - 1));
        return *this;
    }
    T operator++(int) {
        T old = get();
        set((T)(old + 1));
        return old;
    }
    T operator--(int) {
        T old = get();
        set((T)(old - 1));
        return old;
    }

    /* What a library function receives in place of the shadow. */
    typename data_type<T>::type data() const { return get(); }
    /* The plain storage of this element, for library functions that write
     * through a pointer (fread, scanf). */
    T *c_addr() { return p_ ? static_cast<T *>(p_) : &v_; }

    /* Ties this element and the unit's following elements to the plain
     * variable at addr. Mode 0 attaches a variable that holds no value yet
     * (unset); 1 also samples the plain value; 2 first stores the value this
     * element carries (a parameter), which stays unset when it was; 3
     * attaches a port to the caller's data, sampled as the module uses it
     * (what the caller left there may never have been written, or lie
     * beyond the object a pointer reaches). */
    template <class P> void bind(int unit, P *addr, int mode) {
        typedef typename std::remove_cv<typename std::remove_all_extents<P>::type>::type E;
        const Store kind = store_of<E>();
        unsigned tag = 0;
        int n = bind_plan(unit, this, sizeof(Num), class_of<T>(), (const void *)addr, &mode, &tag);
        E *plain = (E *)(addr);
        for (int k = 0; k < n; ++k) {
            Num &e = this[k];
            bool unset = mode == 0;
            if (mode == 2) {
                unset = e.unset();
                store<T>(plain + k, kind, e.p_ ? e.get() : e.v_);
            }
            e.p_ = (void *)(plain + k);
            e.u_ = tag | (unsigned)kind << 24;
            if (unset)
                e.mark_unset();
            else if (mode == 1 || mode == 2)
                e.get();
        }
    }

    /* Appends the values of the unit's elements, from this one on, to the
     * current watch file, each in its plain type. */
    void rec(int unit) {
        unsigned tag = 0;
        int n = unit_span(unit, this, sizeof(Num), class_of<T>(), &tag);
        if (!rec_open(unit)) return;
        for (int k = 0; k < n; ++k) {
            Num &e = this[k];
            if (e.p_) {
                rec_write(e.p_, store_size(e.kind()));
                if (tag && !e.unset()) sample((int)tag - 1, class_of<T>(), (long double)e.get_quiet());
            } else {
                warn_unbound_rec(unit);
                rec_write(&e.v_, sizeof e.v_);
            }
        }
    }

    /* Samples the unit's values at addr. */
    template <class P> void verify(int unit, P *addr) {
        typedef typename std::remove_cv<typename std::remove_all_extents<P>::type>::type E;
        unsigned tag = 0;
        int n = unit_span(unit, this, sizeof(Num), class_of<T>(), &tag);
        if (!addr) {
            warn_null_verify(unit);
            return;
        }
        const E *plain = (const E *)(addr);
        for (int k = 0; k < n && tag; ++k)
            sample((int)tag - 1, class_of<T>(), (long double)load<T>(plain + k, store_of<E>()));
    }

    /* Binds this element to plain storage without a unit (heap blocks). */
    template <class P> void attach(P *addr) {
        p_ = (void *)addr;
        u_ = (unsigned)store_of<typename std::remove_cv<P>::type>() << 24;
    }

    T get() const {
        if (!p_) return v_;
        T v = load<T>(p_, kind());
        if (u_ & kUnset) {
            if (same_bits(v, v_)) return v;
            u_ &= ~kUnset; /* written by plain code */
        }
        if (u_ & kUnitMask) sample((int)(u_ & kUnitMask) - 1, class_of<T>(), (long double)v);
        return v;
    }

    /* True while this element holds no value the program wrote. */
    bool unset() const {
        if (!(u_ & kUnset)) return false;
        return !p_ || same_bits(load<T>(p_, kind()), v_);
    }

private:
    template <class U> friend class Num;

    static const unsigned kUnitMask = 0xffffffu;
    static const unsigned kUnset = 0x80000000u;

    static bool same_bits(T a, T b) { return memcmp(&a, &b, sizeof(T)) == 0; }

    Store kind() const { return (Store)((u_ >> 24) & 0x7fu); }
    T get_quiet() const { return p_ ? load<T>(p_, kind()) : v_; }
    void set(T v) {
        u_ &= ~kUnset;
        if (!p_) {
            v_ = v;
            return;
        }
        store<T>(p_, kind(), v);
        if (u_ & kUnitMask) sample((int)(u_ & kUnitMask) - 1, class_of<T>(), (long double)get_quiet());
    }
    /* From here on the element holds no written value: a bound one
     * remembers what its plain variable holds now. */
    void mark_unset() {
        if (p_) v_ = load<T>(p_, kind());
        u_ |= kUnset;
    }
    /* An unset value copies as unset: the plain variable gets its bits, as C
     * would copy them, and nothing is sampled. */
    template <class U> void copy_from(const Num<U> &o) {
        bool unset = o.unset();
        T v = (T)o.get();
        if (!unset) {
            set(v);
            return;
        }
        if (p_)
            store<T>(p_, kind(), v);
        else
            v_ = v;
        mark_unset();
    }

    void *p_;            /* plain variable, null when unbound */
    T v_;                /* own value when unbound; the value bound to while unset */
    mutable unsigned u_; /* unit id + 1 (low 24 bits, 0: none), storage kind (bits 24-30), unset (bit 31) */
};

/* The last member of every shadow struct: the plain struct's address. */
class Raw {
public:
    Raw() = default;
    Raw(const Raw &) : plain_(0) {}
    /* A struct copy must not re-point the target. */
    Raw &operator=(const Raw &) { return *this; }
    void mmap(const void *plain) { plain_ = const_cast<void *>(plain); }
    void *plain() const { return plain_; }

private:
    void *plain_;
};

/* Heap blocks: one element of a new shadow block is tied to its plain
 * element (numbers) or told where its plain struct lies (structs). */
template <class S> auto map_element(S &s, const void *p, int) -> decltype(s.__pfl_raw.mmap(p), void()) {
    s.__pfl_raw.mmap(p);
}
template <class S> void map_element(S &, const void *, long) {}
template <class T, class P> void map_number(Num<T> *s, P *p) {
    s->attach(p);
}
template <class S, class P> void map_number(S *, P *) {}

template <class S> struct is_num : std::false_type {};
template <class T> struct is_num<Num<T>> : std::true_type {};

template <class R> struct main_result {
    template <class F> static int run(F f) { return (int)f(); }
};
template <> struct main_result<void> {
    template <class F> static int run(F f) {
        f();
        return 0;
    }
};

char **environment();

} /* namespace kolmar */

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

/* Program entry: runs the design's main with what its type takes, then
 * writes the tables. A design's status passes through; a lost table turns
 * success into 1. */
template <class R> inline int __PFL_START(R (*f)(), int, char **) {
    if (kolmar::start() != 0) return 1;
    return kolmar::finish_status(kolmar::main_result<R>::run([&] { return f(); }));
}
template <class R, class A, class B> inline int __PFL_START(R (*f)(A, B), int argc, char **argv) {
    if (kolmar::start() != 0) return 1;
    return kolmar::finish_status(kolmar::main_result<R>::run([&] { return f((A)argc, (B)argv); }));
}
template <class R, class A, class B, class C> inline int __PFL_START(R (*f)(A, B, C), int argc, char **argv) {
    if (kolmar::start() != 0) return 1;
    return kolmar::finish_status(
        kolmar::main_result<R>::run([&] { return f((A)argc, (B)argv, (C)kolmar::environment()); }));
}

inline void __PFL_LOOP(int id) { kolmar::loop_enter(id); }
inline void __PFL_LOOP_CNT(int id) { kolmar::loop_iter(id); }
inline void __PFL_BLOCK(int id) { kolmar::block_hit(id); }
inline void __PFL_WATCH_ON(int n, const char *name) { kolmar::watch_on(n, name); }
inline void __PFL_WATCH_OFF() { kolmar::watch_off(); }
/* Always 1: the guarded module call must run whatever was seen before. */
inline int __PFL_ISNOT_OVERFLOWED() { return 1; }

/* Points a shadow pointer at a target shadow element, or a plain pointer
 * temporary at a target's base; also a row pointer from an element. */
template <class A, class B> inline void __PFL_VAR_C_ADDR(A **a, B *b) { *a = reinterpret_cast<A *>(b); }

/* A new shadow block (from new[]) for the plain block p. */
template <class S, class P> inline void __PFL_MAP_ADDR(S *sh, P *p) {
    size_t n = kolmar::heap_map(sh, sizeof(S), kolmar::is_num<S>::value, (const void *)p);
    if constexpr (!std::is_void<P>::value) {
        if (!p) return;
        for (size_t k = 0; k < n; ++k) {
            kolmar::map_number(sh + k, p + k);
            kolmar::map_element(sh[k], (const void *)(p + k), 0);
        }
    }
}

/* A local variable of the caller whose data a port reads before the
 * program may have written it starts at 0, not with stack garbage (its C
 * value is indeterminate, so 0 changes nothing the program may rely on). */
template <class T> inline void __PFL_CLEAR(T &x) { memset((void *)&x, 0, sizeof x); }

/* The shadow block registered for the plain block p, or null. */
template <class P, class S> inline void __PFL_GET_ADDR(P *p, S *&sh) {
    sh = static_cast<S *>(kolmar::heap_shadow_of((const void *)p));
}

#endif
