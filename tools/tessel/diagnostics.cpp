/*
 * Prints messages the moment they are reported, without storing or sorting them, so they appear in
 * call order; the error reporters also add one to errors_, while warning and note_renamed leave
 * the count alone.
 */
#include "diagnostics.h"

#include <cstdio>

namespace tsl {

void Diagnostics::error_line(const std::string &line) {
    // fputs takes the line as plain text, so a '%' in it, say from a file name, is not read as a
    // format.
    std::fputs(line.c_str(), stdout);
    ++errors_;
}

void Diagnostics::clang_error(const std::string &file, int line, int col, const std::string &text) {
    std::printf(msg::kClangError, file.c_str(), line, col, text.c_str());
    ++errors_;
}

void Diagnostics::clang_error(const std::string &text) {
    std::printf(msg::kClangErrorNoPos, text.c_str());
    ++errors_;
}

void Diagnostics::unsupported(const Pos &pos, const std::string &what) {
    std::printf(msg::kUnsupported, pos.file_name(), pos.line, pos.col, what.c_str());
    ++errors_;
}

void Diagnostics::error(const Pos &pos, const std::string &text) {
    std::printf(msg::kProblem, pos.file_name(), pos.line, pos.col, text.c_str());
    ++errors_;
}

void Diagnostics::warning(const Pos &pos, const std::string &text) {
    std::printf(msg::kWarning, pos.file_name(), pos.line, text.c_str());
}

void Diagnostics::note_renamed(const Pos &pos, const std::string &from, const std::string &to) {
    std::printf(msg::kRenamed, pos.file_name(), pos.line, from.c_str(), to.c_str());
}

} // namespace tsl
