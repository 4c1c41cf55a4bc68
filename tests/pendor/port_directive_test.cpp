// Port directives: the directive kind of a call, directive texts parsed into
// port descriptions, and the description a (member) name finds.
#include <gtest/gtest.h>

#include <string>

#include "cbuild.h"
#include "pendor.h"

namespace {

// The kind comes from the first word after any leading blanks, compared whole and with its case:
// "module prefix=x" gives 1, while "modules" and "Module" give 0. Empty text and a null pointer
// both count as no directive.
TEST(PortSpec, DirectiveKinds) {
    EXPECT_EQ(pfl_directive_kind("module"), 1);
    EXPECT_EQ(pfl_directive_kind("module prefix=x"), 1);
    EXPECT_EQ(pfl_directive_kind("  module"), 1);
    EXPECT_EQ(pfl_directive_kind("evFunc"), 2);
    EXPECT_EQ(pfl_directive_kind("Module"), 0);
    EXPECT_EQ(pfl_directive_kind("modules"), 0);
    EXPECT_EQ(pfl_directive_kind(""), 0);
    EXPECT_EQ(pfl_directive_kind(nullptr), 0);
}

// Every row is parsed on a graph of its own and compared field by field, defaults included.
// Without a format the port is signed, with 24 bits and no fraction. A format that no direction
// word precedes has no effect: "fixedP S 16:8 i" leaves direction 0 and 24 bits, not 16.
TEST(PortSpec, DirectiveTexts) {
    struct Case {
        const char *text;
        bool on_struct;
        // 3 for input, 4 for output, 5 for inout, 0 when the text has no direction word.
        int direction;
        const char *name;
        int fixed_point, is_signed, bits, fraction_bits, has_range;
        // Bounds stay text as the directive spells them, so "0.001" must come back unchanged.
        // Slots that the directive does not fill are empty, and they are compared even when
        // has_range is 0.
        const char *range[4];
    } cases[] = {
        {"output varname=s.a fixedP=U 8:8 x.y drang=0.5 0.001", false, 4, "s.a", 1, 0, 8, 8, 1, {"0.5", "0.001", "", ""}},
        {"output varname=s.a fixedP=S 8:8 x.y drang=0.5 0.001 -0.001 -0.5", false, 4, "s.a", 1, 1, 8, 8, 1,
         {"0.5", "0.001", "-0.001", "-0.5"}},
        {"input int=S 12 s", false, 3, "x", 0, 1, 12, 0, 0, {"", "", "", ""}},
        {"fixedP S 16:8 i", false, 0, "x", 0, 1, 24, 0, 0, {"", "", "", ""}},
        // Keys with or without "=", and the word after a format skipped only
        // when it is no key.
        {"output fixedP S 12:4", false, 4, "x", 1, 1, 12, 4, 0, {"", "", "", ""}},
        {"output fixedP=S 12:4 drang=2 0.5 -0.5 -2", false, 4, "x", 1, 1, 12, 4, 1, {"2", "0.5", "-0.5", "-2"}},
        {"output fixedP S 12:4 s.t drang 2 0.5 -0.5 -2", false, 4, "x", 1, 1, 12, 4, 1, {"2", "0.5", "-0.5", "-2"}},
        {"inout int=U 8 drang=200 1", false, 5, "x", 0, 0, 8, 0, 1, {"200", "1", "", ""}},
        // A signed range cut short keeps what it has.
        {"inout drang=2 0.5", false, 5, "x", 0, 1, 24, 0, 1, {"2", "0.5", "", ""}},
        {"output varname s.b", false, 4, "s.b", 0, 1, 24, 0, 0, {"", "", "", ""}},
        {"input", false, 3, "x", 0, 1, 24, 0, 0, {"", "", "", ""}},
        {"input fixedP=S 10:2", true, 3, "", 1, 1, 10, 2, 0, {"", "", "", ""}},
        {"input varname=s.re", true, 3, "s.re", 0, 1, 24, 0, 0, {"", "", "", ""}},
    };
    for (const Case &k : cases) {
        CBuild c;
        // Without varname a plain variable lends its own name, "x", while a struct declaration
        // leaves the name empty.
        int32_t decl = k.on_struct ? c.struct_decl("s", c.structure("S", {})) : c.decl("x", DECL_VALTYPE_DOUBLE);
        int32_t directive = c.directive(k.text);
        ProfilerContext ctx;
        ctx.cdfg.adopt(c.g);
        // This limit is the width that the rows without a format expect in bits.
        ctx.bit_limit = 24;
        PflPortSpec s = pfl_parse_port_spec(ctx, decl, directive);
        EXPECT_EQ(s.direction, k.direction) << k.text;
        EXPECT_EQ(s.name, k.name) << k.text;
        EXPECT_EQ(s.fixed_point, k.fixed_point) << k.text;
        EXPECT_EQ(s.is_signed, k.is_signed) << k.text;
        EXPECT_EQ(s.bits, k.bits) << k.text;
        EXPECT_EQ(s.fraction_bits, k.fraction_bits) << k.text;
        EXPECT_EQ(s.has_range, k.has_range) << k.text;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s.range[i], k.range[i]) << k.text << " range " << i;
    }
}

TEST(PortSpec, LaterDirectivesOfOneNameReplaceEarlierOnes) {
    CBuild c;
    int32_t decl = c.decl("x", DECL_VALTYPE_DOUBLE);
    c.add_directive(decl, "input fixedP=S 10:2");
    c.add_directive(decl, "output fixedP=S 12:4");
    ProfilerContext ctx;
    ctx.cdfg.adopt(c.g);
    PflModulePorts ports;
    pfl_collect_port_specs(ctx, decl, &ports);
    // Neither directive has a varname, so both fall under the key "x" and one entry remains,
    // holding the second text's direction and width. The size is checked first because indexing
    // specs can itself add an entry.
    ASSERT_EQ(ports.specs.size(), 1u);
    EXPECT_EQ(ports.specs["x"].direction, PFL_DIR_OUTPUT);
    EXPECT_EQ(ports.specs["x"].bits, 12);
}

TEST(PortSpec, LookupByDottedName) {
    // Key and name are made equal, so the name of the spec that a lookup returns tells which key
    // was chosen.
    auto ports_with = [](std::initializer_list<const char *> names) {
        PflModulePorts p;
        for (const char *n : names) p.specs[n].name = n;
        return p;
    };
    struct Case {
        std::initializer_list<const char *> specs;
        const char *name;
        // An empty string cannot stand for "none" here, because "" is itself the name of a spec in
        // the first two rows.
        const char *found; // null: none
    } cases[] = {
        {{"", "s.a"}, "s.b", ""},     // no components: nothing differs
        {{"", "s.a"}, "s.a", "s.a"},  // the exact name first
        {{"s.a"}, "s", "s.a"},        // compared up to the shorter name
        {{"s.a"}, "s.a.x", "s.a"},
        {{"s.a"}, "s.b", nullptr},
        {{"s.b", "s.a"}, "s", "s.a"}, // the names in byte order
        {{"B", "a"}, "", "B"},
        {{}, "x", nullptr},
    };
    for (const Case &k : cases) {
        PflModulePorts p = ports_with(k.specs);
        const PflPortSpec *s = pfl_find_port_spec(&p, k.name);
        // The std::string on the right makes this a comparison of characters, not of two pointers.
        EXPECT_EQ(s ? s->name.c_str() : "(none)", std::string(k.found ? k.found : "(none)")) << k.name;
    }
    EXPECT_EQ(pfl_find_port_spec(nullptr, "x"), nullptr);
}

} // namespace
