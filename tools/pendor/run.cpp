// Command line, the run context and the sequence of passes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "messages.h"
#include "pendor.h"

// The context owns the tables that pfl_run obtains. A run that fails while loading never gets as
// far as reading them, hence the test.
ProfilerContext::~ProfilerContext() {
    if (tables) vartab_free(tables);
    cdx_global_map_free(globals);
}

// The context owns these records, and callers keep the raw pointers for the whole run, for
// instance in struct_pairs. The stores must therefore be containers that do not move their
// elements on emplace_back, as std::deque guarantees and std::vector does not.
PflFile *ProfilerContext::new_file() { return &file_store_.emplace_back(); }
PflFunction *ProfilerContext::new_function() { return &function_store_.emplace_back(); }
PflVariable *ProfilerContext::new_variable() { return &variable_store_.emplace_back(); }
PflStructPair *ProfilerContext::new_struct_pair() { return &pair_store_.emplace_back(); }
PflModulePorts *ProfilerContext::new_ports() { return &ports_store_.emplace_back(); }

// One context per process, built on the first call and destroyed at program exit.
ProfilerContext &pfl_context() {
    static ProfilerContext context;
    return context;
}

void pfl_print_usage(const char *program) {
    std::printf(pfl_msg::kUsage, program);
    std::fflush(stdout);
}

// Returns 1 for a wrong argument count or option, together with the usage text, and -1 for a bad
// bit width or a failed run.
int pfl_main(int argc, char **argv) {
    ProfilerContext &ctx = pfl_context();
    const char *program = argc > 0 && argv[0] ? argv[0] : "pendor";
    if (const char *slash = std::strrchr(program, '/')) program = slash + 1;
    if (argc != 4 && argc != 5) {
        pfl_print_usage(program);
        return 1;
    }
    int limit = std::atoi(argv[3]);
    // atoi yields 0 for text that does not begin with a number, so "abc" is rejected here along
    // with zero and negative widths.
    if (limit <= 0) {
        std::fprintf(stderr, pfl_msg::kBadBitWidth, argv[3]);
        return -1;
    }
    if (argc == 5 && std::strcmp(argv[4], "m") != 0) {
        std::fprintf(stderr, pfl_msg::kBadOption, argv[4]);
        pfl_print_usage(program);
        return 1;
    }
    try {
        return pfl_run(ctx, argv[1], argv[2], limit, argc == 5) == 0 ? 0 : -1;
    } catch (const std::bad_alloc &) {
        std::fputs(pfl_msg::kOutOfMemory, stderr);
        return -1;
    }
}

// The order of passes matters: prototypes are rebuilt from definitions that the module walk has
// put in place, and the module functions are declared after that. The graph is saved last, so a
// failing pass leaves the output file unwritten.
int pfl_run(ProfilerContext &ctx, const char *input, const char *output, int bit_limit, bool module_eval) {
    ctx.bit_limit = bit_limit;
    ctx.module_eval = module_eval;
    if (ctx.cdfg.load(input) != 0) return -1;
    ctx.tables = vartab_read_quiet();
    if (!ctx.tables) return -1;
    ctx.globals = cdx_global_map_build(ctx.cdfg.graph());
    // Thrown so that pfl_main reports it as out of memory, unlike the plain -1 of the other
    // failures.
    if (!ctx.globals) throw std::bad_alloc();

    pfl_count_uses(ctx);
    PflFunction *main_function = pfl_register_files(ctx);
    if (!main_function) return -1;
    // The walk can also flag an error in ctx.failed while returning 0, so both are checked.
    if (pfl_walk_for_modules(ctx, main_function) != 0 || ctx.failed) return -1;
    pfl_clear_unwritten_targets(ctx);
    if (pfl_fix_prototypes(ctx) != 0) return -1;
    if (pfl_wrap_main(ctx, main_function) != 0) return -1;
    pfl_add_module_function_prototypes(ctx);

    if (pfl_write_block_table(ctx) != 0 || pfl_write_unit_info(ctx) != 0) return -1;
    if (ctx.module_eval && pfl_write_port_list(ctx) != 0) return -1;
    if (ctx.cdfg.save(output) != 0) {
        std::fprintf(stderr, pfl_msg::kCannotWrite, output);
        return -1;
    }
    return 0;
}

// The counter belongs to the function, so names start again at __brivan_mc00000 in each one and
// are unique only within it.
std::string pfl_heap_temp_name(PflFunction *function) {
    std::string name;
    cda_format(name, "__brivan_mc%05d", function->heap_temp_count++);
    return name;
}

// The function name is part of the result: the first two ports of fir are __P_fir_00000 and
// __P_fir_00001.
std::string pfl_pointer_port_name(PflFunction *function) {
    std::string name;
    cda_format(name, "__P_%s_%05d", function->name.c_str(), function->pointer_port_count++);
    return name;
}

bool pfl_is_file_scope_function(const PflFunction *function) {
    return function && (function->kind == PFL_FN_BIND || function->kind == PFL_FN_REC);
}

// Tries the declaration itself first, then the definition that the global map gives for it, so an
// extern in another file leads to the same variable. If the map returns the declaration itself, a
// second lookup could not succeed.
PflVariable *pfl_variable_of(ProfilerContext &ctx, int declaration) {
    if (!declaration) return nullptr;
    auto found = ctx.variables.find(declaration);
    if (found != ctx.variables.end()) return found->second;
    int definition = cdx_global_map_definition(ctx.globals, declaration);
    if (definition == declaration) return nullptr;
    found = ctx.variables.find(definition);
    return found == ctx.variables.end() ? nullptr : found->second;
}

PflFunction *pfl_function_of(ProfilerContext &ctx, int definition) {
    return definition ? static_cast<PflFunction *>(ctx.cdfg.user(definition)) : nullptr;
}
