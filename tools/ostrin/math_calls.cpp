// Math library calls in converted code. Their arguments and results are
// scaled integers, so each call becomes a call of an integer version,
// qel_<function>_hw, told the fraction bits of every argument and of the
// result. The versions are not generated here: the first call of a function
// appends to qel_math_hw.h the tables the simulation used (its .def file)
// and the installation's template, so the output computes what was simulated.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "messages.h"
#include "ostrin.h"

namespace {

struct MathFunction {
    const char *name;
    int arguments;
    bool has_f_spelling; // cosh, sinh and tanh: coshf and kin are plain library calls
    bool tbl_int;        // exact in integers: ceil, fabs, floor, fmod, ldexp, modf
};

// The order decides which function a called name selects.
constexpr MathFunction kMath[kMathFunctionCount] = {
    {"acos", 1, true, false},  {"asin", 1, true, false},  {"atan2", 2, true, false}, {"atan", 1, true, false},
    {"ceil", 1, true, true},   {"cos", 1, true, false},   {"cosh", 1, false, false}, {"exp", 1, true, false},
    {"fabs", 1, true, true},   {"floor", 1, true, true},  {"fmod", 2, true, true},   {"frexp", 2, true, false},
    {"ldexp", 2, true, true},  {"log10", 1, true, false}, {"log", 1, true, false},   {"modf", 2, true, true},
    {"pow", 2, true, false},   {"sin", 1, true, false},   {"sinh", 1, false, false}, {"sqrt", 1, true, false},
    {"tan", 1, true, false},   {"tanh", 1, false, false},
};

const char kGuard[] = "__QEL_MATH_HEAD__";

bool is_reference(CdfgAccess &g, int node) {
    return g.kind(node) == DFG_INPUT_VAR || g.kind(node) == DFG_OUTPUT_VAR;
}

// Appends the whole file to the open header; false when it cannot be read.
bool copy_file(const std::string &path, std::FILE *out) {
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (!in) return false;
    char buffer[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) ok = false;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    return ok;
}

bool close_checked(std::FILE *file) {
    bool ok = !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}

// Where a call stands, for messages: its own file and line, else the
// statement's.
void call_position(AnsiConverter &context, int call, int statement, std::string &file, int &line) {
    CdfgAccess &g = context.cdfg;
    const char *name = cdfg_file_name(g.graph(), call);
    if (!name || !*name) name = cdfg_file_name(g.graph(), statement);
    file = name ? name : "";
    line = g.line(call) ? g.line(call) : g.line(statement);
}

} // namespace

bool ansi_math_name_matches(const char *called, const char *function) {
    if (!called || !function) return false;
    size_t n = std::strlen(function);
    if (std::strncmp(called, function, n) != 0) return false;
    return called[n] == '\0' || (called[n] == 'f' && called[n + 1] == '\0');
}

namespace {

// The table index of the function a called name selects, -1 for none.
int math_function_index(const char *called) {
    for (int i = 0; i < kMathFunctionCount; ++i) {
        if (!ansi_math_name_matches(called, kMath[i].name)) continue;
        if (std::strcmp(called, kMath[i].name) != 0 && !kMath[i].has_f_spelling) continue;
        return i;
    }
    return -1;
}

} // namespace

bool ansi_is_math_function(const char *name) { return name && math_function_index(name) >= 0; }

int ansi_open_math_header(AnsiConverter &context) {
    if (context.math_calls == 0) {
        std::FILE *out = std::fopen(context.math_header_path.c_str(), "w");
        if (!out) {
            std::printf(msg::kCannotWrite, context.math_header_path.c_str());
            return -1;
        }
        std::fprintf(out, "#ifndef %s\n#define %s\n\n\n", kGuard, kGuard);
        if (!close_checked(out)) {
            std::remove(context.math_header_path.c_str());
            std::printf(msg::kCannotWrite, context.math_header_path.c_str());
            return -1;
        }
    }
    ++context.math_calls;
    return 0;
}

int ansi_append_math_definition(AnsiConverter &context, const char *called, const MathFunctionUse &use) {
    std::FILE *out = std::fopen(context.math_header_path.c_str(), "a");
    if (!out) {
        std::printf(msg::kCannotWrite, context.math_header_path.c_str());
        return -1;
    }
    std::string missing;
    if (!use.tbl_int) {
        std::string definitions = std::string("./qel_work/sim/qel_") + called + "_sw.def";
        if (!copy_file(definitions, out)) missing = definitions;
    } else if (!context.wide()) {
        std::string upper = called;
        for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::fprintf(out, "#define %sTBL_INT\n", upper.c_str());
    }
    if (missing.empty()) {
        const char *root = std::getenv("BRIVAN");
        std::string tmpl = std::string(root ? root : "") + "/libbrivan/template/qel_" + called + "_c.tmpl";
        if (!copy_file(tmpl, out)) missing = tmpl;
    }
    bool written = close_checked(out);
    if (!missing.empty()) {
        std::printf(msg::kMathFileMissing, missing.c_str());
        return -1;
    }
    if (!written) {
        std::printf(msg::kCannotWrite, context.math_header_path.c_str());
        return -1;
    }
    return 0;
}

int ansi_close_math_header(AnsiConverter &context) {
    if (context.math_calls == 0) return 0;
    std::FILE *out = std::fopen(context.math_header_path.c_str(), "a");
    if (!out) {
        std::printf(msg::kCannotWrite, context.math_header_path.c_str());
        return -1;
    }
    std::fprintf(out, "#endif /* !%s */\n\n\n", kGuard);
    if (!close_checked(out)) {
        std::printf(msg::kCannotWrite, context.math_header_path.c_str());
        return -1;
    }
    return 0;
}

void ansi_discard_math_header(AnsiConverter &context) {
    if (context.math_calls > 0) std::remove(context.math_header_path.c_str());
}

int ansi_convert_math_call(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                           int call, CallOutcome &outcome, InsertionList &list) {
    CdfgAccess &g = context.cdfg;
    const std::string called = g.get_string(call, DfgFuncCall_NAME) ? g.get_string(call, DfgFuncCall_NAME) : "";
    int index = math_function_index(called.c_str());
    if (index < 0) return 1;
    const MathFunction &math = kMath[index];
    std::string file;
    int line = 0;
    call_position(context, call, statement, file, line);

    // A call statement, or a target without a record, takes the result as an
    // integer: fraction bits 0.
    FixedFormat result;
    if (outcome.assigned) ansi_reference_format(context, outcome.assigned, result);

    if (ansi_open_math_header(context) != 0) return -1;

    // The argument elements with their value nodes. Constants become their
    // constant variables, so every value has a format.
    std::vector<std::pair<int, int>> arguments;
    for (int a = g.get_node(call, DfgFuncCall_ARGLIST); a; a = g.next(a)) {
        int value = g.skip_precedence(g.get_node(a, DfgPortInfo_SIGNAL));
        if (g.kind(value) == DFG_INPUT_CONST) {
            int ref = ansi_constant_argument(context, function, value);
            if (!ref) {
                std::printf(msg::kMathNoFormat, file.c_str(), line, int(arguments.size()) + 1, called.c_str());
                return -1;
            }
            g.set_node(a, DfgPortInfo_SIGNAL, g.new_precedence_edge(ref));
            g.set_prev(g.get_node(a, DfgPortInfo_SIGNAL), a);
            value = ref;
        } else if (is_reference(g, value)) {
            ansi_rename_variable_ref(context, value);
        } else if (int done = ansi_argument_into_temporary(context, function, owner, slot, statement, value, list);
                   done == 1) {
            g.set_node(a, DfgPortInfo_SIGNAL, g.new_precedence_edge(value));
            g.set_prev(g.get_node(a, DfgPortInfo_SIGNAL), a);
        } else {
            if (done < 0) return -1;
            std::printf(msg::kMathArgument, file.c_str(), line, int(arguments.size()) + 1, called.c_str());
            return -1;
        }
        arguments.emplace_back(a, value);
    }
    if (int(arguments.size()) != math.arguments) {
        std::printf(msg::kMathArgumentCount, file.c_str(), line, called.c_str(), math.arguments);
        return -1;
    }

    if (!context.math_functions[index]) {
        MathFunctionUse use;
        use.tbl_int = math.tbl_int;
        context.math_functions[index] = use;
        if (ansi_append_math_definition(context, called.c_str(), use) != 0) return -1;
    }

    // Each argument is followed by its fraction bits, the last by the
    // result's.
    int last = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        FixedFormat format;
        if (ansi_reference_format(context, arguments[i].second, format) != 0) {
            std::printf(msg::kMathNoFormat, file.c_str(), line, int(i) + 1, called.c_str());
            return -1;
        }
        last = g.insert_after(arguments[i].first, g.new_argument(g.new_int_constant(format.fraction_bits)));
    }
    g.insert_after(last, g.new_argument(g.new_int_constant(result.fraction_bits)));

    std::string replacement = std::string("qel_") + math.name + "_hw";
    g.set_string_copy(call, DfgFuncCall_NAME, replacement.c_str());
    outcome.kind = 1;
    outcome.callee = nullptr;
    return 0;
}
