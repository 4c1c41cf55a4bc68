// Values of C literals and the operations on them, in the system's widths
// (int and long 32 bits, long long 64 bits, float and double IEEE, long
// double the host's extended type), printed back as C literal text.
//
// A printed result is always a literal of the same C type and value as the
// computed result; when no literal text can say that (the most negative
// signed value, a floating value the text does not give back exactly, an
// infinity), the operation is not folded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The C type of a literal operand or of a computation.
enum class FoldType { Int, UInt, Long, ULong, LLong, ULLong, Float, Double, LDouble };

// The type of a literal from its value type code and signedness (as the
// literal typing gives them); any other value type is an int.
FoldType fold_type_of(int32_t valtype, int32_t sign);

// The base code of a literal text: 4 for "0x"/"0X", 2 for a leading 0 (the
// text 0 included), else 3; 3 for no text.
int32_t cfold_text_base(const char *text);
// The base code of a two-operand integer result: hexadecimal over octal over
// decimal.
int32_t cfold_merge_base(int32_t left, int32_t right);

// One literal operand: its type and its text.
struct FoldOperand {
    FoldType type;
    const char *text;
};

// A folded result: the literal text, the low 32 bits of an integer result as
// a signed int (a floating result truncated toward zero, saturated), the
// base code, and whether a division or remainder by zero gave it.
struct FoldResult {
    std::string text;
    int32_t int_value = 0;
    int32_t base = 3;
    bool divided_by_zero = false;
};

// -, ~ and ! on one operand. Nothing when the operator is not folded for the
// type or the operand text holds no number of its type.
std::optional<FoldResult> fold_unary_value(int32_t op, const FoldOperand &operand);
// The operators CALC_Mul to CALC_Xor on two operands.
std::optional<FoldResult> fold_pair_value(int32_t op, const FoldOperand &left, const FoldOperand &right);
