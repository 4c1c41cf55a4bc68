// simopt.txt, simvar.lst and simvaldata.txt.
#include <cstdio>
#include <cstring>

#include "sim_decl_table.h"
#include "sim_options.h"
#include "sim_tables.h"

namespace {

// Mode 0, the option not given, writes no line, so the reader's own default stays in force. With
// 1024, 32 and 90 in mode 2, `three` gives "-n_mathtbl 1024 32 90"; without it the period is left
// out, as in "-n_acostbl 1024 32".
void write_table_setting(FILE *f, const char *option, const SimTableSetting &t, bool three) {
    if (t.mode == 1) std::fprintf(f, "%s off\n", option);
    else if (t.mode == 2 && three) std::fprintf(f, "%s %d %d %d\n", option, t.size, t.bits, t.period);
    else if (t.mode == 2) std::fprintf(f, "%s %d %d\n", option, t.size, t.bits);
}

// Both list writers filter through this one test, so simvar.lst and simvaldata.txt hold the same
// records and can be matched by var_no, provided neither not_written nor valtype changes between
// the two calls.
bool listed(const SimDeclRecord *r) { return r->valtype != DECL_VALTYPE_STRUCT && !r->not_written; }

// Walks the declared records first, then the dynamic ones. The next link is read after fn returns,
// so fn may change a record's fields but must not free or unlink it.
template <typename Fn> void for_each_listed(Fn fn) {
    for (SimDeclRecord *list : {sim_decl_list, sim_dyn_list})
        for (SimDeclRecord *r = list; r; r = r->next)
            if (listed(r)) fn(r);
}

const char kBvntmp[] = "_bvntmp_";

} // namespace

// A code outside 1 to 11 falls back to "int", so the column in simvar.lst is never empty.
const char *sim_valtype_word(int valtype) {
    switch (valtype) {
    case 1: return "void";
    case 2: return "char";
    case 3: return "short";
    case 4: return "int";
    case 5: return "long";
    case 6: return "long2";
    case 7: return "bool";
    case 8: return "float";
    case 9: return "double";
    case 10: return "struct";
    case 11: return "longdouble";
    default: return "int";
    }
}

// A failed open and a failed commit both fall through to the message at the end and return -1.
// Most settings get a line only when they differ from off or zero.
int sim_write_options(const char *path) {
    SimOutFile out;
    if (sim_out_open(&out, path) == 0) {
        FILE *f = out.file;
        const SimOptions &o = sim_opt;
        std::fprintf(f, "-max %d\n", o.max_bits);
        // The suffix is stored as a character code and printed directly behind the number: 48 with
        // 'd' gives "-maxt 48d".
        if (o.maxt_suffix) std::fprintf(f, "-maxt %d%c\n", o.maxt, o.maxt_suffix);
        else std::fprintf(f, "-maxt %d\n", o.maxt);
        std::fprintf(f, "-min %d\n", o.min_bits);
        // This line follows simdbg, the simulation debug calls, and not the `debug` field that
        // turns on progress lines.
        if (o.simdbg) std::fprintf(f, "-debug\n");
        if (o.simdbg3) std::fprintf(f, "-debug3\n");
        if (o.target_style == 1) std::fprintf(f, "-hw algoc\n");
        if (o.target_style == 2) std::fprintf(f, "-hw ansic\n");
        if (o.simturn) std::fprintf(f, "-simturn\n");
        if (o.mul_noleft) std::fprintf(f, "-mul_noleft\n");
        if (o.mul_mode == 1) std::fprintf(f, "-mul_func\n");
        if (o.mul_mode == 2) std::fprintf(f, "-mul_dword\n");
        if (o.div_func) std::fprintf(f, "-div_func\n");
        if (o.fdp == 1) std::fprintf(f, "-fdp y\n");
        if (o.fdp == 2) std::fprintf(f, "-fdp m\n");
        if (o.fdp_rnd_set) std::fprintf(f, "-fdp_rnd %d\n", o.fdp_rnd);
        if (o.stdmath) std::fprintf(f, "-stdmath\n");
        if (o.s_mathtbl) std::fprintf(f, "-s_mathtbl\n");
        // Mode 1 has no line of its own: the default mode 0 is the one spelled out as -ex_mode.
        if (o.simple_mode == 0) std::fprintf(f, "-ex_mode\n");
        if (o.simple_mode == 2) std::fprintf(f, "-bx_mode\n");
        if (o.simple_mode == 3) std::fprintf(f, "-bx_mode2\n");
        static const char *const kBx[5] = {"-bx_byte", "-bx_short", "-bx_int", "-bx_longlong", "-bx_accum"};
        for (int i = 0; i < 5; ++i)
            if (o.bx_b[i]) std::fprintf(f, "%s %d\n", kBx[i], o.bx_b[i]);
        if (o.bx_bits) std::fprintf(f, "-bx_bits %s\n", o.bx_bits);
        // Every level is written, 0 too: the run-time's default is not 0.
        std::fprintf(f, "-grun_level %d\n", o.grun_level);
        if (o.grun_float) std::fprintf(f, "-grun_float\n");
        if (o.gm0) std::fprintf(f, "-gm0\n");
        if (o.gm1) std::fprintf(f, "-gm1\n");
        if (o.gm2) std::fprintf(f, "-gm2\n");
        if (o.f2fx) std::fprintf(f, "-f2fx\n");
        if (o.erate_text) std::fprintf(f, "-erate %s\n", o.erate_text);
        write_table_setting(f, "-n_mathtbl", o.mathtbl, true);
        write_table_setting(f, "-n_costbl", o.costbl, true);
        write_table_setting(f, "-n_acostbl", o.acostbl, false);
        write_table_setting(f, "-n_tantbl", o.tantbl, false);
        write_table_setting(f, "-n_atantbl", o.atantbl, false);
        write_table_setting(f, "-n_atan2tbl", o.atan2tbl, false);
        if (o.sqrttbl == 1) std::fprintf(f, "-n_sqrttbl off\n");
        if (o.sqrttbl == 2) std::fprintf(f, "-n_sqrttbl on\n");
        if (o.sqrttbl == 3) std::fprintf(f, "-n_sqrttbl 2\n");
        if (o.ghbit_set) std::fprintf(f, "-ghbit %d\n", o.ghbit);
        if (o.ghrate) std::fprintf(f, "-ghrate %s\n", o.ghrate);
        if (o.bs_mode) std::fprintf(f, "-bs_mode\n");
        // Only the commit gives the file its final name, so success can't be reported before it.
        if (sim_out_commit(&out) == 0) return 0;
    }
    std::printf("selvik error : Cat't open '%s'\n", path);
    return -1;
}

// Besides writing, this clears shift settings in the records themselves, so code that runs later
// sees the cleared values.
int sim_write_var_list(const char *path) {
    SimOutFile out;
    if (sim_out_open(&out, path) == 0) {
        FILE *f = out.file;
        std::fprintf(f, "$FMT_2_0$\n");
        for_each_listed([&](SimDeclRecord *r) {
            // Style 0 drops shift modes 1 and 2 but keeps 3, which marks a variable that stays
            // floating. Style 2 drops every mode, 3 included, and style 1 leaves the record alone.
            bool reset = (sim_opt.target_style == 0 && r->shift_mode != 0 && r->shift_mode != 3) ||
                         sim_opt.target_style == 2;
            if (reset) r->shift_mode = r->shift = 0;
            const char *name = r->display_name ? r->display_name : r->name ? r->name : "";
            // The array's size counts the closing null, hence the -1: 8 characters are compared
            // and skipped, so "_bvntmp_gain" is listed as "gain". Only the local pointer moves;
            // the record keeps its name.
            if (!std::strncmp(name, kBvntmp, sizeof kBvntmp - 1)) name += sizeof kBvntmp - 1;
            std::fprintf(f, "%d %d %d %s %d %d %d %d %d %d %d ", r->var_no, r->op_class, r->profile_mark, name,
                         r->int_bits, r->frac_bits, r->shift_mode, r->shift, r->is_directive, r->is_unsigned,
                         r->is_float);
            // A "$" stands in the function column for a global.
            std::fprintf(f, "%d %s %s ", r->line, r->is_global ? "$" : r->function_name ? r->function_name : "",
                         r->file_name ? r->file_name : "");
            std::fprintf(f, "%s %d", sim_valtype_word(r->valtype), r->float_zero);
            // The group number is an optional last field, so a line without one belongs to no
            // numbered group.
            if (r->group_no > 0) std::fprintf(f, " %d\n", r->group_no);
            else std::fprintf(f, "\n");
        });
        if (sim_out_commit(&out) == 0) return 0;
    }
    std::printf("selvik : Error : Cat't open '%s'\n", path);
    return -1;
}

int sim_write_value_data(const char *path) {
    SimOutFile out;
    if (sim_out_open(&out, path) == 0) {
        FILE *f = out.file;
        for_each_listed([&](SimDeclRecord *r) {
            if (r->is_float) {
                // The casts make the arguments match %f. With 32 decimals small bounds keep their
                // digits, where the default six would print 0.0000001 as zero.
                std::fprintf(f, "%d %.32f %.32f %.32f %.32f\n", r->var_no, static_cast<double>(r->float_bounds[0]),
                             static_cast<double>(r->float_bounds[1]), static_cast<double>(r->float_bounds[2]),
                             static_cast<double>(r->float_bounds[3]));
            } else {
                // The first two bounds are read as unsigned, so a pattern with the top bit set
                // prints as a large positive number; the last two keep their sign. Passing through
                // double rounds magnitudes above 2^53: 2^64 - 1 becomes 18446744073709551616.
                std::fprintf(f, "%d %.0f %.0f %.0f %.0f\n", r->var_no,
                             static_cast<double>(static_cast<uint64_t>(r->int_bounds[0])),
                             static_cast<double>(static_cast<uint64_t>(r->int_bounds[1])),
                             static_cast<double>(r->int_bounds[2]), static_cast<double>(r->int_bounds[3]));
            }
        });
        if (sim_out_commit(&out) == 0) return 0;
    }
    std::printf("selvik : Error : Cat't open '%s'\n", path);
    return -1;
}
