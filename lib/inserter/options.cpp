// The inserters' command line: nine positional arguments, then options.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "sim_options.h"
#include "toolkit.h"

// Turns the inserters' command line into the one global settings object that the passes read.
// Parsing first restores the defaults, then takes the positional values, then walks the remaining
// words from left to right, so a later option overrides an earlier one. A table option is matched
// to its slot in the settings, and one shared reader splits and checks its fields. A refused value
// returns -1 and leaves the settings partly filled, so a caller has to stop there. The banner, the
// usage text and the out-of-memory exit are here too.
SimOptions sim_opt;
const char *sim_tool_version = "0.03.09";

namespace {

// Only the banner and the usage text take the word from here. The error lines spell it out
// themselves, so a new name has to be put in both places.
const char kToolWord[] = "selvik";

// Where a field given as 0 takes its default (the driver sends 0:0:0 for a
// table that is only switched on).
constexpr int kDefaultTableSize = 1024;
constexpr int kDefaultTableBits = 32;
constexpr int kDefaultTablePeriod = 90;

bool one_of(int value, std::initializer_list<int> allowed) {
    for (int a : allowed)
        if (a == value) return true;
    return false;
}

// The error line of a bad (or missing) table argument.
const char *table_error_line(const char *option) {
    if (!std::strcmp(option, "-n_mathtbl"))
        return "selvik error : -n_mathtbl <numOfTblSize>:<numOfRetSize>:<numOfTblPeriod>\n";
    if (!std::strcmp(option, "-n_costbl"))
        return "selvik error : -n_costbl <numOfTblSize>:<numOfRetSize>:<numOfTblPeriod>\n";
    if (!std::strcmp(option, "-n_acostbl")) return "selvik error : -n_acostbl <numOfTblSize>:<numOfRetSize>\n";
    if (!std::strcmp(option, "-n_tantbl")) return "selvik error : -n_tantbl <numOfTblSize>:<numOfRetSize>\n";
    if (!std::strcmp(option, "-n_atantbl")) return "selvik error : -n_atantbl <numOfTblSize>:<numOfRetSize>\n";
    // Every other word ends up here, so call this only with a word that table_setting has
    // accepted.
    return "selvik error : -n_atan2tbl <numOfTblSize>:<numOfRetSize>\n";
}

// Gives the slot in sim_opt that a table option fills, or null for any other word, which lets the
// option chain go on to its next test. The flag three says whether the option has a period field.
SimTableSetting *table_setting(const char *option, bool *three) {
    *three = false;
    // The comma operator sets the flag first and then yields the address as the result.
    if (!std::strcmp(option, "-n_mathtbl")) return *three = true, &sim_opt.mathtbl;
    if (!std::strcmp(option, "-n_costbl")) return *three = true, &sim_opt.costbl;
    if (!std::strcmp(option, "-n_acostbl")) return &sim_opt.acostbl;
    if (!std::strcmp(option, "-n_tantbl")) return &sim_opt.tantbl;
    if (!std::strcmp(option, "-n_atantbl")) return &sim_opt.atantbl;
    if (!std::strcmp(option, "-n_atan2tbl")) return &sim_opt.atan2tbl;
    return nullptr;
}

// -erate V, V:m or V:a.
int parse_erate(const char *argument) {
    // The split works on a copy, so the argument itself stays whole for erate_text below.
    char *copy = tk_strdup(argument);
    char *pieces[3] = {};
    int n = tk_split(3, pieces, copy, " :");
    int status = 0;
    if (n < 1 || !tk_is_numeric(pieces[0])) {
        status = -1;
    } else if (n < 2 || pieces[1][0] == 'm') {
        // Without a unit, or with m, the number is divided by 100: "0.5" stores 0.005, the same
        // value the reset puts in. Only the first letter of the unit is looked at.
        sim_opt.erate_value = std::atof(pieces[0]) / 100.0;
        sim_opt.erate_unit = 0;
    } else if (pieces[1][0] == 'a') {
        // With unit a the number is stored as written, and erate_unit tells readers which of the
        // two scales applies.
        sim_opt.erate_value = std::atof(pieces[0]);
        sim_opt.erate_unit = 1;
    } else {
        status = -1;
    }
    // The pieces point into the copy, so it is released only after the last look at them, and on
    // the failing paths too.
    tk_free(copy);
    if (status) {
        std::printf("selvik error : -erate option\n");
        return -1;
    }
    sim_opt.erate_text = tk_strdup(argument);
    return 0;
}

// -bx_b: up to five numbers.
void parse_bx_b(const char *argument) {
    char *copy = tk_strdup(argument);
    char *pieces[5] = {};
    int n = tk_split(5, pieces, copy, " :,");
    // Numbers that are not given keep their earlier values: "3,5" sets the first two entries and
    // leaves the other three alone.
    for (int i = 0; i < n; ++i) sim_opt.bx_b[i] = std::atoi(pieces[i]);
    tk_free(copy);
}

} // namespace

void sim_options_reset() {
    // Clears what an earlier parse left behind; the lines below then set the defaults that need a
    // value of their own.
    sim_opt = SimOptions{};
    sim_opt.maxt = 32;
    sim_opt.rnd_w = 1;
    // "-grun_level 0" stores 0, so -1 keeps an option that was not given apart from it.
    sim_opt.grun_level = -1;
    sim_opt.erate_value = 0.005;
    sim_opt.ghbit = 8;
    sim_opt.stack_size = 8192000;
}

// Reads "off" or SIZE:BITS[:PERIOD] and returns 0, or -1 for bad text. The outputs are written
// only on success, and "off" sets the mode alone. A null period selects the form with two fields;
// text after the last wanted field is then ignored.
int sim_parse_table_option(const char *text, int *mode, int *size, int *bits, int *period) {
    if (!text) return -1;
    if (!std::strcmp(text, "off")) {
        *mode = 1;
        return 0;
    }
    char *copy = tk_strdup(text);
    char *cursor = copy;
    // SIZE ends at the first blank or colon, the others at a colon.
    auto piece = [&cursor](const char *stops) -> char * {
        // At the end of the text there is no further field: "64:" gives a size but null for the
        // bits, and is refused. An empty field in the middle is still a field.
        if (!cursor || !*cursor) return nullptr;
        char *start = cursor;
        size_t len = std::strcspn(cursor, stops);
        if (cursor[len]) {
            cursor[len] = 0;
            cursor += len + 1;
        } else {
            // Leaves the cursor on the terminator, so that the next call returns null.
            cursor += len;
        }
        return start;
    };
    // The three declarators are evaluated from left to right, which keeps the fields in their
    // order.
    char *s = piece(" :"), *b = piece(":"), *p = period ? piece(":") : nullptr;
    int status = -1;
    if (s && b && (!period || p)) {
        int vs = std::atoi(s), vb = std::atoi(b), vp = p ? std::atoi(p) : 0;
        // Defaults go in before the check, so 0 passes it. An empty field also reads as 0:
        // "64::90" becomes 64, 32, 90.
        if (vs == 0) vs = kDefaultTableSize;
        if (vb == 0) vb = kDefaultTableBits;
        if (period && vp == 0) vp = kDefaultTablePeriod;
        // Only the listed values pass, with no rounding to the nearest: "100:16:90" is refused
        // because of its size.
        if (one_of(vs, {64, 128, 256, 512, 1024, 2048, 4096}) && one_of(vb, {8, 16, 24, 32}) &&
            (!period || one_of(vp, {90, 180, 360}))) {
            *mode = 2;
            *size = vs;
            *bits = vb;
            if (period) *period = vp;
            status = 0;
        }
    }
    tk_free(copy);
    return status;
}

// Fills sim_opt and returns 0, or -1 when the line can't be used. Too few arguments return -1
// without a message, so it is up to the caller to say something.
int sim_parse_options(int argc, char **argv) {
    sim_options_reset();
    // argc counts the program name too, so nine positional arguments make ten.
    if (argc < 10) return -1;
    sim_opt.in_cdfg = argv[1];
    sim_opt.info_path = argv[2];
    sim_opt.profile_path = argv[3];
    sim_opt.out_cdfg = argv[4];
    sim_opt.max_bits = std::atoi(argv[5]);
    // Text that is not a number reads as 0 and is refused here, while for the minimum below the
    // same 0 is accepted.
    if (sim_opt.max_bits < 1) {
        std::printf("selvik error :Max bitsize `%d' is too small(Limit is 1).\n", sim_opt.max_bits);
        return -1;
    }
    sim_opt.min_bits = std::atoi(argv[6]);
    if (sim_opt.min_bits < 0) {
        std::printf("selvik error :Min bitsize `%d' is too small(Limit is 0).\n", sim_opt.min_bits);
        return -1;
    }
    // The sense is turned round: 0 on the command line stores 1, and any other number stores 0.
    sim_opt.ovf_mode = std::atoi(argv[7]) == 0 ? 1 : 0;
    int rnd = std::atoi(argv[8]);
    // Swaps 0 and 1 and keeps other numbers, so 2 stays 2. The directive letters in the declare
    // table pass are stored with the same codes.
    sim_opt.rnd_mode = rnd == 0 ? 1 : rnd == 1 ? 0 : rnd;
    // Only the first letter counts, and anything but b or c is taken as a.
    sim_opt.mode_letter = argv[9][0] == 'b' ? 1 : argv[9][0] == 'c' ? 2 : 0;
    // The same word is also the first one the option loop sees. A plain "5" is stored here and
    // skipped there, while "-maxt" reads as 0 here and works as an option there.
    if (argc > 10) sim_opt.extra_number = std::atoi(argv[10]);

    for (int i = 10; i < argc; ++i) {
        const char *w = argv[i];
        // The option's argument, or null (after its line) when none follows.
        auto argument = [&](const char *missing_line) -> const char * {
            if (i + 1 >= argc) {
                if (missing_line) std::printf("%s", missing_line);
                return nullptr;
            }
            // Moving i on keeps the argument from being read as an option. Whatever follows is
            // taken, even a word with a dash: "-maxt -dsp" reads "-dsp" as 0 and fails the limit.
            return argv[++i];
        };
        bool three = false;
        if (!std::strcmp(w, "-maxt")) {
            const char *a = argument("selvik error : -maxt option\n");
            if (!a) return -1;
            sim_opt.maxt = std::atoi(a);
            size_t len = std::strlen(a);
            // atoi stops at the letter, so "24d" gives 24 and the suffix is noted separately.
            if (len && a[len - 1] == 'd') sim_opt.maxt_suffix = 'd';
            if (sim_opt.maxt < 1) {
                std::printf("selvik error :MaxT bitsize `%d' is too small(Limit is 1).\n", sim_opt.maxt);
                return -1;
            }
        } else if (!std::strcmp(w, "-rnd_w")) {
            const char *a = argument("selvik error : -rnd_wt option\n");
            if (!a) return -1;
            sim_opt.rnd_w = std::atoi(a);
            if (sim_opt.rnd_w < 0) {
                std::printf("selvik error :rand width bitsize `%d' is too small(Limit is 0).\n", sim_opt.rnd_w);
                return -1;
            }
        } else if (!std::strcmp(w, "-dsp")) {
            sim_opt.target_style = 0;
        } else if (!std::strcmp(w, "-algoc")) {
            sim_opt.target_style = 1;
        } else if (!std::strcmp(w, "-ansic")) {
            sim_opt.target_style = 2;
        } else if (!std::strcmp(w, "-simturn")) {
            sim_opt.simturn = 1;
        } else if (!std::strcmp(w, "-mul_noleft")) {
            sim_opt.mul_noleft = 1;
        } else if (!std::strcmp(w, "-mul_func")) {
            sim_opt.mul_mode = 1;
        } else if (!std::strcmp(w, "-mul_dword")) {
            sim_opt.mul_mode = 2;
        } else if (!std::strcmp(w, "-div_func")) {
            sim_opt.div_func = 1;
        } else if (!std::strcmp(w, "-fdp")) {
            const char *a = argument("selvik error : -fdp option\n");
            if (!a) return -1;
            // The first letter decides, in either case; an empty argument falls to the error line.
            switch (a[0]) {
            case 'y': case 'Y': sim_opt.fdp = 1; break;
            case 'n': case 'N': sim_opt.fdp = 0; break;
            case 'm': case 'M': sim_opt.fdp = 2; break;
            default: std::printf("selvik error : -fdp option\n"); return -1;
            }
        } else if (!std::strcmp(w, "-fdp_rnd")) {
            const char *a = argument("selvik error : -fdp_rnd option\n");
            if (!a) return -1;
            int v = std::atoi(a);
            // "-fdp_rnd 1" stores 0, so the separate flag is what shows that the option was given.
            sim_opt.fdp_rnd_set = 1;
            sim_opt.fdp_rnd = v == 0 ? 1 : v == 1 ? 0 : v;
        } else if (!std::strcmp(w, "-title") || !std::strcmp(w, "-debug")) {
            // The banner comes first, also before the line of a bad option later on.
            if (!sim_opt.title && !sim_opt.debug) sim_print_banner();
            // The second character is enough to tell the two words apart, as only they reach this
            // branch.
            if (w[1] == 't') sim_opt.title = 1;
            else sim_opt.debug = 1;
        } else if (!std::strcmp(w, "-debug2")) {
            sim_opt.debug2 = 1;
        } else if (!std::strcmp(w, "-simdbg")) {
            sim_opt.simdbg = 1;
        } else if (!std::strcmp(w, "-simdbg3")) {
            sim_opt.simdbg = 1;
            sim_opt.simdbg3 = 1;
        } else if (!std::strcmp(w, "-simdbgf")) {
            const char *a = argument("selvik error : -simdbgf option\n");
            if (!a) return -1;
            sim_opt.simdbg = 1;
            sim_opt.simdbgf = a;
        } else if (!std::strcmp(w, "-stdmath")) {
            sim_opt.stdmath = 1;
        } else if (!std::strcmp(w, "-s_mathtbl")) {
            sim_opt.s_mathtbl = 1;
        } else if (!std::strcmp(w, "-simple_mode") || !std::strcmp(w, "-ex_mode") || !std::strcmp(w, "-lite_mode")) {
            sim_opt.simple_mode = 1;
        } else if (!std::strcmp(w, "-simple_mode2") || !std::strcmp(w, "-bx_mode")) {
            sim_opt.simple_mode = 2;
        } else if (!std::strcmp(w, "-bx_mode2")) {
            sim_opt.simple_mode = 3;
        } else if (!std::strcmp(w, "-bx_b")) {
            const char *a = argument("selvik error : -bx_b option\n");
            if (!a) return -1;
            parse_bx_b(a);
        } else if (!std::strcmp(w, "-bx_bits")) {
            const char *a = argument("selvik error : -bx_bits option\n");
            if (!a) return -1;
            sim_opt.bx_bits = a;
        } else if (!std::strcmp(w, "-grun_level")) {
            const char *a = argument("selvik error : -grun_level <level> option\n");
            if (!a) return -1;
            sim_opt.grun_level = std::atoi(a);
        } else if (!std::strcmp(w, "-grun_float")) {
            sim_opt.grun_float = 1;
        } else if (!std::strcmp(w, "-bs_mode")) {
            sim_opt.bs_mode = 1;
        } else if (!std::strcmp(w, "-erate")) {
            const char *a = argument("selvik error : -erate option\n");
            if (!a || parse_erate(a)) return -1;
        } else if (!std::strcmp(w, "-f2fx")) {
            sim_opt.f2fx = 1;
        } else if (!std::strcmp(w, "-gwl")) {
            sim_opt.gwl = 1;
        } else if (!std::strcmp(w, "-gm0")) {
            sim_opt.gm0 = 1;
        } else if (!std::strcmp(w, "-gm1")) {
            sim_opt.gm1 = 1;
        } else if (!std::strcmp(w, "-gm2")) {
            sim_opt.gm2 = 1;
        } else if (SimTableSetting *t = table_setting(w, &three)) {
            // The line is fetched first because it serves both failures: argument() prints it when
            // nothing follows, and the code below prints it when the fields are bad.
            const char *line = table_error_line(w);
            const char *a = argument(line);
            if (!a) return -1;
            // A null period makes the reader expect two fields instead of three.
            if (sim_parse_table_option(a, &t->mode, &t->size, &t->bits, three ? &t->period : nullptr)) {
                std::printf("%s", line);
                return -1;
            }
        } else if (!std::strcmp(w, "-n_sqrttbl")) {
            const char *a = argument("selvik error : -n_sqrttbl <on|off>\n");
            if (!a) return -1;
            // Uses the codes of the table modes, 1 for off and 2 for on; the argument "2" adds a
            // third state, stored as 3.
            if (!std::strcmp(a, "on") || !std::strcmp(a, "1")) sim_opt.sqrttbl = 2;
            else if (!std::strcmp(a, "off")) sim_opt.sqrttbl = 1;
            else if (!std::strcmp(a, "2")) sim_opt.sqrttbl = 3;
            else {
                std::printf("selvik error : -n_sqrttbl <on|off>\n");
                return -1;
            }
        } else if (!std::strcmp(w, "-ghbit")) {
            const char *a = argument("selvik error : -ghbit\n");
            if (!a) return -1;
            // An explicit 8 equals the default, so the flag records that it was asked for.
            sim_opt.ghbit_set = 1;
            sim_opt.ghbit = std::atoi(a);
        } else if (!std::strcmp(w, "-ghrate")) {
            const char *a = argument(nullptr);
            // A missing argument is no error here. The word was the last one, so leaving the loop
            // loses nothing and parsing still succeeds.
            if (!a) break;
            sim_opt.ghrate = a;
        } else if (!std::strcmp(w, "-stack_check")) {
            sim_opt.stack_check = 1;
        } else if (!std::strcmp(w, "-stack_size")) {
            const char *a = argument(nullptr);
            if (!a) break;
            int v = std::atoi(a);
            // Smaller sizes are ignored without a message: 4096 leaves the earlier value in place.
            if (v > 8191) sim_opt.stack_size = v;
        } else if (!std::strcmp(w, "-Ec")) {
            sim_opt.ec = 1;
        } else if (!std::strcmp(w, "-float")) {
            sim_opt.float_keep = 1;
        }
        // Any other word is skipped.
    }
    // Done after the loop, since -maxt may stand anywhere in it. With a maximum of 40 bits and the
    // default maxt of 32, maxt becomes 40.
    if (sim_opt.maxt < sim_opt.max_bits) sim_opt.maxt = sim_opt.max_bits;
    return 0;
}

void sim_print_banner() {
    std::printf("%s command (Ver. %s) started...\n", kToolWord, sim_tool_version);
    std::time_t now = std::time(nullptr);
    // The text from ctime ends with its own newline, so none is added.
    std::printf("%s", std::ctime(&now));
}

void sim_print_usage() {
    std::printf("usage : %s ", kToolWord);
    std::printf("<In-cdfg> <In-inffile> <In-pflfile> <Out-cdfg>\n");
    std::printf("        <maxBit> <minBit> <ovf> <rnd> <mode(a|b|c)> [option]\n");
    std::printf("\n");
}

void sim_out_of_memory() {
    std::printf("selvik :Error : Short of memory\n");
    std::fflush(stdout);
    // Control never comes back from here, and callers rely on it: make_dynamic_records uses its
    // copied name right after the check.
    std::exit(-1);
}

void sim_install_oom_handler() { tk_set_oom_handler(sim_out_of_memory); }
