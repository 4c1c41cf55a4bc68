// The walk the passes share: every file of the root, its file-scope
// declarations and functions, and the statements of each function body down
// through if, case and loop statements. A pass overrides the hooks it needs.
#pragma once

#include <cstdint>

#include "cdfg.h"

class ErepWalker {
public:
    explicit ErepWalker(CdfgGraph *graph) : graph_(graph) {}
    virtual ~ErepWalker() = default;

    void walk_program();
    void walk_statements(int32_t first);

protected:
    // A file-scope CFG_DECLARE_DEF.
    virtual void file_declarations(int32_t) {}
    // A CFG_FUNCTION, before its body is walked.
    virtual void function_begin(int32_t) {}
    // A statement that is not an if, case or loop statement.
    virtual void statement(int32_t) {}
    // The operation list of a loop's initialisation, condition or step part.
    virtual void loop_list(int32_t /*loop*/, int32_t /*part*/, int32_t /*list*/) {}

    CdfgGraph *graph_;
    const char *file_ = nullptr;     // CfgFileinfo_NAME of the current file
    const char *function_ = nullptr; // CfgFunc_NAME inside a function, else null
};
