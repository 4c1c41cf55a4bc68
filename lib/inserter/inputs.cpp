/*
 * Loads the info, the profile, the graph and the pointer tables into one SimInputs, then builds
 * the name table and the pointer analyses from them. A failed read frees what was loaded before it
 * and returns -1, so sim_release_inputs is meant for a successful read.
 */
#include "sim_inputs.h"

#include <cstdio>

#include "cdfg_temps.h"
#include "sim_decl_table.h"
#include "sim_directive.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "toolkit.h"

int sim_read_inputs(SimInputs &in) {
    sim_progress("--- Reading of '%s' file ...\n", sim_opt.info_path);
    in.info = inf_read(sim_opt.info_path);
    if (!in.info) {
        std::printf("selvik:Error:Can't read '%s'.\n", sim_opt.info_path);
        return -1;
    }
    sim_progress("--- Reading of '%s' file ...\n", sim_opt.profile_path);
    in.profile = prof_read(sim_opt.profile_path);
    if (!in.profile) {
        std::printf("selvik:Error:Can't read '%s'.\n", sim_opt.profile_path);
        inf_free(in.info);
        in.info = nullptr;
        return -1;
    }
    sim_progress("--- Reading of '%s' file ...\n", sim_opt.in_cdfg);
    in.g = cdfg_read(sim_opt.in_cdfg);
    if (!in.g) {
        std::printf("selvik : Error : Cat't open '%s'\n", sim_opt.in_cdfg);
        tk_hash_free(in.profile);
        inf_free(in.info);
        in.profile = nullptr;
        in.info = nullptr;
        return -1;
    }
    sim_progress("--- Makeing of name's table ...\n");
    // Needs the graph, and leaves names behind that the failure path below has to free too.
    cdx_collect_names(in.g);
    sim_progress("--- Reading of ptrtab.lst file ...\n");
    in.tables = vartab_read();
    if (!in.tables) {
        std::printf("selvik2 error : Can't read qel_work/ptrtab.lst\n");
        cdfg_free(in.g);
        cdx_free_names();
        inf_free(in.info);
        tk_hash_free(in.profile);
        in = SimInputs{};
        return -1;
    }
    sim_ptr_relation_build(in.g, in.tables);
    sim_ptr_groups_analyse(in.g, in.tables);
    return 0;
}

// Also frees tables that sim_read_inputs does not fill, such as the declaration records and the
// global map. The declaration records are freed with the help of the graph, so this must happen
// before cdfg_free.
void sim_release_inputs(SimInputs &in) {
    sim_ptr_groups_free();
    sim_ptr_chains_free();
    sim_ptr_relation_free();
    vartab_free(in.tables);
    sim_decl_records_free(in.g);
    sim_member_list_free();
    sim_global_map_close();
    sim_varname_table_free();
    cdfg_free(in.g);
    cdx_free_names();
    inf_free(in.info);
    tk_hash_free(in.profile);
    in = SimInputs{};
}
