// The bit-size error file as this tool keeps it: the records of the shared
// reader (lib/errorfile) with the groups of the variables.
//
//   $varsofbits_error
//   $erate 0.005
//   $etype m
//   $var  name file function I F varNo cause word group
//   $exp  mul|div varNo cause  target I F word  left I F word  right I F word
//   $end_varsofbits_error
//
// Keywords match in any letter case; values keep theirs.
#include "bit_errors.h"

#include <cstdio>
#include <list>
#include <memory>

#include "error_file.h"
#include "messages.h"
#include "tabread.h"

namespace {

// The members are borrowed: Tables::variables owns the records. Each record has its own heap
// allocation, so these pointers stay valid while that vector grows.
struct Group {
    int key;
    std::vector<const BitErrorVariable *> members; // file order
};

struct Tables {
    std::vector<std::unique_ptr<BitErrorVariable>> variables;     // by index
    std::vector<std::unique_ptr<BitErrorExpression>> expressions; // by index
    std::list<Group> groups;                                      // newest first
};

// Shared by all functions below. take_records appends to it, so erep_free_bit_errors must come
// between two reads if the position of a record is to equal its index.
Tables g_tables;

// Records with group keys 3, 5, 3 end as group 5 with record 1, then group 3 with records 0 and 2:
// a new key goes to the front, a known key adds to its group where it stands.
void add_to_group(const BitErrorVariable *record) {
    for (Group &group : g_tables.groups)
        if (group.key == record->group_key) {
            group.members.push_back(record);
            return;
        }
    g_tables.groups.push_front(Group{record->group_key, {record}});
}

// Copies the names into strings of its own, so the reader's structure can be freed right
// afterwards.
void take_records(const BvneErrorFile &file) {
    for (int i = 0; i < file.variable_count; ++i) {
        const BvneVariable &v = file.variables[i];
        auto record = std::make_unique<BitErrorVariable>();
        record->index = v.index;
        record->name = v.name;
        record->file = v.file;
        // Kept apart from the string so that a record without a function differs from one whose
        // function name is empty.
        record->has_function = v.function != nullptr;
        if (v.function) record->function = v.function;
        record->group_key = v.group;
        // Must come before the move below, which leaves `record` null; the object it pointed to
        // stays at the same address.
        add_to_group(record.get());
        g_tables.variables.push_back(std::move(record));
    }
    for (int i = 0; i < file.expression_count; ++i) {
        const BvneExpression &e = file.expressions[i];
        auto record = std::make_unique<BitErrorExpression>();
        record->index = e.index;
        record->kind = e.is_div;
        // The order target, left, right is the one erep_find_expression relies on when it uses its
        // position as an index.
        for (int n = 0; n < 3; ++n) {
            BitErrorOperand &operand = record->operands[n];
            operand.name = e.operands[n].name;
            operand.integer_bits = e.operands[n].integer_bits;
            operand.fraction_bits = e.operands[n].fraction_bits;
            operand.word = e.operands[n].word;
        }
        g_tables.expressions.push_back(std::move(record));
    }
}

} // namespace

// Of the reader's results, -1 means that the file could not be opened and nothing is taken. Any
// other nonzero result is a syntax error at `line`; it also returns -1, but only after the records
// read so far are stored.
int erep_read_bit_errors(const char *path) {
    BvneErrorFile file;
    int line = 0;
    char why[TABREAD_MESSAGE_SIZE];
    int result = bvne_read_error_file(path, &file, &line, why, sizeof why);
    if (result == -1) {
        std::printf(erep_text::kErrorFileOpen, path);
        return -1;
    }
    take_records(file);
    bvne_free_error_file(&file);
    if (result != 0) {
        std::printf(erep_text::kErrorFileSyntax, path, line);
        if (why[0]) std::printf(erep_text::kErrorFileWhy, why);
        return -1;
    }
    return 0;
}

BitErrorMatch erep_find_variable(const char *name, const char *file, const char *function) {
    if (!name || !file) return {};
    for (const Group &group : g_tables.groups)
        for (const BitErrorVariable *record : group.members) {
            if (record->name != name || record->file != file) continue;
            // Both sides must have a function or both must lack one: a record without a function
            // does not match a search for "f", nor the other way round.
            if (record->has_function != (function != nullptr)) continue;
            if (function && record->function != function) continue;
            // front() is valid because a group is created with its first record and never loses
            // one.
            return {record, group.members.front()};
        }
    return {};
}

const BitErrorExpression *erep_find_expression(int position, const char *name) {
    if (!name) return nullptr;
    // Positions 1 and 2 select the left and right operand; 0, 3 or -1 all select the target.
    int operand = position == 1 || position == 2 ? position : 0;
    // Walks backwards, so when several expressions share the operand name the one read last wins.
    for (auto it = g_tables.expressions.rbegin(); it != g_tables.expressions.rend(); ++it)
        if ((*it)->operands[operand].name == name) return it->get();
    return nullptr;
}

// Destroys every record, so pointers obtained from the find and at functions must not be used
// after it.
void erep_free_bit_errors() { g_tables = Tables{}; }

int erep_variable_count() { return static_cast<int>(g_tables.variables.size()); }

const BitErrorVariable *erep_variable_at(int index) {
    return index >= 0 && index < erep_variable_count() ? g_tables.variables[index].get() : nullptr;
}

int erep_expression_count() { return static_cast<int>(g_tables.expressions.size()); }

const BitErrorExpression *erep_expression_at(int index) {
    return index >= 0 && index < erep_expression_count() ? g_tables.expressions[index].get() : nullptr;
}

std::vector<std::vector<int>> erep_group_indexes() {
    std::vector<std::vector<int>> layout;
    for (const Group &group : g_tables.groups) {
        layout.emplace_back();
        for (const BitErrorVariable *record : group.members) layout.back().push_back(record->index);
    }
    return layout;
}
