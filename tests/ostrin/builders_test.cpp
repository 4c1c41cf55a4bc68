// The builders of fixed-point calls and declarations, checked by the C that
// gastor writes for them in a real front-end graph.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "ostrin.h"
#include "testutil.h"

namespace {

using testutil::run;

// Checks the nodes that the ostrin builders create by saving the graph, letting gastor turn it
// into C and comparing the text; attributes that do not show in C are read from the nodes
// directly. The Graph class carries this path: it has tessel translate a small source, loads the
// result into a converter context, and offers lookups and constants as raw material. Its print
// functions put a node into main for one run and take it out again, so many cases can share a
// graph. Declarations are tested through variable records made by hand, whose formats and links
// the builders read and update. This source is the default design, and print_declaration relies on
// its statement x = 1.0.
const char kDesign[] = R"(struct S { double v[4]; double w; };
struct P { double x; double y; };
double x, y;
int i;
struct S s;
double arr[3][5];
extern double open[];
int main(void)
{
    x = 1.0;
    return 0;
}
)";

// A front-end graph of a small design, loaded into a context.
class Graph {
public:
    // The maximum width is fixed before anything is built, since it decides between int and long
    // long. A failure of tessel or of the load is only reported, so the tests then go on with
    // whatever graph there is.
    explicit Graph(const char *source = kDesign, int max_width = 32) {
        context.max_width = max_width;
        testutil::write_file(dir.file("a.c"), source);
        testutil::RunResult r = run(testutil::tool("tessel") + " -notitle -o a.cdfg a.c", dir.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(context.cdfg.load(dir.file("a.cdfg").c_str()), 0);
    }
    ~Graph() {
        if (context.cdfg.graph()) cdfg_free(context.cdfg.graph());
    }
    // Scans the node ids upward from 1 and returns the first match, or 0, which stands for no node
    // throughout. Names are not scoped: if two functions declare the same name, the one with the
    // lower id is found.
    int node_named(int kind, int attr, const char *name) {
        CdfgGraph *graph = context.cdfg.graph();
        for (int id = 1; id <= graph->last_id; ++id) {
            // Ids can have gaps, so the node's existence is tested before its kind is read.
            if (!cdfg_node(graph, id) || context.cdfg.kind(id) != kind) continue;
            const char *n = context.cdfg.get_string(id, attr);
            if (n && !std::strcmp(n, name)) return id;
        }
        return 0;
    }
    int decl(const char *name) { return node_named(CFG_DECLARE, CfgDecl_NAME, name); }
    // Every call creates a new reference node, so a test can use the same variable in several
    // calls without two parents sharing one node.
    int ref(const char *name) { return context.cdfg.new_variable_ref(decl(name), false); }
    // Text and integer value are set independently. A constant such as "0.75" leaves the value at
    // 0, so a builder that needs the number has to take it from the text.
    int constant(const char *text, int value = 0) {
        int c = context.cdfg.create_node(DFG_INPUT_CONST);
        context.cdfg.set_string(c, DfgInputCnst_STRVALUE, text);
        context.cdfg.set_int(c, DfgInputCnst_INTVALUE, value);
        return c;
    }
    // Puts the expression as a statement of its own in front of main's
    // return and gives back the line gastor writes for it.
    std::string print(int expression) {
        CdfgAccess &g = context.cdfg;
        int main_fn = node_named(CFG_FUNCTION, CfgFunc_NAME, "main");
        int ret = node_named(CFG_RETURN, 0, "");
        // Walks main's top-level statements and keeps the last return found, which replaces the
        // graph-wide lookup above; with several functions that lookup could hit another function's
        // return.
        for (int s = g.get_node(main_fn, CfgFunc_STARTCFG); s; s = g.next(s))
            if (g.kind(s) == CFG_RETURN) ret = s;
        int statement = g.new_datapath(expression);
        g.insert_before(main_fn, CfgFunc_STARTCFG, ret, statement);
        // The running number gives each print its own files, so a case cannot read the output of
        // an earlier one.
        std::string out = dir.file("out" + std::to_string(++printed_) + ".cdfg");
        EXPECT_EQ(g.save(out.c_str()), 0);
        std::string c_file = out + ".c";
        testutil::RunResult r = run(testutil::tool("gastor") + " -notitle " + out + " " + c_file, dir.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // Take the statement out again so each case prints alone.
        if (g.get_node(main_fn, CfgFunc_STARTCFG) == statement)
            g.set_child(main_fn, CfgFunc_STARTCFG, ret);
        else
            g.link(g.prev(statement), ret);
        std::istringstream text(testutil::read_file(c_file));
        std::string line, last;
        while (std::getline(text, line)) {
            // The statement was inserted directly before the return, so its text is the line read
            // just before "return 0". This needs a main that ends with that return and a statement
            // that gastor keeps on one line.
            if (line.find("return 0") != std::string::npos) return squeeze(last);
            last = line;
        }
        return "";
    }
    // The C declaration gastor writes for a declaration node put among main's locals.
    std::string print_declaration(int declaration) {
        CdfgAccess &g = context.cdfg;
        int main_fn = node_named(CFG_FUNCTION, CfgFunc_NAME, "main");
        int def = g.create_node(CFG_DECLARE_DEF);
        g.set_child(def, CfgDeclDef_DECL, declaration);
        int first = g.get_node(main_fn, CfgFunc_STARTCFG);
        // The definition becomes the head of main's chain and the former first statement is linked
        // behind it. The order matters: first was fetched before the head was replaced, or the
        // rest of main would be lost.
        g.set_child(main_fn, CfgFunc_STARTCFG, def);
        g.link(def, first);
        std::string out = dir.file("decl" + std::to_string(++printed_) + ".cdfg");
        EXPECT_EQ(g.save(out.c_str()), 0);
        // Makes the former first statement the head again, so the next case does not print this
        // declaration too.
        g.set_child(main_fn, CfgFunc_STARTCFG, first);
        std::string c_file = out + ".c";
        testutil::RunResult r = run(testutil::tool("gastor") + " -notitle " + out + " " + c_file, dir.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::string text = testutil::read_file(c_file);
        size_t at = text.find("int main");
        size_t open = text.find('{', at);
        // The wanted text lies between main's opening brace and the statement x = 1. If main or
        // that statement is not found, the whole C file is returned, which makes the failed
        // comparison show what gastor wrote.
        size_t end = text.find("x = 1", open);
        return at == std::string::npos || end == std::string::npos ? text : trim(text.substr(open + 1, end - open - 1));
    }
    // gastor spaces its tokens its own way; the cases compare without blanks.
    static std::string squeeze(const std::string &s) {
        std::string out;
        // Only blanks and tabs go; line breaks stay. Words run together as well, so an expected
        // text that is not squeezed itself must be written like "doubley2;".
        for (char ch : s)
            if (ch != ' ' && ch != '\t') out += ch;
        return out;
    }
    static std::string trim(const std::string &s) {
        size_t a = s.find_first_not_of(" \t\n"), b = s.find_last_not_of(" \t\n");
        // A text of nothing but white space gives an empty string; without this test the substr
        // call would start past the end and throw.
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }

    testutil::ScratchDir dir;
    AnsiConverter context;

private:
    int printed_ = 0;
};

// The integer bits include the sign bit, so fixed(1, 4, 12) is a signed number of 16 bits.
// Overflow 0 wraps and 1 saturates; rounding 0 cuts toward zero, 1 prints as __FIX_RND_CONV and 2
// as __FIX_RND.
FixedFormat fixed(int isSigned, int integer_bits, int fraction_bits, int overflow = 0, int rounding = 0) {
    FixedFormat f;
    f.kind = FIX_KIND_FIXED;
    f.isSigned = isSigned != 0;
    f.integer_bits = integer_bits;
    f.fraction_bits = fraction_bits;
    f.overflow = overflow;
    f.rounding = rounding;
    return f;
}

// An integer format has no fraction bits, but it keeps both modes, which matter when it is the
// target of a conversion.
FixedFormat integer(int isSigned, int bits, int overflow = 0, int rounding = 0) {
    FixedFormat f = fixed(isSigned, bits, 0, overflow, rounding);
    f.kind = FIX_KIND_INTEGER;
    return f;
}

TEST(OstrinCallBuilders, PrintedCalls) {
    Graph g;
    AnsiConverter &c = g.context;
    const FixedFormat s16_12_sat_even = fixed(1, 4, 12, 1, 1);
    const FixedFormat u8_4_wrap_away = fixed(0, 4, 4, 0, 2);
    // As the target of a fixed-point value this format prints __FIX_TRN_ZERO despite its rounding
    // mode 2; from an integer source the mode survives as __FIX_RND. In arithmetic a single
    // fixed-point operand is enough for the cut.
    const FixedFormat int8_away = integer(1, 8, 0, 2);
    // Serves only as a source, and a source prints just sign, width and fraction bits, so its
    // saturation and rounding must not appear in any expected text.
    const FixedFormat int16_even_sat = integer(1, 16, 1, 1);
    // The calls are built while the table is initialised, so all of them exist in the graph before
    // the first one is printed.
    struct Case {
        int call;
        const char *text;
    } cases[] = {
        {ansi_call_syn_ftoi(c, g.ref("x"), 12, 0), "__syn_ftoi(x, 12, __FIX_TRN_ZERO);"},
        // Rounding before overflow; the integer bits alone.
        {ansi_call_syn_ftoi2(c, g.ref("x"), 4, 12, 1, 1), "__syn_ftoi2(x, 4, 12, __FIX_RND_CONV, __FIX_SAT);"},
        {ansi_call_syn_ftoi2(c, g.ref("x"), 3, 5, 0, 2), "__syn_ftoi2(x, 3, 5, __FIX_RND, __FIX_WRAP);"},
        {ansi_call_syn_itof(c, g.ref("x"), 12), "__syn_itof(x, 12);"},
        // Overflow before rounding; the width is integer plus fraction bits.
        {ansi_call_fix_set(c, g.ref("x"), false, s16_12_sat_even, u8_4_wrap_away),
         "fix_set(x, __FIX_SIGNED, 16, 12, __FIX_UNSIGNED, 8, 4, __FIX_WRAP, __FIX_RND);"},
        {ansi_call_fix_set(c, g.ref("x"), true, u8_4_wrap_away, s16_12_sat_even),
         "fix_minus(x, __FIX_UNSIGNED, 8, 4, __FIX_SIGNED, 16, 12, __FIX_SAT, __FIX_RND_CONV);"},
        // Into an integer from a fixed-point value: cut toward zero.
        {ansi_call_fix_set(c, g.ref("x"), false, s16_12_sat_even, int8_away),
         "fix_set(x, __FIX_SIGNED, 16, 12, __FIX_SIGNED, 8, 0, __FIX_WRAP, __FIX_TRN_ZERO);"},
        {ansi_call_fix_set(c, g.ref("i"), false, int16_even_sat, int8_away),
         "fix_set(i, __FIX_SIGNED, 16, 0, __FIX_SIGNED, 8, 0, __FIX_WRAP, __FIX_RND);"},
        {ansi_call_fix_arith(c, CALC_Add, g.ref("i"), int16_even_sat, g.ref("x"), s16_12_sat_even, int8_away),
         "fix_add(i, __FIX_SIGNED, 16, 0, x, __FIX_SIGNED, 16, 12, __FIX_SIGNED, 8, 0, __FIX_WRAP, "
         "__FIX_TRN_ZERO);"},
        {ansi_call_fix_arith(c, CALC_Mul, g.ref("i"), int16_even_sat, g.ref("x"), s16_12_sat_even, u8_4_wrap_away),
         "fix_mul(i, __FIX_SIGNED, 16, 0, x, __FIX_SIGNED, 16, 12, __FIX_UNSIGNED, 8, 4, __FIX_WRAP, __FIX_RND);"},
        {ansi_call_fix_arith(c, CALC_Sub, g.ref("x"), s16_12_sat_even, g.constant("192", 192), s16_12_sat_even,
                             s16_12_sat_even),
         "fix_sub(x, __FIX_SIGNED, 16, 12, 192, __FIX_SIGNED, 16, 12, __FIX_SIGNED, 16, 12, __FIX_SAT, "
         "__FIX_RND_CONV);"},
        {ansi_call_fix_arith(c, CALC_Div, g.ref("x"), s16_12_sat_even, g.ref("y"), u8_4_wrap_away, s16_12_sat_even),
         "fix_div(x, __FIX_SIGNED, 16, 12, y, __FIX_UNSIGNED, 8, 4, __FIX_SIGNED, 16, 12, __FIX_SAT, "
         "__FIX_RND_CONV);"},
        {ansi_call_fix_compare(c, CALC_Les, g.ref("x"), s16_12_sat_even, g.ref("y"), u8_4_wrap_away),
         "fix_les(x, __FIX_SIGNED, 16, 12, y, __FIX_UNSIGNED, 8, 4);"},
        {ansi_call_fix_compare(c, CALC_NotEq, g.ref("x"), s16_12_sat_even, g.ref("y"), u8_4_wrap_away),
         "fix_neq(x, __FIX_SIGNED, 16, 12, y, __FIX_UNSIGNED, 8, 4);"},
        {ansi_call_fix_compare(c, CALC_GreEq, g.ref("x"), s16_12_sat_even, g.ref("y"), u8_4_wrap_away),
         "fix_geq(x, __FIX_SIGNED, 16, 12, y, __FIX_UNSIGNED, 8, 4);"},
        {ansi_call_fix_cond(c, g.ref("i"), g.ref("x"), s16_12_sat_even, g.ref("y"), u8_4_wrap_away, int8_away),
         "fix_cond(i, x, __FIX_SIGNED, 16, 12, y, __FIX_UNSIGNED, 8, 4, __FIX_SIGNED, 8, 0, __FIX_WRAP, "
         "__FIX_TRN_ZERO);"},
    };
    for (const Case &k : cases) {
        // Stops at a call that was not built, because print would otherwise insert node 0 into
        // main.
        ASSERT_NE(k.call, 0) << k.text;
        EXPECT_EQ(g.print(k.call), Graph::squeeze(k.text));
    }
}

TEST(OstrinCallBuilders, ArgumentCounts) {
    Graph g;
    AnsiConverter &c = g.context;
    FixedFormat f = fixed(1, 4, 12);
    // Counts by following the argument chain from its head, independently of what gastor prints.
    auto count = [&](int call) {
        int n = 0;
        for (int a = c.cdfg.get_node(call, DfgFuncCall_ARGLIST); a; a = c.cdfg.next(a)) ++n;
        return n;
    };
    EXPECT_EQ(count(ansi_call_syn_ftoi(c, g.ref("x"), 1, 0)), 3);
    EXPECT_EQ(count(ansi_call_syn_ftoi2(c, g.ref("x"), 1, 1, 0, 0)), 5);
    EXPECT_EQ(count(ansi_call_syn_itof(c, g.ref("x"), 1)), 2);
    // One value, three words for the source format, three for the target and two modes make 9.
    EXPECT_EQ(count(ansi_call_fix_set(c, g.ref("x"), false, f, f)), 9);
    // Two operands with three format words each are 8, and the target's three words and two modes
    // bring it to 13. A comparison has no target and stops at 8, while fix_cond adds its condition
    // for 14.
    EXPECT_EQ(count(ansi_call_fix_arith(c, CALC_Mul, g.ref("x"), f, g.ref("y"), f, f)), 13);
    EXPECT_EQ(count(ansi_call_fix_compare(c, CALC_Eq, g.ref("x"), f, g.ref("y"), f)), 8);
    EXPECT_EQ(count(ansi_call_fix_cond(c, g.ref("i"), g.ref("x"), f, g.ref("y"), f, f)), 14);
    // The call's own attributes.
    int call = ansi_call_syn_itof(c, g.ref("x"), 1);
    EXPECT_EQ(c.cdfg.get_int(call, DfgFuncCall_FUNC_RETTYPE), DECL_VALTYPE_VOID);
    // The first argument's previous link leads back to the call, so code that walks backward from
    // an argument arrives at its owner.
    EXPECT_EQ(c.cdfg.prev(c.cdfg.get_node(call, DfgFuncCall_ARGLIST)), call);
}

TEST(OstrinCallBuilders, OperandCopies) {
    Graph g;
    AnsiConverter &c = g.context;
    CdfgAccess &a = c.cdfg;
    // s.v[i]: a struct reference with an indexed member.
    auto member_ref = [&](int index) {
        int s = g.ref("s");
        int v = a.create_node(DFG_INPUT_VAR);
        a.set_string(v, DfgPort_NAME, "v");
        int dim = a.create_node(DFG_DIMENSION);
        int edge = a.new_precedence_edge(index);
        a.set_child(dim, DfgDim_NODE, edge);
        a.set_child(v, DfgPort_DIMNODE, dim);
        a.set_int(v, DfgPort_DIMCNT, 1);
        a.link_member(s, v);
        return s;
    };
    int original = member_ref(g.ref("i"));
    std::vector<int> created;
    int outer = 0, inner = 0;
    // The copy comes back as two ends: outer is the new reference to s and inner the new reference
    // to v. For a chain of members a caller needs both, one to attach the operand and one to reach
    // its last member.
    ASSERT_EQ(be_copy_operand(c, original, &created, &outer, &inner), 0);
    EXPECT_NE(outer, original);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(a.get_node(outer, DfgPort_STRSON), inner);
    EXPECT_EQ(a.get_node(inner, DfgPort_STRPARENT), outer);
    // The nodes of the reference are copied, but the declaration is not: the copy still points at
    // the design's own s.
    EXPECT_EQ(a.get_node(outer, DfgPort_DECL), g.decl("s"));
    // Two references, the index reference, its edge and the dimension.
    EXPECT_EQ(created.size(), 5u);
    // The call is built from the original operand, and the printed text shows that member and
    // index come through complete.
    EXPECT_EQ(g.print(ansi_call_syn_itof(c, original, 3)), "__syn_itof(s.v[i],3);");
    // An index computed in place (i + 1) is copied whole; an operation as
    // the operand itself is not copied.
    int sum = a.create_node(DFG_OPERATION);
    a.set_int(sum, DfgOpe_TYPE, CALC_Add);
    a.set_child(sum, DfgOpe_LEFT, a.new_precedence_edge(g.ref("i")));
    a.set_child(sum, DfgOpe_RIGHT, a.new_precedence_edge(g.constant("1", 1)));
    // The extra parentheses are part of gastor's text for an operation used as an index.
    EXPECT_EQ(g.print(ansi_call_syn_itof(c, member_ref(sum), 3)), "__syn_itof(s.v[(i+1)],3);");
    // A refused operand returns -1. The list of created nodes is optional, so null is passed for
    // it here.
    EXPECT_EQ(be_copy_operand(c, sum, nullptr, &outer, &inner), -1);
    EXPECT_EQ(g.print(ansi_call_syn_itof(c, member_ref(g.constant("2", 2)), 3)), "__syn_itof(s.v[2],3);");
}

TEST(OstrinCallBuilders, QuantizedConstants) {
    // Both widths are run because the suffix depends on the context's maximum and not on the
    // format: 0.75 times 2^8 is 192, written as "192" at 32 and as "192LL" at 64, though the
    // format has just 12 bits.
    for (int width : {32, 64}) {
        Graph g(kDesign, width);
        AnsiConverter &c = g.context;
        int k = g.constant("0.75");
        int q = ansi_quantized_constant(c, k, fixed(1, 4, 8, 0, 0));
        EXPECT_NE(q, k);
        EXPECT_STREQ(c.cdfg.get_string(q, DfgInputCnst_STRVALUE), width == 32 ? "192" : "192LL");
        EXPECT_EQ(c.cdfg.get_int(q, DfgInputCnst_INTVALUE), 192);
        // The result is a new node, and the source constant must keep its text, since it may still
        // be used with another format.
        EXPECT_STREQ(c.cdfg.get_string(k, DfgInputCnst_STRVALUE), "0.75");
        // Not of fixed-point kind: the constant itself.
        EXPECT_EQ(ansi_quantized_constant(c, k, integer(1, 8)), k);
    }
    Graph wide(kDesign, 64);
    // -0.5 times 2^40 is -549755813888, which no 32-bit integer holds. The text carries the full
    // number and INTVALUE reads 0, so for such constants the text is the one to use.
    int q = ansi_quantized_constant(wide.context, wide.constant("-0.5"), fixed(1, 1, 40, 0, 0));
    EXPECT_STREQ(wide.context.cdfg.get_string(q, DfgInputCnst_STRVALUE), "-549755813888LL");
    EXPECT_EQ(wide.context.cdfg.get_int(q, DfgInputCnst_INTVALUE), 0);
    // A float literal is the float nearest its text: 0.2f is 13421773/2^26
    // exactly, while the double 0.2 truncates one step lower.
    Graph steps;
    // 0.2 times 2^26 is 13421772.8, which rounding mode 0 cuts to 13421772. The f suffix counts in
    // either case of the letter.
    for (auto [text, want] : {std::pair{"0.2f", "13421773"}, {"0.2F", "13421773"}, {"0.2", "13421772"}}) {
        q = ansi_quantized_constant(steps.context, steps.constant(text), fixed(1, 2, 26, 0, 0));
        EXPECT_STREQ(steps.context.cdfg.get_string(q, DfgInputCnst_STRVALUE), want) << text;
    }
    // Out of its format: clamped, with a warning.
    Graph narrow;
    testing::internal::CaptureStdout();
    // The format has 1 integer bit with the sign in it, so it ends just below 1. 4.0 would need 4
    // times 2^31 and is held at 2^31 - 1 = 2147483647, even though the overflow mode is 0, wrap.
    q = ansi_quantized_constant(narrow.context, narrow.constant("4.0"), fixed(1, 1, 31));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(narrow.context.cdfg.get_string(q, DfgInputCnst_STRVALUE), "2147483647");
    EXPECT_NE(out.find("warning: constant '4.0'"), std::string::npos) << out;
}

} // namespace

namespace {

// A record of its own for a declaration of the design.
ProfileVariable *record_for(AnsiConverter &c, int declaration, const FixedFormat &format) {
    // The context creates the record, so the tests do not delete it. The record points at the
    // declaration but is not set as the declaration's user; tests that need that link attach it
    // themselves.
    ProfileVariable *v = c.new_variable();
    v->name = c.cdfg.get_string(declaration, CfgDecl_NAME);
    v->declaration = declaration;
    v->format = format;
    return v;
}

TEST(OstrinDeclarations, IntegerTypeFollowsMax) {
    // The format has 16 bits in all three cases, so the change at 33 shows that the type follows
    // the context's maximum and not the variable's own width.
    struct Case {
        int max_width;
        const char *text;
    } cases[] = {
        {32, "int x_c_; // brivan fixedP S 16:12 s.e"},
        {33, "long long x_c_; // brivan fixedP S 16:12 s.e"},
        {64, "long long x_c_; // brivan fixedP S 16:12 s.e"},
    };
    for (const Case &k : cases) {
        // Each case loads its own graph, as the maximum is given at construction and x should have
        // no earlier conversion.
        Graph g(kDesign, k.max_width);
        ProfileVariable *v = record_for(g.context, g.decl("x"), fixed(1, 4, 12, 1, 1));
        int n = ansi_make_fixed_declaration(g.context, v, "x_c_", false);
        ASSERT_NE(n, 0);
        // Making the declaration also stores it in the record; later steps find the converted
        // variable there.
        EXPECT_EQ(v->converted_declaration, n);
        EXPECT_EQ(Graph::squeeze(g.print_declaration(n)), Graph::squeeze(k.text)) << k.max_width;
    }
}

TEST(OstrinDeclarations, ShapesAndTexts) {
    Graph g;
    AnsiConverter &c = g.context;
    // Rounding mode 3 has no letter; an integer format prints as int.
    ProfileVariable *x = record_for(c, g.decl("x"), fixed(0, 2, 6, 0, 3));
    // A null name keeps the declaration's own name, here x.
    EXPECT_EQ(Graph::squeeze(g.print_declaration(ansi_make_fixed_declaration(c, x, nullptr, false))),
              Graph::squeeze("int x; // brivan fixedP U 8:6 i."));
    ProfileVariable *i = record_for(c, g.decl("i"), integer(0, 8));
    EXPECT_EQ(Graph::squeeze(g.print_declaration(ansi_make_fixed_declaration(c, i, "i_c_", false))),
              Graph::squeeze("int i_c_; // brivan int U 8"));
    // Dimensions are copied as constants; an open bound stays open.
    ProfileVariable *arr = record_for(c, g.decl("arr"), fixed(1, 4, 12));
    EXPECT_EQ(Graph::squeeze(g.print_declaration(ansi_make_fixed_declaration(c, arr, "arr_c_", false))),
              Graph::squeeze("int arr_c_[3][5]; // brivan fixedP S 16:12 i.t"));
    ProfileVariable *open = record_for(c, g.decl("open"), fixed(1, 4, 12));
    int o = ansi_make_fixed_declaration(c, open, "open_c_", false);
    int dim = c.cdfg.get_node(o, CfgDecl_DIMNODE);
    // The open bound must still leave a dimension node, or the variable would lose its array
    // shape; the node just has count 0 and no size below it.
    ASSERT_NE(dim, 0);
    EXPECT_EQ(c.cdfg.get_int(dim, DfgDim_CNT), 0);
    EXPECT_EQ(c.cdfg.get_node(dim, DfgDim_NODE), 0);
    // A temporary takes the converted declaration's type, no directive.
    int converted = x->converted_declaration;
    int t = ansi_make_temp_declaration(c, x, "__brivan_temp_000000_c_");
    EXPECT_EQ(Graph::squeeze(g.print_declaration(t)), "int__brivan_temp_000000_c_;");
    EXPECT_EQ(x->converted_declaration, converted);
    // A copy of an unconverted declaration keeps its own type.
    EXPECT_EQ(Graph::squeeze(g.print_declaration(ansi_copy_declaration(c, g.decl("y"), "y2"))), "doubley2;");
}

TEST(OstrinDeclarations, StructMembersGetTheirOwnCopies) {
    Graph g;
    AnsiConverter &c = g.context;
    CdfgAccess &a = c.cdfg;
    int s = g.decl("s");
    ProfileVariable *sv = record_for(c, s, FixedFormat{2, 0, 0, false, 0, 0, nullptr});
    // Only w gets a member record. The array v has none, so the struct is converted with one
    // member described and one not.
    ProfileVariable *w = c.new_variable();
    w->name = "w";
    w->parent = sv;
    w->format = fixed(1, 4, 12);
    sv->members["w"] = w;
    // Two declarations are made from the same record to show that each receives a struct copy of
    // its own; sharing one would let a change for s_c_ show up in s2_c_.
    int n1 = ansi_make_fixed_declaration(c, sv, "s_c_", false);
    int n2 = ansi_make_fixed_declaration(c, sv, "s2_c_", false);
    int copy1 = a.get_node(n1, CfgDecl_STRUCTNODE), copy2 = a.get_node(n2, CfgDecl_STRUCTNODE);
    ASSERT_TRUE(copy1 && copy2);
    EXPECT_NE(copy1, copy2);
    // Beside its copy the new declaration keeps a link to the original struct definition, from
    // which the copy can be traced.
    EXPECT_EQ(a.get_node(n1, CfgDecl_STRUCTORGNODE), a.struct_of_declaration(s));
    // The struct declares v first and w second, so w is the node after the head of the member
    // list.
    int w1 = a.next(a.get_node(copy1, CfgStruct_MEMBER));
    int w2 = a.next(a.get_node(copy2, CfgStruct_MEMBER));
    EXPECT_STREQ(a.get_string(w1, CfgDecl_NAME), "w");
    EXPECT_NE(w1, w2);
    // Each copy's member carries the record once attached.
    sv->converted_declaration = n1;
    // The second declaration replaced the first in the record, so the line above sets n1 again;
    // attaching follows the record's converted declaration down to its members.
    ansi_attach_records(c, sv, RecordSide::converted);
    EXPECT_EQ(a.user(n1), sv);
    EXPECT_EQ(a.user(w1), w);
    EXPECT_EQ(w->converted_declaration, w1);
    // Attaching to a given declaration sets the users of its members but leaves the record's own
    // links as they are: w still names w1 as its converted declaration.
    ansi_attach_records_to_declaration(c, n2, sv);
    EXPECT_EQ(a.user(w2), w);
    EXPECT_EQ(w->converted_declaration, w1);
    // A parameter declared as an array is linked, its members are not.
    sv->parameter_index = 0;
    // With a parameter index and a dimension count the record now describes an array parameter.
    // Clearing the user of w1 first makes it visible whether the second attachment goes down to
    // the members.
    a.set_int(n1, CfgDecl_DIMCNT, 2);
    a.set_user(w1, nullptr);
    ansi_attach_records(c, sv, RecordSide::converted);
    EXPECT_EQ(a.user(w1), nullptr);
}

TEST(OstrinDeclarations, FunctionHeads) {
    const char source[] = R"(struct P { double x; };
double f(double v) { return v; }
void g(double v) { v = v + 1.0; }
struct P h(double v) { struct P r; r.x = v; return r; }
int main(void)
{
    return 0;
}
)";
    // Runs once at the limit of int and once above it, because the return type follows the same
    // maximum as the variables.
    for (int max_width : {32, 40}) {
        Graph gr(source, max_width);
        AnsiConverter &c = gr.context;
        CdfgAccess &a = c.cdfg;
        auto function = [&](const char *name, bool with_return) {
            ProfileFunction *p = c.new_function(c.new_file("a.c"), name);
            p->functionNode = gr.node_named(CFG_FUNCTION, CfgFunc_NAME, name);
            // The mere presence of a return record decides between a value and void; its format is
            // left at the default.
            if (with_return) p->return_value = c.new_variable();
            return p;
        };
        ProfileFunction *f = function("f", true);
        int hf = ansi_make_function_head(c, f);
        EXPECT_EQ(f->converted_definition, hf);
        EXPECT_EQ(a.get_int(hf, CfgFunc_RETTYPE), max_width > 32 ? DECL_VALTYPE_LONGLONG : DECL_VALTYPE_INT);
        // The head starts without parameters although f takes v, so whoever builds the converted
        // function has to add them.
        EXPECT_EQ(a.get_node(hf, CfgFunc_ARGLIST), 0);
        // The variable that holds the result takes the function's name and the return type of the
        // head, so it has to be made after the head.
        int r = ansi_make_return_declaration(c, hf);
        EXPECT_STREQ(a.get_string(r, CfgDecl_NAME), "f");
        EXPECT_EQ(a.get_int(r, CfgDecl_KIND), DECL_VAR);
        EXPECT_EQ(a.get_int(r, CfgDecl_VALTYPE), a.get_int(hf, CfgFunc_RETTYPE));
        // No return record: void.
        EXPECT_EQ(a.get_int(ansi_make_function_head(c, function("g", false)), CfgFunc_RETTYPE), DECL_VALTYPE_VOID);
        // A struct return keeps its struct.
        ProfileFunction *h = function("h", true);
        int hh = ansi_make_function_head(c, h);
        EXPECT_EQ(a.get_int(hh, CfgFunc_RETTYPE), DECL_VALTYPE_STRUCT);
        // The head refers to the original function's return declaration and does not copy it; only
        // the declaration made from the head is new.
        EXPECT_EQ(a.get_node(hh, CfgFunc_RETDECL), a.get_node(h->functionNode, CfgFunc_RETDECL));
        int rh = ansi_make_return_declaration(c, hh);
        EXPECT_NE(a.get_node(rh, CfgDecl_STRUCTNODE), 0);
    }
}

} // namespace

namespace {

TEST(OstrinReferences, Helpers) {
    const char source[] = R"(struct In { double re; };
struct S { struct In in; };
double f(double a[8], double *q)
{
    double b[8];
    struct S s;
    s.in.re = a[2] + b[1] + *q;
    return s.in.re;
}
int main(void)
{
    return 0;
}
)";
    Graph g(source);
    AnsiConverter &c = g.context;
    CdfgAccess &a = c.cdfg;
    // Element 7 of a 3 by 4 array is [1][3].
    std::vector<int> created;
    // Four elements to a row put element 7 at 7 / 4 = 1 and 7 % 4 = 3, with the leftmost index
    // first in the chain of dimensions.
    int dim = ansi_make_element_index(c, {3, 4}, 7, &created);
    ASSERT_NE(dim, 0);
    EXPECT_EQ(a.get_int(a.skip_precedence(a.get_node(dim, DfgDim_NODE)), DfgInputCnst_INTVALUE), 1);
    EXPECT_EQ(a.get_int(a.skip_precedence(a.get_node(a.next(dim), DfgDim_NODE)), DfgInputCnst_INTVALUE), 3);
    // Each of the two dimensions needs a dimension node, a precedence edge and a constant, which
    // makes six.
    EXPECT_EQ(created.size(), 6u);
    // Without dimensions there is nothing to index and the result is 0; the list of created nodes
    // may be null.
    EXPECT_EQ(ansi_make_element_index(c, {}, 0, nullptr), 0);
    std::vector<int> sizes;
    EXPECT_EQ(ansi_dimension_sizes(c, g.decl("b"), sizes), 8);
    EXPECT_EQ(sizes, std::vector<int>{8});

    // An array parameter is a pointer; its element is not; a local array is an array.
    ProfileVariable *pa = c.new_variable();
    pa->parameter_index = 0;
    // The record with its parameter index is what marks a as a parameter; the helper reaches it
    // through the declaration's user. q needs no record, as its declaration is already a pointer.
    a.set_user(g.decl("a"), pa);
    int ra = g.ref("a");
    EXPECT_TRUE(ansi_is_pointer_value(c, ra));
    int element = g.ref("a");
    // The index alone turns the pointer into a plain element: the same variable gives true without
    // a dimension and false with one.
    a.set_child(element, DfgPort_DIMNODE, ansi_make_element_index(c, {8}, 2, nullptr));
    a.set_int(element, DfgPort_DIMCNT, 1);
    EXPECT_FALSE(ansi_is_pointer_value(c, element));
    EXPECT_FALSE(ansi_is_pointer_value(c, g.ref("b")));
    EXPECT_TRUE(ansi_is_array_value(c, g.ref("b")));
    EXPECT_TRUE(ansi_is_pointer_value(c, g.ref("q")));

    // s.in.re: the base name comes from the declaration.
    int s = g.ref("s");
    int in = a.create_node(DFG_INPUT_VAR), re = a.create_node(DFG_INPUT_VAR);
    a.set_string(in, DfgPort_NAME, "in");
    a.set_string(re, DfgPort_NAME, "re");
    a.link_member(s, in);
    a.link_member(in, re);
    // The reference gets a different name on purpose, so the path can only read "s.in.re" if its
    // first part comes from the declaration.
    a.set_string(s, DfgPort_NAME, "renamed_c_");
    std::string path;
    EXPECT_STREQ(ansi_member_path(c, s, path), "s.in.re");

    // Loop counters: the newest free one first, else a new one numbered on.
    ProfileFunction *fn = c.new_function(c.new_file("a.c"), "f");
    fn->functionNode = g.node_named(CFG_FUNCTION, CfgFunc_NAME, "f");
    // With nothing free, both calls make new counters, numbered from 0, so the second is "$i_01".
    int i0 = ansi_loop_index_variable(c, fn), i1 = ansi_loop_index_variable(c, fn);
    EXPECT_STREQ(a.get_string(i1, CfgDecl_NAME), "$i_01");
    // Returns all counters to the free list. They are then handed out from the newest back, i1
    // before i0, and the declarations are used again instead of growing in number.
    cda_reset_loop_counters(fn->free_loop_index_declarations, fn->loop_index_declarations);
    EXPECT_EQ(ansi_loop_index_variable(c, fn), i1);
    EXPECT_EQ(ansi_loop_index_variable(c, fn), i0);
    ansi_loop_index_variable(c, fn);
    // Both old counters are in use again by now, so the call before made the third and this one
    // makes the fourth, "$i_03".
    int i3 = ansi_loop_index_variable(c, fn);
    EXPECT_STREQ(a.get_string(i3, CfgDecl_NAME), "$i_03");

    // Never run: only a block counted 0.
    c.blockCounts[5] = 0;
    c.blockCounts[6] = 3;
    EXPECT_TRUE(ansi_block_never_ran(c, 5));
    EXPECT_FALSE(ansi_block_never_ran(c, 6));
    // Block 7 has no entry. An unknown count must not be taken as zero, or code that simply was
    // not counted would be treated as never run.
    EXPECT_FALSE(ansi_block_never_ran(c, 7));
}

} // namespace

namespace {

TEST(OstrinDeclarations, DirectiveModesOverrideTheRecord) {
    const char source[] = R"(double a; //brivan fixedP S 16:12 s.r
double b; //brivan fixedp 16 12 x.e
double c;
double d; //brivan int s 8 s
int main(void)
{
    return 0;
}
)";
    Graph g(source);
    AnsiConverter &c = g.context;
    // The expected texts carry the record's widths, 2 + 8 = 10 with 8 fraction bits, although the
    // directives say 16:12 or 8. Only the modes are taken from the source: b's x leaves overflow
    // at the record's 0 while e sets rounding 1, and d states overflow alone.
    struct Case {
        const char *name, *text;
        int overflow, rounding;
    } cases[] = {
        {"a", "fixedP S 10:8 s.r", 1, 2},
        {"b", "fixedP S 10:8 i.e", 0, 1},
        {"c", "fixedP S 10:8 i.t", 0, 0},
        {"d", "fixedP S 10:8 s.t", 1, 0},
    };
    for (const Case &k : cases) {
        ProfileVariable *v = record_for(c, g.decl(k.name), fixed(1, 2, 8, 0, 0));
        // The call also changes the record's format, so calls for the variable must be built after
        // its declaration to carry the directive's modes.
        int n = ansi_make_fixed_declaration(c, v, nullptr, false);
        int directive = c.cdfg.get_node(n, CfgDecl_DIRECTIVE);
        // The stored text leaves out the word brivan; the directive's type attribute carries that
        // part.
        EXPECT_STREQ(c.cdfg.get_string(directive, DfgDirective_STR), k.text) << k.name;
        EXPECT_EQ(c.cdfg.get_int(directive, DfgDirective_TYPE), CDFG_DIRE_BRIVAN);
        EXPECT_EQ(v->format.overflow, k.overflow) << k.name;
        EXPECT_EQ(v->format.rounding, k.rounding) << k.name;
        // The calls built afterwards for the variable carry the same modes.
        EXPECT_EQ(Graph::squeeze(g.print(ansi_call_syn_ftoi2(c, g.ref(k.name), 2, 8, v->format.overflow,
                                                             v->format.rounding))),
                  Graph::squeeze(std::string("__syn_ftoi2(") + k.name + ", 2, 8, " +
                                 (k.rounding == 2 ? "__FIX_RND" : k.rounding == 1 ? "__FIX_RND_CONV" : "__FIX_TRN_ZERO") +
                                 ", " + (k.overflow ? "__FIX_SAT" : "__FIX_WRAP") + ");"));
    }
}

} // namespace
