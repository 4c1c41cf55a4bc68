// The run of dasvik: inputs, the pass sequence over the one graph, outputs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calls.h"
#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "sim_walk_util.h"
#include "dasvik.h"
#include "rewrite.h"
#include "sim_decl_table.h"
#include "sim_retype.h"
#include "toolkit.h"

namespace {

// The output graph is written beside its final name and renamed over it, so
// a failed write leaves no partial graph under that name.
bool write_graph(CdfgGraph *g, const char *path) {
    // The temporary file stands in the same directory as the final one, out.cdfg.tmp beside
    // out.cdfg, so the rename only swaps a name. The rename is tried only after a complete write,
    // and a failure of either step removes the temporary file.
    std::string temp = std::string(path) + ".tmp";
    if (cdfg_write(g, temp.c_str()) == 0 && std::rename(temp.c_str(), path) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

} // namespace

// Failing options or inputs end the run at once with -1, or 1 for the pointer tables, before any
// output is written. From the output graph on, a failure only sets errorFlag, so that the other
// outputs are still tried and everything is freed; the flag then turns the result into -1.
int dsp_main(int argc, char **argv) {
    tk_set_oom_handler(dsp_out_of_memory);
    dsp_options_reset();
    int parsed = dsp_parse_options(argc, argv);
    // Title and debug come out of the parse, so the banner has to wait for it; it also appears
    // above the usage text of a failed parse.
    if (dsp_opt.title || dsp_opt.debug) dsp_print_banner();
    if (parsed != 0) {
        dsp_print_usage();
        return -1;
    }
    // The word size follows from maxBits, which is final only after the parse, and the later
    // passes read it.
    dsp_derive_word_types();

    dsp_progress("--- Reading of '%s' file ...\n", dsp_opt.infFile);
    InfoTable *info = inf_read(dsp_opt.infFile);
    if (!info) {
        std::printf("dasvik:Error:Can't read '%s'.\n", dsp_opt.infFile);
        return -1;
    }
    dsp_progress("--- Reading of '%s' file ...\n", dsp_opt.resultPfl);
    ProfileTable *result = prof_read_result(dsp_opt.resultPfl);
    if (!result) {
        std::printf("dasvik:Error:Can't read '%s'.\n", dsp_opt.resultPfl);
        return -1;
    }
    dsp_progress("--- Reading of '%s' file ...\n", dsp_opt.constFile);
    // The reader prints its own message, and a missing file counts as an empty one.
    if (dsp_read_const_file(dsp_opt.constFile) != 0) return -1;
    dsp_progress("--- Reading of '%s' file ...\n", dsp_opt.inCdfg);
    CdfgGraph *g = cdfg_read(dsp_opt.inCdfg);
    if (!g) {
        std::printf("dasvik : Error : Cat't open '%s'\n", dsp_opt.inCdfg);
        return -1;
    }
    dsp_progress("--- Makeing of name's table ...\n");
    cdx_collect_names(g);
    dsp_progress("--- Reading of pointer information ...\n");
    VartabTables *tables = vartab_read();
    if (!tables) {
        std::printf("dasvik error : Can't read qel_work/ptrtab.lst\n");
        return 1;
    }
    dsp_build_pointer_groups(g, tables);

    // A floating local that nothing reads has no format: it leaves the
    // converted functions rather than stay floating point in them.
    sim_for_converted_functions(g, info, [g](int32_t f, const char *) { cdx_drop_unread_float_locals(g, f); });
    dsp_move_computed_initialisers(g, info);
    dsp_progress("--- Makeing declare table ...\n");
    // Must follow the dropping and moving of locals above, so that the records describe the
    // declarations that remain.
    dsp_make_declare_table(g, info);
    dsp_make_call_site_table(g, info);
    dsp_mark_pointer_params(g);
    dsp_mark_unconverted_uses(g, info);
    dsp_progress("--- Updateing declare table ...\n");
    dsp_update_declare_table(g, result);
    dsp_format_unseen_returns(g, info);
    dsp_format_pulled_calls(g);
    dsp_progress("--- Float point Grouping ...\n");
    dsp_group_pointers(g);
    dsp_unify_argument_formats(g);
    // Externs are resolved by name while the globals still bear their own.
    sim_global_map_open(g);
    dsp_add_shadow_decls(g);
    dsp_rename_shadowed_uses(g, info);
    sim_global_map_close();
    dsp_progress("--- Change declation type (float to int) ...\n");
    dsp_retype_declarations(g, info);
    dsp_word_types_snapshot();
    dsp_convert_call_args(g);
    dsp_retype_pointer_params(g);
    dsp_word_types_reapply(g);
    dsp_make_struct_copies(g);
    dsp_convert_struct_args(g);
    dsp_progress("--- Change exp ...\n");
    // The first map was closed before the retyping; the expression rewrite works with one opened
    // on the retyped graph.
    sim_global_map_open(g);
    dsp_convert_expressions(g, info);
    dsp_convert_target_globals(g);
    // Picks up the struct types registered since the first call, so it has to follow the rewrite
    // and precede the unifying, which is done once.
    dsp_make_struct_copies(g);
    dsp_unify_struct_copies(g);
    sim_global_map_close();
    // Looks for the shift and mask helper calls that the rewrite put into the graph, so it can't
    // run earlier.
    dsp_exact_shifts(g);
    dsp_progress("--- Change fixedP dhirective ...\n");
    dsp_write_fixed_directives(g);

    dsp_progress("--- Writeing of '%s' file ...\n", dsp_opt.outCdfg);
    if (!write_graph(g, dsp_opt.outCdfg)) {
        std::printf("dasvik : Error : Cat't open '%s'\n", dsp_opt.outCdfg);
        dsp_opt.errorFlag = 1;
    }
    dsp_progress("--- Makeing of qel_math.h ...\n");
    if (dsp_make_math_header(std::getenv("BRIVAN")) != 0) dsp_opt.errorFlag = 1;
    dsp_progress("--- Writeing of '%s' file ...\n", "qel_work/dspout.pfl");
    if (dsp_write_dspout("qel_work/dspout.pfl") != 0) dsp_opt.errorFlag = 1;
    if (dsp_copy_helper_headers(std::getenv("BRIVAN")) != 0) dsp_opt.errorFlag = 1;

    dsp_progress("--- Deleteing of used memory ...\n");
    dsp_call_sites_free();
    dsp_free_pointer_groups();
    vartab_free(tables);
    // Takes the graph, so it must run before cdfg_free.
    dsp_var_records_free(g);
    dsp_member_list_free();
    dsp_const_list_free();
    sim_struct_types_free();
    cdfg_free(g);
    cdx_free_names();
    tk_hash_free(info);
    tk_hash_free(result);
    if (dsp_opt.title || dsp_opt.debug) std::printf("End of dasvik ...\n");
    return dsp_opt.errorFlag ? -1 : 0;
}
