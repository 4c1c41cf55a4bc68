// Tells floating-point instructions apart in `objdump -d --no-show-raw-insn`
// output, for tests that require integer-only object code.
#pragma once

#include <sstream>
#include <string>

namespace fpcheck {

// The mnemonic of an objdump line names an x87 instruction, or an SSE conversion or floating-point
// arithmetic; moves and logic on XMM registers (used to copy and clear memory) do not count.
inline bool floating_point(const std::string &line) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    std::string m = line.substr(tab + 1, line.find_first_of(" \t", tab + 1) - tab - 1);
    if (m.empty()) return false;
    if (m[0] == 'f' || m.rfind("cvt", 0) == 0) return true;
    static const char *const ops[] = {"add", "sub", "mul", "div", "sqrt", "max", "min", "comi", "ucomi", "round",
                                      "rcp", "rsqrt"};
    for (const char *op : ops)
        for (const char *t : {"ss", "sd", "ps", "pd"})
            if (m == std::string(op) + t) return true;
    return false;
}

// The floating-point lines of one function's disassembly ("<name>:" up to
// the next function), each prefixed by nothing; empty when there are none.
inline std::string floating_point_in(const std::string &disassembly, const std::string &function) {
    std::istringstream s(disassembly);
    std::string line, found;
    bool inside = false;
    while (std::getline(s, line)) {
        if (line.find(">:") != std::string::npos) inside = line.find("<" + function + ">:") != std::string::npos;
        if (inside && floating_point(line)) found += line + "\n";
    }
    return found;
}

} // namespace fpcheck
