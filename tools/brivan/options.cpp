// The command line: 98 options into g_settings, every problem of one
// command line reported in one pass.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "driver.h"
#include "messages.h"

// Turns the command line into g_settings by looking up each argument in a table of names and
// handlers. A cursor walks the arguments, and a handler that needs a value takes the next one
// through it, which also moves the walk past that value. A refused value is reported and the walk
// goes on, so one run can show several problems. Words that match no option and do not begin with
// a dash become input files. After the walk the output kinds are compared, and a nonzero error or
// warning count makes the result -1. The macro, directory and math table helpers also serve the
// constraint file.
void drv_add_macro(const char *text) {
    if (text) g_settings.macros.emplace_back(text);
}

// Running out of memory here ends the whole program, so callers have no failure to handle.
void drv_append_dir(std::vector<std::string> &list, const std::string &dir) {
    try {
        list.push_back(dir);
    } catch (const std::bad_alloc &) {
        std::fputs(msg::kShortOfMemory, stdout);
        std::fflush(stdout);
        std::exit(-1);
    }
}

// The next word of text from pos, words ending at any of delims; runs of
// delimiters separate like one. Empty when no word is left.
static std::string next_word(const std::string &text, size_t &pos, const char *delims) {
    // Delimiters are skipped first, so leading and repeated ones give no empty word. pos is left
    // one past the delimiter that ended the word, or at the end of the text: for "16:8" split at a
    // colon, the first call returns 16 and leaves pos at 3.
    pos = text.find_first_not_of(delims, pos);
    if (pos == std::string::npos) {
        pos = text.size();
        return "";
    }
    size_t end = text.find_first_of(delims, pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end < text.size() ? end + 1 : end;
    return word;
}

// Takes off, on, or size:bits, with a further :angle when with_angle is set. Numbers are stored
// only after every check has passed, so a refused text leaves the earlier setting in place. off
// and on change the mode alone and keep the numbers. A null text returns -1.
int drv_parse_math_table(const char *text, MathTableSetting &setting, bool with_angle) {
    if (!text) return -1;
    if (std::strcmp(text, "off") == 0) {
        setting.mode = 1;
        return 0;
    }
    if (std::strcmp(text, "on") == 0) {
        setting.mode = 2;
        return 0;
    }
    std::string copy = text;
    size_t pos = 0;
    // Only this first word may also end at a blank, so "16 8" splits like "16:8".
    std::string size = next_word(copy, pos, " :");
    std::string bits = next_word(copy, pos, ":");
    // The filler x lets the emptiness test below pass for a table that takes no angle.
    std::string angle = with_angle ? next_word(copy, pos, ":") : "x";
    if (size.empty() || bits.empty() || angle.empty()) return -1;
    int n_size = drv_atoi(size.c_str()), n_bits = drv_atoi(bits.c_str());
    int n_angle = with_angle ? drv_atoi(angle.c_str()) : 0;
    if (drv_valid_table_size(n_size) != 0 || drv_valid_return_bits(n_bits) != 0) return -1;
    if (with_angle && drv_valid_angle(n_angle) != 0) return -1;
    setting.mode = 2;
    setting.size = n_size;
    setting.bits = n_bits;
    if (with_angle) setting.angle = n_angle;
    return 0;
}

// The result is the form from the table or, for an option without an entry, the caller's own
// pointer, so it should not be kept longer than option lives.
const char *drv_option_form(const char *option) {
    // An option's name as the messages give it may carry its value's name after a blank.
    std::string name = option;
    // "-p_tvar <nameOfPrefix>" is looked up as -p_tvar. A name without a blank stays whole,
    // because find then gives npos.
    name = name.substr(0, name.find(' '));
    for (const msg::OptionForm &f : msg::kOptionForms)
        if (name == f.option) return f.form;
    return option;
}

namespace {

// The handlers in the table are plain function pointers and capture nothing, so they reach the
// settings through this name.
DriverSettings &S = g_settings;

// The walk over the arguments; an option handler may take the next one.
struct Cursor {
    // i is the argument being handled. The loop in drv_parse_options advances it once per round,
    // on top of what the handlers take.
    int argc;
    char **argv;
    int i;
    const char *arg() const { return argv[i]; }
    const char *peek() const { return i + 1 < argc ? argv[i + 1] : nullptr; }
    // Moves on before returning, so the value is not seen again as an argument: with i at 1, take
    // returns argv[2] and the loop continues at 3. At the end of the line it returns null and
    // leaves i alone.
    const char *take() { return i + 1 < argc ? argv[++i] : nullptr; }
};

// A refused option value: the fixed sentence, then the value given and the
// form the option takes. `what` is the option as that sentence names it,
// `option` the option as written.
void bad_value(const char *what, const char *option, const char *value) {
    // snprintf cuts the fixed sentence at the buffer's size. The value can have any length, so it
    // is added to the std::string afterwards.
    char text[160];
    std::snprintf(text, sizeof text, msg::kMistake, what);
    std::string line = text;
    // A null value means the command line ended right after the option, which gets its own
    // wording.
    line += value ? std::string(" '") + value + "' was given; " : std::string(" No value was given; ");
    line += std::string("the form is ") + drv_option_form(option) + ".";
    drv_error(line);
}

// For options whose sentence name also leads to the form. what may carry a value's name after a
// blank, since drv_option_form cuts that off.
void mistake(const char *what, const char *value) { bad_value(what, what, value); }

// `option`, when given, adds the form the option takes after the reason.
void problem(const char *argument, const char *reason, bool warning, const char *option = nullptr) {
    std::string text = std::string("option : '") + argument + "' " + reason;
    if (option) text += std::string(" The form is ") + drv_option_form(option) + ".";
    if (warning)
        drv_warning(text);
    else
        drv_error(text);
}

// Null equals no word, so handlers can pass the result of take straight in.
bool is(const char *text, const char *word) { return text && std::strcmp(text, word) == 0; }

// The code of a rounding letter, -1 for any other word.
int rounding_code(const char *text) {
    // Whole words are compared, so "tr" gives -1, as does a missing value. The codes are the ones
    // the constraint file's letters give.
    if (is(text, "t")) return 1;
    if (is(text, "r")) return 0;
    if (is(text, "e")) return 2;
    if (is(text, "c")) return 3;
    if (is(text, "f")) return 4;
    return -1;
}

void opt_macro(Cursor &c) {
    // -DNAME has its macro behind the first two characters; a bare -D leaves an empty text here
    // and takes the next argument instead.
    const char *joined = c.arg() + 2;
    if (*joined) {
        drv_add_macro(joined);
        return;
    }
    const char *name = c.take();
    // The word is already consumed when it is refused, so in -D -g the -g is reported as a bad
    // value and does not act as an option.
    if (!name || name[0] == '-')
        mistake("-D", name);
    else
        drv_add_macro(name);
}

// The widths take their value whatever it looks like, so that a mistyped
// width stops the run at once instead of becoming a source file name.
void opt_max(Cursor &c) {
    const char *value = c.take();
    int n;
    // Too large a number is tried first because it gets a warning and the limit of 64, while 0,
    // negative numbers and other words fall through to the error.
    if (value && drv_whole_number(value, 65, INT_MAX, &n)) {
        problem(value, msg::kMaxTooLarge, true, "-max");
        S.max_bits = 64;
    } else if (value && drv_whole_number(value, 1, 64, &n)) {
        S.max_bits = n;
        // maxt_bits follows -max until a -maxt width has been accepted, so -maxt 40 -max 32 and
        // -max 32 -maxt 40 both end with 32 for max_bits and 40 for maxt_bits.
        if (!S.maxt_given) S.maxt_bits = S.max_bits;
    } else {
        mistake("-max", value);
    }
}

void opt_maxt(Cursor &c) {
    const char *value = c.take();
    std::string digits = value ? value : "";
    // One trailing d is split off before the number is checked, so 40d is checked as 40 and the
    // suffix is stored only if that passes.
    bool suffix = !digits.empty() && digits.back() == 'd';
    if (suffix) digits.pop_back();
    int n;
    if (value && drv_whole_number(digits.c_str(), 65, INT_MAX, &n)) {
        problem(value, msg::kMaxtTooLarge, true, "-maxt");
        // The limit is stored without setting maxt_given, so an accepted -max further along still
        // replaces it.
        S.maxt_bits = 64;
    } else if (value && drv_whole_number(digits.c_str(), 1, 64, &n)) {
        S.maxt_bits = n;
        S.maxt_given = true;
        if (suffix) S.maxt_suffix = 'd';
    } else {
        mistake("-maxt", value);
    }
}

void opt_rnd(Cursor &c) {
    const char *value = c.take();
    int code = rounding_code(value);
    if (code < 0)
        mistake("-rnd", value);
    else
        S.rnd_mode = code;
}

void opt_ovf(Cursor &c) {
    const char *value = c.take();
    if (is(value, "i"))
        S.ovf_mode = 1;
    else if (is(value, "s"))
        S.ovf_mode = 0;
    else
        mistake("-ovf", value);
}

// -erate V, V:m or V:a, by the rule of the constraint file.
void opt_erate(Cursor &c) {
    const char *value = c.take();
    std::string text = value ? value : "";
    size_t colon = text.find(':');
    std::string unit = colon == std::string::npos ? "" : text.substr(colon + 1);
    // "5:m" splits into 5 and m, while "5" is checked whole because substr(0, npos) keeps
    // everything. "5:" also has an empty unit; the last condition tells it apart from a missing
    // colon and refuses it.
    if (value && drv_valid_rate(text.substr(0, colon).c_str()) && (unit.empty() || unit == "m" || unit == "a") &&
        !(colon != std::string::npos && unit.empty()))
        S.erate = text;
    else
        mistake("-erate", value);
}

// low and high are both accepted themselves. On a refusal field keeps its earlier value, and the
// word taken is still used up.
void whole_number(Cursor &c, int &field, long low, long high, const char *what) {
    const char *value = c.take();
    int n;
    if (value && drv_whole_number(value, low, high, &n))
        field = n;
    else
        mistake(what, value);
}

void opt_time_limit(Cursor &c) {
    const char *value = c.take();
    int n;
    if (value && drv_whole_number(value, 1, INT_MAX, &n))
        S.time_limit = n;
    else
        mistake("-time_limit", value);
}

void math_table(Cursor &c, MathTableSetting &setting, bool with_angle, const char *name) {
    // The parser returns -1 for null, so a missing value and a malformed one end in the same
    // report.
    const char *value = c.take();
    if (drv_parse_math_table(value, setting, with_angle) != 0) mistake(name, value);
}

void opt_sqrttbl(Cursor &c) {
    const char *v = c.take();
    // 1 is another spelling of on. The stored codes start at 1 for off, as they do for the
    // constraint file's slot.
    if (is(v, "on") || is(v, "1"))
        S.n_sqrttbl = 2;
    else if (is(v, "off"))
        S.n_sqrttbl = 1;
    else if (is(v, "2"))
        S.n_sqrttbl = 3;
    else
        mistake("-n_sqrttbl", v);
}

void opt_fdp(Cursor &c) {
    const char *v = c.take();
    // Only the first character counts, in either case, so yes and Y both select 1. The cast keeps
    // a byte above 127 from reaching tolower as a negative number, which would be undefined.
    int letter = v ? std::tolower(static_cast<unsigned char>(v[0])) : 0;
    if (letter == 'y')
        S.fdp = 1;
    else if (letter == 'n')
        S.fdp = 0;
    else if (letter == 'm')
        S.fdp = 2;
    else
        mistake("-fdp", v);
}

void opt_fdp_rnd(Cursor &c) {
    const char *v = c.take();
    int code = rounding_code(v);
    // fdp_rnd_given is set only together with an accepted code, so a refused word leaves both
    // fields as they were.
    if (code < 0) {
        mistake("-fdp_rnd", v);
        return;
    }
    S.fdp_rnd_given = true;
    S.fdp_rnd = code;
}

// A required text value; a missing one is reported under `what`.
void required_text(Cursor &c, std::optional<std::string> &field, const char *what) {
    // Presence is the only check: the next word is stored even if it looks like another option.
    if (const char *v = c.take())
        field = v;
    else
        mistake(what, nullptr);
}

void opt_gpp(Cursor &c) {
    const char *v = c.take();
    int n = drv_atoi(v);
    if (v && (n == 3 || n == 4))
        S.gpp_major = n;
    else
        mistake("-g++", v);
}

void opt_ghbit(Cursor &c) {
    const char *v = c.take();
    int n = drv_atoi(v);
    // Only the powers of two from 2 to 64 pass, and ghbit_given changes only with them.
    if (v && (n == 2 || n == 4 || n == 8 || n == 16 || n == 32 || n == 64)) {
        S.ghbit = n;
        S.ghbit_given = true;
    } else {
        mistake("-ghbit", v);
    }
}

// A missing, zero or negative number leaves field unchanged. No upper limit is tested here.
void positive(Cursor &c, int &field, const char *what, const char *option) {
    const char *v = c.take();
    int n = drv_atoi(v);
    if (v && n > 0)
        field = n;
    else
        bad_value(what, option, v);
}

// Widths that must rise strictly, the first above 0.
bool valid_bx_bits(const std::string &text) {
    size_t pos = 0;
    // Starting previous at 0 puts the first width under the same test as the rest: 8,16,32 passes,
    // 8,16,16 stops at the third word because 16 is not above 16, and 0,8 stops at once.
    int previous = 0, count = 0;
    for (std::string word = next_word(text, pos, " :,\t"); !word.empty(); word = next_word(text, pos, " :,\t")) {
        int n = drv_atoi(word.c_str());
        if (n <= previous) return false;
        previous = n;
        ++count;
    }
    // An empty text, or one made only of separators, yields no word and is refused here.
    return count > 0;
}

void opt_bx_bits(Cursor &c) {
    const char *v = c.take();
    // The text is stored as written, separators included, and not as a list of numbers.
    if (v && valid_bx_bits(v))
        S.bx_bits = v;
    else
        mistake("-bx_bits", v);
}

void opt_grun_level(Cursor &c) {
    const char *v = c.take();
    // Comparing whole words leaves v exactly one digit long, so the subtraction gives 0, 1 or 2.
    if (is(v, "0") || is(v, "1") || is(v, "2"))
        S.grun_level = v[0] - '0';
    else
        bad_value("-grun_level <level>", "-grun_level", v);
}

// Stack sizes below about a megabyte are refused.
bool stack_size(const char *v, int &n) {
    // n is written even when the result is false, so callers may store it only after a true
    // result. 1024000 is the smallest size accepted.
    n = drv_atoi(v);
    return v && n > 1023999;
}

void opt_stack(Cursor &c, int &field, const char *what) {
    const char *v = c.take();
    int n;
    if (stack_size(v, n))
        field = n;
    else
        mistake(what, v);
}

using Apply = void (*)(Cursor &);
// Pairs an option's spelling with its handler. Where options write one field, as -ansic and -dsp
// do with pointer_mode or -O0 to -O2 with opt_level, the one given last on the command line
// decides.
struct OptionEntry {
    const char *name;
    Apply apply;
};

// Matching order; -D is matched by its first two characters after -na.
const OptionEntry kOptions[] = {
    {"--version", [](Cursor &) { S.version = true; }},
    {"--help", [](Cursor &) { S.help = true; }},
    {"-s", [](Cursor &) { S.opt_s = true; S.pointer_mode = true; }},
    {"-v", [](Cursor &) { S.opt_v = true; }},
    {"-i", [](Cursor &) { S.opt_a = true; S.opt_i_na = true; }},
    {"-i_na", [](Cursor &) { S.opt_i_na = true; }},
    {"-g", [](Cursor &) { S.opt_g = true; }},
    {"-a", [](Cursor &) { S.opt_a = true; }},
    {"-na", [](Cursor &) { S.opt_na = true; }},
    {"-D", opt_macro},
    {"-ansic", [](Cursor &) { S.opt_ansic = true; S.pointer_mode = false; }},
    {"-all_ansic", [](Cursor &) { S.opt_all_ansic = S.opt_ansic = true; S.pointer_mode = false; }},
    {"-algoc", [](Cursor &) { S.opt_algoc = true; S.pointer_mode = false; }},
    {"-all_algoc", [](Cursor &) { S.opt_all_algoc = S.opt_algoc = true; S.pointer_mode = false; }},
    {"-dsp", [](Cursor &) { S.opt_dsp = true; S.pointer_mode = true; }},
    {"-all_dsp", [](Cursor &) { S.opt_all_dsp = S.opt_dsp = true; S.pointer_mode = true; }},
    {"-systemc--", [](Cursor &) { S.opt_systemc = true; }},
    {"-all_systemc--", [](Cursor &) { S.opt_systemc = S.opt_all_systemc = true; }},
    {"-max", opt_max},
    {"-maxt", opt_maxt},
    {"-p", [](Cursor &c) { if (const char *v = c.take()) { S.prefix = v; S.prefix_given = true; } }},
    {"-rnd", opt_rnd},
    {"-ovf", opt_ovf},
    {"-run", [](Cursor &c) { if (const char *v = c.take()) S.run_program = v; }},
    {"-arg", [](Cursor &c) { if (const char *v = c.take()) S.design_args = v; }},
    {"-rnd_w", [](Cursor &c) { whole_number(c, S.rnd_w, 0, 64, "-rnd_w"); }},
    {"-stdmath", [](Cursor &) { S.stdmath = true; }},
    {"-s_mathtbl", [](Cursor &) { S.s_mathtbl = true; }},
    {"-n_mathtbl", [](Cursor &c) { math_table(c, S.n_mathtbl, true, "-n_mathtbl"); }},
    {"-n_costbl", [](Cursor &c) { math_table(c, S.n_costbl, true, "-n_costbl"); }},
    {"-n_tantbl", [](Cursor &c) { math_table(c, S.n_tantbl, false, "-n_tantbl"); }},
    {"-n_acostbl", [](Cursor &c) { math_table(c, S.n_acostbl, false, "-n_acostbl"); }},
    {"-n_atantbl", [](Cursor &c) { math_table(c, S.n_atantbl, false, "-n_atantbl"); }},
    {"-n_atan2tbl", [](Cursor &c) { math_table(c, S.n_atan2tbl, false, "-n_atan2tbl"); }},
    {"-n_sqrttbl", opt_sqrttbl},
    {"-lp", [](Cursor &c) { if (const char *v = c.take()) drv_append_dir(S.lib_dirs, v); }},
    {"-ip", [](Cursor &c) { if (const char *v = c.take()) drv_append_dir(S.include_dirs, v); }},
    {"-O2", [](Cursor &) { S.opt_level = 2; }},
    {"-O1", [](Cursor &) { S.opt_level = 1; }},
    {"-O0", [](Cursor &) { S.opt_level = 0; }},
    {"-ffloat_store", [](Cursor &) { S.float_store = true; }},
    {"-nfloat_store", [](Cursor &) { S.float_store = false; }},
    {"-simmode", [](Cursor &) { S.simmode = true; }},
    {"-sim_nmleft", [](Cursor &) { S.sim_nmleft = true; }},
    {"-mul_func", [](Cursor &) { S.mul_func = 1; }},
    {"-mul_dword", [](Cursor &) { S.mul_func = 2; }},
    {"-div_func", [](Cursor &) { S.div_func = true; }},
    {"-fdp", opt_fdp},
    {"-fdp_rnd", opt_fdp_rnd},
    {"-dsp_nogrp", [](Cursor &) { S.dsp_nogrp = true; }},
    {"-s_nopv", [](Cursor &) { S.s_nopv = true; }},
    {"-simdbg", [](Cursor &) { S.simdbg = true; }},
    {"-simdbg3", [](Cursor &) { S.simdbg3 = true; }},
    {"-simdbgf", [](Cursor &c) { S.simdbgf = true; if (const char *v = c.take()) S.simdbgf_func = v; }},
    {"-avar_max_size", [](Cursor &c) { whole_number(c, S.avar_max_size, INT_MIN, 64, "-avar_max_size"); }},
    {"-ctf", [](Cursor &c) { c.take(); }}, // read before the command line
    {"-erate", opt_erate},
    {"-g++", opt_gpp},
    {"-gwl", [](Cursor &) { S.gwl = true; }},
    {"-gm0", [](Cursor &) { S.gm0 = true; }},
    {"-gm1", [](Cursor &) { S.gm1 = true; }},
    {"-gm2", [](Cursor &) { S.gm2 = true; }},
    {"-mev", [](Cursor &) { S.mev = 1; }},
    {"-amdl", [](Cursor &) { S.mev = 0; }},
    {"-Ec", [](Cursor &) { S.ec = 1; }},
    {"-En", [](Cursor &) { S.ec = 0; }},
    {"-float", [](Cursor &) { S.float_opt = true; }},
    {"-f2fx", [](Cursor &) { S.f2fx = true; }},
    {"-ghbit", opt_ghbit},
    {"-ghrate", [](Cursor &c) { required_text(c, S.ghrate, "-ghrate"); }},
    {"-simple_mode", [](Cursor &) { S.ex_mode = 1; }},
    {"-lite_mode", [](Cursor &) { S.ex_mode = 1; }},
    {"-ex_mode", [](Cursor &) { S.ex_mode = 1; }},
    {"-bx_mode", [](Cursor &) { S.ex_mode = 2; }},
    {"-bx_mode2", [](Cursor &) { S.ex_mode = 3; }},
    {"-bx_byte", [](Cursor &c) { positive(c, S.bx_byte, "-bx_type", "-bx_byte"); }},
    {"-bx_short", [](Cursor &c) { positive(c, S.bx_short, "-bx_short", "-bx_short"); }},
    {"-bx_int", [](Cursor &c) { positive(c, S.bx_int, "-bx_int", "-bx_int"); }},
    {"-bx_longlong", [](Cursor &c) { positive(c, S.bx_longlong, "-bx_longlong", "-bx_longlong"); }},
    {"-bx_accum", [](Cursor &c) { positive(c, S.bx_accum, "-bx_accum", "-bx_accum"); }},
    {"-bx_bits", opt_bx_bits},
    {"-grun_level", opt_grun_level},
    {"-grun_float", [](Cursor &) { S.grun_float = true; }},
    {"-bsim_mode", [](Cursor &) { S.bsim_mode = true; }},
    {"-nbsim_mode", [](Cursor &) { S.bsim_mode = false; }},
    {"-p_tvar", [](Cursor &c) { required_text(c, S.p_tvar, "-p_tvar <nameOfPrefix>"); }},
    {"-p_cvar", [](Cursor &c) { required_text(c, S.p_cvar, "-p_cvar <nameOfPrefix>"); }},
    {"-erep_o", [](Cursor &c) { required_text(c, S.erep_o, "-erep_o <nameOfFile>"); }},
    {"-erep", [](Cursor &) { S.erep = true; }},
    {"-no_erep", [](Cursor &) { S.erep = false; }},
    {"-dsp_tg", [](Cursor &) { S.dsp_tg = true; }},
    {"-bvndat", [](Cursor &) { S.bvndat = true; }},
    {"-a_stack", [](Cursor &c) { opt_stack(c, S.a_stack, "-a_stack"); }},
    {"-i_stack", [](Cursor &c) { opt_stack(c, S.i_stack, "-i_stack"); }},
    {"-g_stack", [](Cursor &c) { opt_stack(c, S.g_stack, "-g_stack"); }},
    {"-all_stack", [](Cursor &c) {
         // One number goes to all three stacks, or to none of them when it is refused.
         const char *v = c.take();
         int n;
         if (stack_size(v, n))
             S.a_stack = S.i_stack = S.g_stack = n;
         else
             mistake("-all_stack", v);
     }},
    {"-stack_check", [](Cursor &) { S.stack_check = true; }},
    {"-no_stack_check", [](Cursor &) { S.stack_check = false; }},
    {"-time_limit", opt_time_limit},
};

// Adding or removing a table entry stops the build until this number is changed with it.
static_assert(std::size(kOptions) == 99, "the driver knows 99 options");

// Returns the first match in table order, or null. The pointer stays valid for the whole run
// because the table is static.
const OptionEntry *find_option(const char *arg) {
    for (const OptionEntry &entry : kOptions) {
        // A macro may be joined to -D, so two characters are compared and -DNAME=1 matches. Other
        // names must match whole, which keeps -maxt from being read as -max. A new option
        // beginning with -D would have to stand before this entry to be found.
        if (std::strcmp(entry.name, "-D") == 0) {
            if (std::strncmp(arg, "-D", 2) == 0) return &entry;
        } else if (std::strcmp(entry.name, arg) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// The names come in table order as fresh copies, with -D as its bare two characters.
std::vector<std::string> drv_option_names() {
    std::vector<std::string> names;
    for (const OptionEntry &entry : kOptions) names.emplace_back(entry.name);
    return names;
}

namespace {

void add_input_file(const char *arg) {
    // One leading ./ is dropped, so ./a.c and a.c are stored alike, while ././a.c becomes ./a.c.
    if (std::strncmp(arg, "./", 2) == 0) arg += 2;
    S.input_files.emplace_back(arg);
}

// Runs on the finished flags, so the order of the options does not matter. One conflict is
// reported per run: with all three kinds set, only -ansic with -algoc is named.
void check_output_kinds() {
    if (S.opt_ansic && S.opt_algoc)
        drv_error(msg::kAnsicAlgoc);
    else if (S.opt_ansic && S.opt_dsp)
        drv_error(msg::kAnsicDsp);
    else if (S.opt_algoc && S.opt_dsp)
        drv_error(msg::kAlgocDsp);
}

} // namespace

int drv_parse_options(int argc, char **argv) {
    std::printf(msg::kCheckingOption, drv_now_text().c_str());
    std::printf(">");
    for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
    std::printf("\n\n");
    std::fflush(stdout);

    // The step moves past the current argument or the last value its handler took. A refused
    // option does not end the loop, so the arguments behind it are still handled.
    for (Cursor c{argc, argv, 1}; c.i < argc; ++c.i) {
        if (const OptionEntry *entry = find_option(c.arg()))
            entry->apply(c);
        else if (c.arg()[0] == '-')
            problem(c.arg(), msg::kNoSuchOption, false);
        else
            add_input_file(c.arg());
    }
    check_output_kinds();

    // Both counts must be zero, so a warning count alone is enough for -1. They are not reset in
    // this function, so problems counted before the call matter as well.
    if (S.error_count == 0 && S.warning_count == 0) return 0;
    std::fputs(msg::kDisplayingHelp, stdout);
    std::fflush(stdout);
    return -1;
}
