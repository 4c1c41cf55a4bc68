// selvad's pass sequence.
#include <cstdio>

#include "cdfg.h"
#include "cdfg_temps.h"
#include "info_file.h"
#include "profile_result.h"
#include "model.h"
#include "selvad.h"
#include "sim_bind.h"
#include "sim_const.h"
#include "sim_decl_table.h"
#include "sim_directive.h"
#include "sim_inputs.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_ports.h"
#include "sim_retype.h"
#include "sim_tables.h"
#include "sim_update.h"
#include "var_table.h"

namespace {

const char kVarList[] = "./qel_work/simvar.lst";
const char kValueData[] = "./qel_work/simvaldata.txt";
const char kOptions[] = "./qel_work/simopt.txt";
const char kPortList[] = "qel_work/portlist.txt";

} // namespace

int sim_main(int argc, char **argv) {
    sim_install_oom_handler();
    sim_error_flag = 0;
    // The parser prints the banner when it meets -title or -debug.
    if (sim_parse_options(argc, argv)) {
        sim_print_usage();
        return -1;
    }

    SimInputs in;
    if (sim_read_inputs(in)) return -1;
    CdfgGraph *g = in.g;
    InfoTable *info = in.info;
    ProfileTable *profile = in.profile;
    sim_progress("--- Reading of portlist.txt file ...\n");
    if (sim_read_port_list(kPortList)) {
        sim_port_list_free(); // the modules read before the refused line
        sim_release_inputs(in);
        return -1;
    }

    sim_progress("--- Makeing declare table ...\n");
    sim_make_declare_table(g, info);
    // Initialisers that must run behind the binds become statements first,
    // so calls in them get their result temporaries too.
    sim_move_arg_inits_to_stmts(g, info);
    sim_make_call_result_temps(g, info);
    sim_progress("--- Makeing const to declare ...\n");
    sim_make_const_declares(g, info);
    sim_progress("--- Changing main function ...\n");
    sim_change_main_function(g, info);
    sim_progress("--- Updateing declare table ...\n");
    sim_update_declare_table(g, profile);
    sim_progress("--- Making main (model) ...\n");
    sim_make_model_main(g);
    sim_progress("--- Sorting declare table ...\n");
    sim_sort_declare_table();
    sim_progress("--- Change declation type (simulation) ...\n");
    sim_change_declare_types(g, info);
    sim_progress("--- Bind source data ...\n");
    sim_write_division_list(g, info);
    sim_bind_source_data(g, info);
    // The model binds only the globals its records carry; the others (a table
    // the module reaches through a global pointer) are bound here, or the
    // simulation neither quantises nor sees their values.
    if (sim_model.model_main) sim_make_global_bind_functions(g, sim_model.model_main);
    sim_progress("--- Add loop counter ...\n");
    // A damaged loop table stops the run before anything is written.
    auto release = [&] {
        sim_const_list_free();
        sim_global_copy_cache_free();
        sim_target_modules_free();
        sim_port_list_free();
        sim_loop_cond_vars_free();
        sim_release_inputs(in);
    };
    if (sim_add_loop_counters(g, info) != 0) {
        release();
        return -1;
    }
    sim_progress("--- Set float zero flag ...\n");
    sim_set_float_zero_flags();
    if (sim_opt.simdbg) {
        sim_progress("--- Ins sim debug func ...\n");
        sim_insert_debug_calls(g, info);
    }
    if (sim_opt.stack_check) {
        sim_progress("--- Ins stack overflow check code ...\n");
        insertStackCheck(g);
    }
    sim_progress("--- Writeing of '%s' file ...\n", kVarList);
    // A table that cannot be written fails the run, like a format error.
    if (sim_write_var_list(kVarList)) sim_set_error();
    if (sim_write_value_data(kValueData)) sim_set_error();
    if (sim_write_options(kOptions)) sim_set_error();
    sim_rename_user_main(g);
    // Only a damaged block file fails the run; a missing or unparsable one does not.
    if (sim_opt.bs_mode && sim_convert_bs_info() == -2) sim_set_error();
    sim_progress("--- Writeing of '%s' file ...\n", sim_opt.out_cdfg);
    if (cdfg_write(g, sim_opt.out_cdfg)) {
        std::printf("selvik : Error : Can't write '%s'\n", sim_opt.out_cdfg);
        sim_set_error();
    }

    sim_progress("--- Deleteing of used memory ...\n");
    release();
    if (sim_opt.title || sim_opt.debug) std::printf("End of selvik ...\n");
    return sim_error_flag ? -1 : 0;
}
