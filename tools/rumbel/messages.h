// Every text rumbel prints, in one place; all of them go to standard error.
#pragma once

namespace rum_text {

inline constexpr char kUsageHead[] = ">>rumbel <In-cdfg> <In-inf> <In-pfl> <In-pfl_sim> <Out_cdfg> ";
inline constexpr char kUsageTail[] = "<ovf> <rnd>\n";
inline constexpr char kError[] = "error:`%s' %s.\n";
inline constexpr char kCannotOpen[] = "can not open file";
// A graph that cannot be written fails the run, so that the output phase
// does not start from a stale graph of an earlier run.
inline constexpr char kCannotWrite[] = "can not write file";

inline constexpr char kShortOfMemory[] = "error:short of memory.\n";

inline constexpr char kErrorRateFile[] = "qel_work/sim/erate.lst";
// The error rate goes into C source as a literal: anything but a plain
// decimal number is refused, and the initialiser keeps its text.
inline constexpr char kRateTooLong[] =
    "warning:`%s' first line is longer than %d characters; the error rate is not set.\n";
inline constexpr char kRateNotNumber[] = "warning:`%s' holds no decimal number ('%s'); the error rate is not set.\n";
inline constexpr char kRateNotConstant[] =
    "warning:brivan_error_rate of `%s' line %d: its initialiser is no constant; it is left unchanged.\n";

} // namespace rum_text
