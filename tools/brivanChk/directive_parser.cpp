// The directive text parser. It keeps its reading position as module state,
// so nested records (input fixedP ...) are read by recursion on the same
// position; it is not reentrant.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "directive.h"
#include "toolkit.h"

namespace {

// Set by chk_parse_directive and null again after it. The readers below follow it without a test,
// so they may run only during a parse; that holds for chk_parse_directive_word and
// chk_new_directive_kind too.
const char *g_pos = nullptr;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

void skip_space() {
    while (*g_pos && is_space(*g_pos)) ++g_pos;
}

// Up to the next white space or the end of the text.
std::string read_word() {
    const char *start = g_pos;
    while (*g_pos && !is_space(*g_pos)) ++g_pos;
    return std::string(start, g_pos);
}

std::string read_letters() {
    const char *start = g_pos;
    while (is_letter(*g_pos)) ++g_pos;
    return std::string(start, g_pos);
}

// Collects characters without checking that they form a number: "16:8" yields "16" and stops at
// the colon. Where no number stands the run is empty, and the conversions read it as 0.
std::string read_number_run() {
    const char *start = g_pos;
    while (is_number_char(*g_pos)) ++g_pos;
    return std::string(start, g_pos);
}

// atoi's reading of a number run, kept inside int for any length of digits.
int to_int(const std::string &run) {
    long v = std::strtol(run.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

DirectiveRecord *new_record(int kind) {
    // Only kind is set here. The other fields rely on tk_alloc returning zeroed memory, since
    // chk_free_directive follows nested and name whatever the kind.
    auto *r = static_cast<DirectiveRecord *>(tk_alloc(sizeof(DirectiveRecord)));
    if (r) r->kind = kind;
    return r;
}

// The optional sign word: the whole word is consumed, its first letter counts.
int read_sign() {
    // The word runs to the next white space, so the sign needs a space before the width: "S 16:8"
    // leaves "16:8" to read. Case counts: a small s is consumed but gives 0.
    skip_space();
    if (!is_letter(*g_pos)) return 0;
    char first = *g_pos;
    read_word();
    skip_space();
    return first == 'S' ? 1 : first == 'U' ? 2 : 0;
}

int read_ovf() {
    if (!is_letter(*g_pos)) return -1;
    std::string letters = read_letters();
    skip_space();
    return letters[0] == 'i' ? 1 : letters[0] == 's' ? 0 : -1;
}

DirectiveRecord *parse_input() {
    DirectiveRecord *r = new_record(DIR_INPUT);
    if (!r) return nullptr;
    skip_space();
    if (is_letter(*g_pos)) r->nested = chk_parse_directive_word();
    return r;
}

// The nested reader leaves what it cannot use. In "output int 8 0.5 % 10" the int record takes 8,
// finds no letter for an overflow mode and stops, so 0.5 becomes value and 10 percent.
DirectiveRecord *parse_output() {
    DirectiveRecord *r = new_record(DIR_OUTPUT);
    if (!r) return nullptr;
    skip_space();
    if (is_letter(*g_pos)) r->nested = chk_parse_directive_word();
    skip_space();
    if (is_number_char(*g_pos)) r->value = std::atof(read_number_run().c_str());
    skip_space();
    if (*g_pos == '%') {
        while (*g_pos == '%') ++g_pos;
        skip_space();
        r->percent = std::atof(read_number_run().c_str());
    }
    return r;
}

// [S|U] bits [:] frac [_ suffix] [i|s][.(r|t)]
DirectiveRecord *parse_fixedp() {
    // "S 16:8_2 i.r" gives sign 1, bits 16, frac 8, suffix 2, ovf 1 and rnd 0. The colon may be
    // missing or repeated.
    DirectiveRecord *r = new_record(DIR_FIXEDP);
    if (!r) return nullptr;
    r->sign = read_sign();
    r->bits = to_int(read_number_run());
    skip_space();
    while (*g_pos == ':') ++g_pos;
    skip_space();
    r->frac = to_int(read_number_run());
    skip_space();
    if (*g_pos == '_') {
        ++g_pos;
        while (*g_pos == ':') ++g_pos;
        skip_space();
        r->suffix = to_int(read_number_run());
        skip_space();
    }
    r->ovf = read_ovf();
    // 0 stands for r, so a missing rounding mode has to be set to -1 here. The mode is read only
    // behind a point.
    r->rnd = -1;
    if (*g_pos == '.') {
        while (*g_pos == '.') ++g_pos;
        skip_space();
        std::string letters = read_letters();
        if (!letters.empty()) r->rnd = letters[0] == 'r' ? 0 : letters[0] == 't' ? 1 : -1;
    }
    return r;
}

// [S|U] bits [i|s]
DirectiveRecord *parse_int() {
    DirectiveRecord *r = new_record(DIR_INT);
    if (!r) return nullptr;
    r->sign = read_sign();
    r->bits = to_int(read_number_run());
    skip_space();
    r->ovf = read_ovf();
    return r;
}

// name [: word]
DirectiveRecord *parse_roll() {
    DirectiveRecord *r = new_record(DIR_ROLL);
    if (!r) return nullptr;
    skip_space();
    if (is_letter(*g_pos)) {
        const char *start = g_pos;
        while (*g_pos && *g_pos != ':' && !is_space(*g_pos)) ++g_pos;
        std::string name(start, g_pos);
        // Taken from malloc because chk_free_directive releases the name with std::free and only
        // the record with tk_free.
        r->name = static_cast<char *>(std::malloc(name.size() + 1));
        if (!r->name) {
            std::perror("memory");
            chk_free_directive(r);
            return nullptr;
        }
        std::memcpy(r->name, name.c_str(), name.size() + 1);
        skip_space();
    }
    // Set even when no option follows, because a 0 would mean expand. "loop:expand" gives 0; in
    // "loop:expanded" the whole run of letters is compared, so it stays 1.
    r->no_expand = 1;
    if (*g_pos == ':') {
        while (*g_pos == ':') ++g_pos;
        skip_space();
        if (is_letter(*g_pos)) r->no_expand = read_letters() == "expand" ? 0 : 1;
    }
    return r;
}

DirectiveRecord *parse_scale() {
    DirectiveRecord *r = new_record(DIR_SCALE);
    if (!r) return nullptr;
    skip_space();
    if (is_number_char(*g_pos)) r->scale = to_int(read_number_run());
    return r;
}

} // namespace

DirectiveRecord *chk_new_directive_kind(int kind) {
    DirectiveRecord *r = new_record(kind);
    skip_space();
    return r;
}

DirectiveRecord *chk_parse_directive_word() {
    skip_space();
    // The word must match up to the next white space: "roll loop" is recognised, "roll:loop" is
    // not. After input or output an unknown word leaves nested null, and the outer record is still
    // returned.
    std::string word = read_word();
    // The keywords in the order they are tried.
    if (word == "input") return parse_input();
    if (word == "output") return parse_output();
    if (word == "fixedP") return parse_fixedp();
    if (word == "int") return parse_int();
    if (word == "module") return chk_new_directive_kind(DIR_MODULE);
    if (word == "unmodule") return chk_new_directive_kind(DIR_UNMODULE);
    if (word == "unroll") return chk_new_directive_kind(DIR_UNROLL);
    if (word == "roll") return parse_roll();
    if (word == "evFunc") return chk_new_directive_kind(DIR_EVFUNC);
    if (word == "scale") return parse_scale();
    if (word == "translate_off") return chk_new_directive_kind(DIR_TRANSLATE_OFF);
    if (word == "translate_on") return chk_new_directive_kind(DIR_TRANSLATE_ON);
    return nullptr;
}

DirectiveRecord *chk_parse_directive(const char *text) {
    if (!text) return nullptr;
    // The text is only borrowed and must stay in place during the call. A roll name is copied out,
    // so the record does not depend on the text afterwards.
    g_pos = text;
    DirectiveRecord *r = chk_parse_directive_word();
    g_pos = nullptr;
    return r;
}

void chk_free_directive(DirectiveRecord *record) {
    if (!record) return;
    // The recursion ends at a null nested record. Both nested and name have to be released before
    // the record that holds their pointers.
    chk_free_directive(record->nested);
    std::free(record->name);
    tk_free(record);
}
