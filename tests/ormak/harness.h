// Running the staged tools on designs in scratch directories.
#pragma once

#include <string>

inline std::string q(const std::string &s) { return "'" + s + "'"; }

// The environment the driver gives the tools: the staged installation first.
inline std::string env() { return "export BRIVAN=" + q(BRIVAN_STAGE) + " PATH=" + q(BRIVAN_BIN) + ":\"$PATH\" && "; }
