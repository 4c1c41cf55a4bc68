// selvik's command line and pass sequence.
#include <cstdio>
#include <cstdlib>

#include "cdfg.h"
#include "cdfg_temps.h"
#include "toolkit.h"
#include "info_file.h"
#include "profile_result.h"
#include "selvik.h"
#include "sim_const.h"
#include "sim_decl_table.h"
#include "sim_directive.h"
#include "sim_inputs.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_retype.h"
#include "sim_tables.h"
#include "sim_update.h"
#include "var_table.h"

namespace {

const char kVersion[] = "0.02.10";
const char kVarList[] = "./qel_work/simvar.lst";
const char kValueData[] = "./qel_work/simvaldata.txt";
const char kOptions[] = "./qel_work/simopt.txt";

} // namespace

int mev_parse_options(int argc, char **argv) {
    sim_tool_version = kVersion;
    // The minimum width is judged against the maximum, which the shared
    // parser reads first; a negative minimum or one above the maximum is
    // refused before the options are read.
    if (argc >= 10) {
        int max_bits = std::atoi(argv[5]), min_bits = std::atoi(argv[6]);
        if (max_bits >= 1 && (min_bits < 0 || min_bits > max_bits)) {
            std::printf("selvik error :Min bitsize `%d' is larger than Max.\n", min_bits);
            return -1;
        }
    }
    return sim_parse_options(argc, argv);
}

int mev_write_options(const char *path) { return sim_write_options(path); }

int mev_insert_stack_check(CdfgGraph *g) { return mev_main_function ? insertStackCheck(g) : 0; }

int mev_main(int argc, char **argv) {
    sim_install_oom_handler();
    sim_error_flag = 0;
    // The parser prints the banner when it meets -title or -debug.
    if (mev_parse_options(argc, argv)) {
        sim_print_usage();
        return -1;
    }

    SimInputs in;
    if (sim_read_inputs(in)) return -1;
    CdfgGraph *g = in.g;
    InfoTable *info = in.info;
    ProfileTable *profile = in.profile;

    sim_progress("--- Makeing declare table ...\n");
    sim_make_declare_table(g, info);
    // Initialisers that must run behind the binds become statements first,
    // so calls in them get their result temporaries too.
    sim_move_arg_inits_to_stmts(g, info);
    sim_make_call_result_temps(g, info);
    sim_progress("--- Makeing const to declare ...\n");
    sim_make_const_declares(g, info);
    sim_progress("--- Changing main function ...\n");
    mev_change_main_function(g, info);
    sim_progress("--- Updateing declare table ...\n");
    sim_update_declare_table(g, profile);
    mev_update_bind_modes(g);
    sim_progress("--- Sorting declare table ...\n");
    sim_sort_declare_table();
    sim_progress("--- Change declation type (simulation) ...\n");
    sim_change_declare_types(g, info);
    sim_progress("--- Bind source data ...\n");
    sim_write_division_list(g, info);
    mev_bind_source_data(g, info);
    mev_convert_target_globals(g, info);
    mev_copy_target_args(g);
    sim_progress("--- Add loop counter ...\n");
    // A damaged loop table stops the run before anything is written.
    if (sim_add_loop_counters(g, info) != 0) {
        sim_const_list_free();
        mev_target_calls_free();
        sim_loop_cond_vars_free();
        sim_release_inputs(in);
        return -1;
    }
    sim_progress("---Set float zero flag ...\n");
    sim_set_float_zero_flags();
    if (sim_opt.simdbg) {
        sim_progress("--- Ins sim debug func ...\n");
        sim_insert_debug_calls(g, info);
    }
    if (sim_opt.stack_check) {
        sim_progress("--- Ins stack overflow check code ...\n");
        mev_insert_stack_check(g);
    }
    // Every output is written, also after a failed one; a failure fails the run.
    sim_progress("--- Writeing of '%s' file ...\n", sim_opt.out_cdfg);
    if (cdfg_write(g, sim_opt.out_cdfg)) {
        std::printf("selvik : Error : Cat't open '%s'\n", sim_opt.out_cdfg);
        sim_set_error();
    }
    if (sim_write_var_list(kVarList)) sim_set_error();
    if (sim_write_value_data(kValueData)) sim_set_error();
    if (mev_write_options(kOptions)) sim_set_error();
    // Only a damaged block file fails the run; a missing or unparsable one does not.
    if (sim_opt.bs_mode && sim_convert_bs_info() == -2) sim_set_error();

    sim_progress("--- Deleteing of used memory ...\n");
    sim_const_list_free();
    mev_target_calls_free();
    sim_loop_cond_vars_free();
    sim_release_inputs(in);
    if (sim_opt.title || sim_opt.debug) std::printf("End of selvik ...\n");
    return sim_error_flag ? -1 : 0;
}
