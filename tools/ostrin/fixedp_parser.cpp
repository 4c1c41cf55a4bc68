// The fixedP directive words of a declaration: ostrin takes its formats from
// result.pfl and uses only the overflow and rounding modes a directive names.
#include <cstdlib>
#include <cstring>

#include "ostrin.h"

// Reads the words of a fixed-point directive into a DirectiveFormat and carries overflow and
// rounding modes over to a variable's record. The words are taken left to right: an optional sign,
// the total width, the fraction width, then an optional mode. Sign, width, overflow and rounding
// each have a flag that is set once that part is accepted, and only flagged modes overwrite the
// record. The words are lowercased and cut in place, so the caller's strings change.
int ansi_parse_fixedp_words(AnsiConverter &, DirectiveFormat &out, int count, char **words) {
    if (count < 3) return 1;
    out.formatGiven = true;
    out.kind = 1;
    for (int i = 1; i < count; ++i) be_lowercase(words[i]);
    int at = 1;
    if (!std::strcmp(words[at], "u") || !std::strcmp(words[at], "s")) {
        out.signGiven = true;
        out.isUnsigned = words[at][0] == 'u';
        ++at;
    }
    if (at >= count) return 1;
    int width = std::atoi(words[at++]);
    if (width < 1 || width > 64) return 1;
    if (at >= count) return 1;
    // "8_3" reads as 8: what follows an underscore is not a fraction width.
    if (char *underscore = std::strchr(words[at], '_')) *underscore = '\0';
    int fraction = std::atoi(words[at++]);
    if (fraction < 0 || fraction > 64 || fraction > width) return 1;
    out.widthGiven = true;
    // Width 16 with fraction 6 gives 10 integer bits.
    out.intBits = width - fraction;
    out.fracBits = fraction;
    if (at >= count) return 0;
    char *mode = words[at++];
    const char *rounding = nullptr;
    // "s.r" yields overflow 1 and rounding 2, just as the separate words "s" and "r" do; an
    // unlisted letter leaves its flag unset without an error.
    if (char *dot = std::strchr(mode, '.')) {
        *dot = '\0';
        rounding = dot + 1;
    } else if (at < count) {
        rounding = words[at];
    }
    if (!std::strcmp(mode, "s") || !std::strcmp(mode, "i")) {
        out.overflowGiven = true;
        out.overflow = mode[0] == 's' ? 1 : 0;
    }
    if (rounding) {
        static const char *const letters[] = {"t", "e", "r"};
        for (int r = 0; r < 3; ++r)
            if (!std::strcmp(rounding, letters[r])) {
                out.roundingGiven = true;
                out.rounding = r;
            }
    }
    return 0;
}

int ansi_apply_directive_modes(AnsiConverter &context, ProfileVariable *record, int declaration) {
    DirectiveFormat directives;
    be_parse_declaration_directives(context, directives, declaration);
    if (directives.roundingGiven) record->format.rounding = directives.rounding;
    if (directives.overflowGiven) record->format.overflow = directives.overflow;
    return 0;
}
