// The declared-name set, declarations made from a type, and the names of
// the five families of temporaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdfg_temps.h"
#include "graph_text.h"

namespace {

using graphtext::Graph;
using graphtext::lines;

// Leaves the process-wide settings as a test found them.
struct Settings {
    // A destructor does the clean-up because a failed ASSERT leaves the test body early. The
    // families' counters are not put back here, so the number a test gets depends on which tests
    // ran before it in the same process.
    ~Settings() {
        cdx_tmp_prefix = nullptr;
        cdx_cast_prefix = nullptr;
        cdx_set_decl_scope(0);
        cdx_free_names();
    }
};

// A missing name comes back as an empty string, so a comparison then fails with a readable message
// instead of building a std::string from a null pointer.
std::string name_of(CdfgGraph *g, int32_t decl) {
    const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
    return name ? name : "";
}

// With a form ending in %.6d, n = 7 gives a tail of 000007. A result longer than 63 characters
// would be cut to fit the buffer.
std::string numbered(const char *form, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, form, n);
    return buffer;
}

// Every kind of place a name can be declared, and places that declare none.
const char kDesign[] = R"(
1 CFG_ROOT CfgRoot_ELEMENT=#2
2 CFG_FILEINFO p=1 n=3 CfgFileinfo_NAME="a.c" CfgFileinfo_ELEMENT=#10
3 CFG_FILEINFO p=2 CfgFileinfo_NAME="b.c" CfgFileinfo_ELEMENT=#80
10 CFG_DECLARE_DEF p=2 n=12 CfgDeclDef_DECL=#11
11 CFG_DECLARE p=10 n=13 CfgDecl_NAME="g_global"
13 CFG_PROTO_FUNC p=11 n=14 CfgFunc_NAME="proto_only"
14 CFG_DECLARE p=13 CfgDecl_NAME="g_after_proto"
12 CFG_STRUCT_DEF p=10 n=15 CfgStructDef_STRUCT=#16
16 CFG_STRUCT p=12 CfgStruct_TAGNAME="tag_only" CfgStruct_MEMBER=#17
17 CFG_DECLARE p=16 CfgDecl_NAME="member_only"
15 CFG_TYPEDEF_DEF p=12 n=18 CfgTypedefDef_TDEF=#19
19 CFG_TYPEDEF p=15 CfgTDef_NAME="typedef_only"
18 CFG_ENUM p=15 n=20 CfgEnum_NAME="enum_only" CfgEnum_PARAMETER=#21
21 CFG_DECLARE p=18 n=22 CfgDecl_NAME="RED"
22 CFG_DECLARE p=21 CfgDecl_KIND=1
20 CFG_FUNCTION p=18 n=60 CfgFunc_NAME="fn" CfgFunc_ARGLIST=#23 CfgFunc_DECLARE=#24 CfgFunc_STARTCFG=#30
23 CFG_DECLARE p=20 CfgDecl_NAME="arg"
24 CFG_DECLARE p=20 CfgDecl_NAME="local"
30 CFG_STATE_IF p=20 n=40 CfgStateIf_STATOPE=#31
31 CFG_IF_THEN p=30 n=33 CfgIfThen_CFG=#32
32 CFG_DECLARE_DEF p=31 CfgDeclDef_DECL=#34
34 CFG_DECLARE p=32 CfgDecl_NAME="in_then"
33 CFG_IF_ELSE p=31 CfgIfElse_CFG=#35
35 CFG_STATE_LABEL p=33 CfgStateLabel_NAME="in_else_label"
40 CFG_LOOP_BEGIN p=30 n=50 CfgLoopBegin_CFG=#41
41 CFG_LOOP_COND p=40 n=42
42 CFG_LOOP_STAT p=41 CfgLoopStat_CFG=#43
43 CFG_STATE_BEGIN p=42 n=44
44 CFG_DECLARE_DEF p=43 n=45 CfgDeclDef_DECL=#46
46 CFG_DECLARE p=44 CfgDecl_NAME="in_loop"
45 CFG_STATE_END p=44
50 CFG_STATE_CASE p=40 n=55 CfgStateCase_STATOPE=#51
51 CFG_CASE_ITEM p=50 CfgCaseItem_CFG=#52
52 CFG_STATE_LABEL p=51 CfgStateLabel_NAME="in_case"
55 CFG_STATE_CASEX p=50 CfgStateCase_STATOPE=#56
56 CFG_CASE_ITEM p=55 CfgCaseItem_CFG=#57
57 CFG_STATE_LABEL p=56 CfgStateLabel_NAME="in_casex"
60 CFG_MODULE p=20 n=70 CfgModule_NAME="mod" CfgModule_DECLARE=#61 CfgModule_ELEMENT=#62
61 CFG_DECLARE p=60 CfgDecl_NAME="mod_decl"
62 CFG_TASK p=60 n=63 CfgTask_NAME="task" CfgTask_ARGLIST=#64 CfgTask_DECLARE=#65
64 CFG_DECLARE p=62 CfgDecl_NAME="task_arg"
65 CFG_DECLARE p=62 CfgDecl_NAME="task_decl"
63 CFG_PROCESS p=62 CfgProc_NAME="proc" CfgProc_DECLARE=#66
66 CFG_DECLARE p=63 CfgDecl_NAME="proc_decl"
70 CFG_COMMENT p=60 CfgComment_STR="comment_only"
80 CFG_FUNCTION p=3 CfgFunc_NAME="other_file" CfgFunc_DECLARE=#81
81 CFG_DECLARE p=80 CfgDecl_NAME="__brivan_tmp_000000"
)";

// The walk must follow both nesting and sibling links. The name in_then, for example, is reached
// from function 20 through its start node 30, branch 31 and definition 32 to declaration 34, while
// other_file hangs from the second file node. Declaration 22 has no name at all, which the
// collection has to tolerate.
TEST(DeclaredNames, CollectedFromEveryDeclaringPlace) {
    Settings settings;
    Graph g(kDesign);
    cdx_collect_names(g);
    for (const char *name : {"g_global", "g_after_proto", "RED", "fn", "arg", "local", "in_then", "in_else_label",
                             "in_loop", "in_case", "in_casex", "mod", "mod_decl", "task", "task_arg", "task_decl",
                             "proc", "proc_decl", "other_file", "__brivan_tmp_000000"})
        EXPECT_EQ(cdx_name_exists(name), 1) << name;
    // Struct, typedef and enum definitions and prototypes declare nothing here.
    for (const char *name : {"proto_only", "tag_only", "member_only", "typedef_only", "enum_only", "comment_only",
                             "a.c", "", "loca", "locall", "LOCAL"})
        EXPECT_EQ(cdx_name_exists(name), 0) << name;
    // Collecting again starts from an empty set.
    cdx_add_name("added");
    cdx_collect_names(g);
    EXPECT_EQ(cdx_name_exists("added"), 0);
    EXPECT_EQ(cdx_name_exists("fn"), 1);
    // A graph without root leaves the set as it is.
    Graph empty("1 CFG_FUNCTION CfgFunc_NAME=\"nowhere\"\n");
    cdx_collect_names(empty);
    // Finding fn shows that the set was not emptied, and missing nowhere shows that a function is
    // not picked up when there is no root to start from.
    EXPECT_EQ(cdx_name_exists("fn"), 1);
    EXPECT_EQ(cdx_name_exists("nowhere"), 0);
}

TEST(DeclaredNames, SameByteSumSharesABucketButNotAnEntry) {
    Settings settings;
    // A lone root declares nothing, so collecting from it gives an empty set for the names added
    // by hand below.
    Graph g("1 CFG_ROOT\n");
    cdx_collect_names(g);
    cdx_add_name("ab");
    EXPECT_EQ(cdx_name_exists("ab"), 1);
    // Both orders of the letters sum to 97 + 98 = 195. The lookup therefore has to compare the
    // strings themselves and not just find an occupied bucket.
    EXPECT_EQ(cdx_name_exists("ba"), 0);
    cdx_add_name("ba");
    cdx_add_name("ab"); // added again: nothing changes for lookups
    EXPECT_EQ(cdx_name_exists("ba"), 1);
    // Names whose byte sums differ by 256 share a bucket too.
    std::string heavy(1, static_cast<char>(0x80));
    // Two such bytes are needed: together they add 256, so the sum becomes 451, and 451 - 256 =
    // 195 is the sum of "ab" again. If char is signed they add -256 instead, which still differs
    // by a multiple of 256.
    heavy += static_cast<char>(0x80);
    heavy += "ab";
    EXPECT_EQ(cdx_name_exists(heavy.c_str()), 0);
    cdx_add_name(heavy.c_str());
    EXPECT_EQ(cdx_name_exists(heavy.c_str()), 1);
    // A null name is accepted by both calls: adding it enters nothing that a lookup could find,
    // and looking it up answers 0.
    cdx_add_name(nullptr);
    EXPECT_EQ(cdx_name_exists(nullptr), 0);
    cdx_free_names();
    EXPECT_EQ(cdx_name_exists("ab"), 0);
    cdx_free_names(); // freeing an absent set is harmless
}

TEST(Temporaries, SkipDeclaredNamesAndJoinTheSet) {
    Settings settings;
    Graph g(kDesign);
    cdx_collect_names(g);
    ExprType type{DECL_VALTYPE_FLOAT, DECL_SIGNED, 0, 0, 0, 0};
    struct Family {
        int32_t (*make)(CdfgGraph *, int32_t, const ExprType *);
        const char *form;
    } families[] = {
        {cdx_make_tmp_var, "__brivan_tmp_%.6d"}, {cdx_make_cast_var, "__brivan_cast_%.6d"},
        {cdx_make_mul_var, "__brivan_mul_%.6d"}, {cdx_make_div_var, "__brivan_div_%.6d"},
        {cdx_make_cnst_var, "__brivan_cnst_%.6d"},
    };
    for (const Family &f : families) {
        // Learn where the family's counter stands (it is never reset), then
        // declare the next two names so the family must skip them.
        std::string probe = name_of(g, f.make(g, 0, &type));
        // The digits after the last underscore are the counter value. The %d conversion reads them
        // as decimal despite the leading zeros, where %i would take them as octal.
        int n = 0;
        ASSERT_EQ(std::sscanf(probe.c_str() + probe.rfind('_') + 1, "%d", &n), 1) << probe;
        EXPECT_EQ(probe, numbered(f.form, n));
        // If the probe got number 1, numbers 2 and 3 are now taken, so the next two temporaries
        // must be 4 and 5. Reserving two in a row checks that the search goes on after the first
        // clash.
        cdx_add_name(numbered(f.form, n + 1).c_str());
        cdx_add_name(numbered(f.form, n + 2).c_str());
        // Read after the probe, so the difference below covers just the two calls that follow.
        int tmp_before = cdx_tmp_count();
        int32_t a = f.make(g, 0, &type);
        int32_t b = f.make(g, 0, &type);
        EXPECT_EQ(name_of(g, a), numbered(f.form, n + 3)) << f.form;
        EXPECT_EQ(name_of(g, b), numbered(f.form, n + 4)) << f.form;
        // A name that was handed out is itself in the set afterwards, which keeps later
        // declarations from using it again.
        EXPECT_EQ(cdx_name_exists(numbered(f.form, n + 4).c_str()), 1);
        // The count moves for skipped numbers too: two reserved and two handed out make 4. The
        // mul, div and cnst families leave it alone, hence 0.
        int counted = f.make == cdx_make_tmp_var || f.make == cdx_make_cast_var ? 4 : 0;
        EXPECT_EQ(cdx_tmp_count() - tmp_before, counted) << f.form;
    }
}

TEST(Temporaries, TheDesignsOwnTemporaryNameIsSkipped) {
    Settings settings;
    Graph g(kDesign);
    cdx_collect_names(g);
    // kDesign declares __brivan_tmp_000000. From a fresh start the first
    // temporary is _000001; later in a run it is the next free number.
    int before = cdx_tmp_count();
    ExprType type{DECL_VALTYPE_INT, DECL_SIGNED, 0, 0, 0, 0};
    int32_t d = cdx_make_tmp_var(g, 0, &type);
    int32_t next = cdx_make_tmp_var(g, 0, &type);
    // The exact numbers hold only if no earlier test advanced the count. In that case 0 is tried
    // and refused, 1 and 2 are handed out, and the count ends at 3. Otherwise the two weaker
    // checks at the end still apply.
    if (before == 0) {
        EXPECT_EQ(name_of(g, d), "__brivan_tmp_000001");
        EXPECT_EQ(name_of(g, next), "__brivan_tmp_000002");
        EXPECT_EQ(cdx_tmp_count(), 3);
    }
    EXPECT_NE(name_of(g, d), "__brivan_tmp_000000");
    // Equal length confirms the padding to six digits, which holds for numbers up to 999999.
    EXPECT_EQ(name_of(g, d).size(), std::string("__brivan_tmp_000000").size());
}

TEST(Temporaries, PrefixesReplaceTheFirstTwoForms) {
    Settings settings;
    Graph g(kDesign);
    cdx_collect_names(g);
    ExprType type{DECL_VALTYPE_INT, DECL_SIGNED, 0, 0, 0, 0};
    cdx_tmp_prefix = "t_";
    cdx_cast_prefix = "c_";
    int32_t t = cdx_make_tmp_var(g, 0, &type);
    // Cutting off the two characters of the prefix leaves the number, and std::stoi throws if no
    // digits follow. Building the name again from that number shows that there is no padding:
    // t_000007 would also read as 7 but would not equal t_7.
    int n = std::stoi(name_of(g, t).substr(2));
    EXPECT_EQ(name_of(g, t), "t_" + std::to_string(n));
    cdx_add_name(("t_" + std::to_string(n + 1)).c_str());
    EXPECT_EQ(name_of(g, cdx_make_tmp_var(g, 0, &type)), "t_" + std::to_string(n + 2));
    std::string cast = name_of(g, cdx_make_cast_var(g, 0, &type));
    EXPECT_EQ(cast.substr(0, 2), "c_");
    // This search also finds nothing when the string ends right after the prefix, so the next
    // check is needed to prove that there is at least one digit.
    EXPECT_EQ(cast.find_first_not_of("0123456789", 2), std::string::npos) << cast;
    EXPECT_NE(cast, "c_");
    // The two prefixes must not reach the other families; 13 is the length of the fixed part being
    // compared.
    EXPECT_EQ(name_of(g, cdx_make_mul_var(g, 0, &type)).substr(0, 13), "__brivan_mul_");
    // The first temporary with a prefix at counter 0 is t_0, with no padding.
    if (n == 0) {
        EXPECT_EQ(name_of(g, t), "t_0");
    }
}

TEST(Temporaries, DeclarationsGoFirstInTheScope) {
    Settings settings;
    Graph g(R"(
1 CFG_ROOT
2 CFG_FUNCTION CfgFunc_NAME="f" CfgFunc_DECLARE=#3
3 CFG_DECLARE p=2 n=4 CfgDecl_NAME="a"
4 CFG_DECLARE p=3 CfgDecl_NAME="b"
5 DFG_OPERATION @x.c:9:4
6 CFG_FUNCTION CfgFunc_NAME="empty"
)");
    cdx_collect_names(g);
    EXPECT_EQ(cdx_set_decl_scope(2), 2);
    ExprType type{DECL_VALTYPE_DOUBLE, DECL_SIGNED, 2, 0, 0, 0};
    int32_t d = cdx_make_decl(g, 5, &type, "t");
    // The new node 7 is put in front of the old chain: the function now points to 7, and 3 has 7
    // as its predecessor instead of the function. Declaration 4 is untouched.
    EXPECT_EQ(lines(g, 2, 4),
              "2 CFG_FUNCTION CfgFunc_NAME=\"f\" CfgFunc_DECLARE=#7\n"
              "3 CFG_DECLARE p=7 n=4 CfgDecl_NAME=\"a\"\n"
              "4 CFG_DECLARE p=3 CfgDecl_NAME=\"b\"\n");
    // The source position is taken from node 5, which was passed as the origin, and the pointer
    // depth of 2 appears as CfgDecl_POINTERCNT.
    EXPECT_EQ(graphtext::node_line(g, d),
              "7 CFG_DECLARE p=2 n=3 CfgDecl_KIND=257 CfgDecl_NAME=\"t\" CfgDecl_VALTYPE=9 CfgDecl_SIGNED=1 "
              "CfgDecl_POINTERCNT=2 @x.c:9:4");
    // A function without declarations gets its first one.
    cdx_set_decl_scope(6);
    // With depth 0 the pointer count is left out of the node altogether, not written as 0. Passing
    // origin 0 likewise leaves the new node without a source position.
    type.pointer_depth = 0;
    int32_t e = cdx_make_decl(g, 0, &type, "u");
    EXPECT_EQ(graphtext::node_line(g, 6), "6 CFG_FUNCTION CfgFunc_NAME=\"empty\" CfgFunc_DECLARE=#" + std::to_string(e));
    EXPECT_EQ(graphtext::node_line(g, e),
              std::to_string(e) + " CFG_DECLARE p=6 CfgDecl_KIND=257 CfgDecl_NAME=\"u\" CfgDecl_VALTYPE=9 "
                                  "CfgDecl_SIGNED=1");
    // Without a scope the declaration stays unattached.
    cdx_set_decl_scope(0);
    int32_t loose = cdx_make_decl(g, 0, &type, "v");
    EXPECT_EQ(cdfg_prev(g, loose), 0);
    EXPECT_EQ(cdfg_next(g, loose), 0);
    // The last scope used must be unchanged too: its first declaration is still the one made
    // before the scope was cleared.
    EXPECT_EQ(cdfg_get_node(g, 6, CfgFunc_DECLARE), e);
}

TEST(Temporaries, StructTemporaryOwnsACopyOfTheMembers) {
    Settings settings;
    Graph g(R"(
1 CFG_ROOT
2 CFG_STRUCT CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#3
3 CFG_DECLARE p=2 CfgDecl_NAME="x" CfgDecl_VALTYPE=8
4 CFG_STRUCT CfgStruct_TAGNAME="pt" CfgStruct_MEMBER=#5
5 CFG_DECLARE p=4 CfgDecl_NAME="x" CfgDecl_VALTYPE=8
6 CFG_TYPEDEF CfgTDef_NAME="pt_t"
)");
    cdx_collect_names(g);
    // Nodes 2 and 4 describe the same struct separately. The expected text shows 2 arriving as
    // CfgDecl_STRUCTORGNODE and 6 as CfgDecl_TYPEDEFLINK, while CfgDecl_STRUCTNODE names neither
    // struct but a new node.
    ExprType type{DECL_VALTYPE_STRUCT, DECL_SIGNED_NONE, 0, 2, 4, 6};
    EXPECT_EQ(cdx_make_decl(g, 0, &type, "s"), 7);
    // Three nodes are created: declaration 7, struct 8 below it and member 9 below that. The
    // predecessor links run inside the copy, so it shares no node with the original structs. No
    // scope is set, which is why 7 has no predecessor.
    EXPECT_EQ(lines(g, 7),
              "7 CFG_DECLARE CfgDecl_KIND=257 CfgDecl_NAME=\"s\" CfgDecl_VALTYPE=10 CfgDecl_SIGNED=0 "
              "CfgDecl_STRUCTORGNODE=#2 CfgDecl_TYPEDEFLINK=#6 CfgDecl_STRUCTNODE=#8\n"
              "8 CFG_STRUCT p=7 CfgStruct_TAGNAME=\"pt\" CfgStruct_MEMBER=#9\n"
              "9 CFG_DECLARE p=8 CfgDecl_NAME=\"x\" CfgDecl_VALTYPE=8\n");
    // The links are set even when 0; no member chain, no copy.
    ExprType bare{DECL_VALTYPE_STRUCT, DECL_SIGNED_NONE, 1, 0, 0, 0};
    EXPECT_EQ(graphtext::node_line(g, cdx_make_decl(g, 0, &bare, "q")),
              "10 CFG_DECLARE CfgDecl_KIND=257 CfgDecl_NAME=\"q\" CfgDecl_VALTYPE=10 CfgDecl_SIGNED=0 "
              "CfgDecl_POINTERCNT=1 CfgDecl_STRUCTORGNODE=#0 CfgDecl_TYPEDEFLINK=#0");
}

TEST(Temporaries, TypedFromAnExpression) {
    // How a pass declares the temporary for `y = u + s`: the type of the
    // operation goes to the new declaration.
    Settings settings;
    // The operation's two edges lead to input nodes 7 and 9, and these refer to the declarations
    // that carry the operand types.
    Graph g(R"(
1 CFG_ROOT
2 CFG_FUNCTION CfgFunc_NAME="f" CfgFunc_DECLARE=#3
3 CFG_DECLARE p=2 n=4 CfgDecl_NAME="u" CfgDecl_VALTYPE=4 CfgDecl_SIGNED=2
4 CFG_DECLARE p=3 CfgDecl_NAME="s" CfgDecl_VALTYPE=5 CfgDecl_SIGNED=1
5 DFG_OPERATION DfgOpe_TYPE=14 DfgOpe_LEFT=#6 DfgOpe_RIGHT=#8 @f.c:3:9
6 DFG_EDGE_PRESEDENCE p=5 n=7
7 DFG_INPUT_VAR p=6 DfgPort_NAME="u" DfgPort_DECL=#3
8 DFG_EDGE_PRESEDENCE p=5 n=9
9 DFG_INPUT_VAR p=8 DfgPort_NAME="s" DfgPort_DECL=#4
)");
    cdx_collect_names(g);
    cdx_set_decl_scope(2);
    ExprType type;
    // The result mixes both operands: value type 5 comes from s and signedness 2 from u. Taking
    // over either declaration's type whole would fail the check on the line below. This call also
    // has to fill in type, which is declared without initial values.
    EXPECT_EQ(cdx_operation_type(g, 5, &type), DECL_VALTYPE_LONG);
    int32_t t = cdx_make_tmp_var(g, 5, &type);
    std::string line = graphtext::node_line(g, t);
    // The line is checked in two pieces around the temporary's number, since that depends on the
    // tests run before. The second piece starts at the closing quote and runs to the position, so
    // an unexpected pointer count in between would be noticed.
    EXPECT_NE(line.find(" p=2 n=3 CfgDecl_KIND=257 CfgDecl_NAME=\"__brivan_tmp_"), std::string::npos) << line;
    EXPECT_NE(line.find("\" CfgDecl_VALTYPE=5 CfgDecl_SIGNED=2 @f.c:3:9"), std::string::npos) << line;
    EXPECT_EQ(cdfg_get_node(g, 2, CfgFunc_DECLARE), t);
}

} // namespace
