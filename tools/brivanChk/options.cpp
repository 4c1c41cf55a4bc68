// The command line: brivanChk [option's] <cdfg name> <inf name>.
#include <cstdlib>
#include <cstring>

#include "checker.h"
#include "messages.h"

namespace {

bool is(const char *word, const char *option) { return std::strcmp(word, option) == 0; }

// Switches the five checks as one group. Options are applied from left to right, so the last one
// wins: "-algoc -nopv" leaves them at 0, "-nopv -algoc" at 1.
void set_check_flags(CheckSettings &s, int value) {
    s.check_allocation = value;
    s.check_pointer_count = value;
    s.check_struct_pointer_members = value;
    s.check_pointer_functions = value;
    s.check_module_pointer_args = value;
}

// The word after an option that takes one, whatever it looks like; null
// (after message 461 naming the option) when the option is the last word.
const char *option_value(int argc, char **argv, int &i) {
    // Moves the caller's loop index onto the value, so the loop does not read it again as an
    // option or a path.
    if (i + 1 < argc) return argv[++i];
    chk_message(E_BAD_OPTION, argv[i]);
    return nullptr;
}

} // namespace

// One object, created on the first call and shared by all callers, so what one parsing step sets
// is seen by everything that runs later.
CheckSettings &chk_settings() {
    static CheckSettings settings;
    return settings;
}

// Looks at every word before any is judged, so -version prints and ends the process with status 0
// even beside invalid options or missing paths.
int chk_version_exit(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "-version")) {
            chk_show_version(chkmsg::kTool, chkmsg::kVersion);
            std::exit(0);
        }
    }
    return 0;
}

// Sets the title flag without reporting anything, so it can run before the full parse, which sets
// the same flag again.
int chk_scan_title(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (is(argv[i], "-title")) chk_settings().title = 1;
    return 0;
}

void chk_print_banner() { chk_show_banner(chkmsg::kTool, chkmsg::kRole, chkmsg::kVersion); }

void chk_usage() {
    chk_message(CHK_PLAIN, chkmsg::kUsageFirst, chkmsg::kTool);
    for (const char *line : chkmsg::kUsageRest) chk_message(CHK_PLAIN, line);
}

// Returns 0 when both paths are known, 1 for -help and -1 for an unknown option or a missing path.
// Settings made before an early return stay in force.
int chk_parse_options(int argc, char **argv) {
    CheckSettings &s = chk_settings();
    for (int i = 1; i < argc; ++i) {
        const char *w = argv[i];
        if (is(w, "-title")) {
            s.title = 1;
        } else if (is(w, "-dsp")) {
            s.dsp_output = 1;
        } else if (is(w, "-algoc")) {
            s.algoc_output = 1;
            set_check_flags(s, 1);
        } else if (is(w, "-ansic")) {
            s.ansic_output = 1;
            set_check_flags(s, 1);
            // Clears only an earlier -dsp: "-ansic -dsp" ends with dsp_output at 1.
            s.dsp_output = 0;
        } else if (is(w, "-nopv")) {
            set_check_flags(s, 0);
        } else if (is(w, "-nochk")) {
            s.run_checks = 0;
        } else if (is(w, "-avar_max_size")) {
            if (const char *v = option_value(argc, argv, i)) {
                // atoi gives 0 for a word that does not start with a number, and the test below
                // then keeps the previous limit.
                int n = std::atoi(v);
                if (n > 0) s.auto_var_max_size = n;
            }
        } else if (is(w, "-max")) {
            if (const char *v = option_value(argc, argv, i)) {
                int n = std::atoi(v);
                if (n > 0) s.max_bits = n;
            }
        } else if (is(w, "-help")) {
            return 1;
        } else if (is(w, "-debug")) {
            s.debug = 1;
        } else if (is(w, "-ctf")) {
            if (const char *v = option_value(argc, argv, i)) s.ctf_path = v;
        } else if (is(w, "-mev")) {
            s.evaluation_mode = 1;
        } else if (is(w, "-Ec")) {
            s.ec_mode = 1;
        } else if (w[0] == '-') {
            // -version has no branch above, so it would end here had chk_version_exit not run
            // first.
            chk_message(E_BAD_OPTION, w);
            return -1;
        } else if (!s.cdfg_path) {
            // Bare words fill the input path, then the output path; further ones are ignored. The
            // pointers refer to argv's own strings.
            s.cdfg_path = w;
        } else if (!s.info_path) {
            s.info_path = w;
        }
    }
    if (!s.cdfg_path) chk_message(E_NO_CDFG);
    if (!s.info_path) chk_message(E_NO_INF);
    return (s.cdfg_path && s.info_path) ? 0 : -1;
}
