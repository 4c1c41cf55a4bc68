// The command lines of every tool run, and the runner.
#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "driver.h"
#include "messages.h"
#include "shell.h"
#include "time_limit.h"

// Kept outside the driver settings; while it is true, every gastor line gets -toff.
bool drv_gastor_toff = false;

namespace {

// This is a reference, not a copy: each builder reads the settings as they stand when it is
// called, so the options have to be in place before the first command line is made.
const DriverSettings &S = g_settings;

std::string num(int n) { return std::to_string(n); }

// A path piece: the directory immediately followed by a name, as one word.
std::string path(const std::string &directory, const std::string &name) {
    // Directory and name are joined before quoting, so a blank in either one cannot split the path
    // into two words.
    return drv_quote(drv_dir(directory) + name);
}

// -ansic wins when both flags are set, and -dsp is the fallback when neither is.
std::string output_kind() {
    if (S.opt_ansic) return "-ansic ";
    if (S.opt_algoc) return "-algoc ";
    return "-dsp ";
}

// The suffix is attached directly to the number: 64 with suffix 's' gives "-maxt 64s ".
std::string maxt_piece() {
    std::string piece = "-maxt " + num(S.maxt_bits);
    if (S.maxt_suffix) piece += S.maxt_suffix;
    return piece + " ";
}

// Ties an option name to its setting by pointer, so later changes to the settings are seen.
// with_angle marks the tables whose long form carries a third number.
struct NamedTable {
    const char *name;
    const MathTableSetting *setting;
    bool with_angle;
};

// The order here is the order of the options on the command line, in both the short and the long
// form.
const NamedTable kTables[] = {
    {"-n_mathtbl", &g_settings.n_mathtbl, true},  {"-n_costbl", &g_settings.n_costbl, true},
    {"-n_tantbl", &g_settings.n_tantbl, false},   {"-n_acostbl", &g_settings.n_acostbl, false},
    {"-n_atantbl", &g_settings.n_atantbl, false}, {"-n_atan2tbl", &g_settings.n_atan2tbl, false},
};

// Kept apart from the tables above because it has a third choice, "2", and no stored sizes. A
// value outside 1 to 3 adds no option.
std::string sqrt_table() {
    switch (S.n_sqrttbl) {
    case 1: return "-n_sqrttbl off ";
    case 2: return "-n_sqrttbl on ";
    case 3: return "-n_sqrttbl 2 ";
    default: return "";
    }
}

// "on"/"off" per table, for the back ends.
std::string math_tables_short() {
    std::string text;
    for (const NamedTable &t : kTables) {
        if (t.setting->mode == 1) text += std::string(t.name) + " off ";
        if (t.setting->mode == 2) text += std::string(t.name) + " on ";
    }
    return text + sqrt_table();
}

// The stored numbers in place of "on", for the simulation inserters.
std::string math_tables_long() {
    std::string text;
    for (const NamedTable &t : kTables) {
        const MathTableSetting &m = *t.setting;
        if (m.mode == 1) text += std::string(t.name) + " off ";
        // Mode 1 has been written as "off" by now and modes other than 2 add nothing. With size
        // 1024, bits 16 and angle 2, the cosine table gives "-n_costbl 1024:16:2 ", while the
        // tangent table has no angle and gives "-n_tantbl 1024:16 ".
        if (m.mode != 2) continue;
        text += std::string(t.name) + " " + num(m.size) + ":" + num(m.bits);
        if (t.with_angle) text += ":" + num(m.angle);
        text += " ";
    }
    return text + sqrt_table();
}

std::string mul_func_piece() {
    if (S.mul_func == 1) return "-mul_func ";
    if (S.mul_func == 2) return "-mul_dword ";
    return "";
}

// The rounding number depends on its own flag rather than on its value, so a given 0 is still
// passed on, and it is sent independently of -fdp.
std::string fdp_pieces() {
    std::string text;
    if (S.fdp == 1) text += "-fdp y ";
    if (S.fdp == 2) text += "-fdp m ";
    if (S.fdp_rnd_given) text += "-fdp_rnd " + num(S.fdp_rnd) + " ";
    return text;
}

// The widths list goes to the tool in double quotes; anything beyond digits
// and separators is quoted the safe way instead.
std::string bx_bits_word(const std::string &value) {
    // "8:16,32" has only listed characters and goes out in double quotes. A dollar sign, backquote
    // or double quote would keep its meaning for the shell there, so a value holding one takes the
    // drv_quote path.
    if (value.find_first_not_of("0123456789 ,:\t") == std::string::npos) return "\"" + value + "\"";
    return drv_quote(value);
}

std::string prefix_piece() { return S.prefix_given ? "-prefix " + drv_quote(S.prefix) + " " : ""; }

std::string back_end(const char *tool, const std::string &in_dir, const std::string &out_dir,
                     const std::string &in_graph, const std::string &out_graph) {
    std::string line = std::string(tool) + " -ic " + path(in_dir, in_graph) + " -oc " + path(out_dir, out_graph) + " ";
    if (S.stdmath) line += "-stdmath ";
    // The back ends take a letter where the simulation tools take the mode number. Modes 1, 3 and
    // 4 all become "t", and a mode outside 0 to 4 adds no -rnd at all. For overflow only mode 0 is
    // passed on.
    if (S.rnd_mode == 2) line += "-rnd e ";
    if (S.rnd_mode == 1 || S.rnd_mode == 3 || S.rnd_mode == 4) line += "-rnd t ";
    if (S.rnd_mode == 0) line += "-rnd r ";
    if (S.ovf_mode == 0) line += "-ovf s ";
    line += "-max " + num(S.max_bits) + " ";
    line += prefix_piece();
    return line;
}

} // namespace

// Makes sure there is a final slash without doubling it: "a" and "a/" both give "a/". An empty
// text becomes "/", so the current directory has to be given as ".".
std::string drv_dir(const std::string &directory) {
    if (!directory.empty() && directory.back() == '/') return directory;
    return directory + "/";
}

// Cuts everything up to the last slash, so "src/a.c" gives "a.c" and a name without a slash is
// returned whole.
std::string drv_base_name(const std::string &source) {
    size_t slash = source.find_last_of('/');
    return slash == std::string::npos ? source : source.substr(slash + 1);
}

// Splits at blanks, tabs and newlines and quotes each word on its own, so the arguments stay
// separate but the shell does not interpret them. Quote marks in the text do not group words: they
// become part of the word they stand in.
std::string drv_quote_words(const std::string &text) {
    std::string words;
    size_t pos = 0;
    while ((pos = text.find_first_not_of(" \t\n", pos)) != std::string::npos) {
        size_t end = text.find_first_of(" \t\n", pos);
        if (end == std::string::npos) end = text.size();
        if (!words.empty()) words += ' ';
        words += drv_quote(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

std::string drv_cmd_norvik(const std::string &directory, const Sources &sources) {
    std::string line = "norvik -notitle -o " + path(directory, "norvik.cfi") + " ";
    for (const std::string &source : sources) line += drv_quote(source) + " ";
    // $BRIVAN is written without quotes so that the shell replaces it; the macros and directories
    // from the user are quoted.
    line += "-i $BRIVAN/libbrivan/include/stdinclude ";
    for (const std::string &macro : S.macros) line += "-d " + drv_quote(macro) + " ";
    for (const std::string &dir : S.include_dirs) line += "-i " + drv_quote(dir) + " ";
    return line + " ";
}

// The graph is named norvik.cdfg whatever cfi_name is, so two runs in the same directory write the
// same file.
std::string drv_cmd_tessel(const std::string &directory, const std::string &cfi_name) {
    std::string line =
        "tessel -pf -notitle -o " + path(directory, "norvik.cdfg") + " " + path(directory, cfi_name) + " ";
    for (const std::string &dir : S.include_dirs) line += "-ip " + drv_quote(dir) + " ";
    return line;
}

std::string drv_cmd_checker(const std::string &graph_dir, const std::string &info_dir, const std::string &graph,
                            const std::string &info_name, bool nochk) {
    std::string line = "brivanChk " + path(graph_dir, graph) + " " + path(info_dir, info_name) + " ";
    if (nochk) line += "-nochk ";
    if (S.s_nopv) line += "-nopv ";
    line += output_kind();
    if (S.ctf_file) line += "-ctf " + drv_quote(*S.ctf_file) + " ";
    if (S.mev) line += "-mev ";
    // Needs all three conditions: ex_mode 0, ec set and algoc output. Any nonzero ec counts here,
    // whereas the simulation inserter asks for exactly 1.
    if (S.ex_mode == 0 && S.ec && S.opt_algoc) line += "-Ec ";
    if (S.avar_max_size > 0) line += "-avar_max_size " + num(S.avar_max_size) + " ";
    return line;
}

// The sources keep the paths they were given, while both -write forms below reduce them to base
// names inside src_dir.
std::string drv_cmd_hedrin_read(const std::string &info_dir, const Sources &sources, const std::string &info_name) {
    std::string line = "hedrin -read -inc " + path(info_dir, info_name) + " ";
    for (const std::string &source : sources) line += drv_quote(source) + " ";
    return line;
}

std::string drv_cmd_marnox(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                           const std::string &in_graph, const std::string &info_name, const std::string &out_graph) {
    std::string line = "marnox " + path(in_dir, in_graph) + " " + path(info_dir, info_name) + " " +
                       path(out_dir, out_graph) + " ";
    if (S.pointer_mode) line += "-pointer ";
    if (S.p_tvar) line += "-p_tvar " + drv_quote(*S.p_tvar) + " ";
    if (S.p_cvar) line += "-p_cvar " + drv_quote(*S.p_cvar) + " ";
    return line;
}

std::string drv_cmd_dumaro() { return "dumaro "; }

std::string drv_cmd_gastor(const std::string &directory, const std::string &graph, const std::string &mfile_prefix) {
    std::string line = "gastor -notitle " + path(directory, graph) + " -mfile " + path(directory, mfile_prefix) + " ";
    if (drv_gastor_toff) line += "-toff ";
    return line + " ";
}

std::string drv_cmd_hedrin_write(const std::string &info_dir, const std::string &src_dir, const std::string &info_name,
                                 const std::string &stage_prefix, const Sources &sources, const std::string &suffix,
                                 const std::string &header, bool simulation_stage) {
    std::string line = "hedrin -write -inc " + path(info_dir, info_name) + " ";
    // Names the stage copy of each source, so "src/a.c" with stage prefix "p_" becomes "p_a.c" in
    // src_dir. The suffix is not added here but goes to the tool through -s.
    for (const std::string &source : sources) line += path(src_dir, stage_prefix + drv_base_name(source)) + " ";
    line += "-s " + drv_quote(suffix) + " ";
    if (simulation_stage && S.stack_check) line += "-add stdlib.h -add signal.h ";
    // The header is one of the system's own names or empty, never quoted:
    // an empty one leaves the line ending in "-add" and two blanks.
    return line + "-add " + header + " ";
}

std::string drv_cmd_hedrin_output(const std::string &info_dir, const std::string &src_dir,
                                  const std::string &info_name, const Sources &sources, const std::string &prefix,
                                  int header_set) {
    std::string line = "hedrin -write -inc " + path(info_dir, info_name) + " ";
    for (const std::string &source : sources) line += path(src_dir, drv_base_name(source)) + " ";
    line += "-p " + drv_quote(prefix) + " ";
    // The prefix belongs to the file name, so it is joined before quoting: prefix "p_" gives
    // p_qel_math_hw.h. Sets 4 and 5 are sets 2 and 1 with this header added after the type header,
    // and the numbers without a case add no header.
    std::string math = S.prefix_given ? "-add " + drv_quote(S.prefix + "qel_math_hw.h") + " " : "-add qel_math_hw.h ";
    switch (header_set) {
    case 1: line += "-add fix_b.h "; break;
    case 2: line += "-add ac_fixed.h "; break;
    case 4: line += "-add ac_fixed.h " + math; break;
    case 5: line += "-add fix_b.h " + math; break;
    default: break;
    }
    return line;
}

std::string drv_cmd_lumbra(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                           const std::string &out_graph) {
    return "lumbra " + path(in_dir, in_graph) + " " + path(out_dir, out_graph);
}

std::string drv_cmd_pendor(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                           const std::string &out_graph) {
    // The wider of the two limits is passed, so 32 and 64 give 64. The line has no trailing blank
    // at this point, which is why " m" brings its own.
    std::string line = "pendor " + path(in_dir, in_graph) + " " + path(out_dir, out_graph) + " " +
                       num(std::max(S.max_bits, S.maxt_bits));
    if (!S.mev) line += " m";
    return line;
}

std::string drv_cmd_pardel(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                           const std::string &in_graph, const std::string &out_graph) {
    // The info file name is fixed, so each run with the same info_dir writes to the same
    // bs_info.txt.
    return "pardel " + path(in_dir, in_graph) + " " + path(out_dir, out_graph) + " -out_info " +
           path(info_dir, "bs_info.txt") + " ";
}

std::string drv_cmd_sim_inserter(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                                 const std::string &in_graph, const std::string &info_name,
                                 const std::string &profile_path, const std::string &out_graph, int max_bits) {
    // Both inserters get the same arguments; mev decides only which program is started. The
    // positional arguments have to come first and in this order, followed by the options.
    std::string line = S.mev ? "selvik " : "selvad ";
    line += path(in_dir, in_graph) + " " + path(info_dir, info_name) + " " + drv_quote(profile_path) + " " +
            path(out_dir, out_graph) + " ";
    // The width comes from the parameter and not from the settings, so a caller can ask for
    // another limit than max_bits. Overflow precedes rounding here, as it does for rumbel.
    line += num(max_bits) + " 0 " + num(S.ovf_mode) + " " + num(S.rnd_mode) + " a 0 ";
    line += maxt_piece();

    // 1 counts as the default and is not sent.
    if (S.rnd_w != 1) line += "-rnd_w " + num(S.rnd_w) + " ";
    line += output_kind();
    if (S.stdmath) line += "-stdmath ";
    if (S.s_mathtbl) line += "-s_mathtbl ";
    line += math_tables_long();
    if (S.simmode) line += "-simturn ";
    if (S.sim_nmleft) line += "-mul_noleft ";
    line += mul_func_piece();
    if (S.div_func) line += "-div_func ";
    line += fdp_pieces();
    if (S.ex_mode == 1) line += "-ex_mode ";
    if (S.ex_mode == 2) line += "-bx_mode ";
    if (S.ex_mode == 3) line += "-bx_mode2 ";
    // One nonzero width is enough to send all five, because the tool receives them by position:
    // bx_int = 24 alone gives "-bx_b 0:0:24:0:0 ".
    if (S.bx_byte || S.bx_short || S.bx_int || S.bx_longlong || S.bx_accum)
        line += "-bx_b " + num(S.bx_byte) + ":" + num(S.bx_short) + ":" + num(S.bx_int) + ":" + num(S.bx_longlong) +
                ":" + num(S.bx_accum) + " ";
    if (S.bx_bits) line += "-bx_bits " + bx_bits_word(*S.bx_bits) + " ";
    // Here -1 means not set, so level 0 is passed on.
    if (S.grun_level != -1) line += "-grun_level " + num(S.grun_level) + " ";
    if (S.grun_float) line += "-grun_float ";
    if (S.simdbg) line += "-simdbg ";
    // simdbg takes precedence over the form for a single function, which also needs a function
    // name to be present.
    if (!S.simdbg && S.simdbgf && S.simdbgf_func) line += "-simdbgf " + drv_quote(*S.simdbgf_func) + " ";
    if (S.simdbg3) line += "-simdbg3 ";
    if (S.f2fx) line += "-f2fx ";
    if (S.ghbit_given) line += "-ghbit " + num(S.ghbit) + " ";
    if (S.ghrate) line += "-ghrate " + drv_quote(*S.ghrate) + " ";
    if (S.erate) line += "-erate " + drv_quote(*S.erate) + " ";
    if (S.gwl) line += "-gwl  ";
    if (S.gm0) line += "-gm0  ";
    if (S.gm1) line += "-gm1  ";
    if (S.gm2) line += "-gm2  ";
    if (S.stack_check) line += "-stack_check ";
    // The last three options apply only in ex_mode 0, so they never appear together with -ex_mode,
    // -bx_mode or -bx_mode2. -Ec and -float need algoc output as well.
    if (S.ex_mode == 0 && S.bsim_mode) line += "-bs_mode ";
    if (S.ex_mode == 0 && S.ec == 1 && S.opt_algoc) line += "-Ec ";
    if (S.ex_mode == 0 && S.float_opt && S.opt_algoc) line += "-float ";
    return line;
}

std::string drv_cmd_bvn_erep(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                             const std::string &in_graph, const std::string &out_graph) {
    std::string line = "bvn_erep " + path(in_dir, in_graph) + " " + path(info_dir, "varsOfBits_error.txt") + " " +
                       path(out_dir, out_graph) + " ";
    if (S.erep_o) line += "-o " + drv_quote(*S.erep_o) + " ";
    return line;
}

std::string drv_cmd_rumbel(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                           const std::string &in_graph, const std::string &info_name, const std::string &profile_path,
                           const std::string &result_path, const std::string &out_graph) {
    // All arguments are positional and none is left out, so their order has to match what the tool
    // reads. The two modes go out as plain numbers, overflow first.
    return "rumbel " + path(in_dir, in_graph) + " " + path(info_dir, info_name) + " " + drv_quote(profile_path) + " " +
           drv_quote(result_path) + " " + path(out_dir, out_graph) + " " + num(S.ovf_mode) + " " + num(S.rnd_mode) +
           " ";
}

std::string drv_cmd_dasvik(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                           const std::string &out_graph, const std::string &result_path, const std::string &info_dir,
                           const std::string &info_name) {
    std::string line = "dasvik -ip " + drv_quote(result_path) + " -ic " + path(in_dir, in_graph) + " -oc " +
                       path(out_dir, out_graph) + " -inf " + path(info_dir, info_name) + " ";
    line += "-max " + num(S.max_bits) + " ";
    line += maxt_piece();
    // This path is fixed and relative, so the command has to run in the directory that contains
    // qel_work.
    line += "-it qel_work/simconst.lst ";
    line += "-rnd " + num(S.rnd_mode) + " ";
    line += "-ovf " + num(S.ovf_mode) + " ";
    if (S.stdmath) line += "-stdmath ";
    if (S.s_mathtbl) line += "-s_mathtbl ";
    // The short form gives only "on" or "off"; the stored sizes go to the simulation inserters
    // alone.
    line += math_tables_short();
    if (S.dsp_nogrp) line += "-nogrp ";
    if (S.sim_nmleft) line += "-mul_noleft ";
    line += mul_func_piece();
    if (S.div_func) line += "-div_func ";
    line += fdp_pieces();
    line += prefix_piece();
    if (S.dsp_tg) line += "-tg ";
    if (S.grun_float) line += "-grun_float ";
    return line;
}

std::string drv_cmd_ostrin(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                           const std::string &out_graph) {
    return back_end("ostrin", in_dir, out_dir, in_graph, out_graph);
}

std::string drv_cmd_ormak(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                          const std::string &out_graph) {
    // Starts from the same line as ostrin, so a change in back_end reaches both tools; only the
    // math table options are added here.
    std::string line = back_end("ormak", in_dir, out_dir, in_graph, out_graph);
    if (S.s_mathtbl) line += "-s_mathtbl ";
    return line + math_tables_short();
}

namespace {

void trace(const std::string &line) {
    if (!S.trace) return;
    // kTraceDashes is a count, and this constructor repeats the dash that many times.
    const std::string dashes(msg::kTraceDashes, '-');
    std::printf("%s\n", dashes.c_str());
    std::printf(msg::kTraceStart, drv_now_text().c_str(), line.c_str());
    std::printf("%s\n", dashes.c_str());
    // Without the flush, buffered trace text could appear after the output of the command it
    // announces.
    std::fflush(stdout);
}

// The program a command line starts, its first word; for a compile line
// the program it builds.
std::string program_of(const std::string &line, CommandKind kind) {
    const std::string output = "-o qel_work/";
    // In a line holding "-o qel_work/run_sim -lm" the name runs from behind the slash to the next
    // blank, giving "run_sim". If no blank follows, substr takes the rest of the line. Other
    // kinds, and compile lines without this output, fall back to the first word.
    size_t at = line.find(output);
    if (kind == CommandKind::Compile && at != std::string::npos) {
        at += output.size();
        return line.substr(at, line.find(' ', at) - at);
    }
    return line.substr(0, line.find(' '));
}

} // namespace

// A nonzero status is handed to drv_stop_after together with the current phase and the program
// name. If that call returns, the status still reaches the caller, so callers have to test it.
int drv_run_command(const std::string &line, CommandKind kind) {
    trace(line);
    const SpawnOutcome &outcome = drv_spawn(line, SpawnOptions{});
    if (outcome.status != 0) drv_stop_after(drv_current_phase(), kind, program_of(line, kind), outcome);
    return outcome.status;
}

// Differs from drv_run_command in that the spawn is marked as a design program and gets a time
// limit. How the limit was chosen is passed along for the failure case.
int drv_run_design(const std::string &line, const std::string &program) {
    trace(line);
    DesignTimeLimit limit = drv_design_time_limit();
    SpawnOptions options;
    options.design_program = true;
    options.time_limit = limit.seconds;
    // The shell gives way to the program, so that its status (a signal
    // above all) is the program's own and not the shell's report of it.
    const SpawnOutcome &outcome = drv_spawn("exec " + line, options);
    // A time-out or an interruption is tested on its own, since the status alone need not show it.
    if (outcome.status != 0 || outcome.timed_out || outcome.interrupted_by)
        drv_stop_after(drv_current_phase(), CommandKind::DesignProgram, program, outcome, limit.how);
    // A run that was cut short returns -1 whatever status was recorded, so it cannot pass for
    // success.
    return outcome.timed_out || outcome.interrupted_by ? -1 : outcome.status;
}

// rm -f does not fail on a file that is absent, so missing names are no error. The first real
// failure ends the loop and leaves the remaining names untouched.
int drv_cmd_remove_files(const std::string &directory, const Sources &names) {
    for (const std::string &name : names)
        if (drv_shell("rm -f " + path(directory, name)) != 0) return -1;
    return 0;
}

// Looks below the current directory and puts the prefix before the name, as drv_cmd_hedrin_output
// does for the header it adds. F_OK asks only whether the file exists, not whether it can be read.
static int math_header_exists(const char *name) {
    std::string file = "./qel_work/c/" + (S.prefix_given ? S.prefix : std::string()) + name;
    return ::access(file.c_str(), F_OK) == 0 ? 1 : 0;
}

int drv_has_math_sw_header() { return math_header_exists("qel_math_sw.h"); }

int drv_has_math_hw_header() { return math_header_exists("qel_math_hw.h"); }
