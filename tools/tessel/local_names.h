// Gives a function's locals distinct names where the later tools would
// confuse them.
#pragma once

#include "ast_model.h"
#include "diagnostics.h"

namespace tsl {

// A local declared at function level (directly in the body, in a plain block
// of it, or in a 'for' at that level) whose name another function-level
// declaration of the same function already has, is renamed "%s%03d" with the
// lowest free counter, and a note says so. Locals inside branches and loop
// bodies are left to the pre-elaborator; nothing else is renamed.
void rename_function_locals(TranslationUnit &tu, Diagnostics &diag);

} // namespace tsl
