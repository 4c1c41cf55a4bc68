// The command line of dasvik, its banner, usage text and run-wide helpers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dasvik.h"

// Collects the run's settings in one global that code elsewhere in the program, such as the
// operator conversion, reads directly. Calls must go in order: the reset puts in the defaults, the
// parser overwrites only the fields whose options appear, and the word types are then derived from
// the parsed bit limit. A later reset would discard the parsed values, and deriving before parsing
// would see only the default limit.
DspOptions dsp_opt;

void dsp_options_reset() {
    // Starts from a fresh value so nothing from an earlier parse survives; the required-file check
    // in dsp_parse_options relies on names not given being null.
    dsp_opt = DspOptions{};
    dsp_opt.version = "0.01.08";
    dsp_opt.wordBits = 32;
    dsp_opt.dwordType = DECL_VALTYPE_LONGLONG;
    dsp_opt.maxBits = 32;
    dsp_opt.maxtBits = 32;
    dsp_opt.cosTable = dsp_opt.acosTable = dsp_opt.tanTable = dsp_opt.atanTable = dsp_opt.atan2Table = 1;
    dsp_opt.sqrtMode = 1;
    dsp_opt.mulMode = 1;
}

namespace {

bool is(const char *word, const char *option) { return std::strcmp(word, option) == 0; }

// The command line's rounding numbers: 1 means truncate, 0 round.
int swapped_round(const char *text) {
    int n = std::atoi(text);
    // Only 0 and 1 trade places: "0" gives 1, "1" gives 0, and "3" stays 3. Text that is not a
    // number reads as 0 and so gives 1.
    return n == 0 ? 1 : n == 1 ? 0 : n;
}

// The square root mode moves with the tables, so a later -n_sqrttbl can still set it apart, while
// an earlier one is overwritten.
void all_tables(int value) {
    dsp_opt.cosTable = dsp_opt.acosTable = dsp_opt.tanTable = dsp_opt.atanTable = dsp_opt.atan2Table = value;
    dsp_opt.sqrtMode = value;
}

// Only prints; the caller decides whether parsing stops or goes on.
void bad(const char *option) { std::printf("dasvik error : %s option\n", option); }

} // namespace

// Returns 0 on success and -1 after printing a message. File names are kept as pointers into argv,
// not copied, so argv must outlive their use.
int dsp_parse_options(int argc, char **argv) {
    // Options whose value names a file or width: a missing value ends parsing.
    struct FileOption {
        const char *name;
        const char **field;
    } files[] = {{"-ic", &dsp_opt.inCdfg},     {"-inf", &dsp_opt.infFile}, {"-ip", &dsp_opt.resultPfl},
                 {"-oc", &dsp_opt.outCdfg},    {"-it", &dsp_opt.constFile}};
    struct TableOption {
        const char *name;
        int *field;
    } tables[] = {{"-n_costbl", &dsp_opt.cosTable},   {"-n_acostbl", &dsp_opt.acosTable},
                  {"-n_tantbl", &dsp_opt.tanTable},   {"-n_atantbl", &dsp_opt.atanTable},
                  {"-n_atan2tbl", &dsp_opt.atan2Table}};
    for (int i = 0; i < argc; ++i) {
        const char *w = argv[i];
        // Null only for the last word. The following word counts as the value whatever it looks
        // like, even when it starts with a dash.
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool handled = false;
        for (const FileOption &f : files) {
            if (!is(w, f.name)) continue;
            handled = true;
            if (!value) {
                bad(f.name);
                return -1;
            }
            *f.field = value;
            // Skips the value so it is not read as an option itself; w still holds the option's
            // own word, so the rest of the table cannot match by accident.
            ++i;
        }
        if (handled) continue;
        for (const TableOption &t : tables) {
            if (!is(w, t.name)) continue;
            handled = true;
            if (value && is(value, "off")) *t.field = 0;
            else if (value && is(value, "on")) *t.field = 1;
            else bad(t.name);
            // The value is consumed even when it is neither on nor off, and a bad one does not end
            // parsing.
            if (value) ++i;
        }
        if (handled) continue;
        if (is(w, "-max") || is(w, "-maxt")) {
            bool total = is(w, "-max");
            if (!value) {
                bad(w);
                return -1;
            }
            int n = std::atoi(value);
            ++i;
            // Also catches text without a leading number, which atoi turns into 0.
            if (n < 1) {
                std::printf(total ? "dasvik error :Max bitsize `%d' is too small(Limit is 1).\n"
                                  : "dasvik error :MaxT bitsize `%d' is too small(Limit is 1).\n",
                            n);
                return -1;
            }
            if (total) {
                dsp_opt.maxBits = n;
            } else {
                dsp_opt.maxtBits = n;
                size_t len = std::strlen(value);
                // A trailing d is a flag beside the number: "40d" gives maxtBits 40 and maxtDword
                // 100, while "40" gives 40 and 0.
                dsp_opt.maxtDword = len && value[len - 1] == 'd' ? 100 : 0;
            }
        } else if (is(w, "-rnd") || is(w, "-ovf") || is(w, "-fdp_rnd") || is(w, "-prefix") || is(w, "-fdp") ||
                   is(w, "-n_mathtbl") || is(w, "-n_sqrttbl")) {
            if (!value) {
                bad(w);
                continue;
            }
            ++i;
            if (is(w, "-rnd")) {
                dsp_opt.roundMode = swapped_round(value);
            } else if (is(w, "-ovf")) {
                // Inverted like the rounding number, but with no other modes passed through: 0 is
                // stored as 1, anything else as 0.
                dsp_opt.overflowMode = std::atoi(value) == 0 ? 1 : 0;
            } else if (is(w, "-fdp_rnd")) {
                // Records that the option was given, since the stored mode alone can be 0 for an
                // explicit "1".
                dsp_opt.fdpRndSet = 1;
                dsp_opt.fdpRnd = swapped_round(value);
            } else if (is(w, "-prefix")) {
                dsp_opt.outputPrefix = value;
            } else if (is(w, "-fdp")) {
                // Only the first letter counts; an empty value matches no case and is reported.
                char c = value[0];
                if (c == 'y' || c == 'Y') {
                    dsp_opt.fdpMode = 1;
                } else if (c == 'n' || c == 'N') {
                    dsp_opt.fdpMode = 0;
                    // The n and m forms also set mulMode, which the -mul_ options share, so the
                    // last one wins: "-mul_dword -fdp n" ends with 1, the reverse order with 2.
                    dsp_opt.mulMode = 1;
                } else if (c == 'm' || c == 'M') {
                    dsp_opt.fdpMode = 2;
                    dsp_opt.mulMode = 0;
                } else {
                    bad(w);
                }
            } else if (is(w, "-n_mathtbl")) {
                if (is(value, "off")) all_tables(0);
                else if (is(value, "on")) all_tables(1);
                else bad(w);
            } else {
                if (is(value, "off")) dsp_opt.sqrtMode = 0;
                else if (is(value, "on") || is(value, "1")) dsp_opt.sqrtMode = 1;
                else if (is(value, "2")) dsp_opt.sqrtMode = 2;
                else bad(w);
            }
        } else if (is(w, "-stdmath")) {
            dsp_opt.stdMath = 1;
        } else if (is(w, "-s_mathtbl")) {
            all_tables(0);
        } else if (is(w, "-title")) {
            dsp_opt.title = 1;
        } else if (is(w, "-debug")) {
            dsp_opt.debug = 1;
        } else if (is(w, "-nogrp")) {
            dsp_opt.noGroup = 1;
        } else if (is(w, "-mul_noleft")) {
            dsp_opt.mulMode = 1;
        } else if (is(w, "-mul_func")) {
            dsp_opt.mulMode = 0;
        } else if (is(w, "-mul_dword")) {
            dsp_opt.mulMode = 2;
        } else if (is(w, "-div_func")) {
            dsp_opt.divFunc = 1;
        } else if (is(w, "-tg")) {
            dsp_opt.tg = 1;
        } else if (is(w, "-grun_float")) {
            dsp_opt.grunFloat = 1;
        }
        // -debug2, -h, the program name and anything else: skipped.
    }
    // Done after the loop so the order of -max and -maxt does not matter: "-max 40" alone lifts
    // maxtBits from 32 to 40.
    if (dsp_opt.maxtBits < dsp_opt.maxBits) dsp_opt.maxtBits = dsp_opt.maxBits;
    // Built only now because it copies the pointers' current values, unlike the tables above,
    // which hold the fields' addresses.
    const struct {
        const char *value;
        const char *message;
    } required[] = {{dsp_opt.inCdfg, "dasvik error:No input cdfg file. (-ic option)\n"},
                    {dsp_opt.outCdfg, "dasvik error:No output cdfg file. (-oc option)\n"},
                    {dsp_opt.infFile, "dasvik error:No inf file. (-inf option)\n"},
                    {dsp_opt.resultPfl, "dasvik error:No reesult.pfl file. (-ip option)\n"},
                    {dsp_opt.constFile, "dasvik error:No const file. (-it option)\n"}};
    for (const auto &r : required) {
        if (!r.value) {
            std::fputs(r.message, stdout);
            return -1;
        }
    }
    return 0;
}

// Word width and double word type must change together: a limit of 16 gives a 16-bit word with
// long, 17 already gives 32 bits with long long.
void dsp_derive_word_types() {
    if (dsp_opt.maxBits <= 16) {
        dsp_opt.wordBits = 16;
        dsp_opt.dwordType = DECL_VALTYPE_LONG;
    } else {
        dsp_opt.wordBits = 32;
        dsp_opt.dwordType = DECL_VALTYPE_LONGLONG;
    }
}

void dsp_print_banner() {
    std::printf("%s command (Ver. %s) started...\n", "dasvik", dsp_opt.version);
    std::time_t now = std::time(nullptr);
    // The text from ctime ends in its own newline, so none is added.
    std::fputs(std::ctime(&now), stdout);
}

// The mode numbers listed here are those of the command line; dsp_opt holds 0 and 1 the other way
// round.
void dsp_print_usage() {
    std::printf("usage : %s ", "dasvik");
    std::fputs("-ic <input-cdfg> -inf <inf-file> -ip <result.pfl> "
               "-oc <output-cdfg> -it <const-file>\n"
               "        -max <max_bit> -maxt <maxt_bit> [-stdmath] [-h]\n"
               "\n"
               "    -ic <input-cdfg>  : input cdfg file\n"
               "    -inf <inf-file>   : input inf file\n"
               "    -ip <result.pfl>  : result.pfl  file\n"
               "    -oc <output-cdfg> : output cdfg file\n"
               "    -it <const-cdfg>  : input const file\n"
               "    -max <max_bit>    : Max bitsize\n"
               "    -maxt <maxt_bit>  : Maxt bitsize\n"
               "    -rnd <mode>       : Rnd mode 1:trn 0:rnd 2:even 3:ceiling 4:floor\n"
               "    -ovf <mode>       : Overfloaw mode 1:warp 0:sat\n"
               "    -stdmath          : Math function -> standard library\n"
               "    -h                : display help\n"
               "\n",
               stdout);
}

// Does not return: exit ends the process with a failure status.
void dsp_out_of_memory() {
    std::fputs("dasvik :Error : Short of memory\n", stdout);
    std::fflush(stdout);
    std::exit(-1);
}

void dsp_progress(const char *format, ...) {
    // Leaves before va_start, so no va_end is owed. The caller's arguments are still evaluated
    // when debug is off, and they must match the format as for printf.
    if (!dsp_opt.debug) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}
