// The format each converted declaration ends with, written beside it as a
// directive of the system's own type.
#include <cstdio>
#include <cstring>

#include "cdfg_edit.h"
#include "dasvik.h"
#include "toolkit.h"

namespace {

char sign_letter(const DspVarRecord *r) { return r->sign != 0 ? 'U' : 'S'; }
const char *overflow_word(const DspVarRecord *r) { return r->overflowMode == 1 ? "s" : "i"; }

const char *rounding_word(const DspVarRecord *r) {
    switch (r->roundMode) {
    case 1: return "r";
    case 2: return "e";
    case 3: return "c";
    case 4: return "f";
    default: return "t";
    }
}

char *owned(const char *text) {
    char *c = tk_strdup(text);
    if (!c) dsp_out_of_memory();
    return c;
}

// The first word of a lower-cased copy (words end at blanks, commas and tabs).
bool first_word_is(const char *text, const char *word) {
    char *copy = owned(text);
    tk_to_lower(copy);
    size_t n = std::strcspn(copy, " ,\t");
    bool same = n == std::strlen(word) && !std::strncmp(copy, word, n);
    tk_free(copy);
    return same;
}

} // namespace

char *dsp_int_text(const DspVarRecord *r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "intA %c %d %s", sign_letter(r), r->intBits, overflow_word(r));
    return owned(buf);
}

char *dsp_fixed_text(const DspVarRecord *r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "fixedA %c %d:%d %s.%s", sign_letter(r), r->intBits + r->fracBits, r->fracBits,
                  overflow_word(r), rounding_word(r));
    return owned(buf);
}

int dsp_write_fixed_directives(CdfgGraph *g) {
    for (DspVarRecord *r = dsp_records; r; r = r->next) {
        if (r->isReturn || r->isConstant || r->widthMode == 3 || !r->declNode ||
            cdfg_kind(g, r->declNode) != CFG_DECLARE || r->valtype == DECL_VALTYPE_STRUCT)
            continue;
        int32_t first = cdfg_get_node(g, r->declNode, CfgDecl_DIRECTIVE);
        const char *text = nullptr;
        int32_t own = first ? cdx_find_directive(g, first, CDFG_DIRE_BRIVAN, &text) : 0;
        if (own && text && *text) {
            char *replacement = nullptr;
            if (first_word_is(text, "fixedp")) replacement = dsp_fixed_text(r);
            else if (first_word_is(text, "int")) replacement = dsp_int_text(r);
            if (replacement) {
                cdfg_set_string(g, own, DfgDirective_STR, replacement);
                tk_free(replacement);
                continue;
            }
        }
        char *t = r->isFloat ? dsp_fixed_text(r) : dsp_int_text(r);
        int32_t d = cdx_create_node_like(g, INFO_DIRECTIVE, r->declNode);
        cdfg_set_int(g, d, DfgDirective_TYPE, CDFG_DIRE_BRIVAN);
        cdfg_set_string(g, d, DfgDirective_STR, t);
        tk_free(t);
        if (first) cdfg_append(g, first, d);
        else {
            cdfg_set_node(g, r->declNode, CfgDecl_DIRECTIVE, d);
            cdfg_set_prev(g, d, r->declNode);
        }
    }
    return 0;
}
