// ormak's parser of the fixedp directive form and its port names.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ormak.h"

// Reads the words of a fixedp directive into format fields and hands out numbered port names. The
// parser goes left to right, lowercasing and cutting the words in place, so they must be writable.
// Word 0 is skipped, width and fraction are required, and the rest is optional. A return of -1 can
// leave earlier fields set.
int acb_parse_fixedp_words(AcConverter &, DirectiveFormat &out, int count, char **words) {
    if (count < 3) return -1;
    out.formatGiven = true;
    out.kind = 1;
    for (int i = 1; i < count; ++i) be_lowercase(words[i]);
    int at = 1;
    if (std::strcmp(words[at], "u") == 0 || std::strcmp(words[at], "s") == 0) {
        out.signGiven = true;
        out.isUnsigned = words[at][0] == 'u';
        ++at;
    }
    if (at >= count) return -1;
    int width = std::atoi(words[at++]);
    if (width < 1 || width > 64) return -1;
    if (at >= count) return -1;
    char *cut = std::strchr(words[at], '_');
    if (cut) *cut = '\0';
    int fraction = std::atoi(words[at++]);
    if (fraction < -64 || fraction > 64) return -1;
    out.widthGiven = true;
    out.fracBits = fraction;
    // Width 16 with fraction 20 gives -4 integer bits; width 8 with fraction -4 gives 12.
    out.intBits = width - fraction;
    if (at >= count) return 0;

    const char *overflow = words[at++];
    const char *rounding = nullptr;
    // Rounding may be joined to the overflow word, as in s.e, or follow as its own word.
    char *dot = std::strchr(words[at - 1], '.');
    if (dot) {
        *dot = '\0';
        rounding = dot + 1;
    } else if (at < count) {
        rounding = words[at];
    }
    if (std::strcmp(overflow, "s") == 0) {
        out.overflowGiven = true;
        out.overflow = 1;
    } else if (std::strcmp(overflow, "i") == 0) {
        out.overflowGiven = true;
        out.overflow = 0;
    }
    if (!rounding) return 0;
    static const char *const letters[] = {"t", "e", "r"};
    for (int r = 0; r < 3; ++r)
        if (std::strcmp(rounding, letters[r]) == 0) {
            out.roundingGiven = true;
            out.rounding = r;
        }
    return 0;
}

std::string acb_next_port_name(ProfileFunction *function) {
    char name[32];
    // The counter belongs to the function, so names are distinct only within it; 7 gives
    // __brivan_port_000007.
    std::snprintf(name, sizeof name, "__brivan_port_%06d", function->portCounter++);
    return name;
}
