// The only door to clang: preprocess and parse one C source for the 32-bit
// target and fill the plain model of ast_model.h.
#pragma once

#include <string>
#include <vector>

#include "ast_model.h"
#include "diagnostics.h"

namespace tsl {

struct ParseRequest {
    std::string source;                    // as named on the command line
    std::string stdinclude;                // the project's standard headers
    std::vector<std::string> include_dirs; // -I, in order
    std::vector<std::string> defines;      // NAME or NAME=VALUE, in order
};

// Parses the source into tu. Every error (clang's own and every construct the
// graph cannot carry) is reported through diag; returns false when there was
// one, and tu must then not be used.
bool parse_translation_unit(const ParseRequest &request, TranslationUnit &tu, Diagnostics &diag);

} // namespace tsl
