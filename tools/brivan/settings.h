// The one record of choices of a driver run, and its start phase.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The phases of a run, in run order. The gap at 5 is kept so that the codes
// match the ones the rest of the system uses.
enum PipelinePhase {
    PHASE_CHECK = 0,
    PHASE_ELABORATE = 1,
    PHASE_POINTER_PROFILE = 2,
    PHASE_PROFILE = 3,
    PHASE_FIX = 4,
    PHASE_OUTPUT = 6,
};

// A math-table option: mode 0 not given, 1 off, 2 on.
struct MathTableSetting {
    int mode = 0;
    int size = 0;
    int bits = 0;
    int angle = 0; // only -n_mathtbl and -n_costbl use it
};

struct DriverSettings {
    std::vector<std::string> input_files;
    PipelinePhase start_phase = PHASE_CHECK;

    bool help = false, version = false;

    // Phase options.
    bool opt_s = false, opt_v = false, opt_a = false, opt_i_na = false, opt_g = false, opt_na = false;
    // Output kinds and full runs.
    bool opt_ansic = false, opt_algoc = false, opt_dsp = false, opt_systemc = false;
    bool opt_all_ansic = false, opt_all_algoc = false, opt_all_dsp = false, opt_all_systemc = false;

    bool pointer_mode = false;

    int max_bits = 32;
    int maxt_bits = 32;
    bool maxt_given = false;
    char maxt_suffix = 0; // 0 when none
    int rnd_mode = 1;     // t 1, r 0, e 2, c 3, f 4
    int ovf_mode = 1;     // i 1, s 0
    int rnd_w = 1;
    int opt_level = 2;
    int ghbit = 8;
    bool ghbit_given = false;
    bool stack_check = true;
    int mev = 1; // 0 with -amdl
    int grun_level = -1;

    std::string prefix = "result_";
    bool prefix_given = false;
    std::string run_program;
    std::string design_args;

    std::optional<std::string> p_tvar, p_cvar;
    std::optional<std::string> ctf_file;
    std::optional<std::string> erate, ghrate;
    bool simdbgf = false;
    std::optional<std::string> simdbgf_func;
    std::optional<std::string> erep_o;
    std::optional<std::string> bx_bits;

    std::vector<std::string> macros;
    std::vector<std::string> lib_dirs, include_dirs;

    bool stdmath = false, s_mathtbl = false;
    MathTableSetting n_mathtbl, n_costbl, n_tantbl, n_acostbl, n_atantbl, n_atan2tbl;
    int n_sqrttbl = 0; // 0 not given, 1 off, 2 on, 3 the value 2

    bool float_store = false;
    bool dsp_nogrp = false, s_nopv = false, simdbg = false, simdbg3 = false, simmode = false,
         sim_nmleft = false, div_func = false, gwl = false, gm0 = false, gm1 = false, gm2 = false,
         f2fx = false, dsp_tg = false, float_opt = false, grun_float = false;
    int mul_func = 0; // 1 -mul_func, 2 -mul_dword
    int fdp = 0;      // n 0, y 1, m 2
    bool fdp_rnd_given = false;
    int fdp_rnd = 0;
    int avar_max_size = 0;
    int gpp_major = 0; // 3 or 4; 0 unknown
    int a_stack = 0, i_stack = 0, g_stack = 0;
    int ec = 0; // 1 -Ec, 0 -En
    bool bsim_mode = false;
    bool erep = false;
    int ex_mode = 0; // 1 -ex_mode/-simple_mode/-lite_mode, 2 -bx_mode, 3 -bx_mode2
    int bx_byte = 0, bx_short = 0, bx_int = 0, bx_longlong = 0, bx_accum = 0;
    bool bvndat = false;
    // Seconds a run of the design's program may take; 0: chosen from the
    // profiling run's own time (-time_limit, else BRIVAN_TIME_LIMIT).
    int time_limit = 0;
    bool time_limit_from_env = false;

    bool trace = false, dump_step = false;
    int error_count = 0, warning_count = 0;
};

// The settings of this run.
extern DriverSettings g_settings;
