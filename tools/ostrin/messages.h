// Every text ostrin prints, in one place. All go to standard output.
#pragma once

namespace msg {
inline constexpr char kUsage[] = "usage %s -ic <input_cdfg> -oc <output_cdfg> [-stdmath] <-rnd t|e|r> <-ovf s|i>.\n";
inline constexpr char kOvfOption[] = "Error : -ovf option\n";
inline constexpr char kPrefixOption[] = "Error : -prefix option\n";
inline constexpr char kWarning[] = "warning: ";
inline constexpr char kOverflowed[] = "found overflowed variable '%s' in 'result.pfl'.";
inline constexpr char kCannotWrite[] = "error: can not write '%s'.\n";
inline constexpr char kModelFailed[] = "error: can not build the fixed-point form of '%s' in '%s'.\n";
inline constexpr char kConstantClamped[] =
    "warning: constant '%s' does not fit its fixed-point format; the nearest value is used.\n";
} // namespace msg
