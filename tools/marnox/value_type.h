// The type a temporary must be declared with so that it holds an
// expression's value unchanged.
//
// The shared expression typing gives every floating mix double, which on
// this target (x87 arithmetic, which keeps float products and sums in
// extended precision) holds at least what the original expression keeps;
// a float temporary would round where the original does not. Where the
// shared typing falls back to int for a value that is not an int (string
// literals, sizeof, the difference of two pointers, a `?:` of void calls),
// a temporary of that type would change the result, so those are typed here;
// so is a pointer to const or volatile data, which the shared typing does not
// carry.
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "cdfg_temps.h"

struct ValueType {
    ExprType type;
    // The value points at a string literal or at const data: the temporary
    // is a pointer to const, as C++ (the later stages' language) requires.
    bool const_pointee = false;
    // The value points at volatile data: the temporary keeps the qualifier.
    bool volatile_pointee = false;
    // The value is void (a `?:` whose branches call void functions): no
    // temporary can hold it.
    bool is_void = false;
};

ValueType elab_value_type(CdfgGraph *g, int32_t node);

// An ordinary or cast temporary declared in the current scope with the
// value's type; the position node gives its source position.
int32_t elab_make_temporary(CdfgGraph *g, int32_t position, const ValueType &type, bool cast);
