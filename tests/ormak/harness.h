// Running the staged tools on designs in scratch directories.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string q(const std::string &s) { return "'" + s + "'"; }

// The environment the driver gives the tools: the staged installation first.
inline std::string env() { return "export BRIVAN=" + q(BRIVAN_STAGE) + " PATH=" + q(BRIVAN_BIN) + ":\"$PATH\" && "; }

// The AC Datatypes headers are the user's, never part of the project: the
// folder the build was configured with (BRIVAN_AC_TYPES_INCLUDE), or where
// BRIVAN_AC_TYPES names them.
inline std::string ac_types_dir() {
    if (const char *given = std::getenv("BRIVAN_AC_TYPES")) return given;
    return AC_TYPES_INCLUDE;
}

// The text without blanks, tabs and line ends.
inline std::string squeezed(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') out += c;
    return out;
}
