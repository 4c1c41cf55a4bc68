// The default variant's directive reader: head words, port keys (compared as
// written), drang bounds, and the caller's fixedP word parser; the member
// walk with its paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdfg.h"
#include "mev_directive.h"

namespace {

// Null text leaves the directive without its string, which the last row of ReadTable needs.
int32_t directive_node(CdfgGraph *g, const char *text) {
    int32_t d = cdfg_create_node(g, INFO_DIRECTIVE);
    if (text) cdfg_set_string(g, d, DfgDirective_STR, text);
    return d;
}

TEST(SelvikDirective, ReadTable) {
    CdfgGraph *g = cdfg_new();
    // In 16 8 the first number is the whole width, so 16 - 8 = 8 integer bits remain; 12:4 gives 8
    // and 4, 16:14 gives 2 and 14. int 99 is taken as a directive, with result 1, but sets no
    // format, while float gives 0.
    struct Case {
        const char *text;
        int result, is_port, direction, fixed_set, int_bits, frac_bits, int_set, int_width;
        double drang1, drang2;
        int drang2_set;
    } cases[] = {
        {"input varname a fixedP s 16 8 drang -1.5 2", 1, 1, 0, 1, 8, 8, 0, 0, -1.5, 2, 1},
        {"Output a fixedp 12:4", 1, 1, 1, 1, 8, 4, 0, 0, 0, 0, 0},
        // A key written in capitals is no key: the section stays with varname.
        {"inout a FIXEDP 12 4", 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"inout a int u 8 drang 3", 1, 1, 2, 0, 0, 0, 1, 8, 3, 0, 0},
        {"FixedP S 16:14", 1, 0, 0, 1, 2, 14, 0, 0, 0, 0, 0},
        {"int 99", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"float", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        DirectiveSpec spec;
        std::string label = c.text ? c.text : "(no text)";
        EXPECT_EQ(mev_read_directive(g, directive_node(g, c.text), &spec), c.result) << label;
        EXPECT_EQ(spec.is_port, c.is_port) << label;
        EXPECT_EQ(spec.direction, c.direction) << label;
        EXPECT_EQ(spec.fixed_format.set, c.fixed_set) << label;
        EXPECT_EQ(spec.fixed_format.int_bits, c.int_bits) << label;
        EXPECT_EQ(spec.fixed_format.frac_bits, c.frac_bits) << label;
        EXPECT_EQ(spec.int_format.set, c.int_set) << label;
        EXPECT_EQ(spec.int_format.bits, c.int_width) << label;
        EXPECT_EQ(spec.drang[0], c.drang1) << label;
        EXPECT_EQ(spec.drang[1], c.drang2) << label;
        EXPECT_EQ(spec.drang_set[1], c.drang2_set) << label;
        // This holds for the rows with a drang too: the first bound is found in drang[0], and only
        // the second one has a flag that tells whether it was written.
        EXPECT_EQ(spec.drang_set[0], 0) << label;
    }
    cdfg_free(g);
}

// Held at file scope because the parser is a plain function with no argument for context. assign
// drops the words of an earlier call and copies the new ones into strings of their own.
std::vector<std::string> parsed_words;
void recording_parser(FixedDirective *format, int count, char **words) {
    parsed_words.assign(words, words + count);
    format->set = 1;
}

TEST(SelvikDirective, TheCallersFixedpParserGetsTheSection) {
    CdfgGraph *g = cdfg_new();
    DirectiveSpec spec;
    // The section starts with its own key and ends in front of rate, so the parser sees four
    // words. The recording parser sets the flag that is checked below.
    EXPECT_EQ(mev_read_directive(g, directive_node(g, "output x fixedP u 8 2 rate 1 a"), &spec, recording_parser), 1);
    EXPECT_EQ(parsed_words, (std::vector<std::string>{"fixedP", "u", "8", "2"}));
    EXPECT_EQ(spec.fixed_format.set, 1);
    EXPECT_EQ(spec.rate_text, nullptr);
    cdfg_free(g);
}

TEST(SelvikDirective, RecordTakesTheFixedFormatBeforeTheInt) {
    SimDeclRecord r{};
    // Both modes start at 1, so the expected 0 and 2 show that they were written.
    r.ovf_mode = 1;
    r.rnd_mode = 1;
    DirectiveSpec spec{};
    spec.fixed_format = {1, 'u', 3, 13, 0, 0, 'i', 'e'};
    spec.int_format = {1, 's', 20, 's'};
    mev_apply_directive_to_record(nullptr, &r, &spec);
    EXPECT_EQ(r.int_bits, 3);
    EXPECT_EQ(r.frac_bits, 13);
    EXPECT_EQ(r.is_unsigned, 1);
    EXPECT_EQ(r.ovf_mode, 0);
    EXPECT_EQ(r.rnd_mode, 2);
    EXPECT_EQ(r.is_directive, 1);
    // The same record is used again: with the fixed format switched off the int format applies,
    // and it must replace the earlier 3 bits, unsigned and overflow mode 0 with 20, signed and 1.
    spec.fixed_format.set = 0;
    mev_apply_directive_to_record(nullptr, &r, &spec);
    EXPECT_EQ(r.int_bits, 20);
    EXPECT_EQ(r.is_unsigned, 0);
    EXPECT_EQ(r.ovf_mode, 1);
}

std::vector<std::string> visited;
void record_path(CdfgGraph *, int32_t, const char *path) { visited.push_back(path); }

TEST(SelvikDirective, MemberWalkPaths) {
    CdfgGraph *g = cdfg_new();
    auto member = [&](const char *name, int valtype, int32_t struct_node) {
        int32_t m = cdfg_create_node(g, CFG_DECLARE);
        if (name) cdfg_set_string(g, m, CfgDecl_NAME, name);
        cdfg_set_int(g, m, CfgDecl_VALTYPE, valtype);
        if (struct_node) cdfg_set_node(g, m, CfgDecl_STRUCTNODE, struct_node);
        return m;
    };
    // Links the members both ways and stores only the first in the struct node, so the others are
    // reached through the next links. The list must hold at least one member, as members[0] is
    // read first.
    auto structure = [&](std::vector<int32_t> members) {
        int32_t s = cdfg_create_node(g, CFG_STRUCT);
        cdfg_set_node(g, s, CfgStruct_MEMBER, members[0]);
        for (size_t i = 1; i < members.size(); ++i) {
            cdfg_set_next(g, members[i - 1], members[i]);
            cdfg_set_prev(g, members[i], members[i - 1]);
        }
        return s;
    };
    int32_t inner = structure({member("b", DECL_VALTYPE_DOUBLE, 0), member(nullptr, DECL_VALTYPE_INT, 0)});
    int32_t outer = structure({member("x", DECL_VALTYPE_DOUBLE, 0), member("a", DECL_VALTYPE_STRUCT, inner)});
    int32_t s = member("s", DECL_VALTYPE_STRUCT, outer);
    visited.clear();
    mev_apply_member_directives(g, s, "s", record_path);
    EXPECT_EQ(visited, (std::vector<std::string>{"s.x", "s.a.b", "s.a.??"}));
    cdfg_free(g);
}

} // namespace
