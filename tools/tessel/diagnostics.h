// Everything tessel tells the user, in one place. All messages go to standard
// output; errors are counted so that the run can end with a failure status
// after every error of every file has been reported.
#pragma once

#include <string>

#include "ast_model.h"

namespace tsl {

namespace msg {
constexpr const char kUsage[] =
    "usage : tessel [-pf] [-notitle] -o <cdfg file> <cfi file> [-ip <include dir>]...\n";
constexpr const char kBanner[] = "tessel [C front end] command (Ver. %s) started...\n";
constexpr const char kVersion[] = "0.01.00";
constexpr const char kUnknownOption[] = "tessel: error: unknown option '%s'\n";
constexpr const char kMissingValue[] = "tessel: error: option '%s' needs a value\n";
constexpr const char kNoOutput[] = "tessel: error: no output file given (-o)\n";
constexpr const char kNoInput[] = "tessel: error: no input file given\n";
constexpr const char kTooManyInputs[] = "tessel: error: more than one input file: '%s'\n";
constexpr const char kCannotRead[] = "tessel: error: cannot read '%s'\n";
constexpr const char kBadCfi[] = "tessel: error: %s:%d: %s\n";
constexpr const char kCannotWrite[] = "tessel: error: cannot write '%s'\n";
constexpr const char kClangError[] = "%s:%d:%d: error: %s\n";
constexpr const char kClangErrorNoPos[] = "error: %s\n";
constexpr const char kUnsupported[] = "tessel: error: %s:%d:%d: %s is not supported\n";
constexpr const char kProblem[] = "tessel: error: %s:%d:%d: %s\n";
constexpr const char kWarning[] = "tessel: warning: %s:%d: %s\n";
constexpr const char kUnattached[] = "directive '%s' is not attached";
constexpr const char kOtherOwner[] = "directive '%s' has no %s on its line; attached to the %s";
constexpr const char kRenamed[] = "tessel: note: %s:%d: local '%s' renamed to '%s'\n";
} // namespace msg

class Diagnostics {
public:
    // An error of the run as a whole, printed as given (with its newline).
    void error_line(const std::string &line);
    // An error clang reported, already formatted.
    void clang_error(const std::string &file, int line, int col, const std::string &text);
    void clang_error(const std::string &text);
    // A construct the graph cannot carry: "<what> is not supported".
    void unsupported(const Pos &pos, const std::string &what);
    // Any other error at a position.
    void error(const Pos &pos, const std::string &text);
    void warning(const Pos &pos, const std::string &text);
    void note_renamed(const Pos &pos, const std::string &from, const std::string &to);

    int errors() const { return errors_; }

private:
    int errors_ = 0;
};

} // namespace tsl
