// The directive text parser: every keyword, the field defaults and the
// readings of the format words.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "directive.h"

namespace {

// The record's fields as one line; only the fields of its kind.
std::string show(const DirectiveRecord *r) {
    // A null record prints none. That covers a text that is no directive as well as a port
    // directive with nothing inside it, and it ends the recursion through nested.
    if (!r) return "none";
    std::ostringstream out;
    out << "kind=" << r->kind;
    // A kind without a case of its own prints its number alone, so "module prefix=p evfunc=e"
    // shows just kind=4 and the row says nothing about the option words.
    switch (r->kind) {
    case DIR_INPUT: out << " nested=(" << show(r->nested) << ")"; break;
    case DIR_OUTPUT:
        out << " nested=(" << show(r->nested) << ") value=" << r->value << " percent=" << r->percent;
        break;
    // An ovf or rnd of -1 means that no known letter was given: ".r" leaves ovf at -1 and sets rnd
    // to 0, and "x.q" leaves both at -1.
    case DIR_FIXEDP:
        out << " sign=" << r->sign << " bits=" << r->bits << " frac=" << r->frac << " suffix=" << r->suffix
            << " ovf=" << r->ovf << " rnd=" << r->rnd;
        break;
    case DIR_INT: out << " sign=" << r->sign << " bits=" << r->bits << " ovf=" << r->ovf; break;
    // A roll directive may come without a name, and a null char pointer must not be streamed,
    // hence the (none).
    case DIR_ROLL: out << " name=" << (r->name ? r->name : "(none)") << " no_expand=" << r->no_expand; break;
    case DIR_SCALE: out << " value=" << r->scale; break;
    default: break;
    }
    return out.str();
}

std::string parse(const char *text) {
    // show builds its own string, so the record can be freed before returning. Texts that give
    // none pass null on to chk_free_directive, which has to accept it.
    DirectiveRecord *r = chk_parse_directive(text);
    std::string s = show(r);
    chk_free_directive(r);
    return s;
}

TEST(DirectiveParser, Keywords) {
    struct Row { const char *text, *expected; } rows[] = {
        {"module", "kind=4"},
        {"module prefix=p evfunc=e", "kind=4"},
        {"  unmodule float", "kind=5"},
        {"unroll", "kind=6"},
        {"evFunc", "kind=8"},
        {"translate_off", "kind=10"},
        {"translate_on x", "kind=11"},
        // Case matters, words are cut at white space only, and inout is no keyword here.
        {"FixedP 16:8", "none"},
        {"module,prefix=p", "none"},
        {"inout varname=x", "none"},
        {"", "none"},
        {"   ", "none"},
        {nullptr, "none"},
    };
    for (const Row &r : rows) EXPECT_EQ(parse(r.text), r.expected) << (r.text ? r.text : "(null)");
}

// The sign is 0 when absent, 1 for S or Signed and 2 for U. In "fixedP S 16:8_2 i.r" the numbers
// give bits 16, frac 8 and suffix 2, then i gives ovf 1 and r gives rnd 0. A number too large for
// int is held at 2147483647.
TEST(DirectiveParser, FormatFields) {
    struct Row { const char *text, *expected; } rows[] = {
        {"fixedP S 16:8_2 i.r", "kind=2 sign=1 bits=16 frac=8 suffix=2 ovf=1 rnd=0"},
        {"fixedP 16 8", "kind=2 sign=0 bits=16 frac=8 suffix=0 ovf=-1 rnd=-1"},
        {"fixedP U 12 : 4 s . t", "kind=2 sign=2 bits=12 frac=4 suffix=0 ovf=0 rnd=1"},
        {"fixedP Signed 8:3 x.q", "kind=2 sign=1 bits=8 frac=3 suffix=0 ovf=-1 rnd=-1"},
        {"fixedP 16:8 .r", "kind=2 sign=0 bits=16 frac=8 suffix=0 ovf=-1 rnd=0"},
        {"fixedP 8:-4", "kind=2 sign=0 bits=8 frac=-4 suffix=0 ovf=-1 rnd=-1"},
        // The sign word is consumed whole, so S16:8 leaves nothing for the numbers.
        {"fixedP S16:8", "kind=2 sign=1 bits=0 frac=0 suffix=0 ovf=-1 rnd=-1"},
        {"fixedP S", "kind=2 sign=1 bits=0 frac=0 suffix=0 ovf=-1 rnd=-1"},
        {"fixedP", "kind=2 sign=0 bits=0 frac=0 suffix=0 ovf=-1 rnd=-1"},
        {"int S 16 s", "kind=3 sign=1 bits=16 ovf=0"},
        {"int U 8 i", "kind=3 sign=2 bits=8 ovf=1"},
        {"int 12", "kind=3 sign=0 bits=12 ovf=-1"},
        {"int 99999999999999", "kind=3 sign=0 bits=2147483647 ovf=-1"},
        {"scale 4", "kind=9 value=4"},
        {"scale", "kind=9 value=0"},
        {"scale x", "kind=9 value=0"},
        {"roll f", "kind=7 name=f no_expand=1"},
        {"roll f:expand", "kind=7 name=f no_expand=0"},
        {"roll f : expand", "kind=7 name=f no_expand=0"},
        {"roll f:x", "kind=7 name=f no_expand=1"},
        {"roll f:", "kind=7 name=f no_expand=1"},
        {"roll :expand", "kind=7 name=(none) no_expand=0"},
        {"roll", "kind=7 name=(none) no_expand=1"},
    };
    for (const Row &r : rows) EXPECT_EQ(parse(r.text), r.expected) << r.text;
}

TEST(DirectiveParser, PortDirectivesNestAnotherDirective) {
    struct Row { const char *text, *expected; } rows[] = {
        {"input fixedP S 16:8 i", "kind=0 nested=(kind=2 sign=1 bits=16 frac=8 suffix=0 ovf=1 rnd=-1)"},
        {"input", "kind=0 nested=(none)"},
        {"input varname=x", "kind=0 nested=(none)"},
        {"input 12", "kind=0 nested=(none)"},
        {"output int S 16 s 0.5 % 2", "kind=1 nested=(kind=3 sign=1 bits=16 ovf=0) value=0.5 percent=2"},
        {"output 0.25 %% 3.5", "kind=1 nested=(none) value=0.25 percent=3.5"},
        {"output 0.25 %", "kind=1 nested=(none) value=0.25 percent=0"},
        {"output", "kind=1 nested=(none) value=0 percent=0"},
        {"input input int 4", "kind=0 nested=(kind=0 nested=(kind=3 sign=0 bits=4 ovf=-1))"},
    };
    for (const Row &r : rows) EXPECT_EQ(parse(r.text), r.expected) << r.text;
}

} // namespace
