// Checks of the directive texts on declarations used by converted code:
// whether the keyword is one the conversion supports, and whether the
// formats of fixedP, int and the port directives are well formed. The text
// is read here word by word (the directive parser reads what it can and
// never complains, so it cannot tell a user what is wrong).
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker.h"
#include "checks.h"
#include "design_checks.h"
#include "messages.h"
#include "toolkit.h"

namespace {

constexpr int kMaxWords = 30;
// ':' and '=' separate words too, so "16:8" arrives as the two words 16 and 8. '.' and '_' do not,
// which is why chk_check_fixedp_format takes "i.r" and "8_2" apart itself.
constexpr char kWordSeparators[] = " \t:=\n";

bool is(const char *word, const char *text) { return word && std::strcmp(word, text) == 0; }

// Digits pass without being listed in allowed. An empty word passes too, so a caller that needs a
// number must also test its range, as valid_width does.
bool only_chars(const char *word, const char *allowed) {
    for (const char *c = word; *c; ++c)
        if (!(*c >= '0' && *c <= '9') && !std::strchr(allowed, *c)) return false;
    return true;
}

// The value of a word of digits (and signs), as atoi reads it but without
// overflow: values beyond the int range stop at its ends.
long word_value(const char *word) {
    // strtoll itself stops at the ends of long long, so even a very long run of digits reaches the
    // two range tests with the right sign.
    long long v = std::strtoll(word, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<long>(v);
}

// Word 0 is left alone: it is the keyword or the section's key. The letters change in place, in
// the caller's text.
void lower_words(int n, char **words) {
    for (int i = 1; i < n; ++i) tk_to_lower(words[i]);
}

int report(int code, CdfgGraph *g, int32_t at, const char *a) {
    chk_message(code, chk_file_of(g, at), cdfg_line(g, at), a);
    return -1;
}

int report(int code, CdfgGraph *g, int32_t at, const char *a, const char *b) {
    chk_message(code, chk_file_of(g, at), cdfg_line(g, at), a, b);
    return -1;
}

// The form a directive's part must take, shown with a refused part.
const char *expected_form(const char *part, const char *label) {
    // The end of the label tells the formats apart, since a section of a port directive has a
    // label such as "input->fixedP". The last 5 of the 11 characters of "output->int" are "->int",
    // so the int form is shown.
    std::string l = label;
    bool fixed = l.size() >= 6 && l.compare(l.size() - 6, 6, "fixedP") == 0;
    bool integer = l == "int" || (l.size() >= 5 && l.compare(l.size() - 5, 5, "->int") == 0);
    // These ranges repeat by hand the limits tested in chk_check_fixedp_format and have to change
    // along with them.
    if (fixed)
        return chk_settings().ec_mode != 0
                   ? "fixedP [S|U] <bitW>:<fsize> [<ovf> [<rnd>]] with <bitW> from 1 to 64, <fsize> from -64 to 64, "
                     "<ovf> s or i and <rnd> t, r or e (also written <ovf>.<rnd>)"
                   : "fixedP [S|U] <bitW>:<fsize> [<ovf> [<rnd>]] with <bitW> from 1 to 64, <fsize> from 0 to 64 and "
                     "below <bitW>, <ovf> s or i and <rnd> t, r or e (also written <ovf>.<rnd>)";
    if (integer) return "int [S|U] <bitW> [<ovf>] with <bitW> from 1 to 64 and <ovf> s or i";
    std::string p = part;
    if (p == "varname") return "varname <member name> after the port keyword";
    if (p == "drang") return "drang <min> <max>, two numbers";
    if (p == "rate") return "rate <number> <m|a>";
    if (p == "evfunc") return "evfunc <function name>";
    return "the one the directive's description gives";
}

int report_part(CdfgGraph *g, int32_t at, const char *part, const char *label) {
    chk_message(E_DIRECTIVE_PART, chk_file_of(g, at), cdfg_line(g, at), part, label, expected_form(part, label));
    return -1;
}

// The index of the width word: after a sign word of its own, else word 1.
int width_index(int n, char **words) { return n > 1 && (is(words[1], "u") || is(words[1], "s")) ? 2 : 1; }

// A width of 1 to 64 bits written in digits.
bool valid_width(const char *word) {
    // A sign or a point refuses the word here; the range test below refuses 0, and the empty word,
    // which reads as 0.
    if (!only_chars(word, "")) return false;
    long v = word_value(word);
    return v >= 1 && v <= 64;
}

// Empty is allowed because the dotted form may leave out either half: "i." and ".r" both pass.
bool is_overflow_mode(const std::string &word) { return word.empty() || word == "s" || word == "i"; }
bool is_rounding_mode(const std::string &word) { return word.empty() || word == "t" || word == "r" || word == "e"; }

// The sections of a port directive: each key opens one that runs to the
// next key; a key given twice counts with its later section.
struct PortSections {
    enum Key { kVarname, kFixedP, kInt, kDrang, kRate, kEvfunc, kReturn, kKeys };
    // start is the key's index in the words. length counts the key itself, so 0 means the key was
    // not given, and values() has a meaning only after has().
    int start[kKeys];
    int length[kKeys];

    static int key_of(const char *word) {
        if (is(word, "varname")) return kVarname;
        if (is(word, "fixedP") || is(word, "fixedp")) return kFixedP;
        if (is(word, "int")) return kInt;
        if (is(word, "drang")) return kDrang;
        if (is(word, "rate")) return kRate;
        if (is(word, "evfunc")) return kEvfunc;
        if (is(word, "r-turn")) return kReturn;
        return -1;
    }

    // "input fixedP S 16:8 drang -1 1" gives words 0 to 7: fixedP starts at 1 with length 4, drang
    // at 5 with length 3 and so two values. Words before the first key belong to no section.
    PortSections(int n, char **words) {
        for (int k = 0; k < kKeys; ++k) start[k] = length[k] = 0;
        int open = -1;
        for (int i = 1; i < n; ++i) {
            int key = key_of(words[i]);
            if (key >= 0) {
                open = key;
                start[key] = i;
                length[key] = 1;
            } else if (open >= 0) {
                ++length[open];
            }
        }
    }
    bool has(int key) const { return length[key] > 0; }
    // The number of value words after the key.
    int values(int key) const { return length[key] - 1; }
};

} // namespace

// Stops at the first problem: E_DIRECTIVE_FORMAT for a missing word, report_part for a malformed
// one. In "fixedP S 16:8 i.r" the width is word 2, the fraction word 3, and word 4 splits at its
// point into the modes i and r.
int chk_check_fixedp_format(CdfgGraph *g, int32_t at, int n, char **words, const char *label) {
    if (n <= 1) return report(E_DIRECTIVE_FORMAT, g, at, label);
    lower_words(n, words);
    int w = width_index(n, words);
    if (w >= n) return report(E_DIRECTIVE_FORMAT, g, at, label);
    if (!valid_width(words[w])) return report_part(g, at, "<bitW>", label);
    if (w + 1 >= n) return report(E_DIRECTIVE_FORMAT, g, at, label);
    // What follows a '_' in the fraction word is not examined.
    std::string fraction = words[w + 1];
    // Without a '_', find returns npos and the whole word is kept; "8_2" is checked as 8.
    fraction = fraction.substr(0, fraction.find('_'));
    bool ec = chk_settings().ec_mode != 0;
    if (!only_chars(fraction.c_str(), ec ? "-" : "")) return report_part(g, at, "<fsize>", label);
    long frac = word_value(fraction.c_str());
    if (frac > 64 || frac < (ec ? -64 : 0)) return report_part(g, at, "<fsize>", label);
    // Outside ec mode at least one bit must remain above the fraction: 16:15 passes, 16:16 is
    // refused.
    if (!ec && word_value(words[w]) - frac <= 0) return report_part(g, at, "<bitW>:<fsize>", label);
    int next = w + 2;
    if (next >= n) return 0;
    std::string mode = words[next];
    size_t point = mode.find('.');
    if (point != std::string::npos) {
        if (!is_overflow_mode(mode.substr(0, point))) return report_part(g, at, "<ovf>", label);
        if (!is_rounding_mode(mode.substr(point + 1))) return report_part(g, at, "<rnd>", label);
        return 0;
    }
    // Without a point the two modes are separate words. The overflow mode may then not be empty,
    // the rounding word may be missing, and later words are not examined.
    if (mode != "s" && mode != "i") return report_part(g, at, "<ovf>", label);
    if (next + 1 < n && !(is(words[next + 1], "t") || is(words[next + 1], "r") || is(words[next + 1], "e")))
        return report_part(g, at, "<rnd>", label);
    return 0;
}

// Works like the fixedP check without a fraction: "int U 12 s" has its width at word 2 and its
// overflow mode at word 3.
int chk_check_int_format(CdfgGraph *g, int32_t at, int n, char **words, const char *label) {
    if (n <= 1) return report(E_DIRECTIVE_FORMAT, g, at, label);
    lower_words(n, words);
    int w = width_index(n, words);
    if (w >= n) return report(E_DIRECTIVE_FORMAT, g, at, label);
    if (!valid_width(words[w])) return report_part(g, at, "<bitW>", label);
    if (w + 1 < n && !is(words[w + 1], "s") && !is(words[w + 1], "i"))
        return report_part(g, at, "<ovf>", label);
    return 0;
}

int chk_check_port_directive(CdfgGraph *g, int32_t decl, int32_t directive, int n, char **words) {
    const char *keyword = words[0];
    // The sections are found before the words after the keyword are lowered, so keys match as
    // written: "int" counts only in small letters.
    PortSections s(n, words);
    using P = PortSections;
    if (!s.has(P::kVarname) && !s.has(P::kFixedP) && !s.has(P::kInt) && !s.has(P::kDrang) && !s.has(P::kRate)) {
        // A bare keyword marks the port with the formats found by the
        // conversion; anything else needs a key it can use.
        return n >= 2 ? report(E_DIRECTIVE_FORMAT, g, directive, keyword) : 0;
    }
    // From here on no problem ends the check, so one directive can get several messages. The
    // result is only ever 0 or -1, so both a plain assignment and |= keep an earlier failure.
    int result = 0;
    if (s.has(P::kFixedP) && s.has(P::kInt))
        result = report(E_FIXEDP_AND_INT, g, chk_directive_place(g, directive, decl), keyword);
    // The type decides which formats fit: floating types take fixedP or int, a struct needs
    // varname, and on the remaining types fixedP is refused.
    switch (cdfg_get_int(g, decl, CfgDecl_VALTYPE)) {
    case DECL_VALTYPE_FLOAT:
    case DECL_VALTYPE_DOUBLE:
    case CDFG_VALTYPE_LONGDOUBLE: break;
    case DECL_VALTYPE_STRUCT:
        if (!s.has(P::kVarname)) result = report(E_NOT_DEFINED, g, directive, keyword, "varname");
        break;
    default:
        if (s.has(P::kFixedP)) result = report(E_FIXEDP_ON_INTEGER, g, directive, keyword);
        break;
    }
    if (s.has(P::kVarname) && s.values(P::kVarname) < 1)
        result = report_part(g, directive, "varname", keyword);
    // The section is passed as a directive of its own, with its key as word 0 and its length as
    // the word count, so the check cannot run into the next section.
    if (s.has(P::kFixedP)) {
        std::string label = std::string(keyword) + "->fixedP";
        result |= chk_check_fixedp_format(g, directive, s.length[P::kFixedP], words + s.start[P::kFixedP], label.c_str());
    }
    if (s.has(P::kInt)) {
        std::string label = std::string(keyword) + "->int";
        result |= chk_check_int_format(g, directive, s.length[P::kInt], words + s.start[P::kInt], label.c_str());
    }
    if (s.has(P::kDrang)) {
        if (s.values(P::kDrang) < 2) result = report_part(g, directive, "drang", keyword);
        // Values after the second are tested too. Only the characters count: "1.5E-3" passes, and
        // the two numbers are not compared with each other.
        for (int i = 1; i <= s.values(P::kDrang); ++i)
            if (!only_chars(words[s.start[P::kDrang] + i], ".-Ee"))
                result = report_part(g, directive, "drang", keyword);
    }
    if (s.has(P::kRate) && s.values(P::kRate) >= 2) {
        const char *value = words[s.start[P::kRate] + 1];
        const char *mode = words[s.start[P::kRate] + 2];
        if (!only_chars(value, ".")) result = report_part(g, directive, "rate", keyword);
        if (!is(mode, "a") && !is(mode, "m")) result = report_part(g, directive, "rate", keyword);
    }
    if (s.has(P::kEvfunc) && s.values(P::kEvfunc) < 1)
        result = report_part(g, directive, "evfunc", keyword);
    return result;
}

int chk_check_decl_directives(CdfgGraph *g, int32_t decl) {
    int result = 0;
    for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d)) {
        if (cdfg_get_int(g, d, DfgDirective_TYPE) != CDFG_DIRE_BRIVAN) continue;
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (!text) continue;
        // The words are lowered in place, so they are cut from a copy and the graph keeps its
        // text. The copy has to outlive words and k.
        std::string copy = text;
        char *words[kMaxWords];
        int n = tk_split(kMaxWords, words, copy.data(), kWordSeparators);
        if (n < 1) continue;
        tk_to_lower(words[0]);
        const char *k = words[0];
        int32_t at = chk_directive_place(g, d, decl);
        if (is(k, "int")) {
            result |= chk_check_int_format(g, at, n, words, "int");
        } else if (is(k, "fixedp")) {
            result |= chk_check_fixedp_format(g, at, n, words, "fixedP");
        } else if (is(k, "input") || is(k, "output") || is(k, "inout")) {
            result |= chk_check_port_directive(g, decl, d, n, words);
        } else if (is(k, "scale")) {
            result = report(E_DIRECTIVE_UNSUPPORTED, g, at, "scale");
        } else if (!is(k, "float") && !is(k, "muladd_var") && !is(k, "fixeda") && !is(k, "inta")) {
            // The four keywords named in the test pass without a look at their other words. The
            // message shows the keyword in small letters, as lowered above.
            result = report(E_NOT_DIRECTIVE, g, at, k);
        }
    }
    return result;
}
