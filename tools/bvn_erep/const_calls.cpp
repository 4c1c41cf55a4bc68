// Error-report calls for constants: the simulation turned the constants of
// converted code into declarations of their own and listed them in
// qel_work/simconst.lst; a constant whose declaration the bit-size error file
// lists gets a _bvnerep_const call in front of the statement that uses it.
// Also the renaming of the user's main, which the report library calls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "calls.h"
#include "erep.h"
#include "keyreader.h"
#include "messages.h"
#include "toolkit.h"
#include "walk.h"

namespace {

struct ConstEntry {
    std::string literal;
    std::string declaration;
};

using ConstTable = std::unordered_map<int32_t, ConstEntry>; // by constant node id

// One entry per line of literal, declaration name and node id; a later line
// of the same node id replaces an earlier one. 0; -1 when the file cannot be
// opened; -2 after the message for a damaged line (a node id that is not a
// whole number from 1 to the largest int, a NUL byte, an over-long line).
int read_const_table(const char *path, ConstTable &table) {
    KeyLineReader reader;
    reader.path = path;
    reader.file = std::fopen(path, "r");
    if (!reader.file) return -1;
    while (key_read_line(reader)) {
        char *fields[4];
        int count = tk_split(4, fields, reader.line.data(), " \t\n\r,;");
        if (count < 3 || fields[0][0] == '#' || std::strncmp(fields[0], "//", 2) == 0) continue;
        int id;
        if (key_int(reader, fields[2], "the constant's node id", 1, INT32_MAX, &id) != 0) break;
        table[id] = ConstEntry{fields[0], fields[1]};
    }
    std::fclose(reader.file);
    if (reader.refused.empty()) return 0;
    std::printf(erep_text::kErrorFileWhy, reader.refused.c_str());
    return -2;
}

class ConstWalk : public ErepWalker {
public:
    ConstWalk(CdfgGraph *graph, const ConstTable &table) : ErepWalker(graph), table_(table) {}

private:
    void statement(int32_t s) override {
        if (cdfg_kind(graph_, s) == CFG_STATE_DATAPATH) operations(cdfg_get_node(graph_, s, CfgDatapath_OPELIST), 0);
        // The C writer prints a return value's operation list without
        // separators, so the calls stand as statements in front of it.
        if (cdfg_kind(graph_, s) == CFG_RETURN) operations(cdfg_get_node(graph_, s, CfgReturn_EXP), s);
    }
    // Likewise for a loop condition; the initialisation and step lists are
    // written with commas and keep their calls.
    void loop_list(int32_t loop, int32_t part, int32_t list) override {
        operations(list, cdfg_kind(graph_, part) == CFG_LOOP_COND ? loop : 0);
    }

    // statement_before: 0 to insert into the list in front of each
    // operation, else the statement to put the calls in front of.
    void operations(int32_t first, int32_t statement_before) {
        for (int32_t m = first; m; m = cdfg_next(graph_, m)) {
            if (cdfg_kind(graph_, m) != DFG_MANAGE_OPERATION) continue;
            operation_ = m;
            statement_before_ = statement_before;
            expression(cdfg_get_node(graph_, m, DfgOpeman_OPE));
        }
    }

    void expression(int32_t first) {
        for (int32_t n = first; n; n = cdfg_next(graph_, n)) {
            switch (cdfg_kind(graph_, n)) {
            case DFG_OPERATION:
                expression(cdfg_get_node(graph_, n, DfgOpe_LEFT));
                expression(cdfg_get_node(graph_, n, DfgOpe_RIGHT));
                expression(cdfg_get_node(graph_, n, DfgOpe_COND));
                break;
            case DFG_INPUT_CONST: constant(n); break;
            case DFG_FUNC_CALL:
                for (int32_t a = cdfg_get_node(graph_, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(graph_, a))
                    expression(cdfg_get_node(graph_, a, DfgPortInfo_SIGNAL));
                break;
            default: break;
            }
        }
    }

    void constant(int32_t c) {
        auto entry = table_.find(c);
        if (entry == table_.end()) return;
        BitErrorMatch match = erep_find_variable(entry->second.declaration.c_str(), file_, function_);
        if (!match.variable) return;
        bool has_point = entry->second.literal.find('.') != std::string::npos;
        ErepOperand value;
        value.kind = 1;
        value.valtype = has_point ? DECL_VALTYPE_DOUBLE : DECL_VALTYPE_INT;
        value.node = c;
        const char *literal = cdfg_get_string(graph_, c, DfgInputCnst_STRVALUE);
        int32_t call = ErepCall(graph_, "_bvnerep_const", operation_)
                           .number(match.variable->index)
                           .text(literal ? literal : "")
                           .text(file_)
                           .text(function_ ? function_ : "-")
                           .number(cdfg_line(graph_, c))
                           .number(has_point ? 9 : 5)
                           .value(value)
                           .statement();
        if (statement_before_)
            erep_insert_statement_before(graph_, statement_before_, call);
        else
            erep_insert_before(graph_, operation_, call);
    }

    const ConstTable &table_;
    int32_t operation_ = 0;
    int32_t statement_before_ = 0;
};

} // namespace

int erep_insert_const_calls(CdfgGraph *graph) {
    ConstTable table;
    int read = read_const_table(erep_text::kConstantTable, table);
    if (read != 0) return read;
    if (table.empty()) return 0;
    ConstWalk(graph, table).walk_program();
    return 0;
}

int erep_rename_main(CdfgGraph *graph) {
    int32_t root = cdfg_find_root(graph);
    for (int32_t file = cdfg_get_node(graph, root, CfgRoot_ELEMENT); file; file = cdfg_next(graph, file)) {
        if (cdfg_kind(graph, file) != CFG_FILEINFO) continue;
        for (int32_t e = cdfg_get_node(graph, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(graph, e)) {
            if (cdfg_kind(graph, e) != CFG_FUNCTION) continue;
            const char *name = cdfg_get_string(graph, e, CfgFunc_NAME);
            if (name && std::strcmp(name, "main") == 0) {
                cdfg_set_string(graph, e, CfgFunc_NAME, "_main");
                break;
            }
        }
    }
    return 0;
}
