// The code-to-text tables every writer uses. A code outside a table gives the
// empty text, which the writers never write.
#include "gastor.h"

// Turns numeric codes of the graph into C words and operator signs by plain lookups without shared
// state. The results are string literals, so a caller may keep the pointers but must not free or
// change them. gas_word skips an empty text together with its trailing blank, so an unknown code
// leaves no gap.
const char *gas_valtype_name(int32_t code) {
    switch (code) {
    case 1: return "void";
    case 2: return "char";
    case 3: return "short";
    case 4: return "int";
    case 5: return "long";
    case 6: return "long long";
    case 7: return "_Bool";
    case 8: return "float";
    case 9: return "double";
    case 10: return "struct";
    case 11: return "long double";
    default: return "";
    }
}

// Only 2 gives a word; with any other code the type is written without a sign word.
const char *gas_sign_name(int32_t code) { return code == 2 ? "unsigned" : ""; }

const char *gas_qualifier_name(int32_t code) {
    switch (code) {
    case 1: return "const";
    case 2: return "volatile";
    case 3: return "inline";
    default: return "";
    }
}

// The table also yields "struct" and "#define", which are no storage classes in C, so a caller
// cannot put every result in front of a declaration.
const char *gas_storage_name(int32_t code) {
    switch (code) {
    case 1: return "auto";
    case 2: return "register";
    case 3: return "extern";
    case 4: return "static";
    case 5: return "typedef";
    case 6: return "struct";
    case 7: return "#define";
    default: return "";
    }
}

// Unary and binary forms share a text, as CALC_Plus and CALC_Add both give "+", so the code cannot
// be recovered from it.
const char *gas_operator_text(int32_t code) {
    switch (code) {
    case CALC_Plus: return "+";
    case CALC_Minus: return "-";
    case CALC_Not: return "!";
    case CALC_BitNot: return "~";
    case CALC_Mul: return "*";
    case CALC_Div: return "/";
    case CALC_Mod: return "%";
    case CALC_Add: return "+";
    case CALC_Sub: return "-";
    case CALC_RightShift: return ">>";
    case CALC_LeftShift: return "<<";
    case CALC_Les: return "<";
    case CALC_LesEq: return "<=";
    case CALC_Gre: return ">";
    case CALC_GreEq: return ">=";
    case CALC_Eq: return "==";
    case CALC_NotEq: return "!=";
    case CALC_LogAnd: return "&&";
    case CALC_LogOr: return "||";
    case CALC_And: return "&";
    case CALC_Or: return "|";
    case CALC_Xor: return "^";
    // Only the first sign of the conditional operator; the ":" has to come from the caller.
    case CALC_LogCond: return "?";
    case CALC_MulEqu: return "*=";
    case CALC_DivEqu: return "/=";
    case CALC_ModEqu: return "%=";
    case CALC_AddEqu: return "+=";
    case CALC_SubEqu: return "-=";
    case CALC_RShiftEqu: return ">>=";
    case CALC_LShiftEqu: return "<<=";
    case CALC_AndEqu: return "&=";
    case CALC_OrEqu: return "|=";
    case CALC_XorEqu: return "^=";
    // Both positions give the same sign, so the caller must use the code to place it before or
    // after the operand.
    case CALC_PInc:
    case CALC_IncP: return "++";
    case CALC_PDec:
    case CALC_DeclP: return "--";
    default: return "";
    }
}
