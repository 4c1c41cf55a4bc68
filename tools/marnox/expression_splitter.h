// Statement splitting: the rules that leave every operation of a converted
// function with at most one assignment and plain operands, and move the
// side effects of conditions, loop parts and return values in front of
// their statements.
//
// Operations pulled out of an operation list go to the pending list, which
// becomes the rebuilt list: each stands in front of the operation it came
// from, in the order it was made.
//
// Operands that C evaluates only under a condition (the right operand of
// && and ||, the branches of ?:) are left where they are, whole: pulling a
// call, an assignment or an increment (or a division, or a read through a
// pointer) out of them would run it every time.
#pragma once

#include <cstdint>

#include "cdfg.h"

class ExpressionSplitter {
public:
    explicit ExpressionSplitter(CdfgGraph *g) : g(g) {}

    // The whole body of one converted function.
    void split_function(int32_t function);

private:
    CdfgGraph *g;
    int32_t pending_first_ = 0;
    int32_t pending_last_ = 0;
    // The declaration of the last temporary that saved a variable's old
    // value (x++ used as a value), until a rule reads it.
    int32_t old_value_ = 0;

    // ---- Statements ----------------------------------------------------------------
    void walk(int32_t first, int32_t owner);
    int32_t rebuild(int32_t list, bool condition, bool keep_last, bool postfix_last);
    void top(int32_t operation, bool condition, bool keep, bool postfix);
    void top_operation(int32_t operation, int32_t o, bool keep, bool postfix);
    void top_cast(int32_t operation, int32_t cast, bool condition);

    // ---- Conditions, loops and return values ---------------------------------------------
    struct Chosen {
        int32_t condition; // the operation list left as the condition
        int32_t pulled;    // the operations moved out of it (a list), or 0
    };
    Chosen rebuild_condition(int32_t list, bool may_keep);
    Chosen choose_condition(int32_t rebuilt);
    void split_condition(int32_t statement, int32_t attr, int32_t owner);
    void split_return(int32_t statement, int32_t owner);
    void split_loop(int32_t loop, int32_t owner);
    void place_before_tests(int32_t loop, int32_t owner, int32_t pulled);
    void copy_before_continues(int32_t first, int32_t owner, int32_t pulled, int32_t position);

    // ---- Expression rules ------------------------------------------------------------
    void append_pending(int32_t operation);
    // t = value for a new temporary of the type of `type_of`: the edge, with
    // the temporary's declaration in *decl.
    int32_t temporary_assignment(int32_t value, int32_t type_of, int32_t position, bool cast, int32_t *decl);
    // The same as a new operation on the pending list; returns the declaration.
    int32_t assign_temporary(int32_t value, int32_t type_of, int32_t position, bool cast);
    int32_t take_old_value();
    int32_t source(int32_t node);
    void destination(int32_t edge);
    void assignment_run(int32_t first_edge);
    void indices(int32_t port);
    void operands(int32_t o);
    int32_t value(int32_t node);
    int32_t cast_value(int32_t cast);
    void arguments(int32_t call);
    int32_t used_assignment(int32_t edge);
    int32_t rewrite(int32_t o, bool save_old);
    // What a cast temporary is assigned: the cast, or only its expression.
    int32_t cast_source(int32_t cast);
};
