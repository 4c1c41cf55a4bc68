// ostrin's entry: the options, the run context and the order of the passes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages.h"
#include "ostrin.h"
#include "toolkit.h"

namespace {

// An option value that is absent or looks like the next option is missing.
bool value_missing(int argc, char **argv, int i) { return i + 1 >= argc || argv[i + 1][0] == '-'; }

// Null until the first ansi_context call and again after destroy_context has run.
AnsiConverter *g_context = nullptr;

// Exit handler. Clearing the pointer keeps a later ansi_context call from handing out the deleted
// converter.
void destroy_context() {
    delete g_context;
    g_context = nullptr;
}

} // namespace

void ansi_print_usage(const char *program) { std::printf(msg::kUsage, program); }

// The converter is built on first use, and its deletion is registered in the same step, so each
// creation is matched by one exit handler. The returned reference stays valid until the exit
// handlers run.
AnsiConverter &ansi_context() {
    if (!g_context) {
        g_context = new AnsiConverter();
        std::atexit(destroy_context);
    }
    return *g_context;
}

// Returns -1 for a bad command line and otherwise the status of ansi_run. Options are read left to
// right, so a repeated one keeps its last value, and no converter is created before the whole line
// has been accepted.
int ansi_main(int argc, char **argv) {
    const char *program = argc > 0 ? argv[0] : "ostrin";
    const char *input = nullptr, *output = nullptr;
    bool stdmath = false;
    int max_width = 32, rounding = 0, overflow = 0;
    std::string prefix;
    bool prefix_given = false;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        // Both options take a path, and the second letter picks the pointer that receives it. A
        // path that starts with '-' counts as missing.
        if (!std::strcmp(word, "-ic") || !std::strcmp(word, "-oc")) {
            if (value_missing(argc, argv, i)) {
                ansi_print_usage(program);
                return -1;
            }
            (word[1] == 'i' ? input : output) = argv[++i];
        } else if (!std::strcmp(word, "-stdmath")) {
            stdmath = true;
        } else if (!std::strcmp(word, "-max")) {
            // atoi gives 0 for text without leading digits, so "-max abc" and "-max 0" both end in
            // the usage text, while "-max 8x" is taken as 8.
            if (value_missing(argc, argv, i) || std::atoi(argv[i + 1]) <= 0) {
                ansi_print_usage(program);
                return -1;
            }
            max_width = std::atoi(argv[++i]);
        } else if (!std::strcmp(word, "-rnd")) {
            const char *v = value_missing(argc, argv, i) ? "" : argv[i + 1];
            if (!std::strcmp(v, "t")) rounding = 0;
            else if (!std::strcmp(v, "e")) rounding = 1;
            else if (!std::strcmp(v, "r")) rounding = 2;
            else {
                ansi_print_usage(program);
                return -1;
            }
            // The value was only peeked at above, so the index steps over it here; otherwise the
            // loop would read it as an option word.
            ++i;
        } else if (!std::strcmp(word, "-ovf")) {
            // A missing value prints this option's own message, while an unknown letter prints the
            // general usage.
            if (value_missing(argc, argv, i)) {
                std::printf("%s", msg::kOvfOption);
                return -1;
            }
            const char *v = argv[++i];
            if (!std::strcmp(v, "i")) overflow = 0;
            else if (!std::strcmp(v, "s")) overflow = 1;
            else {
                ansi_print_usage(program);
                return -1;
            }
        } else if (!std::strcmp(word, "-prefix")) {
            if (value_missing(argc, argv, i)) {
                std::printf("%s", msg::kPrefixOption);
                return -1;
            }
            prefix = argv[++i];
            prefix_given = true;
        }
        // -dump and every unknown word change nothing.
    }
    // Tested after the loop because the two paths may come in any order among the options.
    if (!input || !output) {
        ansi_print_usage(program);
        return -1;
    }
    AnsiConverter &context = ansi_context();
    // The prefix is joined to the file name without a separator: "-prefix a_" gives
    // qel_work/c/a_qel_math_hw.h.
    context.math_header_path =
        prefix_given ? "qel_work/c/" + prefix + "qel_math_hw.h" : std::string("./qel_work/c/qel_math_hw.h");
    int status = ansi_run(context, input, output, stdmath, overflow, rounding, max_width);
    // Reached for a failure at any step of ansi_run, even the first load.
    if (status != 0) ansi_discard_math_header(context);
    return status;
}

// Runs the passes in a fixed order and stops with -1 at the first one that fails. Later passes
// rely on what earlier ones left in the context, so the calls cannot be reordered freely.
int ansi_run(AnsiConverter &context, const char *input, const char *output, bool stdmath, int overflow,
             int rounding, int max_width) {
    context.stdmath = stdmath;
    context.defaultOverflow = overflow;
    context.defaultRounding = rounding;
    context.max_width = max_width;
    // ansi_main has already set a path; the default serves a caller that enters here with an empty
    // one.
    if (context.math_header_path.empty()) context.math_header_path = "./qel_work/c/qel_math_hw.h";
    if (context.cdfg.load(input) != 0) return -1;
    // The input readers come before ansi_build_model, which looks variable records up by name and
    // passes over declarations that have none. A record added after it would stay unlinked.
    if (ansi_read_result_pfl(context, "./qel_work/result.pfl") != 0) return -1;
    context.varTables = vartab_read();
    if (!context.varTables) return -1;
    if (be_read_block_counts(context) != 0) return -1;
    if (be_read_simconst(context, "./qel_work/simconst.lst") != 0) return -1;
    if (be_unify_pointer_formats(context) != 0) return -1;
    // Null covers both a failure while modelling and a design without a function named main.
    ProfileFunction *main_function = ansi_build_model(context);
    if (!main_function) return -1;
    if (ansi_build_struct_variants(context) != 0) return -1;
    if (ansi_convert_globals(context) != 0) return -1;
    context.copied_declarations.clear();
    // The result is kept and tested only after the clear, so that a failed walk does not leave
    // copied declarations in the context.
    int walked = ansi_walk_function(context, main_function);
    context.copied_declarations.clear();
    // The flag catches failures whose return value the walk dropped, such as those recorded by
    // convert_module_call.
    if (walked != 0 || context.failed) return -1;
    if (ansi_fix_externs_and_prototypes(context) != 0) return -1;
    if (ansi_add_context_prototypes(context) != 0) return -1;
    // A failed write is a failure: the driver must not go on with an old or
    // missing graph. The writer leaves nothing under the name.
    if (context.cdfg.save(output) != 0) {
        std::printf(msg::kCannotWrite, output);
        return -1;
    }
    // The header is closed after the graph has been saved, so a failure here has to take back a
    // file that is already written.
    if (ansi_close_math_header(context) != 0) {
        std::remove(output); // a failed run leaves no output graph
        return -1;
    }
    // The context outlives this run, so the pointer is cleared along with the tables.
    vartab_free(context.varTables);
    context.varTables = nullptr;
    return 0;
}

// ---- The hooks through which the back-end core reaches ostrin -----------------------

int AnsiConverter::parse_fixedp_words(DirectiveFormat &out, int count, char **words) {
    return ansi_parse_fixedp_words(*this, out, count, words);
}

int AnsiConverter::make_prototype(int definition) { return ansi_make_prototype(*this, definition); }

int AnsiConverter::walk_function(ProfileFunction *function) { return ansi_walk_function(*this, function); }

int AnsiConverter::module_call_value(ProfileFunction *function, int call) {
    return ansi_module_call_value(*this, function, call);
}

// Adds reporting to ansi_convert_module_call: a failure prints the call's place and name and
// raises the flag that ansi_run tests after the walk.
int AnsiConverter::convert_module_call(ProfileFunction *function, int owner, int slot, int statement, int call) {
    if (ansi_convert_module_call(*this, function, owner, slot, statement, call) == 0) return 0;
    // The core's walk does not look at this result: a module call left half
    // converted must still end the run.
    const char *file = cdfg.graph() ? cdfg_file_name(cdfg.graph(), call) : nullptr;
    // File and line fall back separately from the call to its statement, so the message may
    // combine the file of one with the line of the other.
    if (!file || !*file) file = cdfg_file_name(cdfg.graph(), statement);
    int line = cdfg.line(call) ? cdfg.line(call) : cdfg.line(statement);
    std::printf(msg::kModuleCallFailed, file ? file : "", line, cdfg.get_string(call, DfgFuncCall_NAME));
    failed = true;
    return -1;
}
