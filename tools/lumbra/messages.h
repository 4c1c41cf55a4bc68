// Every text lumbra prints, in one place.
#pragma once

#include <cstdio>
#include <string>

namespace lumbra::msg {

inline constexpr const char *kUsage = "usage: lumbra <input_cdfg> <output_cdfg>\n";
inline constexpr const char *kCannotRead = "lumbra: cannot read '%s'\n";
inline constexpr const char *kCannotWrite = "lumbra: cannot write '%s'\n";
inline constexpr const char *kNoMemory = "lumbra: out of memory\n";
inline constexpr const char *kTablesUnreadable =
    "lumbra: internal error: the tables just written do not read back (see the line above)\n";

// The patterns with two names take the parameter first and the function second; swapped arguments
// would still compile and print a misleading message.
inline constexpr const char *kNoTarget =
    "lumbra: warning: pointer parameter '%s' of module function '%s' has no known target; it cannot be profiled\n";
inline constexpr const char *kShapes =
    "lumbra: warning: pointer parameter '%s' of module function '%s' reaches objects of different shapes; the "
    "largest is used\n";
inline constexpr const char *kElementZero =
    "lumbra: warning: pointer parameter '%s' of module function '%s' is assumed to point at element 0\n";
inline constexpr const char *kUnknownSize =
    "lumbra: warning: '%s' in '%s' has an array dimension of unknown size; it is recorded without dimensions\n";

// printf into a string.
template <typename... Args> std::string format(const char *pattern, Args... args) {
    // This first call writes nothing and returns the length without the terminator, so the text
    // needs no fixed limit. The arguments go into a C variadic list, so a std::string has to be
    // passed as its c_str().
    int n = std::snprintf(nullptr, 0, pattern, args...);
    if (n <= 0) return "";
    // snprintf also stores a terminator: a text of 5 characters gets 6 bytes, and the resize below
    // drops the last one.
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), pattern, args...);
    s.resize(size_t(n));
    return s;
}

} // namespace lumbra::msg
