// Directive texts to DirectiveSpec, and the other directive questions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cdfg.h"
#include "cdfg_edit.h"
#include "sim_directive.h"
#include "sim_options.h"
#include "toolkit.h"

namespace {

// Owns one graph for the length of a test; nodes from repeated chain() calls share it and go with
// it in the destructor.
struct DirectiveGraph {
    CdfgGraph *g = cdfg_new();
    ~DirectiveGraph() { cdfg_free(g); }
    // A chain of directive nodes with the texts; the first node.
    int32_t chain(std::initializer_list<const char *> texts) {
        // Node id 0 stands for "no node yet", so an empty list returns 0.
        int32_t first = 0, last = 0;
        for (const char *t : texts) {
            int32_t d = cdfg_create_node(g, INFO_DIRECTIVE);
            cdfg_set_int(g, d, DfgDirective_TYPE, 55);
            cdfg_set_string(g, d, DfgDirective_STR, t);
            if (last) {
                // Links are set in both directions, so the chain can be walked either way from the
                // id returned.
                cdfg_set_next(g, last, d);
                cdfg_set_prev(g, d, last);
            } else {
                first = d;
            }
            last = d;
        }
        return first;
    }
};

struct SpecCase {
    const char *text;
    bool ec;
    int result;
    // Expected, as one line: "port dir rturn | int set sign bits ovf | fix set sign I F mode shift ovf rnd |
    // rate set value text unit | evfunc"
    const char *expected;
};

// An unset letter is 0; it becomes "-" so that no NUL character ends up inside the compared
// string.
std::string letter(int c) { return c ? std::string(1, static_cast<char>(c)) : "-"; }

// Flattens the whole spec into one string, so a row also catches fields that should have kept
// their defaults. Null texts print as "-".
std::string describe(const DirectiveSpec &s) {
    char rate[32];
    // %g prints a rate of 3 as "3", where std::to_string would give "3.000000".
    std::snprintf(rate, sizeof rate, "%g", s.rate);
    const IntDirective &i = s.int_format;
    const FixedDirective &f = s.fixed_format;
    return std::to_string(s.is_port) + " " + std::to_string(s.direction) + " " + std::to_string(s.return_turn) +
           " | " + std::to_string(i.set) + " " + letter(i.sign) + " " + std::to_string(i.bits) + " " +
           letter(i.overflow) + " | " + std::to_string(f.set) + " " + letter(f.sign) + " " +
           std::to_string(f.int_bits) + " " + std::to_string(f.frac_bits) + " " + std::to_string(f.shift_mode) + " " +
           std::to_string(f.shift) + " " + letter(f.overflow) + " " + letter(f.rounding) + " | " +
           std::to_string(s.rate_set) + " " + rate + " " + (s.rate_text ? s.rate_text : "-") + " " +
           letter(s.rate_unit) + " | " + (s.evfunc ? s.evfunc : "-");
}

TEST(DirectiveSpecs, TextsToSpecs) {
    // The second number of a fixed format is the fraction width: "fixedp 24 8" gives 24 - 8 = 16
    // integer bits. A fraction outside the total counts only with ec set: 16 20 becomes 1 and 15
    // bits, mode 1, shift 20 - 16 = 4, while 16 -3 becomes 16 and 0 bits, mode 2, shift 3. Widths
    // of 0 or 65 leave the format unset, yet the result is still 1. When a port repeats rate, the
    // last one wins.
    const SpecCase cases[] = {
        {"fixedP 16 8", false, 1, "0 0 0 | 0 - 0 - | 1 - 8 8 0 0 - - | 0 0 - - | -"},
        {"fixedP S 16:8 i", false, 1, "0 0 0 | 0 - 0 - | 1 s 8 8 0 0 i - | 0 0 - - | -"},
        {"fixedp 16 20", false, 1, "0 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"fixedp 16 20", true, 1, "0 0 0 | 0 - 0 - | 1 - 1 15 1 4 - - | 0 0 - - | -"},
        {"fixedp 16 -3", true, 1, "0 0 0 | 0 - 0 - | 1 - 16 0 2 3 - - | 0 0 - - | -"},
        {"fixedp 16 -3", false, 1, "0 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"fixedp u 24 8 s.r", false, 1, "0 0 0 | 0 - 0 - | 1 u 16 8 0 0 s r | 0 0 - - | -"},
        {"fixedp 24 8 .e", false, 1, "0 0 0 | 0 - 0 - | 1 - 16 8 0 0 - e | 0 0 - - | -"},
        {"fixedp 24 8 s.", false, 1, "0 0 0 | 0 - 0 - | 1 - 16 8 0 0 s - | 0 0 - - | -"},
        {"fixedp 24 8 x r", false, 1, "0 0 0 | 0 - 0 - | 1 - 16 8 0 0 - r | 0 0 - - | -"},
        {"fixedp 24 8_x", false, 1, "0 0 0 | 0 - 0 - | 1 - 16 8 0 0 - - | 0 0 - - | -"},
        {"fixedp 65 8", false, 1, "0 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"int 0", false, 1, "0 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"int 65", false, 1, "0 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"int u 12 s", false, 1, "0 0 0 | 1 u 12 s | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"INT 7 x", false, 1, "0 0 0 | 1 - 7 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"input varname=a rate=1:m", false, 1, "1 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 1 1 1 m | -"},
        {"output rate 5", false, 1, "1 1 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"inout evfunc", false, 1, "1 2 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"inout evfunc=chk r-turn", false, 1, "1 2 1 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | chk"},
        {"output fixedP 16:4 int 8 rate 2 m rate 3 a", false, 1,
         "1 1 0 | 1 - 8 - | 1 - 12 4 0 0 - - | 1 3 3 a | -"},
        {"input FIXEDP 16 4", false, 1, "1 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"module evfunc=f", false, 0, "0 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
        {"", false, 0, "0 0 0 | 0 - 0 - | 0 - 0 0 0 0 - - | 0 0 - - | -"},
    };
    DirectiveGraph dg;
    for (const SpecCase &c : cases) {
        // The reset comes before ec is set, so no option carries over from the previous row and
        // the row's own flag survives.
        sim_options_reset();
        sim_opt.ec = c.ec;
        int32_t d = dg.chain({c.text});
        DirectiveSpec spec;
        // EXPECT rather than ASSERT, so a failing row still reaches the release below and later
        // rows still run.
        EXPECT_EQ(sim_read_directive(dg.g, d, &spec), c.result) << c.text;
        // The spec's strings are read here, before the release.
        EXPECT_EQ(describe(spec), c.expected) << c.text << (c.ec ? " (-Ec)" : "");
        sim_directive_spec_release(&spec);
    }
}

TEST(DirectiveSpecs, FloatMuladdVarnamesAndModuleEvaluation) {
    DirectiveGraph dg;
    EXPECT_EQ(sim_directive_is_float(dg.g, dg.chain({"FLOAT"})), 1);
    // The keyword has to match as a whole word, though case does not matter.
    EXPECT_EQ(sim_directive_is_float(dg.g, dg.chain({"floats"})), 0);
    EXPECT_EQ(sim_directive_is_muladd_var(dg.g, dg.chain({"muladd_var x"})), 1);
    // This node has neither type nor text set, and the query must answer 0 for it.
    int32_t missing = cdfg_create_node(dg.g, INFO_DIRECTIVE);
    EXPECT_EQ(sim_directive_is_float(dg.g, missing), 0);

    // Only "a" and "b" count: the capitalised "Input" is not taken as a port, and the last
    // directive has no name after varname.
    int32_t chain = dg.chain({"input varname=a rate=1:m", "Input varname x", "output fixedP 8 4 varname b",
                              "inout varname"});
    EXPECT_EQ(sim_collect_port_varnames(dg.g, chain), 2);
    ASSERT_NE(sim_varname_table_find("a"), nullptr);
    // The entry records the directive node that named the variable, here the first of the chain.
    // The ASSERT above guards the dereference.
    EXPECT_EQ(sim_varname_table_find("a")->directive, chain);
    ASSERT_NE(sim_varname_table_find("b"), nullptr);
    EXPECT_EQ(sim_varname_table_find("x"), nullptr);
    // The table lives outside the graph, so it is emptied explicitly and leaves nothing for later
    // tests.
    sim_varname_table_free();
    EXPECT_EQ(sim_varname_table_count(), 0);

    // The name comes back as a string the caller must release with tk_free; without "=name" the
    // result is null.
    char *name = sim_module_evfunc_name("module evfunc=myeval");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "myeval");
    tk_free(name);
    EXPECT_EQ(sim_module_evfunc_name("module evfunc"), nullptr);
    // The match sits in the second node, so the search has to follow the chain; "unmodule" without
    // "float" is not enough.
    EXPECT_EQ(cdx_has_unmodule_float(dg.g, dg.chain({"module", "unmodule float"})), 1);
    EXPECT_EQ(cdx_has_unmodule_float(dg.g, dg.chain({"unmodule"})), 0);
}

} // namespace
