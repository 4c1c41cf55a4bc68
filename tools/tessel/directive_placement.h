// Decides the owner of every //brivan comment of a translation unit.
//
// Directives follow their owner, as the C writer puts them:
// - after a declarator's ',' or ';' on its line: that declarator;
// - after a call's ')' on its line: the outermost call ending last before it;
//   a call keyword after a conditional whose alternatives are calls
//   (`c ? f(x) : f(y);`) goes to each of those calls;
// - when a line holds both, call keywords (module, evFunc, roll, unmodule,
//   unroll) go to the call, translate_off/translate_on to a brace, the others
//   to the declarator; a missing kind falls back to what is there, with a
//   warning;
// - after a block's '{' or '}' on its line: that block's begin or end;
// - between the ')' or '{' opening the body of a function, if, switch or loop
//   and the body's first token: that function or statement;
// - alone on a line right after a line whose directive was placed: the same
//   owner;
// - translate_off ... translate_on, each alone on its line in one statement
//   list: a block made around the statements between them.
// Anything else is reported as not attached.
#pragma once

#include "ast_model.h"
#include "diagnostics.h"
#include "directive_map.h"

namespace tsl {

// Fills map; may wrap statements of tu into blocks (translate_off regions).
void place_directives(TranslationUnit &tu, DirectiveMap &map, Diagnostics &diag);

// The directive text of a comment ("//brivan fixedP S 16:8" gives
// "fixedP S 16:8"); false when the comment is no directive.
bool directive_text(const std::string &comment, std::string &text);

} // namespace tsl
