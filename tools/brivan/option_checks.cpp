// The constraint file's option section and the option combinations that an
// output kind or a simulation mode does not support.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "constraint_file.h"

#include "driver.h"
#include "messages.h"

// Copies the options of a constraint file into g_settings and refuses option combinations that are
// not supported together. The path after -ctf is found first, the file is read into slots behind
// the ctf_get_ functions, and only after a successful read are the slots copied and echoed to
// stdout. A slot the file left unset keeps the setting it had. The combination check reads
// g_settings alone, so it has to run after the options have been applied.
int drv_find_ctf_arg(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-ctf") != 0) continue;
        // The first -ctf decides and the scan stops there. Whatever follows it is taken as the
        // path, even a word that begins with a dash.
        if (i + 1 < argc) {
            g_settings.ctf_file = argv[i + 1];
            return 0;
        }
        char text[80];
        std::snprintf(text, sizeof text, msg::kMistake, "-ctf <fname>");
        drv_error(std::string(text) + " No value was given; the form is " + drv_option_form("-ctf") + ".");
        return -1;
    }
    return 0;
}

namespace {

// A flag slot: when set, apply it and print its line.
template <typename Apply> void flag_slot(int (*get)(int *), const char *line, Apply apply) {
    // The getter's return says whether the slot is set; the value it fills in is not used for a
    // flag.
    int value;
    if (!get(&value)) return;
    apply();
    std::fputs(line, stdout);
}

// The return of get, not the number, decides whether the slot counts, so a value of 0 can still be
// stored and echoed. format goes to printf with that one int and must hold a matching conversion.
void int_slot(int (*get)(int *), const char *format, int &field) {
    int value;
    if (!get(&value)) return;
    field = value;
    std::printf(format, value);
}

// Null means unset and leaves field as it was, which keeps an absent option distinct from an empty
// text.
void text_slot(const char *text, const char *format, std::optional<std::string> &field) {
    if (!text) return;
    field = text;
    std::printf(format, text);
}

void math_slot(const char *text, const char *name, MathTableSetting &setting, bool with_angle) {
    if (!text || drv_parse_math_table(text, setting, with_angle) != 0) return;
    if (with_angle)
        std::printf("%s %d:%d:%d\n", name, setting.size, setting.bits, setting.angle);
    else
        std::printf("%s %d:%d\n", name, setting.size, setting.bits);
}

// The code of a rounding letter of the file: t 1, r 0, e 2, c 3, f 4.
int rounding_code(int letter) {
    // These codes must stay equal to those of the command line's rounding_code, since both fill
    // rnd_mode and fdp_rnd. A letter outside t, r, e and c gives 4, so f needs no case of its own.
    switch (letter) {
    case 't': return 1;
    case 'r': return 0;
    case 'e': return 2;
    case 'c': return 3;
    default: return 4;
    }
}

// Copies every slot the file set into the settings, in slot order (not
// file order), with one echo line each.
void apply_slots() {
    // Where two slots write one field, the later line below wins: with -mul_func and -mul_dword
    // both set, mul_func becomes 1 and then 2. Moving a line can therefore change the result.
    DriverSettings &s = g_settings;
    int v;
    int_slot(ctf_get_max, "-max %d\n", s.max_bits);
    // The suffix is stored ahead of the width because the width's echo reads it: 40 with suffix d
    // prints -maxt xxd and then -maxt 40d.
    if (ctf_get_maxt_suffix(&v)) {
        s.maxt_suffix = static_cast<char>(v);
        std::printf("-maxt xxd\n");
    }
    if (ctf_get_maxt(&v)) {
        s.maxt_bits = v;
        // Marks the width as chosen, so that a later -max on the command line does not overwrite
        // maxt_bits.
        s.maxt_given = true;
        if (s.maxt_suffix)
            std::printf("-maxt %d%c\n", v, s.maxt_suffix);
        else
            std::printf("-maxt %d\n", v);
    }
    if (const char *p = ctf_get_p()) {
        s.prefix = p;
        s.prefix_given = true;
        std::printf("-p %s\n", p);
    }
    text_slot(ctf_get_p_tvar(), "-p_tvar %s\n", s.p_tvar);
    text_slot(ctf_get_p_cvar(), "-p_cvar %s\n", s.p_cvar);
    text_slot(ctf_get_erate(), "-erate %s\n", s.erate);
    // The letter doubles as the set mark: 0 means the file gave no rounding.
    if (int letter = ctf_get_rnd()) {
        s.rnd_mode = rounding_code(letter);
        std::printf("-rnd %c\n", letter);
    }
    if (int letter = ctf_get_ovf()) {
        s.ovf_mode = letter == 'i' ? 1 : 0;
        std::printf("-ovf %c\n", letter);
    }
    int_slot(ctf_get_opt_level, "-O%d\n", s.opt_level);
    flag_slot(ctf_get_nfloat_store, "-nfloat_store\n", [&] { s.float_store = false; });
    flag_slot(ctf_get_simmode, "-simmode\n", [&] { s.simmode = true; });
    flag_slot(ctf_get_sim_nmleft, "-sim_nmleft\n", [&] { s.sim_nmleft = true; });
    flag_slot(ctf_get_mul_func, "-mul_func\n", [&] { s.mul_func = 1; });
    flag_slot(ctf_get_mul_dword, "-mul_dword\n", [&] { s.mul_func = 2; });
    flag_slot(ctf_get_div_func, "-div_func\n", [&] { s.div_func = true; });
    if (ctf_get_fdp(&v)) {
        // Lowered before the comparison, so Y and y both give 1 and the echo shows the lower case.
        int letter = std::tolower(v);
        s.fdp = letter == 'y' ? 1 : letter == 'm' ? 2 : 0;
        std::printf("-fdp %c\n", letter);
    }
    if (ctf_get_fdp_rnd(&v)) {
        s.fdp_rnd_given = true;
        s.fdp_rnd = rounding_code(v);
        std::printf("-fdp_rnd %c\n", v);
    }
    flag_slot(ctf_get_simdbg, "-simdbg\n", [&] { s.simdbg = true; });
    if (const char *f = ctf_get_simdbgf()) {
        s.simdbgf = true;
        s.simdbgf_func = f;
        std::printf("-simdbgf %s\n", f);
    }
    // Macros pile up instead of replacing each other, in the order of the list.
    for (const ConstraintWord *w = ctf_get_D(); w; w = w->next) {
        drv_add_macro(w->text);
        std::printf("-D %s\n", w->text);
    }
    int_slot(ctf_get_rnd_w, "-rnd_w %d\n", s.rnd_w);
    flag_slot(ctf_get_stdmath, "-stdmath\n", [&] { s.stdmath = true; });
    flag_slot(ctf_get_s_mathtbl, "-s_mathtbl\n", [&] { s.s_mathtbl = true; });
    math_slot(ctf_get_n_mathtbl(), "-n_mathtbl", s.n_mathtbl, true);
    math_slot(ctf_get_n_costbl(), "-n_costbl", s.n_costbl, true);
    math_slot(ctf_get_n_tantbl(), "-n_tantbl", s.n_tantbl, false);
    math_slot(ctf_get_n_acostbl(), "-n_acostbl", s.n_acostbl, false);
    math_slot(ctf_get_n_atantbl(), "-n_atantbl", s.n_atantbl, false);
    math_slot(ctf_get_n_atan2tbl(), "-n_atan2tbl", s.n_atan2tbl, false);
    if (ctf_get_n_sqrttbl(&v)) {
        // The slot's 0, 1 and 2 are stored as 1, 2 and 3, the same codes opt_sqrttbl stores for
        // off, on and 2.
        s.n_sqrttbl = v + 1;
        std::printf(v == 0 ? "-n_sqrttbl off\n" : v == 1 ? "-n_sqrttbl on\n" : "-n_sqrttbl 2\n");
    }
    for (const ConstraintWord *w = ctf_get_lp(); w; w = w->next) {
        drv_append_dir(s.lib_dirs, w->text);
        std::printf("-lp %s\n", w->text);
    }
    for (const ConstraintWord *w = ctf_get_ip(); w; w = w->next) {
        drv_append_dir(s.include_dirs, w->text);
        std::printf("-ip %s\n", w->text);
    }
    int_slot(ctf_get_avar_max_size, "-avar_max_size %d\n", s.avar_max_size);
    flag_slot(ctf_get_simdbg3, "-simdbg3\n", [&] { s.simdbg3 = true; });
    if (ctf_get_gpp(&v)) {
        s.gpp_major = v;
        std::printf("-g++\n");
    }
    flag_slot(ctf_get_gwl, "-gwl\n", [&] { s.gwl = true; });
    flag_slot(ctf_get_gm0, "-gm0\n", [&] { s.gm0 = true; });
    flag_slot(ctf_get_gm1, "-gm1\n", [&] { s.gm1 = true; });
    flag_slot(ctf_get_gm2, "-gm2\n", [&] { s.gm2 = true; });
    // -mev and -amdl share one field, as -Ec with -En and -bsim_mode with -nbsim_mode do further
    // down. The second of each pair is applied last and wins when both are set.
    flag_slot(ctf_get_mev, "-mev\n", [&] { s.mev = 1; });
    flag_slot(ctf_get_amdl, "-amdl\n", [&] { s.mev = 0; });
    flag_slot(ctf_get_f2fx, "-f2fx\n", [&] { s.f2fx = true; });
    if (ctf_get_ghbit(&v)) {
        s.ghbit_given = true;
        s.ghbit = v;
        std::printf("-ghbit %d\n", v);
    }
    text_slot(ctf_get_ghrate(), "-ghrate %s\n", s.ghrate);
    if (ctf_get_ex_mode(&v)) {
        s.ex_mode = v;
        if (v == 1) std::printf("-ex_mode\n"); // -ex_mode2 is applied without a line
    }
    // Writes the same field as the -ex_mode slot above, so a bx mode replaces an ex mode when the
    // file has both. The stored 2 and 3 are the codes of -bx_mode and -bx_mode2 on the command
    // line.
    if (ctf_get_bx_mode(&v)) {
        s.ex_mode = v == 0 ? 2 : 3;
        std::printf(v == 0 ? "-bx_mode\n" : "-bx_mode2\n");
    }
    int_slot(ctf_get_bx_byte, "-bx_byte %d\n", s.bx_byte);
    int_slot(ctf_get_bx_short, "-bx_short %d\n", s.bx_short);
    int_slot(ctf_get_bx_int, "-bx_int %d\n", s.bx_int);
    int_slot(ctf_get_bx_longlong, "-bx_longlong %d\n", s.bx_longlong);
    int_slot(ctf_get_bx_accum, "-bx_accum %d\n", s.bx_accum);
    text_slot(ctf_get_bx_bits(), "-bax_bits %s\n", s.bx_bits);
    int_slot(ctf_get_grun_level, "-grun_level %d\n", s.grun_level);
    flag_slot(ctf_get_grun_float, "-grun_float\n", [&] { s.grun_float = true; });
    flag_slot(ctf_get_Ec, "-Ec\n", [&] { s.ec = 1; });
    flag_slot(ctf_get_En, "-En\n", [&] { s.ec = 0; });
    flag_slot(ctf_get_float, "-float\n", [&] { s.float_opt = true; });
    flag_slot(ctf_get_bsim_mode, "-bsim_mode\n", [&] { s.bsim_mode = true; });
    flag_slot(ctf_get_nbsim_mode, "-nbsim_mode\n", [&] { s.bsim_mode = false; });
    flag_slot(ctf_get_dsp_tg, "-dsp_tg\n", [&] { s.dsp_tg = true; });
    text_slot(ctf_get_erep_o(), "-erep_o %s\n", s.erep_o);
    if (ctf_get_erep(&v)) {
        s.erep = v == 1;
        std::printf(v == 1 ? "-erep\n" : "-no_erep\n");
    }
}

} // namespace

// Returns 0 both when no constraint file was named and when one was applied; -1 means a missing
// -ctf value or a failed read.
int drv_apply_constraint_options(int argc, char **argv) {
    if (drv_find_ctf_arg(argc, argv) == -1) return -1;
    if (!g_settings.ctf_file) return 0;
    // path points into the string held by g_settings.ctf_file, so that member must not be
    // reassigned while path is in use.
    const char *path = g_settings.ctf_file->c_str();
    std::printf(msg::kCheckingCtf, path);
    ctf_set_mode(0, 1);
    if (ctf_read_file(path) != 0) {
        std::printf(msg::kCtfReadFailed, path);
        std::fflush(stdout);
        return -1;
    }
    apply_slots();
    std::fflush(stdout);
    return 0;
}

// Tests the refusals of the output kind first, then the mode pairs, and reports one refusal per
// call. With -ansic, -bx_mode and -Ec set, ex_mode is 2 and ec is 1: the -ansic branch stops at
// kBxModeAnsic and the -Ec clash is not mentioned.
int drv_check_option_combination() {
    const DriverSettings &s = g_settings;
    const char *refused = nullptr;
    if (s.opt_dsp) {
        if (s.ec == 1)
            refused = msg::kEcDsp;
        else if (s.float_opt)
            refused = msg::kFloatDsp;
    } else if (s.opt_algoc) {
        if (s.ex_mode == 1) refused = msg::kExModeAlgoc;
    } else if (s.opt_ansic) {
        if (s.ex_mode == 1)
            refused = msg::kExModeAnsic;
        else if (s.ex_mode == 2)
            refused = msg::kBxModeAnsic;
        else if (s.ec == 1)
            refused = msg::kEcAnsic;
        else if (s.float_opt)
            refused = msg::kFloatAnsic;
    }
    if (!refused) {
        // Each row ties an ex_mode code to its two messages, and a mode without a row passes. With
        // -algoc, ex_mode 3 and -float but no -Ec, the kind branch finds nothing and the third row
        // refuses with kExMode2Float.
        static const struct {
            int ex_mode;
            const char *with_ec, *with_float;
        } kModes[] = {{1, msg::kExModeEc, msg::kExModeFloat},
                      {2, msg::kBxModeEc, msg::kBxModeFloat},
                      {3, msg::kExMode2Ec, msg::kExMode2Float}};
        for (const auto &mode : kModes) {
            if (s.ex_mode != mode.ex_mode) continue;
            if (s.ec == 1)
                refused = mode.with_ec;
            else if (s.float_opt)
                refused = mode.with_float;
        }
    }
    if (!refused) return 0;
    drv_error(refused);
    return -1;
}
