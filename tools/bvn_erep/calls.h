// Building the error-report calls and putting them into the program: the
// operand descriptions, the library's type and operator codes, the call
// nodes and their insertion into operation and statement lists.
#pragma once

#include <cstdint>
#include <string>

#include "cdfg.h"

// One operand or destination as the library sees it.
struct ErepOperand {
    bool empty = false;                  // the absent second operand
    int kind = 0;                        // 0 variable, 1 constant, 2 call, 3 conditional
    int32_t valtype = DECL_VALTYPE_INT;  // DECL_VALTYPE_*
    int32_t node = 0;                    // the node whose copy is the value
};

// The node described: a port by its innermost member's declaration, a
// constant by its literal, a call as an int; any other node keeps the start
// kind and an int type.
ErepOperand erep_describe(CdfgGraph *graph, int32_t node, int start_kind = 0);
ErepOperand erep_empty_operand();

// The library's codes.
int erep_type_code(int32_t valtype);
int erep_operator_code(int32_t operation_type);

// A port kind the descriptions take as a variable.
bool erep_is_variable_port(int32_t kind);

// A text as the body of a C string literal: backslashes and double quotes
// escaped.
std::string erep_c_text(const char *text);

// A call statement under construction: the arguments in order, then the
// DFG_MANAGE_OPERATION that holds the call.
class ErepCall {
public:
    ErepCall(CdfgGraph *graph, const char *name, int32_t position);
    ErepCall &number(int value);
    ErepCall &text(const char *value);
    ErepCall &value(const ErepOperand &operand);
    // The operand's kind code, type code and value.
    ErepCall &operand(const ErepOperand &operand);
    // The destination's type code and value.
    ErepCall &destination(const ErepOperand &operand);
    int32_t statement();

private:
    void argument(int32_t value_node);

    CdfgGraph *graph_;
    int32_t position_;
    int32_t call_;
    int32_t last_argument_ = 0;
};

// Links a new statement operation into the operation list of `operation`:
// in front of it (becoming the first of the list when it was) or behind it.
void erep_insert_before(CdfgGraph *graph, int32_t operation, int32_t added);
void erep_insert_after(CdfgGraph *graph, int32_t operation, int32_t added);

// Wraps a call operation in a datapath statement and puts that in front of
// the statement `before` in its statement chain.
void erep_insert_statement_before(CdfgGraph *graph, int32_t before, int32_t operation);
