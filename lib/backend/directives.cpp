// Directive texts on calls and declarations: the classifier that finds
// module calls and the parsers of the formats a declaration's directives give.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend.h"

namespace {

// Words past this number are left unsplit and play no part in the parsing.
constexpr int kMaxDirectiveWords = 30;

// Starts at 1 because word 0 is the keyword, which the caller has already matched.
void lowercase_after_keyword(int count, char **words) {
    for (int i = 1; i < count; ++i) be_lowercase(words[i]);
}

// The sign word "u" or "s", when there is one at words[at]; returns the
// position of the width word.
int read_sign(DirectiveFormat &out, int count, char **words, int at) {
    // For "int u 8" this moves from position 1 to 2; for "int 8" it stays at 1 and leaves the sign
    // fields alone.
    if (at < count && (std::strcmp(words[at], "u") == 0 || std::strcmp(words[at], "s") == 0)) {
        out.signGiven = true;
        out.isUnsigned = words[at][0] == 'u';
        return at + 1;
    }
    return at;
}

// The comparison respects case and a port directive's later words are not lowercased beforehand,
// hence both spellings of fixedP. Words such as varname and rate matter only as borders between
// groups.
bool is_port_group_keyword(const char *word) {
    static const char *const keywords[] = {"varname", "fixedP", "fixedp", "int", "drang", "rate", "evfunc", "r-turn"};
    for (const char *k : keywords)
        if (std::strcmp(word, k) == 0) return true;
    return false;
}

} // namespace

void be_lowercase(char *text) {
    if (!text) return;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

// Splits in place: the words point into text, which must be writable and outlive them. Runs of
// delimiters count as one, so "int: 8" split at blanks and colons gives "int" and "8".
int be_split_directive_words(int limit, char **words, char *text, const char *delimiters) {
    int count = 0;
    char *p = text;
    while (p && *p && count < limit) {
        while (*p && std::strchr(delimiters, *p)) ++p;
        if (!*p) break;
        words[count++] = p;
        while (*p && !std::strchr(delimiters, *p)) ++p;
        if (*p) *p++ = '\0';
    }
    return count;
}

// The caller owns the record returned; null means the first word is none of the five names,
// compared with case.
ClassifiedDirective *be_classify_directive(const char *text) {
    std::vector<std::string> words;
    cda_split(text, " \t\r\n", words);
    if (words.empty()) return nullptr;
    static const char *const names[] = {"module", "evfunc", "input", "output", "inout"};
    for (int i = 0; i < 5; ++i)
        if (words[0] == names[i]) {
            auto *record = new ClassifiedDirective();
            // The type is the position in names counted from 1, so "evfunc" gives 2; reordering
            // the list would change the codes.
            record->type = i + 1;
            return record;
        }
    return nullptr;
}

int be_parse_int_words(BackEndCore &, DirectiveFormat &out, int count, char **words) {
    if (count < 2) return -1;
    // Set before the width is checked, so a directive with a width out of range still ends the
    // search in be_parse_declaration_directives, with widthGiven not set here.
    out.formatGiven = true;
    out.kind = 0;
    lowercase_after_keyword(count, words);
    int at = read_sign(out, count, words, 1);
    if (at >= count) return -1;
    // A word that is no number becomes 0 and is refused by the range test.
    int width = std::atoi(words[at]);
    if (width < 1 || width > 64) return -1;
    out.widthGiven = true;
    out.intBits = width;
    out.fracBits = 0;
    ++at;
    // After the width, "s" selects the overflow mode and no longer the sign: "int u 12 s" is
    // unsigned, 12 bits, overflow 1. Other words here are ignored.
    if (at < count) {
        if (std::strcmp(words[at], "s") == 0) {
            out.overflowGiven = true;
            out.overflow = 1;
        } else if (std::strcmp(words[at], "i") == 0) {
            out.overflowGiven = true;
            out.overflow = 0;
        }
    }
    return 0;
}

// In "input varname x int u 8 rate 2" the int group runs from word 3 up to word 6, so
// be_parse_int_words receives the three words "int u 8".
int be_parse_port_directive(BackEndCore &ctx, DirectiveFormat &out, int count, char **words) {
    // Each keyword opens a group that runs to the next keyword; a repeated
    // keyword's later group counts.
    int fixed_at = -1, fixed_end = -1, int_at = -1, int_end = -1;
    int open = -1;
    auto close = [&](int end) {
        if (open < 0) return;
        if (std::strcmp(words[open], "int") == 0) {
            int_at = open;
            int_end = end;
        } else if (std::strcmp(words[open], "fixedP") == 0 || std::strcmp(words[open], "fixedp") == 0) {
            fixed_at = open;
            fixed_end = end;
        }
    };
    for (int i = 1; i < count; ++i) {
        if (!is_port_group_keyword(words[i])) continue;
        close(i);
        open = i;
    }
    // The last group has no keyword after it and is closed by the end of the words.
    close(count);
    if (fixed_at >= 0) ctx.parse_fixedp_words(out, fixed_end - fixed_at, words + fixed_at);
    // Runs after the fixed-point group, so where both are present the fields set by the int group
    // win.
    if (int_at >= 0) be_parse_int_words(ctx, out, int_end - int_at, words + int_at);
    return 0;
}

int be_parse_declaration_directives(BackEndCore &ctx, DirectiveFormat &out, int declaration) {
    out = DirectiveFormat();
    CdfgAccess &c = ctx.cdfg;
    for (int d = c.get_node(declaration, CfgDecl_DIRECTIVE); d; d = c.next(d)) {
        const char *text = c.get_string(d, DfgDirective_STR);
        if (!text) continue;
        // Splitting writes terminators into the text, so it works on a copy and the graph's string
        // stays whole.
        std::string copy = text;
        char *words[kMaxDirectiveWords];
        int count = be_split_directive_words(kMaxDirectiveWords, words, copy.data(), " \t:=\n");
        if (count > 0) {
            be_lowercase(words[0]);
            if (std::strcmp(words[0], "input") == 0 || std::strcmp(words[0], "output") == 0 ||
                std::strcmp(words[0], "inout") == 0)
                be_parse_port_directive(ctx, out, count, words);
            else if (std::strcmp(words[0], "fixedp") == 0)
                ctx.parse_fixedp_words(out, count, words);
            else if (std::strcmp(words[0], "int") == 0)
                be_parse_int_words(ctx, out, count, words);
        }
        // The first directive that gives a format decides. One without, such as a port directive
        // with only a varname, lets the search go on.
        if (out.formatGiven) break;
    }
    return 0;
}

int be_has_float_directive(BackEndCore &ctx, int first) {
    for (int d = first; d; d = ctx.cdfg.next(d)) {
        const char *text = ctx.cdfg.get_string(d, DfgDirective_STR);
        // Only the first five characters are compared, so a longer word beginning with "float"
        // counts too, while a leading blank or a capital does not match.
        if (text && std::strncmp(text, "float", 5) == 0) return 1;
    }
    return 0;
}
