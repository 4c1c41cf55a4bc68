// The bit-size error file reader.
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
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>

#include "keyreader.h"
#include "messages.h"
#include "toolkit.h"

namespace {

constexpr char kValueDelimiters[] = " \t\r\n,;:";
constexpr int kVariableFields = 9;
constexpr int kExpressionFields = 15;

struct Group {
    int key;
    std::vector<const BitErrorVariable *> members; // file order
};

struct Tables {
    std::vector<std::unique_ptr<BitErrorVariable>> variables;     // by index
    std::vector<std::unique_ptr<BitErrorExpression>> expressions; // by index
    std::list<Group> groups;                                      // newest first
};

Tables g_tables;

// The values of the rest of a line, split at the value delimiters.
class Values {
public:
    explicit Values(const char *text) : fields_(tk_tokenize(text, kValueDelimiters)) {
        while (fields_ && fields_[count_]) ++count_;
    }
    ~Values() { tk_free(fields_); }
    Values(const Values &) = delete;
    Values &operator=(const Values &) = delete;
    int count() const { return count_; }
    const char *operator[](int n) const { return fields_[n]; }

private:
    char **fields_;
    int count_ = 0;
};

int one_value(KeyLineReader &, char *rest, int, void *) { return Values(rest).count() >= 1 ? 0 : -1; }

void add_to_group(const BitErrorVariable *record) {
    for (Group &group : g_tables.groups)
        if (group.key == record->group_key) {
            group.members.push_back(record);
            return;
        }
    g_tables.groups.push_front(Group{record->group_key, {record}});
}

int read_variable(KeyLineReader &, char *rest, int, void *) {
    Values v(rest);
    if (v.count() < kVariableFields) return -1;
    auto record = std::make_unique<BitErrorVariable>();
    record->index = static_cast<int>(g_tables.variables.size());
    record->name = v[0];
    record->file = v[1];
    record->has_function = std::strcmp(v[2], "$") != 0 && std::strcmp(v[2], "-") != 0;
    if (record->has_function) record->function = v[2];
    record->group_key = std::atoi(v[8]);
    add_to_group(record.get());
    g_tables.variables.push_back(std::move(record));
    return 0;
}

int read_expression(KeyLineReader &, char *rest, int, void *) {
    Values v(rest);
    if (v.count() < kExpressionFields) return -1;
    auto record = std::make_unique<BitErrorExpression>();
    std::string kind = v[0];
    tk_to_lower(kind.data());
    if (kind == "mul")
        record->kind = 0;
    else if (kind == "div")
        record->kind = 1;
    else
        return -1;
    record->index = static_cast<int>(g_tables.expressions.size());
    for (int n = 0; n < 3; ++n) {
        BitErrorOperand &operand = record->operands[n];
        int first = 3 + 4 * n;
        operand.name = v[first];
        operand.integer_bits = std::atoi(v[first + 1]);
        operand.fraction_bits = std::atoi(v[first + 2]);
        operand.word = v[first + 3];
    }
    g_tables.expressions.push_back(std::move(record));
    return 0;
}

int read_section(KeyLineReader &reader, char *, int, void *context) {
    static const KeyRow kSection[] = {
        {"$erate", 0, one_value},
        {"$etype", 0, one_value},
        {"$var", 0, read_variable},
        {"$exp", 0, read_expression},
        {"$end_varsofbits_error", 0, nullptr},
    };
    return key_run_level(reader, kSection, std::size(kSection), context);
}

} // namespace

int erep_read_bit_errors(const char *path) {
    FILE *file = std::fopen(path, "r");
    if (!file) {
        std::printf(erep_text::kErrorFileOpen, path);
        return -1;
    }
    static const KeyRow kTop[] = {
        {"$varsofbits_error", 0, read_section},
        {"$end_varsofbits_error", 0, nullptr},
    };
    KeyLineReader reader;
    reader.file = file;
    reader.lower_case_keywords = true;
    int result = key_run_level(reader, kTop, std::size(kTop), nullptr);
    std::fclose(file);
    if (result != 0) {
        std::printf(erep_text::kErrorFileSyntax, path, reader.line_number);
        return -1;
    }
    return 0;
}

BitErrorMatch erep_find_variable(const char *name, const char *file, const char *function) {
    if (!name || !file) return {};
    for (const Group &group : g_tables.groups)
        for (const BitErrorVariable *record : group.members) {
            if (record->name != name || record->file != file) continue;
            if (record->has_function != (function != nullptr)) continue;
            if (function && record->function != function) continue;
            return {record, group.members.front()};
        }
    return {};
}

const BitErrorExpression *erep_find_expression(int position, const char *name) {
    if (!name) return nullptr;
    int operand = position == 1 || position == 2 ? position : 0;
    for (auto it = g_tables.expressions.rbegin(); it != g_tables.expressions.rend(); ++it)
        if ((*it)->operands[operand].name == name) return it->get();
    return nullptr;
}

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
