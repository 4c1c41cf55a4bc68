// The bit-size error file: the variables and the multiplications and
// divisions whose fixed-point error broke the constraints of a failed
// bit-size simulation, and its reader.
#pragma once

#include <string>
#include <vector>

// One "$var" line.
struct BitErrorVariable {
    int index = 0;         // among the "$var" lines of the file, from 0
    int group_key = 0;     // the ninth field
    std::string name;      // a dotted path for a struct member
    std::string file;
    bool has_function = false; // "$" and "-" mean none
    std::string function;
};

struct BitErrorOperand {
    std::string name;
    int integer_bits = 0;
    int fraction_bits = 0;
    std::string word; // "-" for none
};

// One "$exp" line.
struct BitErrorExpression {
    int index = 0; // among the "$exp" lines of the file, from 0
    int kind = 0;  // 0 mul, 1 div
    BitErrorOperand operands[3]; // the target, the left and the right operand
};

// A match of erep_find_variable: the record and the first record of its group.
struct BitErrorMatch {
    const BitErrorVariable *variable = nullptr;
    const BitErrorVariable *group_first = nullptr;
};

// Reads the file into the tables; 0, or -1 after printing why. Records read
// before a syntax error stay until erep_free_bit_errors.
int erep_read_bit_errors(const char *path);

// The first record, over the groups newest first and each group in file
// order, with that name and file and that function (none matches none).
// Nothing for a null name or file.
BitErrorMatch erep_find_variable(const char *name, const char *file, const char *function);

// The newest expression whose operand at `position` (1 left, 2 right, any
// other the target) is named `name`; null when none.
const BitErrorExpression *erep_find_expression(int position, const char *name);

void erep_free_bit_errors();

// What the reader holds, for the tests: the records in file order and the
// groups newest first, each as its members' indexes in order.
int erep_variable_count();
const BitErrorVariable *erep_variable_at(int index);
int erep_expression_count();
const BitErrorExpression *erep_expression_at(int index);
std::vector<std::vector<int>> erep_group_indexes();
