// Directive texts to DirectiveSpec.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim_directive.h"
#include "sim_options.h"
#include "toolkit.h"

namespace {

// Splits directive texts such as "input fixedp 16 8" into words and stores their meaning in a
// DirectiveSpec. sim_read_directive chooses the parser by the first word. A port text is cut into
// key groups, and its number formats go through the same parsers as a stand-alone directive, since
// a group starts with its key just as such a text does. Words live in a temporary copy, so strings
// that outlast the call are duplicated. A separate file-wide table keeps the port names of one
// directive chain; sim_collect_port_varnames has to fill it before the lookups find anything.
constexpr int kMaxWords = 30;
const char kSeparators[] = " \t:=\n";

// A split copy of a text; the words point into `copy`.
struct Words {
    char *copy = nullptr;
    char *word[kMaxWords] = {};
    int count = 0;
    Words(const char *text, const char *separators, int max = kMaxWords) {
        copy = tk_strdup(text);
        // A failed copy leaves count at 0, which the callers treat like a text without words.
        if (copy) count = tk_split(max, word, copy, separators);
    }
    ~Words() { tk_free(copy); }
    // Copying is ruled out because two objects would free the same buffer.
    Words(const Words &) = delete;
    Words &operator=(const Words &) = delete;
};

bool is_sign_letter(const char *w) { return !std::strcmp(w, "u") || !std::strcmp(w, "s"); }

std::vector<VarnameEntry> varname_table;

} // namespace

// words[0] is the key itself and is not looked at. "int u 12 s" gives sign 'u', 12 bits and
// overflow 's'. On -1 the width is not stored, though the sign may be; `set` tells whether a width
// was accepted.
int sim_parse_int_directive(IntDirective *format, int count, char **words) {
    if (count < 2) return -1;
    for (int i = 1; i < count; ++i) tk_to_lower(words[i]);
    int at = 1;
    if (is_sign_letter(words[1])) {
        format->sign = words[1][0];
        at = 2;
    }
    if (at >= count) return -1;
    // atoi gives 0 for a word that is no number, so the range check below rejects that too.
    int bits = std::atoi(words[at]);
    if (bits < 1 || bits > 64) return -1;
    format->set = 1;
    format->bits = bits;
    if (at + 1 < count && (!std::strcmp(words[at + 1], "s") || !std::strcmp(words[at + 1], "i")))
        format->overflow = words[at + 1][0];
    return 0;
}

// Words are the key, an optional sign, the total width, the fraction width and optional modes.
// Nothing is returned: `set` stays as it was when the widths are rejected. The words are changed
// in place, so they must be writable.
void sim_parse_fixedp_directive(FixedDirective *format, int count, char **words) {
    if (count < 3) return;
    for (int i = 1; i < count; ++i) tk_to_lower(words[i]);
    int at = 1;
    if (is_sign_letter(words[1])) {
        format->sign = words[1][0];
        at = 2;
    }
    if (at + 1 >= count) return;
    int total = std::atoi(words[at]);
    if (total < 1 || total > 64) return;
    char *frac_word = words[at + 1];
    if (char *underscore = std::strchr(frac_word, '_')) *underscore = 0;
    int frac = std::atoi(frac_word);
    // A negative fraction width is accepted only with sim_opt.ec, as is one above the total
    // further down.
    int low = sim_opt.ec ? -64 : 0;
    if (frac < low || frac > 64) return;
    // The binary point lies to the right of the stored bits: "8 -3" gives 8 integer bits, no
    // fraction bits and shift 3.
    if (frac < 0) {
        format->shift_mode = 2;
        format->shift = -frac;
        format->int_bits = total;
        format->frac_bits = 0;
    } else if (frac > total) {
        if (!sim_opt.ec) return;
        // The binary point lies to the left of the stored bits: "8 10" gives shift 2 with 1
        // integer and 7 fraction bits, still 8 in total.
        format->shift_mode = 1;
        format->shift = frac - total;
        format->int_bits = 1;
        format->frac_bits = total - 1;
    } else {
        format->shift_mode = 0;
        format->shift = 0;
        format->int_bits = total - frac;
        format->frac_bits = frac;
    }
    format->set = 1;
    int modes = at + 2;
    if (modes >= count) return;
    const char *w = words[modes];
    // One word can carry both modes around a point: "s.t" sets overflow 's' and rounding 't',
    // while ".r" resets overflow to 0. An unknown letter leaves its field alone, and words after
    // this one are not read.
    if (const char *point = std::strchr(w, '.')) {
        std::string before(w, point - w), after(point + 1);
        if (before == "s" || before == "i") format->overflow = before[0];
        else if (before.empty()) format->overflow = 0;
        if (after == "t" || after == "r" || after == "e") format->rounding = after[0];
        else if (after.empty()) format->rounding = 0;
        return;
    }
    if (!std::strcmp(w, "s") || !std::strcmp(w, "i")) format->overflow = w[0];
    if (modes + 1 < count) {
        const char *r = words[modes + 1];
        if (!std::strcmp(r, "t") || !std::strcmp(r, "r") || !std::strcmp(r, "e")) format->rounding = r[0];
    }
}

// Works in two passes: the first finds where the group of each key lies, the second reads the
// groups. A repeated key overwrites the earlier start, so its last group counts, and words before
// the first key are ignored.
void sim_parse_port_directive(DirectiveSpec *spec, int count, char **words) {
    enum { kVarname, kFixed, kInt, kDrang, kRate, kEvfunc, kRturn, kKeys };
    // Start and length of the last group of each key.
    int start[kKeys], length[kKeys];
    for (int k = 0; k < kKeys; ++k) start[k] = -1, length[k] = 0;
    // Keys are compared before the words are lowered, so their case matters. "varname" and "drang"
    // store nothing here, but they still end the group in front of them.
    auto key_of = [](const char *w) {
        if (!std::strcmp(w, "varname")) return int(kVarname);
        if (!std::strcmp(w, "fixedP") || !std::strcmp(w, "fixedp")) return int(kFixed);
        if (!std::strcmp(w, "int")) return int(kInt);
        if (!std::strcmp(w, "drang")) return int(kDrang);
        if (!std::strcmp(w, "rate")) return int(kRate);
        if (!std::strcmp(w, "evfunc")) return int(kEvfunc);
        if (!std::strcmp(w, "r-turn")) return int(kRturn);
        return -1;
    };
    int current = -1;
    for (int i = 1; i < count; ++i) {
        int k = key_of(words[i]);
        if (k >= 0) {
            current = k;
            start[k] = i;
            // The length includes the key, which matches the count that the format parsers expect.
            length[k] = 1;
        } else if (current >= 0) {
            ++length[current];
        }
    }
    if (start[kFixed] >= 0) sim_parse_fixedp_directive(&spec->fixed_format, length[kFixed], words + start[kFixed]);
    if (start[kInt] >= 0) sim_parse_int_directive(&spec->int_format, length[kInt], words + start[kInt]);
    // A rate needs the key, a number and a unit; a shorter group leaves the earlier rate
    // untouched.
    if (start[kRate] >= 0 && length[kRate] >= 3) {
        char **g = words + start[kRate];
        spec->rate_set = 1;
        tk_free(spec->rate_text);
        spec->rate_text = tk_strdup(g[1]);
        spec->rate = std::atof(g[1]);
        spec->rate_unit = static_cast<unsigned char>(g[2][0]);
    }
    if (start[kEvfunc] >= 0 && length[kEvfunc] >= 2) {
        tk_free(spec->evfunc);
        spec->evfunc = tk_strdup(words[start[kEvfunc] + 1]);
    }
    if (start[kRturn] >= 0) spec->return_turn = 1;
}

// The spec is overwritten without freeing its strings, so one that was filled before must go
// through sim_directive_spec_release first. The result 1 means that the first word was recognised;
// whether a format was accepted is told by its `set` field.
int sim_read_directive(CdfgGraph *g, int32_t directive, DirectiveSpec *spec) {
    *spec = DirectiveSpec{};
    const char *text = cdfg_get_string(g, directive, DfgDirective_STR);
    if (!text) return 0;
    Words w(text, kSeparators);
    if (w.count < 1) return 0;
    tk_to_lower(w.word[0]);
    const char *head = w.word[0];
    if (!std::strcmp(head, "input") || !std::strcmp(head, "output") || !std::strcmp(head, "inout")) {
        spec->is_port = 1;
        // The third letter separates "inout" (2) from "input" (0), as both start with 'i'.
        spec->direction = head[0] == 'o' ? 1 : head[2] == 'o' ? 2 : 0;
        sim_parse_port_directive(spec, w.count, w.word);
        return 1;
    }
    if (!std::strcmp(head, "fixedp")) {
        sim_parse_fixedp_directive(&spec->fixed_format, w.count, w.word);
        return 1;
    }
    if (!std::strcmp(head, "int")) {
        sim_parse_int_directive(&spec->int_format, w.count, w.word);
        return 1;
    }
    return 0;
}

// Clearing the pointers allows a second release of the same spec.
void sim_directive_spec_release(DirectiveSpec *spec) {
    tk_free(spec->rate_text);
    tk_free(spec->evfunc);
    spec->rate_text = nullptr;
    spec->evfunc = nullptr;
}

static int head_word_is(CdfgGraph *g, int32_t directive, const char *word) {
    const char *text = cdfg_get_string(g, directive, DfgDirective_STR);
    if (!text) return 0;
    Words w(text, kSeparators, 3);
    if (w.count < 1) return 0;
    tk_to_lower(w.word[0]);
    return std::strcmp(w.word[0], word) == 0;
}

int sim_directive_is_float(CdfgGraph *g, int32_t directive) { return head_word_is(g, directive, "float"); }

int sim_directive_is_muladd_var(CdfgGraph *g, int32_t directive) {
    return head_word_is(g, directive, "muladd_var");
}

// Replaces the table of an earlier call and returns the new number of entries. The first word is
// compared as written here, without lowering it.
int sim_collect_port_varnames(CdfgGraph *g, int32_t first_directive) {
    sim_varname_table_free();
    for (int32_t d = first_directive; d; d = cdfg_next(g, d)) {
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (!text) continue;
        Words w(text, " \t:=\n\r");
        if (w.count <= 2) continue;
        const char *head = w.word[0];
        if (std::strcmp(head, "input") && std::strcmp(head, "output") && std::strcmp(head, "inout")) continue;
        // Stopping one word early guarantees that a name follows the key; the break keeps it to
        // one entry per directive.
        for (int i = 1; i + 1 < w.count; ++i)
            if (!std::strcmp(w.word[i], "varname")) {
                varname_table.push_back({d, tk_strdup(w.word[i + 1])});
                break;
            }
    }
    return static_cast<int>(varname_table.size());
}

// The pointer leads into the table and is void after the next collect or free. With duplicate
// names the first entry is found.
VarnameEntry *sim_varname_table_find(const char *name) {
    for (VarnameEntry &e : varname_table)
        if (name && !std::strcmp(e.name, name)) return &e;
    return nullptr;
}

int sim_varname_table_count() { return static_cast<int>(varname_table.size()); }

VarnameEntry *sim_varname_table_at(int index) {
    if (index < 0 || index >= static_cast<int>(varname_table.size())) return nullptr;
    return &varname_table[index];
}

void sim_varname_table_free() {
    for (VarnameEntry &e : varname_table) tk_free(e.name);
    varname_table.clear();
    varname_table.shrink_to_fit();
}

// The caller owns the result, which is null when no word follows "evfunc". It is duplicated
// because the word array is freed before returning.
char *sim_module_evfunc_name(const char *text) {
    char **words = tk_tokenize(text, " \t\r\n;:=");
    char *result = nullptr;
    for (int i = 0; words && words[i] && words[i + 1]; ++i)
        if (!std::strcmp(words[i], "evfunc") && words[i + 1][0]) {
            result = tk_strdup(words[i + 1]);
            break;
        }
    tk_free(words);
    return result;
}

// The whole text must match, including case and spacing.
int sim_directive_chain_has(CdfgGraph *g, int32_t first_directive, const char *text) {
    for (int32_t d = first_directive; d; d = cdfg_next(g, d)) {
        const char *t = cdfg_get_string(g, d, DfgDirective_STR);
        if (t && !std::strcmp(t, text)) return 1;
    }
    return 0;
}
