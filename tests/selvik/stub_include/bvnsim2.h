// Test-only stand-in for the simulation run-time header as the test bench of
// selvik uses it: one value class with the shadow transfers and binds as
// no-ops, the error variable and the stack pop, so that the written program
// passes the C++ compiler.
#ifndef BVNSIM2_SELVIK_STUB_H
#define BVNSIM2_SELVIK_STUB_H

extern int __bvnsim_error;
void _BVNSIM_SttPush();
void _BVNSIM_SttPop();

template <typename T> struct bvn_StubValue {
    T v;
    bvn_StubValue() : v(0) {}
    template <typename U> bvn_StubValue(U x) : v(static_cast<T>(x)) {}
    template <typename U> bvn_StubValue(const bvn_StubValue<U> &o) : v(static_cast<T>(o.v)) {}
    operator T() const { return v; }
    bvn_StubValue &operator++() { return ++v, *this; }
    bvn_StubValue operator++(int) { bvn_StubValue old = *this; ++v; return old; }
    bvn_StubValue &operator--() { return --v, *this; }
    bvn_StubValue operator--(int) { bvn_StubValue old = *this; --v; return old; }
    void FromShadowData(int) {}
    void ToShadowData(int) {}
    template <typename... A> void bind(A...) {}
};

typedef bvn_StubValue<double> bvn_Fixed;
typedef bvn_StubValue<long long> bvn_Int;
typedef bvn_StubValue<unsigned long long> bvn_UInt;

#endif
