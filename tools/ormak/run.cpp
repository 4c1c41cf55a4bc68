// The run context and the fixed pass sequence of one ormak run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "conversion.h"
#include "math_calls.h"
#include "ormak.h"

MathSettings acb_math_settings;

namespace {

std::unique_ptr<AcConverter> the_context;

void destroy_context() { the_context.reset(); }

} // namespace

AcConverter &acb_context() {
    if (!the_context) {
        the_context = std::make_unique<AcConverter>();
        std::atexit(destroy_context);
    }
    return *the_context;
}

int AcConverter::walk_function(ProfileFunction *function) { return acb_walk_function(*this, function); }

int AcConverter::convert_module_call(ProfileFunction *function, int owner, int slot, int statement, int call) {
    return acb_convert_module_call(*this, function, owner, slot, statement, call);
}

// The conversion of the call has already read its value back (see
// convert_call_value).
int AcConverter::module_call_value(ProfileFunction *, int call) { return call; }

int AcConverter::parse_fixedp_words(DirectiveFormat &out, int count, char **words) {
    return acb_parse_fixedp_words(*this, out, count, words);
}

int AcConverter::make_prototype(int definition) { return acb_make_prototype(*this, definition); }

int acb_run(AcConverter &ctx, const char *inputPath, const char *outputPath, bool keepStdMath, int overflow,
            int rounding, int maxBits, bool dump) {
    ctx.keepStdMath = keepStdMath;
    ctx.defaultOverflow = overflow;
    ctx.defaultRounding = rounding;
    ctx.maxBits = maxBits;
    ctx.dumpValues = dump;
    const MathSettings &m = acb_math_settings;
    ctx.mathHeaderPath =
        m.hasPrefix ? "qel_work/c/" + m.mathHeaderPrefix + "qel_math_hw.h" : "./qel_work/c/qel_math_hw.h";
    // A header of an earlier run would be taken for this run's by the driver.
    acb_remove_old_math_header(ctx);

    if (ctx.cdfg.load(inputPath) != 0) return -1;
    if (acb_read_result_pfl(ctx, "./qel_work/result.pfl") != 0) return -1;
    ctx.varTables = vartab_read_quiet();
    if (!ctx.varTables) return -1;
    if (be_read_block_counts(ctx) != 0) return -1;
    if (be_read_simconst(ctx, "./qel_work/simconst.lst") != 0) return -1;
    be_unify_pointer_formats(ctx);

    ProfileFunction *main_function = acb_register_model(ctx);
    if (!main_function) return -1;
    acb_rename_variables(ctx);
    CdfgAccess &c = ctx.cdfg;
    std::vector<int> file_nodes;
    for (int f = c.get_node(c.root(), CfgRoot_ELEMENT); f; f = c.next(f))
        if (c.kind(f) == CFG_FILEINFO) file_nodes.push_back(f);
    for (int f : file_nodes) acb_emit_struct_definitions(ctx, f);
    for (int f : file_nodes)
        if (ProfileFile *file = acb_file_record_of_node(ctx, f)) acb_make_global_copy_functions(ctx, file);
    for (int f : file_nodes)
        if (ProfileFile *file = acb_file_record_of_node(ctx, f)) acb_link_extern_globals(ctx, file);
    acb_walk_function(ctx, main_function);
    if (ctx.mathFailed) {
        acb_discard_math_header(ctx);
        return -1;
    }
    for (int f : file_nodes) acb_return_to_floating_callers(ctx, f);
    for (int f : file_nodes) acb_fix_file_prototypes(ctx, f);
    for (int f : file_nodes) acb_add_global_copy_prototypes(ctx, f);
    acb_declare_loop_counters(ctx);

    // A failed write is a failed run: the driver would go on with no graph.
    if (ctx.cdfg.save(outputPath) != 0) {
        std::printf("ormak error : can not write '%s'\n", outputPath);
        acb_discard_math_header(ctx);
        return -1;
    }
    // Without its header the written graph does not compile: a failed write fails the run.
    if (acb_close_math_header(ctx) != 0) {
        std::printf("ormak error : can not write '%s'\n", ctx.mathHeaderPath.c_str());
        return -1;
    }
    vartab_free(ctx.varTables);
    ctx.varTables = nullptr;
    return 0;
}
