// Test-only stand-in for the simulation run-time header: the three classes
// hold a plain value and convert from and to the C types, so a retyped
// design compiles and, without bind calls, computes as the original does.
#ifndef BVNSIM2_TEST_STUB_H
#define BVNSIM2_TEST_STUB_H

#include <stdio.h>

template <typename T> class bvn_TestValue {
public:
    bvn_TestValue() : v_(0) {}
    bvn_TestValue(double x) : v_(static_cast<T>(x)) {}
    bvn_TestValue(long double x) : v_(static_cast<T>(x)) {}
    bvn_TestValue(float x) : v_(static_cast<T>(x)) {}
    bvn_TestValue(int x) : v_(static_cast<T>(x)) {}
    bvn_TestValue(unsigned x) : v_(static_cast<T>(x)) {}
    bvn_TestValue(long x) : v_(static_cast<T>(x)) {}
    bvn_TestValue(unsigned long x) : v_(static_cast<T>(x)) {}
    bvn_TestValue(long long x) : v_(static_cast<T>(x)) {}
    bvn_TestValue(unsigned long long x) : v_(static_cast<T>(x)) {}
    template <typename U> bvn_TestValue(const bvn_TestValue<U> &o) : v_(static_cast<T>(static_cast<U>(o))) {}
    operator T() const { return v_; }
    bvn_TestValue &operator++() { ++v_; return *this; }
    bvn_TestValue operator++(int) { bvn_TestValue old = *this; ++v_; return old; }
    bvn_TestValue &operator--() { --v_; return *this; }
    bvn_TestValue operator--(int) { bvn_TestValue old = *this; --v_; return old; }
    // The test bench's calls, without effect.
    template <typename... A> void bind(A...) {}
    void ToShadowData(int) {}
    void FromShadowData(int) {}

private:
    T v_;
};

typedef bvn_TestValue<double> bvn_Fixed;
typedef bvn_TestValue<long long> bvn_Int;
typedef bvn_TestValue<unsigned long long> bvn_UInt;

extern int __bvnsim_error;
inline void _BVNSIM_SttPop() {}
inline void _BVNSIM_SttSetAddr(void *, void *) {}
#define _BVNSIM_EVFUNC_HOOK 1
#define evFunc_$rate _BVNSIM_evFunc_rate
#define evFunc_$add _BVNSIM_evFunc_add
inline int _BVNSIM_evFunc_rate(double, double, double) { return 0; }
inline int _BVNSIM_evFunc_add(double, double, double) { return 0; }

#endif
