// Formats of the variable records from the result table, the constant file
// and the variables' own directives.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "dasvik.h"
#include "mev_directive.h"
#include "tabread.h"
#include "toolkit.h"

// New entries go to the front. The list owns its entries and their texts until
// dsp_const_list_free.
ConstEntry *dsp_const_list = nullptr;

namespace {

// The copy comes from tk_strdup and is to be released with tk_free.
char *copy_text(const char *text) {
    char *c = tk_strdup(text);
    if (!c) dsp_out_of_memory();
    return c;
}

bool one_of(const char *w, std::initializer_list<const char *> words) {
    for (const char *x : words)
        if (!std::strcmp(w, x)) return true;
    return false;
}

// The found result record's format into the record (steps shared by
// variables and constants).
void take_format(DspVarRecord *r, const ProfileRecord *p) {
    // Overwrites the format fields whatever they held, so anything that is to override the result
    // table must be applied afterwards.
    r->overflowMark = p->mark;
    r->intBits = p->int_bits;
    r->fracBits = r->ownFracBits = p->frac_bits;
    r->widthMode = p->width_mode;
    r->shift = p->shift;
    // 2 stands for unsigned and 0 for signed, as in dsp_apply_directive. Unsigned is the starting
    // point; the callers switch to signed after looking at the bounds.
    r->sign = 2;
    r->isFloat = p->is_float;
    // The order matters: has_negative_bound reads indices 2 and 3 as the negative side.
    const double bounds[4] = {p->max_pos, p->min_pos, p->max_neg, p->min_neg};
    for (int i = 0; i < 4; ++i) {
        // isFloat selects which array is filled and must be set before this loop. Integer bounds
        // are cut toward zero: 3.9 is kept as 3, and -0.7 becomes 0 and no longer counts as
        // negative.
        if (r->isFloat) r->floatBounds[i] = bounds[i];
        else r->intBounds[i] = static_cast<int64_t>(std::trunc(bounds[i]));
    }
}

bool has_negative_bound(const DspVarRecord *r) {
    return r->isFloat ? (r->floatBounds[2] < 0 || r->floatBounds[3] < 0) : (r->intBounds[2] < 0 || r->intBounds[3] < 0);
}

bool all_bounds_zero(const DspVarRecord *r) {
    for (int i = 0; i < 4; ++i)
        if (r->isFloat ? r->floatBounds[i] != 0 : r->intBounds[i] != 0) return false;
    return true;
}

// Only the fraction is raised to 0; intBits keeps the value from the result table.
void clamp_fraction(DspVarRecord *r) {
    if (r->fracBits < 0) r->fracBits = 0;
    if (r->ownFracBits < 0) r->ownFracBits = 0;
}

// Globals are looked up under the function name "_GLOBAL_", and return values under their display
// name if they have one. Without a match the record keeps what it had.
void update_variable(DspVarRecord *r, ProfileTable *result) {
    const char *variable = r->isReturn && r->displayName ? r->displayName : r->name;
    const char *function = r->isGlobal ? "_GLOBAL_" : r->function;
    if (!variable || !function || !r->file) return;
    ProfileRecord *p = prof_lookup(result, variable, function, r->file);
    // Shared globals were renamed by make_shadow, while the result may know them by their source
    // name: "_bvntmp_gain" is tried again as "gain". The 8 is the length of the prefix.
    if (!p && !std::strncmp(r->name, "_bvntmp_", 8)) p = prof_lookup(result, r->name + 8, function, r->file);
    if (!p) return;
    take_format(r, p);
    // Bounds that are all zero tell nothing about the sign, so the variable is taken as signed
    // unless it was declared unsigned.
    if (r->declSign != 2 && (has_negative_bound(r) || all_bounds_zero(r))) r->sign = 0;
    clamp_fraction(r);
}

// The literal is the whole initialiser of a declaration (behind brackets
// or casts): it takes the declared variable's format, which is its use.
bool whole_initialiser(CdfgGraph *g, int32_t literal) {
    // Climbs from the literal while n remembers the node just left, so that at the declaration it
    // can be checked that the climb came through INIT. An initialiser of (0.5) qualifies; in 0.5 *
    // y the operator stops the climb with false.
    int32_t n = literal;
    for (int32_t p = cdfg_prev(g, n); p; n = p, p = cdfg_prev(g, n)) {
        int kind = cdfg_kind(g, p);
        if (kind == CFG_DECLARE) return cdfg_get_node(g, p, CfgDecl_INIT) == n;
        if (kind != DFG_EDGE_PRESEDENCE && kind != DFG_SPEC) return false;
    }
    return false;
}

// A floating literal without a format would be truncated to an integer
// where it is scaled; it is marked to be scaled at the precision of its use.
// An initialiser of a variable with a format is that use: no warning.
void mark_unformatted(CdfgGraph *g, DspVarRecord *r) {
    // The mark is set in both cases; the check below only decides about the message.
    r->noConstFormat = 1;
    if (whole_initialiser(g, r->declNode)) return;
    std::printf("dasvik : Warning : no format for the constant '%s' (%s:%d); scaled at the precision of its use\n",
                r->name, r->file ? r->file : "", r->line);
}

void update_constant(CdfgGraph *g, DspVarRecord *r, ProfileTable *result) {
    // The result table knows a constant by the declName that the constant file gives for its node
    // id. The file must therefore be read first; a constant missing from it is marked as
    // unformatted.
    ConstEntry *c = dsp_const_find(r->declNode);
    ProfileRecord *p = c && r->function && r->file ? prof_lookup(result, c->declName, r->function, r->file) : nullptr;
    if (!p) {
        mark_unformatted(g, r);
        return;
    }
    take_format(r, p);
    // Unlike for variables, bounds that are all zero do not make a constant signed.
    if (r->declSign != 2 && has_negative_bound(r)) r->sign = 0;
    clamp_fraction(r);
}

bool begins_with_float(const char *text) { return text && !std::strncmp(text, "float", 5); }

void apply_directives(CdfgGraph *g, DspVarRecord *r) {
    // Constants and return values take no directives here, only real declarations.
    if (!r->declNode || r->isConstant || r->isReturn || cdfg_kind(g, r->declNode) != CFG_DECLARE) return;
    int32_t first = cdfg_get_node(g, r->declNode, CfgDecl_DIRECTIVE);
    if (!first) return;
    DirectiveSpec spec;
    if (dsp_read_directive(g, first, &spec)) {
        dsp_apply_directive(r, &spec);
    } else {
        // If the reader finds no format, the texts are searched for one that begins with "float".
        // It sets widthMode 3, which makes the struct copies keep such a member floating.
        for (int32_t d = first; d; d = cdfg_next(g, d))
            if (begins_with_float(cdfg_get_string(g, d, DfgDirective_STR))) {
                r->widthMode = 3;
                break;
            }
    }
    // Reached on both paths, so the spec is released whether or not a directive was read.
    sim_directive_spec_release(&spec);
}

} // namespace

// ---- Constant file ----------------------------------------------------------------------

int dsp_read_const_file(const char *path) {
    TabReader r;
    // The constant file is optional: no path, or one that cannot be opened, counts as success with
    // no entries added.
    if (!path || tabread_open(&r, path, TABREAD_LINE_LIMIT) != 0) return 0;
    int bad_line = 0, got;
    while ((got = tabread_next(&r)) > 0) {
        char *w[4] = {};
        int n = tk_split(4, w, r.text, " \t\r\n");
        if (n == 0 || !w[0][0] || w[0][0] == '#' || w[0][0] == '/' || (w[0][0] && w[0][1] == '/')) continue;
        // A short line ends the reading with a warning, but the entries before it stay and the
        // result is still 0. A bad node id, in contrast, makes the function return -1.
        if (n < 3) {
            bad_line = int(r.line);
            break;
        }
        int id;
        if (tabread_i32(&r, w[2], "the constant's node id", 1, INT32_MAX, &id) != 0) {
            got = -1;
            break;
        }
        auto *e = new ConstEntry{id, copy_text(w[0]), copy_text(w[1]), dsp_const_list};
        dsp_const_list = e;
    }
    // The message is kept in the reader, so it is printed before the reader is closed.
    if (got < 0) std::printf("dasvik : Error : %s\n", r.message);
    tabread_close(&r);
    if (bad_line) std::printf("dasvik Warning : syntax error '%s' line = %d\n", path, bad_line);
    return got < 0 ? -1 : 0;
}

// The search starts at the newest entry, so if a node id occurs twice in the file, the later line
// wins.
ConstEntry *dsp_const_find(int nodeId) {
    for (ConstEntry *e = dsp_const_list; e; e = e->next)
        if (e->nodeId == nodeId) return e;
    return nullptr;
}

void dsp_const_list_free() {
    while (ConstEntry *e = dsp_const_list) {
        // The head moves on before the entry is deleted; at the end it is null, and the list can
        // be filled again.
        dsp_const_list = e->next;
        tk_free(e->literal);
        tk_free(e->declName);
        delete e;
    }
}

// ---- Directives ------------------------------------------------------------------------------

int dsp_parse_fixedp_directive(FixedDirective *fixed, int count, char **words) {
    // words[0] is not examined. After it come an optional sign, the total width, the fraction bits
    // and optional modes. The words are changed in place: put in lower case, and the fraction cut
    // at an underscore.
    if (count < 3) return -1;
    for (int i = 1; i < count; ++i) tk_to_lower(words[i]);
    int at = 1;
    if (one_of(words[1], {"u", "s"})) {
        fixed->sign = words[1][0];
        at = 2;
    }
    if (at >= count) return -1;
    int total = std::atoi(words[at++]);
    // Text that is no number reads as 0 and is rejected here too.
    if (total < 1 || total > 64) return 1;
    if (at >= count) return -1;
    if (char *underscore = std::strchr(words[at], '_')) *underscore = 0;
    int frac = std::atoi(words[at++]);
    if (frac < -64 || frac > 64) return -1;
    // A negative fraction puts the lowest bit above the units: total 16 with fraction -3 gives 16
    // integer bits, no fraction bits and shift 3 in mode 2.
    if (frac < 0) {
        fixed->int_bits = total;
        fixed->frac_bits = 0;
        fixed->shift_mode = 2;
        fixed->shift = -frac;
    } else if (frac <= total) {
        // The plain case: total 16 with fraction 10 leaves 6 integer bits.
        fixed->int_bits = total - frac;
        fixed->frac_bits = frac;
    } else {
        // A fraction longer than the word keeps one integer bit and moves the excess into the
        // shift: total 16 with fraction 20 gives 1 and 15 bits and shift 4 in mode 1.
        fixed->int_bits = 1;
        fixed->frac_bits = total - 1;
        fixed->shift_mode = 1;
        fixed->shift = frac - total;
    }
    // Set only once the widths are accepted; the modes that follow are optional, and an unknown
    // one leaves its field alone.
    fixed->set = 1;
    if (at >= count) return 0;
    const char *w = words[at];
    // Both modes may be joined by a dot, so "s.r" sets overflow s and rounding r; without a dot
    // they are two separate words.
    if (const char *dot = std::strchr(w, '.')) {
        std::string before(w, dot - w), after(dot + 1);
        if (before == "s" || before == "i") fixed->overflow = before[0];
        if (after == "t" || after == "r" || after == "e") fixed->rounding = after[0];
        return 0;
    }
    if (one_of(w, {"s", "i"})) fixed->overflow = w[0];
    if (at + 1 < count && one_of(words[at + 1], {"t", "r", "e"})) fixed->rounding = words[at + 1][0];
    return 0;
}

namespace {
// The return code is dropped here; whether parsing succeeded shows in fixed->set.
void fixedp_words(FixedDirective *fixed, int count, char **words) { dsp_parse_fixedp_directive(fixed, count, words); }
} // namespace

// The shared directive reader with this tool's fixedp parser.
int dsp_read_directive(CdfgGraph *g, int32_t directive, DirectiveSpec *spec) {
    return mev_read_directive(g, directive, spec, fixedp_words);
}

// A fixed-point format takes precedence over an integer one. Only sign, overflow and rounding go
// into the record; widths and shift are not touched, and a mode that was not given keeps its
// former value.
int dsp_apply_directive(DspVarRecord *r, const DirectiveSpec *spec) {
    if (spec->fixed_format.set) {
        const FixedDirective &f = spec->fixed_format;
        if (f.sign == 'u') r->sign = 2;
        else if (f.sign == 's') r->sign = 0;
        if (f.overflow == 's') r->overflowMode = 1;
        else if (f.overflow == 'i') r->overflowMode = 0;
        if (f.rounding == 't') r->roundMode = 0;
        else if (f.rounding == 'r') r->roundMode = 1;
        else if (f.rounding == 'e') r->roundMode = 2;
    } else if (spec->int_format.set) {
        const IntDirective &i = spec->int_format;
        if (i.sign == 'u') r->sign = 2;
        else if (i.sign == 's') r->sign = 0;
        if (i.overflow == 's') r->overflowMode = 1;
        else if (i.overflow == 'i') r->overflowMode = 0;
    }
    return 0;
}

int dsp_update_declare_table(CdfgGraph *g, ProfileTable *result) {
    for (DspVarRecord *r = dsp_records; r; r = r->next) {
        if (r->isConstant) update_constant(g, r, result);
        else update_variable(r, result);
    }
    // A second pass after all formats are in: take_format resets the sign, so a directive applied
    // earlier would lose its sign again.
    for (DspVarRecord *r = dsp_records; r; r = r->next) apply_directives(g, r);
    return 0;
}

int dsp_apply_member_directive(CdfgGraph *g, int32_t member, const char *path) {
    DspVarRecord *r = dsp_record_of(g, member);
    if (!r) return 0;
    DirectiveSpec spec;
    if (dsp_read_directive(g, cdfg_get_node(g, member, CfgDecl_DIRECTIVE), &spec)) dsp_apply_directive(r, &spec);
    sim_directive_spec_release(&spec);
    // The directive found under the member's path is applied after the one on the declaration, so
    // it wins where both give a value.
    if (int32_t port = mev_varname_table_find(path); port && dsp_read_directive(g, port, &spec))
        dsp_apply_directive(r, &spec);
    sim_directive_spec_release(&spec);
    return 0;
}
