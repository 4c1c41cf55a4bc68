// Every text ostrin prints, in one place. All go to standard output.
#pragma once

namespace msg {
// The single %s takes the program name; the percent-free rest is fixed text.
inline constexpr char kUsage[] = "usage %s -ic <input_cdfg> -oc <output_cdfg> [-stdmath] <-rnd t|e|r> <-ovf s|i>.\n";
inline constexpr char kOvfOption[] = "Error : -ovf option\n";
inline constexpr char kPrefixOption[] = "Error : -prefix option\n";
// A bare prefix with no conversion and no newline, so the text printed after it has to finish the
// line.
inline constexpr char kWarning[] = "warning: ";
// Has no newline of its own, so the line must be ended separately.
inline constexpr char kOverflowed[] = "found overflowed variable '%s' in 'result.pfl'.";
inline constexpr char kWidthModeRecord[] =
    "error: %s:%d: '%s' has a width mode, which the ANSI-C output does not take.\n";
inline constexpr char kCannotWrite[] = "error: can not write '%s'.\n";
inline constexpr char kMathFileMissing[] = "error: can not read '%s' for the math header.\n";
inline constexpr char kMathArgument[] =
    "error: %s:%d: argument %d of the call of '%s' is neither a variable nor a constant.\n";
// The name comes before the count here, while kMathNoFormat takes the argument number first;
// swapping a %s and a %d argument is undefined behaviour in printf.
inline constexpr char kMathArgumentCount[] = "error: %s:%d: '%s' takes %d argument(s).\n";
inline constexpr char kMathNoFormat[] = "error: %s:%d: no format for argument %d of the call of '%s'.\n";
inline constexpr char kModelFailed[] = "error: can not build the fixed-point form of '%s' in '%s'.\n";
// Clamping goes to the extreme of the value's sign: 3.0 with 30 fraction bits scales to
// 3221225472, above the int32_t maximum of 2147483647.
inline constexpr char kConstantClamped[] =
    "warning: constant '%s' does not fit its fixed-point format; the nearest value is used.\n";
// Like kOverflowed, this leaves the line open.
inline constexpr char kUnusedVariable[] = "unused variable '%s'.";
inline constexpr char kNoPointerTarget[] = "error: no format for the target of pointer '%s' in '%s'.\n";
inline constexpr char kNoRecord[] = "error: no format for '%s' in '%s'.\n";
inline constexpr char kInitializerFailed[] = "error: can not convert the initialiser of '%s' in '%s'.\n";
inline constexpr char kReturnCopyFailed[] = "error: can not convert the returned value of '%s'.\n";
inline constexpr char kModuleCallFailed[] = "error: %s:%d: can not convert the module call of '%s'.\n";
// Both names are strings, so the compiler can't catch a swap: the array goes first, then the
// function.
inline constexpr char kWholeArrayArgument[] =
    "error: %s:%d: can not pass the whole array '%s' to the library function '%s'.\n";
inline constexpr char kConversionFailed[] = "error: %s:%d: can not convert this statement of '%s'.\n";
inline constexpr char kUnlistedConstant[] =
    "warning: constant '%s' has no simulated format; it gets a full-width format.\n";
inline constexpr char kNoTargetRecord[] =
    "warning: no format for '%s' in '%s'; the assignment stays unconverted.\n";
} // namespace msg
