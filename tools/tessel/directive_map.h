// Which directive comments belong to which construct: decided on the model
// (directive_placement.cpp) before the graph is built, so every node gets its
// directives when it is made and every later copy of it carries them.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ast_model.h"

namespace tsl {

struct DirectiveText {
    std::string text;
    Pos pos;
};
using DirectiveList = std::vector<DirectiveText>;

struct DirectiveMap {
    std::unordered_map<const void *, DirectiveList> decls;              // VarDecl or FieldDecl
    std::unordered_map<const Expr *, DirectiveList> calls;
    std::unordered_map<const FunctionDecl *, DirectiveList> functions;
    std::unordered_map<const Stmt *, DirectiveList> statements;        // if, switch, loops
    std::unordered_map<const Stmt *, DirectiveList> block_begin;       // compound statements
    std::unordered_map<const Stmt *, DirectiveList> block_end;

    template <class K>
    static const DirectiveList *find(const std::unordered_map<K, DirectiveList> &map, K key) {
        auto it = map.find(key);
        return it == map.end() || it->second.empty() ? nullptr : &it->second;
    }
};

} // namespace tsl
