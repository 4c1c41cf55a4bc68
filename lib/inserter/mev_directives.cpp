// Directive reading and the member walk of the default-variant inserters.
#include <cstdlib>
#include <cstring>
#include <string>

#include "mev_directive.h"
#include "toolkit.h"

namespace {

// Turns a directive's text into a DirectiveSpec, copies a parsed number format into a declaration
// record, and walks struct members for a visitor. Reading splits a private copy of the text into
// words and goes by the first: a port word leads to a pass that cuts the rest into keyed sections,
// a plain format goes straight to its word parser. The record step looks only at the set flags of
// the two formats, so a spec has to be read before it is applied.
constexpr int kMaxWords = 30;

enum Key { kVarname, kFixed, kInt, kDrang, kRate, kEvfunc, kRturn, kKeys };

// Keys compare with their case, because only the head word is lower-cased before; hence the two
// spellings of fixedP. -1 marks a value word.
int key_of(const char *w) {
    if (!std::strcmp(w, "varname")) return kVarname;
    if (!std::strcmp(w, "fixedP") || !std::strcmp(w, "fixedp")) return kFixed;
    if (!std::strcmp(w, "int")) return kInt;
    if (!std::strcmp(w, "drang")) return kDrang;
    if (!std::strcmp(w, "rate")) return kRate;
    if (!std::strcmp(w, "evfunc")) return kEvfunc;
    if (!std::strcmp(w, "r-turn")) return kRturn;
    return -1;
}

// The keys of a port directive; words in front of the first key belong to a
// leading varname section, and a repeated key's later section wins.
void parse_port_keys(DirectiveSpec *spec, int count, char **words, MevFixedpParser fixedp) {
    // Sections are ranges of words, the key word counted in the length. For "input fixedP s 8
    // drang 0 1", fixedP starts at 1 and drang at 4, each of length 3.
    int start[kKeys], length[kKeys];
    for (int k = 0; k < kKeys; ++k) start[k] = -1, length[k] = 0;
    int current = kVarname;
    for (int i = 1; i < count; ++i) {
        int k = key_of(words[i]);
        if (k >= 0) {
            current = k;
            start[k] = i;
            length[k] = 1;
        } else if (start[current] < 0) {
            // Reached only for the leading varname section, since a key word sets its own start.
            start[current] = i;
            length[current] = 1;
        } else {
            ++length[current];
        }
    }
    if (start[kFixed] >= 0) fixedp(&spec->fixed_format, length[kFixed], words + start[kFixed]);
    if (start[kInt] >= 0) sim_parse_int_directive(&spec->int_format, length[kInt], words + start[kInt]);
    // An absent drang has length 0, so its start of -1 is not used; values past the fourth are
    // dropped.
    for (int i = 1; i < length[kDrang] && i <= 4; ++i) {
        spec->drang[i - 1] = std::atof(words[start[kDrang] + i]);
        // Only the second and the fourth bound say whether they were given.
        if (i == 2 || i == 4) spec->drang_set[i - 1] = 1;
    }
}

} // namespace

int mev_read_directive(CdfgGraph *g, int32_t directive, DirectiveSpec *spec, MevFixedpParser fixedp) {
    *spec = DirectiveSpec{};
    const char *text = cdfg_get_string(g, directive, DfgDirective_STR);
    if (!text) return 0;
    // The first word is lower-cased in place, which must not touch the graph's own string.
    char *copy = tk_strdup(text);
    if (!copy) return 0;
    char *words[kMaxWords];
    int count = tk_split(kMaxWords, words, copy, " \t:=\n");
    int result = 0;
    if (count > 0) {
        tk_to_lower(words[0]);
        const char *head = words[0];
        result = 1;
        if (!std::strcmp(head, "input") || !std::strcmp(head, "output") || !std::strcmp(head, "inout")) {
            spec->is_port = 1;
            // The third letter tells inout (2) from input (0), as both begin with 'i'.
            spec->direction = head[0] == 'o' ? 1 : head[2] == 'o' ? 2 : 0;
            parse_port_keys(spec, count, words, fixedp);
        } else if (!std::strcmp(head, "fixedp")) {
            fixedp(&spec->fixed_format, count, words);
        } else if (!std::strcmp(head, "int")) {
            sim_parse_int_directive(&spec->int_format, count, words);
        } else {
            result = 0;
        }
    }
    tk_free(copy);
    return result;
}

int mev_read_directive(CdfgGraph *g, int32_t directive, DirectiveSpec *spec) {
    return mev_read_directive(g, directive, spec, sim_parse_fixedp_directive);
}

int mev_apply_directive_to_record(CdfgGraph *, SimDeclRecord *r, const DirectiveSpec *spec) {
    // Any other letter leaves the record's present setting alone.
    auto sign_and_overflow = [r](int sign, int overflow) {
        if (sign == 'u') r->is_unsigned = 1;
        else if (sign == 's') r->is_unsigned = 0;
        if (overflow == 's') r->ovf_mode = 1;
        else if (overflow == 'i') r->ovf_mode = 0;
    };
    if (spec->fixed_format.set) {
        const FixedDirective &fx = spec->fixed_format;
        sign_and_overflow(fx.sign, fx.overflow);
        if (fx.rounding == 't') r->rnd_mode = 0;
        else if (fx.rounding == 'r') r->rnd_mode = 1;
        else if (fx.rounding == 'e') r->rnd_mode = 2;
        r->int_bits = fx.int_bits;
        r->frac_bits = fx.frac_bits;
        r->shift_mode = fx.shift_mode;
        r->shift = fx.shift;
        r->is_directive = 1;
    } else if (spec->int_format.set) {
        sign_and_overflow(spec->int_format.sign, spec->int_format.overflow);
        // Rounding, fraction bits and shift keep their earlier values here.
        r->int_bits = spec->int_format.bits;
        r->is_directive = 1;
    }
    return 0;
}

int32_t mev_varname_table_find(const char *name) {
    VarnameEntry *e = sim_varname_table_find(name);
    return e ? e->directive : 0;
}

// The path grows by one name per level: from "s", a struct member b with a scalar c gives "s.b.c".
// The string lives only during the visit, so a visitor that keeps the path must copy it.
void mev_apply_member_directives(CdfgGraph *g, int32_t struct_decl, const char *path, MevMemberVisitor visitor) {
    int32_t node = cdfg_get_node(g, struct_decl, CfgDecl_STRUCTNODE);
    for (int32_t m = cdfg_get_node(g, node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
        if (cdfg_kind(g, m) != CFG_DECLARE) continue;
        const char *name = cdfg_get_string(g, m, CfgDecl_NAME);
        std::string member_path = std::string(path ? path : "") + "." + (name ? name : "??");
        if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
            mev_apply_member_directives(g, m, member_path.c_str(), visitor);
        else
            visitor(g, m, member_path.c_str());
    }
}
