// The option section of the constraint file: 72 keywords into 62 slots.
#include <cstdio>
#include <cstring>
#include <string>

#include "constraint_internal.h"
#include "option_values.h"
#include "toolkit.h"

namespace {

// Index into slots, and also the argument that table entries pass to handlers, which cast it back.
// There are ten fewer slots than keywords because some keywords share one: six optimisation
// keywords use S_OPT_LEVEL, four use S_EX_MODE, two use S_BX_MODE and two use S_EREP, which saves
// 5 + 3 + 1 + 1. SLOT_COUNT has to stay last, since it sizes the array.
enum Slot {
    S_MAX, S_MAXT, S_P, S_P_TVAR, S_P_CVAR, S_RND, S_OVF, S_OPT_LEVEL, S_NFLOAT_STORE, S_SIMMODE,
    S_SIM_NMLEFT, S_MUL_FUNC, S_MUL_DWORD, S_FDP, S_FDP_RND, S_DIV_FUNC, S_SIMDBG, S_SIMDBGF, S_D, S_RND_W,
    S_STDMATH, S_S_MATHTBL, S_N_MATHTBL, S_N_COSTBL, S_N_TANTBL, S_N_ACOSTBL, S_N_ATANTBL, S_N_ATAN2TBL,
    S_N_SQRTTBL, S_LP, S_IP, S_AVAR_MAX_SIZE, S_SIMDBG3, S_ERATE, S_GPP, S_GWL, S_GM0, S_GM1, S_GM2, S_MEV,
    S_AMDL, S_EX_MODE, S_BX_MODE, S_BX_BYTE, S_BX_SHORT, S_BX_INT, S_BX_LONGLONG, S_BX_ACCUM, S_BX_BITS,
    S_GRUN_LEVEL, S_GRUN_FLOAT, S_F2FX, S_GHBIT, S_GHRATE, S_EC, S_EN, S_FLOAT, S_BSIM_MODE, S_NBSIM_MODE,
    S_DSP_TG, S_EREP, S_EREP_O,
    SLOT_COUNT
};
static_assert(SLOT_COUNT == 62, "62 option slots");

// Static storage starts zeroed, so every slot begins unset with null text and an empty list.
// Reading a file does not clear the slots; only ctf_free_options brings this state back.
ConstraintOption slots[SLOT_COUNT];

// The usage text of a rejected line, by slot ("" where the line has none).
const char *usage(Slot slot) {
    // S_FDP, S_EX_MODE and S_GRUN_LEVEL can be rejected as well but fall to the default, so their
    // error line ends without a usage text.
    switch (slot) {
    case S_MAX: return "-max <numOfBit>";
    case S_MAXT: return "-maxt <numOfBit>";
    case S_P: return "-p <nameOfPrefix>";
    case S_P_TVAR: return "-p_tvar <nameOfPrefix>";
    case S_P_CVAR: return "-p_cvar <nameOfPrefix>";
    case S_RND: return "-rnd <t|r|e>";
    case S_OVF: return "-ovf <i|s>";
    case S_FDP_RND: return "-fdp_rnd <t|r|e>";
    case S_SIMDBGF: return "-simdbgf <nameOfFunc>";
    case S_D: return "-D <nameOfMacro>";
    case S_RND_W: return "-rnd_w <numOfBit>";
    case S_N_MATHTBL: return "-n_mathtbl <numOfTblSize>:<numOfRetBit>:<numOfAngle>";
    case S_N_COSTBL: return "-n_costbl <numOfTblSize>:<numOfRetBit>:<numOfAngle>";
    case S_N_TANTBL: return "-n_tantbl <numOfTblSize>:<numOfRetBit>:<numOfAngle>";
    case S_N_ACOSTBL: return "-n_acostbl <numOfTblSize>:<numOfRetBit>";
    case S_N_ATANTBL: return "-n_atantbl <numOfTblSize>:<numOfRetBit>";
    case S_N_ATAN2TBL: return "-n_atan2tbl <numOfTblSize>:<numOfRetBit>";
    case S_N_SQRTTBL: return "-n_sqrttbl <on|off>";
    case S_LP: return "-lp <nameOfPath>";
    case S_IP: return "-ip <nameOfPath>";
    case S_AVAR_MAX_SIZE: return "-avar_max_size <numOfSize>";
    case S_ERATE: return "-erate <numOfRate>[:<m|a>]";
    case S_GPP: return "-g++ <3|4>";
    case S_BX_BYTE: return "-bx_byte <widthOfBits>";
    case S_BX_SHORT: return "-bx_short <widthOfBits>";
    case S_BX_INT: return "-bx_int <widthOfBits>";
    case S_BX_LONGLONG: return "-bx_longlong <widthOfBits>";
    case S_BX_ACCUM: return "-bx_accum <widthOfBits>";
    case S_BX_BITS: return "-bx_bits <value1, value2, value3, ..>";
    case S_GHBIT: return "-ghbit <numOfSize>";
    case S_GHRATE: return "-ghrate <numOfRate>";
    case S_EREP_O: return "-erep_o <numOfFile>";
    default: return "";
    }
}

// Leaves the usage text before returning -1, because ctf_read_file prints the message once the
// parse has failed. Handlers can therefore end with a single return reject(slot).
int reject(Slot slot) {
    ctf_set_message(usage(slot));
    return -1;
}

// Word separators of an option line; some values also split at colons.
const char kWords[] = " \t\r\n;,";
// With the colon, "256:16:2" gives three words; with kWords it stays one.
const char kWordsColon[] = " \t\r\n;,:";

// Cuts the rest into at most n words; the number found.
int words(char *rest, bool colon, char **out, int n) {
    // The reader passes a null rest when nothing follows the keyword. That counts as zero words
    // here, so handlers need only test the count.
    return rest ? tk_split(n, out, rest, colon ? kWordsColon : kWords) : 0;
}

// Records a value and a text (either may be nothing) in a slot, replacing
// what an earlier line of the same keyword left there.
int store(Slot slot, int value, const char *text) {
    // The copy is made before the old text is released, so a slot keeps its earlier content when
    // memory runs out. Copying is needed because callers pass text from local buffers and from the
    // line buffer, which the reader fills again for the next line.
    char *copy = nullptr;
    if (text && !(copy = ctf_copy(text))) {
        ctf_set_message("Short of memory");
        return -1;
    }
    tk_free(slots[slot].text);
    // A null text also clears an older one: after "-ex_mode 1" and then "-ex_mode2", the value is
    // 2 and no word is left.
    slots[slot].text = copy;
    slots[slot].value = value;
    slots[slot].set = 1;
    return 0;
}

// The next word at *cursor, moving the cursor past it; null when none is left.
char *next_word(char **cursor, const char *separators) {
    // A null cursor means the words are used up, or that the keyword had no rest at all. Loops can
    // thus start directly from a handler's rest.
    if (!*cursor) return nullptr;
    char *fields[2] = {nullptr, nullptr};
    if (tk_split_rest(2, fields, *cursor, separators) < 1) {
        *cursor = nullptr;
        return nullptr;
    }
    *cursor = fields[1];
    return fields[0];
}

int append_words(Slot slot, char *rest) {
    // Points at the link to fill rather than at a node, so an empty list and a filled one are
    // handled alike. Walking to the end first makes repeated lines add up, unlike store, which
    // replaces: "-D A B" and then "-D C" give A, B, C.
    ConstraintWord **tail = &slots[slot].list;
    while (*tail) tail = &(*tail)->next;
    int count = 0;
    for (char *word_text; (word_text = next_word(&rest, kWords)); ++count) {
        auto *word = static_cast<ConstraintWord *>(tk_alloc(sizeof(ConstraintWord)));
        char *text = word ? ctf_copy(word_text) : nullptr;
        // One test covers both failures: no node, or a node whose text could not be copied. Words
        // already linked from this line stay in the list and are released by ctf_free_options.
        if (!text) {
            tk_free(word);
            ctf_set_message("Short of memory");
            return -1;
        }
        word->text = text;
        *tail = word;
        tail = &word->next;
    }
    // The count covers this line only, so a line without words is rejected even if earlier lines
    // filled the list.
    if (count == 0) return reject(slot);
    slots[slot].set = 1;
    return 0;
}

// ---- Handlers; the argument is the slot unless said otherwise ----------------

int flag(FILE *, char *, int slot) {
    // Returning 0 while options are off makes the reader go on to the next line as if this one had
    // been handled. The handlers below follow the same rule. The rest of a flag's line is ignored.
    return ctf_options_on ? store(static_cast<Slot>(slot), 1, nullptr) : 0;
}

// Stores 0 where flag stores 1, so only the set mark tells that the keyword was present.
int amdl(FILE *, char *, int) { return ctf_options_on ? store(S_AMDL, 0, nullptr) : 0; }

// Keywords that share a slot pass their value as the argument.
int opt_level(FILE *, char *, int value) { return ctf_options_on ? store(S_OPT_LEVEL, value, nullptr) : 0; }
// -bx_mode passes 0 and -bx_mode2 passes 1; the later line wins.
int bx_mode(FILE *, char *, int value) { return ctf_options_on ? store(S_BX_MODE, value, nullptr) : 0; }
// -erep passes 1 and -no_erep passes 0. An explicit -no_erep still marks the slot as set, which
// keeps it apart from a file that has neither.
int erep(FILE *, char *, int value) { return ctf_options_on ? store(S_EREP, value, nullptr) : 0; }
int ex_mode2(FILE *, char *, int) { return ctf_options_on ? store(S_EX_MODE, 2, nullptr) : 0; }

// Serves -simple_mode, -lite_mode and -ex_mode. The value is 1 whatever the word says, and the
// optional word is kept as text for ctf_get_ex_mode_word. So "-ex_mode 2" gives value 1 with word
// 2, while "-ex_mode2" gives value 2 with no word.
int ex_mode(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    char *w[1];
    if (words(rest, true, w, 1) == 0) return store(S_EX_MODE, 1, nullptr);
    if (std::strcmp(w[0], "0") != 0 && std::strcmp(w[0], "1") != 0 && std::strcmp(w[0], "2") != 0)
        return reject(S_EX_MODE);
    return store(S_EX_MODE, 1, w[0]);
}

// A numeric word whose value lies in [low, high].
int number_in_range(char *rest, Slot slot, int low, int high) {
    if (!ctf_options_on) return 0;
    char *w[1];
    int n;
    // The order of the tests matters: w[0] is uninitialised until words has found at least one
    // word.
    if (words(rest, false, w, 1) == 0 || !drv_whole_number(w[0], low, high, &n)) return reject(slot);
    return store(slot, n, nullptr);
}

int max_bits(FILE *, char *rest, int) { return number_in_range(rest, S_MAX, 1, 64); }
// Unlike -max, 0 is accepted here, so a caller needs the accessor's return value to tell "-rnd_w
// 0" from an unset slot.
int rnd_w(FILE *, char *rest, int) { return number_in_range(rest, S_RND_W, 0, 64); }
// The low bound is the smallest int, so in effect only the upper limit of 64 restricts the value.
// It is written as a subtraction because 2147483648 does not fit an int literal.
int avar_max_size(FILE *, char *rest, int) { return number_in_range(rest, S_AVAR_MAX_SIZE, -2147483647 - 1, 64); }

int maxt_bits(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    char *w[1];
    if (words(rest, false, w, 1) == 0) return reject(S_MAXT);
    size_t length = std::strlen(w[0]);
    // A trailing d is split off before the number is checked: "32d" becomes "32", stored as value
    // 32 with text "d". A plain "32" stores a null text, which also removes the suffix of an
    // earlier line.
    bool suffix = length > 0 && w[0][length - 1] == 'd';
    if (suffix) w[0][length - 1] = '\0';
    int n;
    if (!drv_whole_number(w[0], 1, 64, &n)) return reject(S_MAXT);
    return store(S_MAXT, n, suffix ? "d" : nullptr);
}

// The word goes into the text and the value stays 0, so these slots are read through the accessors
// that return text.
int text_word(FILE *, char *rest, int slot) {
    if (!ctf_options_on) return 0;
    char *w[1];
    if (words(rest, false, w, 1) == 0) return reject(static_cast<Slot>(slot));
    return store(static_cast<Slot>(slot), 0, w[0]);
}

// The same with colons as separators too.
int text_word_colon(FILE *, char *rest, int slot) {
    // A colon ends the word here, so "a:b" stores only "a".
    if (!ctf_options_on) return 0;
    char *w[1];
    if (words(rest, true, w, 1) == 0) return reject(static_cast<Slot>(slot));
    return store(static_cast<Slot>(slot), 0, w[0]);
}

// One of a few words; the slot takes the code of the word's first letter.
int letter(char *rest, Slot slot, const char *const *accepted) {
    if (!ctf_options_on) return 0;
    char *w[1];
    if (words(rest, false, w, 1) == 0) return reject(slot);
    // The list must end with a null pointer. Only the first letter's code is stored, so two
    // accepted words must not begin with the same letter or their values could not be told apart.
    for (; *accepted; ++accepted)
        if (std::strcmp(w[0], *accepted) == 0) return store(slot, static_cast<unsigned char>(w[0][0]), nullptr);
    return reject(slot);
}

// The stored value is a character code, not an index: "t" gives 116, "r" 114 and "e" 101.
int rnd(FILE *, char *rest, int) {
    static const char *const kAccepted[] = {"t", "r", "e", nullptr};
    return letter(rest, S_RND, kAccepted);
}

int ovf(FILE *, char *rest, int) {
    static const char *const kAccepted[] = {"i", "s", nullptr};
    return letter(rest, S_OVF, kAccepted);
}

// Takes c and f in addition to the letters of rnd, and keeps the result in a slot of its own.
int fdp_rnd(FILE *, char *rest, int) {
    static const char *const kAccepted[] = {"t", "r", "e", "c", "f", nullptr};
    return letter(rest, S_FDP_RND, kAccepted);
}

// The character right after the keyword's separator decides.
int fdp(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    // The empty rest is tested separately because strchr also finds the terminating null and would
    // accept it. No word is cut, so "yes" passes as y. Case is kept: y is stored as 121 and Y as
    // 89.
    if (!rest || rest[0] == '\0' || !std::strchr("yYnNmM", rest[0])) return reject(S_FDP);
    return store(S_FDP, static_cast<unsigned char>(rest[0]), nullptr);
}

int word_list(FILE *, char *rest, int slot) {
    return ctf_options_on ? append_words(static_cast<Slot>(slot), rest) : 0;
}

// "off", or the table size, result width (and angle) as on the command line.
int math_table(char *rest, Slot slot, bool with_angle) {
    if (!ctf_options_on) return 0;
    char *w[3];
    int n = words(rest, true, w, 3);
    // Tested before the word count, since "off" stands alone. It is stored as text, so the
    // accessor returns "off" for a table switched off and null for one never mentioned.
    if (n >= 1 && std::strcmp(w[0], "off") == 0) return store(slot, 0, "off");
    // Without an angle two words are enough, and a third is not looked at.
    if (n < (with_angle ? 3 : 2)) return reject(slot);
    int size = drv_atoi(w[0]), bits = drv_atoi(w[1]);
    // These checks return 0 for an acceptable value, the reverse of drv_valid_rate, where 0 means
    // rejected.
    if (drv_valid_table_size(size) != 0 || drv_valid_return_bits(bits) != 0) return reject(slot);
    // Three ints of up to 11 characters, two colons and the terminator need at most 36 bytes.
    char text[48];
    if (with_angle) {
        int angle = drv_atoi(w[2]);
        if (drv_valid_angle(angle) != 0) return reject(slot);
        // The text is rebuilt from the numbers, so the separators of the line do not survive:
        // "256, 16, 2" is stored as "256:16:2" once its values pass the checks.
        std::snprintf(text, sizeof text, "%d:%d:%d", size, bits, angle);
    } else {
        std::snprintf(text, sizeof text, "%d:%d", size, bits);
    }
    return store(slot, 0, text);
}

int table_with_angle(FILE *, char *rest, int slot) { return math_table(rest, static_cast<Slot>(slot), true); }
int table_without_angle(FILE *, char *rest, int slot) { return math_table(rest, static_cast<Slot>(slot), false); }

int sqrt_table(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    char *w[1];
    if (words(rest, true, w, 1) == 0) return reject(S_N_SQRTTBL);
    // "off" marks the slot as set with value 0, whereas the digit 0 is not an accepted word. "on"
    // and "1" mean the same.
    if (std::strcmp(w[0], "off") == 0) return store(S_N_SQRTTBL, 0, nullptr);
    if (std::strcmp(w[0], "on") == 0 || std::strcmp(w[0], "1") == 0) return store(S_N_SQRTTBL, 1, nullptr);
    if (std::strcmp(w[0], "2") == 0) return store(S_N_SQRTTBL, 2, nullptr);
    return reject(S_N_SQRTTBL);
}

int erate(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    char *w[2];
    int n = words(rest, true, w, 2);
    if (n == 0 || !drv_valid_rate(w[0])) return reject(S_ERATE);
    // The rate is kept as the text that was written, not as a number.
    if (n == 1) return store(S_ERATE, 0, w[0]);
    if (std::strcmp(w[1], "m") != 0 && std::strcmp(w[1], "a") != 0) return reject(S_ERATE);
    // The temporary string lives until the end of the full expression, so its characters stay
    // valid while store copies them. A rate of 0.5 followed by m is stored as "0.5:m", whether a
    // blank, comma or colon stood between them.
    return store(S_ERATE, 0, (std::string(w[0]) + ":" + w[1]).c_str());
}

int gpp(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    int n = drv_atoi(rest);
    if (!rest || (n != 3 && n != 4)) return reject(S_GPP);
    return store(S_GPP, n, nullptr);
}

int positive_width(FILE *, char *rest, int slot) {
    if (!ctf_options_on) return 0;
    char *w[1];
    // Only the lower limit is checked; unlike -max, there is no upper one.
    if (words(rest, true, w, 1) == 0 || drv_atoi(w[0]) <= 0) return reject(static_cast<Slot>(slot));
    return store(static_cast<Slot>(slot), drv_atoi(w[0]), nullptr);
}

// Widths that rise strictly, the first above 0; the rest is kept as written
// without its line end.
int bx_bits(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    if (!rest) return reject(S_BX_BITS);
    // The text has to be saved before the loop, because next_word moves rest along and leaves it
    // null at the end.
    std::string text = rest;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Starting from 0 lets one comparison check both rules. "8,16,32" passes as 8 > 0, 16 > 8, 32
    // > 16; "8,8" fails at its second width, and a first width of 0 fails at once.
    int previous = 0, count = 0;
    for (char *word; (word = next_word(&rest, kWordsColon)); ++count) {
        int value = drv_atoi(word);
        if (value <= previous) return reject(S_BX_BITS);
        previous = value;
    }
    // A rest made only of separators never enters the loop and is rejected here.
    if (count == 0) return reject(S_BX_BITS);
    return store(S_BX_BITS, 0, text.c_str());
}

// A rest without any word is accepted and sets nothing; no rest at all is not.
int grun_level(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    if (!rest) return reject(S_GRUN_LEVEL);
    char *w[1];
    if (words(rest, true, w, 1) == 0) return 0;
    if (std::strcmp(w[0], "0") != 0 && std::strcmp(w[0], "1") != 0 && std::strcmp(w[0], "2") != 0)
        return reject(S_GRUN_LEVEL);
    // The comparisons above leave exactly one digit, so subtracting '0' gives 0, 1 or 2.
    return store(S_GRUN_LEVEL, w[0][0] - '0', nullptr);
}

int ghbit(FILE *, char *rest, int) {
    if (!ctf_options_on) return 0;
    char *w[1];
    if (words(rest, false, w, 1) == 0) return reject(S_GHBIT);
    int n = drv_atoi(w[0]);
    // Accepts the powers of two from 2 to 64; 1 is rejected.
    if (n != 2 && n != 4 && n != 8 && n != 16 && n != 32 && n != 64) return reject(S_GHBIT);
    return store(S_GHBIT, n, nullptr);
}

// Does not look at ctf_options_on. The table must change back even when the section is being
// skipped, or a following $def_directive would be looked up among the options and rejected.
int end_section(FILE *, char *, int) {
    ctf_enter_top_level();
    return 0;
}

// An unset slot yields 0 in *out, which can also be a stored value, so the return value is what
// tells the two apart. out must not be null.
int value_of(Slot slot, int *out) {
    *out = slots[slot].set ? slots[slot].value : 0;
    return slots[slot].set;
}

} // namespace

// What the argument means depends on the handler: a slot for flag, the text, list, width and table
// handlers, a value for opt_level, bx_mode and erep, and nothing for the rest. It is a plain int,
// so the compiler does not notice a wrong pairing. Keywords are compared whole, so -max cannot
// hide -maxt. The lookup comes before the handler, so an unknown keyword is rejected even while
// options are off.
const ConstraintKeyword ctf_option_table[] = {
    {"-max", 0, max_bits},
    {"-maxt", 0, maxt_bits},
    {"-p", S_P, text_word},
    {"-p_tvar", S_P_TVAR, text_word},
    {"-p_cvar", S_P_CVAR, text_word},
    {"-rnd", 0, rnd},
    {"-ovf", 0, ovf},
    {"-O2", 2, opt_level},
    {"-O1", 1, opt_level},
    {"-O0", 0, opt_level},
    {"-o2", 2, opt_level},
    {"-o1", 1, opt_level},
    {"-o0", 0, opt_level},
    {"-nfloat_store", S_NFLOAT_STORE, flag},
    {"-simmode", S_SIMMODE, flag},
    {"-sim_nmleft", S_SIM_NMLEFT, flag},
    {"-mul_func", S_MUL_FUNC, flag},
    {"-mul_dword", S_MUL_DWORD, flag},
    {"-fdp", 0, fdp},
    {"-fdp_rnd", 0, fdp_rnd},
    {"-div_func", S_DIV_FUNC, flag},
    {"-simdbg", S_SIMDBG, flag},
    {"-simdbgf", S_SIMDBGF, text_word},
    {"-D", S_D, word_list},
    {"-rnd_w", 0, rnd_w},
    {"-stdmath", S_STDMATH, flag},
    {"-s_mathtbl", S_S_MATHTBL, flag},
    {"-n_mathtbl", S_N_MATHTBL, table_with_angle},
    {"-n_costbl", S_N_COSTBL, table_with_angle},
    {"-n_tantbl", S_N_TANTBL, table_without_angle},
    {"-n_acostbl", S_N_ACOSTBL, table_without_angle},
    {"-n_atantbl", S_N_ATANTBL, table_without_angle},
    {"-n_atan2tbl", S_N_ATAN2TBL, table_without_angle},
    {"-n_sqrttbl", 0, sqrt_table},
    {"-lp", S_LP, word_list},
    {"-ip", S_IP, word_list},
    {"-avar_max_size", 0, avar_max_size},
    {"-simdbg3", S_SIMDBG3, flag},
    {"-erate", 0, erate},
    {"-g++", 0, gpp},
    {"-gwl", S_GWL, flag},
    {"-gm0", S_GM0, flag},
    {"-gm1", S_GM1, flag},
    {"-gm2", S_GM2, flag},
    {"-mev", S_MEV, flag},
    {"-amdl", 0, amdl},
    {"-simple_mode", 0, ex_mode},
    {"-lite_mode", 0, ex_mode},
    {"-ex_mode", 0, ex_mode},
    {"-ex_mode2", 0, ex_mode2},
    {"-bx_mode", 0, bx_mode},
    {"-bx_mode2", 1, bx_mode},
    {"-bx_byte", S_BX_BYTE, positive_width},
    {"-bx_short", S_BX_SHORT, positive_width},
    {"-bx_int", S_BX_INT, positive_width},
    {"-bx_longlong", S_BX_LONGLONG, positive_width},
    {"-bx_accum", S_BX_ACCUM, positive_width},
    {"-bx_bits", 0, bx_bits},
    {"-grun_level", 0, grun_level},
    {"-grun_float", S_GRUN_FLOAT, flag},
    {"-f2fx", S_F2FX, flag},
    {"-ghbit", 0, ghbit},
    {"-ghrate", S_GHRATE, text_word_colon},
    {"-Ec", S_EC, flag},
    {"-En", S_EN, flag},
    {"-float", S_FLOAT, flag},
    {"-bsim_mode", S_BSIM_MODE, flag},
    {"-nbsim_mode", S_NBSIM_MODE, flag},
    {"-dsp_tg", S_DSP_TG, flag},
    {"-erep", 1, erep},
    {"-no_erep", 0, erep},
    {"-erep_o", S_EREP_O, text_word_colon},
    {"$end_start_option", 0, end_section},
    {nullptr, 0, nullptr},
};
// The two extra entries are $end_start_option and the null entry that stops the keyword search.
static_assert(sizeof ctf_option_table / sizeof ctf_option_table[0] == 72 + 2, "72 option keywords");

void ctf_free_options() {
    for (ConstraintOption &slot : slots) {
        tk_free(slot.text);
        for (ConstraintWord *word = slot.list; word;) {
            // The link is read before its node is released.
            ConstraintWord *next = word->next;
            tk_free(word->text);
            tk_free(word);
            word = next;
        }
        // Zeroing the slot makes it unset again and drops the released pointers, so a second call
        // finds nothing to release and another file can be read. Texts and words obtained from the
        // accessors are invalid from here on.
        slot = ConstraintOption{};
    }
}

// ---- Accessors -------------------------------------------------------------------
int ctf_get_max(int *out) { return value_of(S_MAX, out); }
int ctf_get_maxt(int *out) { return value_of(S_MAXT, out); }
// Gives the suffix as a character code, 100 for d. It returns 0 both for an unset slot and for a
// number without a suffix; ctf_get_maxt tells those cases apart.
int ctf_get_maxt_suffix(int *out) {
    bool has = slots[S_MAXT].set && slots[S_MAXT].text;
    *out = has ? slots[S_MAXT].text[0] : 0;
    return has ? 1 : 0;
}
int ctf_get_opt_level(int *out) { return value_of(S_OPT_LEVEL, out); }
int ctf_get_nfloat_store(int *out) { return value_of(S_NFLOAT_STORE, out); }
int ctf_get_simmode(int *out) { return value_of(S_SIMMODE, out); }
int ctf_get_sim_nmleft(int *out) { return value_of(S_SIM_NMLEFT, out); }
int ctf_get_mul_func(int *out) { return value_of(S_MUL_FUNC, out); }
int ctf_get_mul_dword(int *out) { return value_of(S_MUL_DWORD, out); }
int ctf_get_fdp(int *out) { return value_of(S_FDP, out); }
int ctf_get_fdp_rnd(int *out) { return value_of(S_FDP_RND, out); }
int ctf_get_div_func(int *out) { return value_of(S_DIV_FUNC, out); }
int ctf_get_simdbg(int *out) { return value_of(S_SIMDBG, out); }
int ctf_get_rnd_w(int *out) { return value_of(S_RND_W, out); }
int ctf_get_stdmath(int *out) { return value_of(S_STDMATH, out); }
int ctf_get_s_mathtbl(int *out) { return value_of(S_S_MATHTBL, out); }
int ctf_get_n_sqrttbl(int *out) { return value_of(S_N_SQRTTBL, out); }
int ctf_get_avar_max_size(int *out) { return value_of(S_AVAR_MAX_SIZE, out); }
int ctf_get_simdbg3(int *out) { return value_of(S_SIMDBG3, out); }
int ctf_get_gpp(int *out) { return value_of(S_GPP, out); }
int ctf_get_gwl(int *out) { return value_of(S_GWL, out); }
int ctf_get_gm0(int *out) { return value_of(S_GM0, out); }
int ctf_get_gm1(int *out) { return value_of(S_GM1, out); }
int ctf_get_gm2(int *out) { return value_of(S_GM2, out); }
int ctf_get_mev(int *out) { return value_of(S_MEV, out); }
// *out is 0 in either case; only the return value carries the answer.
int ctf_get_amdl(int *out) { return value_of(S_AMDL, out); }
int ctf_get_ex_mode(int *out) { return value_of(S_EX_MODE, out); }
// Returns 1 only when a word followed the keyword, so a bare -ex_mode and -ex_mode2 both give 0
// here.
int ctf_get_ex_mode_word(int *out) {
    bool has = slots[S_EX_MODE].set && slots[S_EX_MODE].text;
    *out = has ? drv_atoi(slots[S_EX_MODE].text) : 0;
    return has ? 1 : 0;
}
int ctf_get_bx_mode(int *out) { return value_of(S_BX_MODE, out); }
int ctf_get_bx_byte(int *out) { return value_of(S_BX_BYTE, out); }
int ctf_get_bx_short(int *out) { return value_of(S_BX_SHORT, out); }
int ctf_get_bx_int(int *out) { return value_of(S_BX_INT, out); }
int ctf_get_bx_longlong(int *out) { return value_of(S_BX_LONGLONG, out); }
int ctf_get_bx_accum(int *out) { return value_of(S_BX_ACCUM, out); }
int ctf_get_grun_level(int *out) { return value_of(S_GRUN_LEVEL, out); }
int ctf_get_grun_float(int *out) { return value_of(S_GRUN_FLOAT, out); }
int ctf_get_f2fx(int *out) { return value_of(S_F2FX, out); }
int ctf_get_ghbit(int *out) { return value_of(S_GHBIT, out); }
int ctf_get_Ec(int *out) { return value_of(S_EC, out); }
int ctf_get_En(int *out) { return value_of(S_EN, out); }
int ctf_get_float(int *out) { return value_of(S_FLOAT, out); }
int ctf_get_bsim_mode(int *out) { return value_of(S_BSIM_MODE, out); }
int ctf_get_nbsim_mode(int *out) { return value_of(S_NBSIM_MODE, out); }
int ctf_get_dsp_tg(int *out) { return value_of(S_DSP_TG, out); }
int ctf_get_erep(int *out) { return value_of(S_EREP, out); }

// 0 is free to mean unset, because letter stores only the codes of accepted letters.
int ctf_get_rnd() { return slots[S_RND].set ? slots[S_RND].value : 0; }
int ctf_get_ovf() { return slots[S_OVF].set ? slots[S_OVF].value : 0; }

// The slot keeps ownership of the text. The pointer holds until a later line with the same keyword
// replaces it or ctf_free_options runs; the other text accessors work alike.
const char *ctf_get_p() { return slots[S_P].text; }
const char *ctf_get_p_tvar() { return slots[S_P_TVAR].text; }
const char *ctf_get_p_cvar() { return slots[S_P_CVAR].text; }
const char *ctf_get_simdbgf() { return slots[S_SIMDBGF].text; }
const char *ctf_get_n_mathtbl() { return slots[S_N_MATHTBL].text; }
const char *ctf_get_n_costbl() { return slots[S_N_COSTBL].text; }
const char *ctf_get_n_tantbl() { return slots[S_N_TANTBL].text; }
const char *ctf_get_n_acostbl() { return slots[S_N_ACOSTBL].text; }
const char *ctf_get_n_atantbl() { return slots[S_N_ATANTBL].text; }
const char *ctf_get_n_atan2tbl() { return slots[S_N_ATAN2TBL].text; }
const char *ctf_get_erate() { return slots[S_ERATE].text; }
// The list of widths comes back with the separators used in the file, so a caller has to split it
// as bx_bits does.
const char *ctf_get_bx_bits() { return slots[S_BX_BITS].text; }
const char *ctf_get_ghrate() { return slots[S_GHRATE].text; }
const char *ctf_get_erep_o() { return slots[S_EREP_O].text; }

// The list still belongs to the slot, so the caller reads it and must not release it.
const ConstraintWord *ctf_get_D() { return slots[S_D].list; }
const ConstraintWord *ctf_get_lp() { return slots[S_LP].list; }
const ConstraintWord *ctf_get_ip() { return slots[S_IP].list; }
