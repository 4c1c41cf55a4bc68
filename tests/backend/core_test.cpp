// The back-end core driven by a context and records of this test's own: a
// seven-field format without width mode or shift, and extra fields the core
// never sees. Everything reaches the core through BackEndContext and its
// four hooks only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "backend.h"
#include "cbuild.h"
#include "testutil.h"

namespace {

// Forward declarations, because the records form a cycle: a format points at a variant, a variable
// at its file and function, and both of those map names back to variables.
struct TFile;
struct TFunction;
struct TVariant;

struct TFormat {
    int kind = 0;
    int intBits = 0;
    int fracBits = 0;
    bool isSigned = false;
    int overflow = 0;
    int rounding = 0;
    TVariant *structVariant = nullptr;
};

// One record serves for plain variables, structs and struct members; a struct is a record whose
// members map is filled. All its pointers are non-owning and there is no destructor, so deleting a
// struct record leaves its members alive and the tests free both by hand.
struct TVariable {
    TFile *file = nullptr;
    TFunction *function = nullptr;
    TVariable *parent = nullptr;
    std::string name;
    TFormat format;
    std::map<std::string, TVariable *> members;
    int parameterIndex = -1;
};

struct TFunction {
    TFile *file = nullptr;
    std::string name;
    // Keyed by the full dotted name, such as "s.x". The map does not own its values, and one test
    // puts variables from the stack in it.
    std::map<std::string, TVariable *> variables;
    // 0 means the record has no graph node; function() then skips the link from node to record.
    int functionNode = 0;
    int temporaryCounter = 0;
};

struct TFile {
    std::string name;
    std::map<std::string, TVariable *> globals;
    std::map<std::string, TFunction *> functions;
    int fileNode = 0;
};

// Hooks that record what the core hands them.
class TestContext : public BackEndContext<TFile, TFunction, TVariable> {
public:
    std::vector<std::string> walked;
    std::vector<std::pair<std::string, int>> moduleCalls; // walking function, call node
    std::vector<std::string> fixedpWords;
    int prototypeResult = -1; // -1: build one; otherwise return this

    // Frees the file and function records that file() and function() allocate, but not the
    // variables in their maps. Some of those live on a test's stack and others are deleted by the
    // test itself, so deleting them here would free them wrongly or twice.
    ~TestContext() override {
        for (auto &[n, f] : files) {
            for (auto &[fn, func] : f->functions) delete func;
            delete f;
        }
    }

    // Goes along the function's top-level states and hands only the datapath ones to the core. The
    // core comes back through this same hook for each call it enters, so walked lists functions in
    // order of entry, with one entry per visit and not per function.
    int walk_function(TFunction *function) override {
        walked.push_back(function->name);
        for (int s = cdfg.get_node(function->functionNode, CfgFunc_STARTCFG); s; s = cdfg.next(s))
            if (cdfg.kind(s) == CFG_STATE_DATAPATH) be_walk_datapath(*this, function, function->functionNode,
                                                                     CfgFunc_STARTCFG, s);
        return 0;
    }
    int convert_module_call(TFunction *function, int, int, int, int call) override {
        moduleCalls.push_back({function->name, call});
        return -1; // the walk goes on whatever the conversion says
    }
    int module_call_value(TFunction *, int call) override { return call; }
    // Records the words, keyword included, before judging them, so that refused directives show up
    // in fixedpWords too. "fixedp 16" has two words and fails with out untouched, which leaves
    // room for a later directive to give the format. On success only kind is set to 1 and no
    // width, so a case that expects kind 1 with intBits 0 shows that the answer came from here.
    int parse_fixedp_words(DirectiveFormat &out, int count, char **words) override {
        std::string joined;
        for (int i = 0; i < count; ++i) joined += (i ? " " : "") + std::string(words[i]);
        fixedpWords.push_back(joined);
        if (count < 3) return -1;
        out.formatGiven = true;
        out.kind = 1;
        return 0;
    }
    // A negative prototypeResult builds a node; 0 or more is returned as it is, so 0 plays a
    // builder that has no node to give. The "new_" prefix lets a test tell a rebuilt prototype
    // from the one it replaced.
    int make_prototype(int definition) override {
        if (prototypeResult >= 0) return prototypeResult;
        int p = cdfg.create_node(CFG_PROTO_FUNC);
        cdfg.set_string(p, CfgFunc_NAME, (std::string("new_") + cdfg.get_string(definition, CfgFunc_NAME)).c_str());
        return p;
    }

    // Finds or creates the record; f refers to the map slot itself, so assigning it stores the new
    // record. The node is overwritten on every call, so a second call for the same name without a
    // node sets fileNode back to 0.
    TFile *file(const std::string &name, int node = 0) {
        TFile *&f = files[name];
        if (!f) f = new TFile();
        f->name = name;
        f->fileNode = node;
        return f;
    }
    TFunction *function(TFile *f, const std::string &name, int node) {
        TFunction *&fn = f->functions[name];
        if (!fn) fn = new TFunction();
        fn->file = f;
        fn->name = name;
        fn->functionNode = node;
        // The link from the graph node to the record lives in the graph, so the context has to
        // adopt the graph before records with a node are made.
        if (node) cdfg.set_user(node, fn);
        return fn;
    }
};

// Runs in a scratch directory holding qel_work/.
class InScratch {
public:
    // The old directory is read before the change, since it could not be found out afterwards. The
    // change is process-wide and is what makes relative paths such as ./qel_work/simconst.lst
    // reach this directory.
    InScratch() {
        old_ = getcwd(buf_, sizeof buf_) ? buf_ : ".";
        std::filesystem::create_directories(dir_.file("qel_work"));
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    }
    // Runs before dir_ is destroyed, so the process has left the scratch directory by then. The
    // negation uses the result of chdir, because a bare cast to void does not quiet the
    // unused-result warning in gcc.
    ~InScratch() { (void)!chdir(old_.c_str()); }
    void write(const std::string &name, const std::string &text) { testutil::write_file(dir_.file(name), text); }
    const testutil::ScratchDir &dir() const { return dir_; }

private:
    testutil::ScratchDir dir_;
    char buf_[4096];
    std::string old_;
};

TEST(BackEndOptions, OptionWords) {
    EXPECT_TRUE(be_is_option_word("-ic"));
    EXPECT_TRUE(be_is_option_word("-5"));
    EXPECT_FALSE(be_is_option_word("x-"));
    EXPECT_FALSE(be_is_option_word(""));
    EXPECT_FALSE(be_is_option_word(nullptr));
}

// The table maps the id in the third column to the name in the second; the number in the first
// column is not kept. A missing file is no error here, while a malformed line fails the whole
// read, even when it is just a blank one at the end.
TEST(BackEndTables, SimulationConstants) {
    struct Case {
        const char *what;
        const char *text; // null: no file
        int status;
        std::map<int, std::string> table;
    };
    // The id past int is 2^32 + 12, so cut to 32 bits it would pass for the valid id 12.
    const Case cases[] = {
        {"no file", nullptr, 0, {}},
        {"empty file", "", 0, {}},
        {"two lines", "0.5 __brivan_cnst_000001 12\n3 k 40\n", 0, {{12, "__brivan_cnst_000001"}, {40, "k"}}},
        {"without a final line end", "0.5 c 12", 0, {{12, "c"}}},
        {"carriage returns", "0.5 c 12\r\n", 0, {{12, "c"}}},
        {"trailing empty line", "0.5 c 12\n\n", -1, {}},
        {"tab between words", "0.5\tc 12\n", -1, {}},
        {"four words", "0.5 c 12 1\n", -1, {}},
        {"repeated id", "0.5 c 12\n1.5 d 12\n", -1, {}},
        {"zero id", "0.5 c 0\n", -1, {}},
        {"negative id", "0.5 c -3\n", -1, {}},
        {"id not a number", "0.5 c x\n", -1, {}},
        // Ids past int wrapped to small ones; trailing garbage read as the id.
        {"id past int", "0.5 c 4294967308\n", -1, {}},
        {"id with garbage", "0.5 c 12x\n", -1, {}},
    };
    for (const Case &k : cases) {
        // A new directory for each case, so that "no file" cannot find a list written by an
        // earlier case.
        InScratch s;
        if (k.text) s.write("qel_work/simconst.lst", k.text);
        TestContext ctx;
        EXPECT_EQ(be_read_simconst(ctx, "./qel_work/simconst.lst"), k.status) << k.what;
        // After a failure the table is left unchecked: the reader promises nothing about entries
        // taken in before the bad line.
        if (k.status == 0) {
            EXPECT_EQ(ctx.simConsts, k.table) << k.what;
        }
    }
}

// The rules differ from those of the constants list: a missing file is an error, tabs separate
// words, a line without a count is skipped, and a repeated id replaces the earlier count. The
// count past int is 2^32 + 3, which would pass for 3 if it were cut to 32 bits.
TEST(BackEndTables, BlockCounts) {
    struct Case {
        const char *what;
        const char *text; // null: no file
        int status;
        std::map<int, int> table;
    };
    const Case cases[] = {
        {"no file", nullptr, -1, {}},
        {"empty file", "", 0, {}},
        {"counts", "14 3\n20 0\n", 0, {{14, 3}, {20, 0}}},
        {"tabs separate", "14\t3\r\n", 0, {{14, 3}}},
        {"repeated id keeps the later count", "14 3\n14 9\n", 0, {{14, 9}}},
        {"three words", "14 3 1\n", -1, {}},
        {"negative count", "14 -5\n", -1, {}},
        {"count past int", "14 4294967299\n", -1, {}},
        {"count not a number", "14 abc\n", -1, {}},
        {"id with garbage", "14x 3\n", -1, {}},
        {"a line without count is skipped", "14\n\n20 2\n", 0, {{20, 2}}},
    };
    for (const Case &k : cases) {
        InScratch s;
        if (k.text) s.write("qel_work/blktab.lst", k.text);
        TestContext ctx;
        // No path is passed; the reader finds qel_work/blktab.lst from the current directory,
        // which is why the case needs InScratch.
        EXPECT_EQ(be_read_block_counts(ctx), k.status) << k.what;
        if (k.status == 0) {
            EXPECT_EQ(ctx.blockCounts, k.table) << k.what;
        }
    }
}

TEST(BackEndRecords, TypeWordsAndLookups) {
    struct Case {
        const char *word;
        int kind;
        bool isSigned;
    };
    // Words are matched with their case: "SINT" is not taken as sint but ends up like "float",
    // with kind 2 and signed. The status is 0 even then, so a caller cannot detect an unknown word
    // by it.
    const Case cases[] = {{"sint", 0, true}, {"uint", 0, false}, {"sfloat", 1, true}, {"ufloat", 1, false},
                          {"float", 2, true}, {"SINT", 2, true}};
    for (const Case &k : cases) {
        TFormat f;
        // Set beforehand so that the unsigned words have to clear it; with the default of false
        // they would pass without doing anything.
        f.isSigned = true;
        EXPECT_EQ(be_parse_type_word(f, k.word), 0);
        EXPECT_EQ(f.kind, k.kind) << k.word;
        EXPECT_EQ(f.isSigned, k.isSigned) << k.word;
    }

    TestContext ctx;
    TFile *a = ctx.file("a.c");
    TFunction *f = ctx.function(a, "f", 0);
    // Variables on the stack are fine here, because the context's destructor never follows the
    // pointers in the maps.
    TVariable x, g;
    // The lookup goes by the whole dotted key. There is no record for s, and x has neither a name
    // nor a parent, yet "s.x" is found.
    f->variables["s.x"] = &x;
    a->globals["g"] = &g;
    EXPECT_EQ(be_find_file_record(ctx, "a.c"), a);
    EXPECT_EQ(be_find_file_record(ctx, "b.c"), nullptr);
    EXPECT_EQ(be_find_function_record(ctx, "a.c", "f"), f);
    EXPECT_EQ(be_find_function_record(ctx, "b.c", "f"), nullptr);
    EXPECT_EQ(be_find_function_record(ctx, "a.c", "h"), nullptr);
    EXPECT_EQ(be_find_variable_record(ctx, "a.c", "f", "s.x"), &x);
    // A null function name selects the file's globals. The scopes do not fall back on each other:
    // "g" asked for within f gives null although the global exists.
    EXPECT_EQ(be_find_variable_record(ctx, "a.c", nullptr, "g"), &g);
    EXPECT_EQ(be_find_variable_record(ctx, "a.c", nullptr, "s.x"), nullptr);
    EXPECT_EQ(be_find_variable_record(ctx, "a.c", "f", "g"), nullptr);
    EXPECT_EQ(be_find_variable_record(ctx, "a.c", "h", "s.x"), nullptr);
}

TEST(BackEndDirectives, Classifier) {
    struct Case {
        const char *text;
        int type; // 0: none
    };
    // Only the first word counts, after leading blanks, and a tab ends it as a space does. Case
    // matters: "evfunc" is type 2 and "evFunc" is none.
    const Case cases[] = {{"module", 1},       {"  module x", 1}, {"evfunc", 2},   {"evFunc", 0},
                          {"input varname x", 3}, {"output", 4},  {"inout\tz", 5}, {"", 0},
                          {"\t \n", 0},        {"fixedP 16 8", 0}};
    for (const Case &k : cases) {
        // The result belongs to the caller and is null when nothing matches, which delete accepts.
        ClassifiedDirective *d = be_classify_directive(k.text);
        EXPECT_EQ(d ? d->type : 0, k.type) << k.text;
        delete d;
    }
}

// The format a declaration's directives give, with the test's fixedp hook.
struct DirectiveRun {
    DirectiveFormat out;
    std::vector<std::string> fixedp;
};

// Attaches the texts to one declaration in the given order and parses them with a fresh context.
// The status must be 0 in every case, including those whose hook refuses the words: a directive
// that cannot be used is passed over and does not fail the declaration.
DirectiveRun parse(const std::vector<std::string> &texts) {
    CBuild b;
    int d = b.decl("v");
    for (const std::string &t : texts) b.add_directive(d, t);
    TestContext ctx;
    ctx.cdfg.adopt(b.g);
    DirectiveRun r;
    EXPECT_EQ(be_parse_declaration_directives(ctx, r.out, d), 0);
    r.fixedp = ctx.fixedpWords;
    ctx.cdfg = CdfgAccess(); // CBuild frees the graph
    return r;
}

TEST(BackEndDirectives, DeclarationDirectives) {
    struct Case {
        const char *what;
        std::vector<std::string> texts;
        std::vector<std::string> fixedp; // words the hook received
        bool formatGiven;
        int kind, intBits;
        bool isUnsigned, widthGiven, overflowGiven;
        int overflow;
    };
    // Between directives the first usable format wins, but within one input, output or inout the
    // later group does. In the inout row the hook gets "fixedP 16 8" and sets kind 1, then "int 6
    // s" takes over with kind 0, 6 bits and overflow 1. Case also depends on the place: a
    // directive of its own may be written "INT" or "fixedP" and the hook sees "fixedp", whereas
    // inside inout the lower-case "fixedp 8 4" is not taken as a group and "fixedP" arrives as
    // written.
    const Case cases[] = {
        {"int u 8 s", {"int u 8 s"}, {}, true, 0, 8, true, true, true, 1},
        {"int 8 e: no overflow", {"int 8 e"}, {}, true, 0, 8, false, true, false, 0},
        {"INT S 12 I", {"INT S 12 I"}, {}, true, 0, 12, false, true, true, 0},
        {"int 0: format but no width", {"int 0"}, {}, true, 0, 0, false, false, false, 0},
        {"int alone sets nothing", {"int"}, {}, false, 0, 0, false, false, false, 0},
        {"int 65", {"int 65"}, {}, true, 0, 0, false, false, false, 0},
        {"first format wins", {"int 8", "fixedp 16 8"}, {}, true, 0, 8, false, true, false, 0},
        {"unknown keyword skipped", {"scale 4", "fixedP s 16 8 s.r"}, {"fixedp s 16 8 s.r"}, true, 1, 0, false,
         false, false, 0},
        {"failed fixedp goes on", {"fixedp 16", "int 4"}, {"fixedp 16", }, true, 0, 4, false, true, false, 0},
        {"colons and equals split", {"int:u=8"}, {}, true, 0, 8, true, true, false, 0},
        {"input hands on the fixedP group only",
         {"input varname x fixedP 16 8 s rate 2"},
         {"fixedP 16 8 s"},
         true, 1, 0, false, false, false, 0},
        {"inout: later group counts", {"inout fixedp 8 4 fixedP 16 8 int 6 s"}, {"fixedP 16 8"}, true, 0, 6,
         false, true, true, 1},
        {"output with an int group", {"output int u 5 drang 3"}, {}, true, 0, 5, true, true, false, 0},
        {"thirty words at most",
         {"int 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31"},
         {}, true, 0, 1, false, true, false, 0},
    };
    for (const Case &k : cases) {
        DirectiveRun r = parse(k.texts);
        EXPECT_EQ(r.fixedp, k.fixedp) << k.what;
        EXPECT_EQ(r.out.formatGiven, k.formatGiven) << k.what;
        EXPECT_EQ(r.out.kind, k.kind) << k.what;
        EXPECT_EQ(r.out.intBits, k.intBits) << k.what;
        EXPECT_EQ(r.out.isUnsigned, k.isUnsigned) << k.what;
        EXPECT_EQ(r.out.widthGiven, k.widthGiven) << k.what;
        EXPECT_EQ(r.out.overflowGiven, k.overflowGiven) << k.what;
        EXPECT_EQ(r.out.overflow, k.overflow) << k.what;
    }
}

TEST(BackEndDirectives, SplitLimitAndFloat) {
    char text[] = "a  b:c";
    char *words[2];
    // The two spaces yield no empty word between them, and "c" is dropped because the limit of two
    // is reached.
    EXPECT_EQ(be_split_directive_words(2, words, text, " :"), 2);
    EXPECT_STREQ(words[0], "a");
    EXPECT_STREQ(words[1], "b");

    CBuild b;
    int d1 = b.directive("int 8");
    int d2 = b.directive("float");
    // The search starts at the directive it is given and follows the chain, so d1, itself "int 8",
    // gives 1 because of d2. Once d2 reads "Float" neither matches, as the word is compared with
    // its case.
    cdfg_set_next(b.g, d1, d2);
    TestContext ctx;
    ctx.cdfg.adopt(b.g);
    EXPECT_EQ(be_has_float_directive(ctx, d1), 1);
    EXPECT_EQ(be_has_float_directive(ctx, d2), 1);
    cdfg_set_string(b.g, d2, DfgDirective_STR, "Float");
    EXPECT_EQ(be_has_float_directive(ctx, d1), 0);
    ctx.cdfg = CdfgAccess();
}

// Profile records of a struct with the given scalar members (kind 1, the
// member's fraction bits as given).
TVariable *struct_record(TFile *file, const std::string &name, const std::map<std::string, int> &members) {
    auto *s = new TVariable();
    s->file = file;
    s->name = name;
    s->format.kind = 2;
    for (auto &[m, frac] : members) {
        auto *v = new TVariable();
        v->file = file;
        v->parent = s;
        v->name = m;
        v->format.kind = 1;
        v->format.fracBits = frac;
        s->members[m] = v;
    }
    return s;
}

// Variables that one pointer can reach must end up with the same member names, without losing
// formats of their own. Through p, a gains z/3 from b and b gains x/1 from a, while y stays 2 in a
// and 7 in b.
TEST(BackEndUnify, PointerTargetsShareMemberNames) {
    TestContext ctx;
    TFile *file = ctx.file("a.c");
    TVariable *a = struct_record(file, "a", {{"x", 1}, {"y", 2}});
    TVariable *b = struct_record(file, "b", {{"y", 7}, {"z", 3}});
    TVariable *c = struct_record(file, "c", {{"w", 5}});
    file->globals["a"] = a;
    file->globals["b"] = b;
    file->globals["c"] = c;

    // p reaches a and b (two lines with one source); q reaches c and an
    // unknown variable.
    VartabTables *t = vartab_new();
    VartabScope *scope = vartab_file(t, "a.c", 1);
    auto entry = [&](const char *name, int number) {
        VartabEntry *e = vartab_new_entry(t, name);
        e->file = scope;
        vartab_put_entry(t, number, e);
        return e;
    };
    VartabEntry *p = entry("p", 1), *q = entry("q", 2);
    VartabEntry *ea = entry("a", 3), *eb = entry("b", 4), *ec = entry("c", 5), *eu = entry("u", 6);
    auto line = [&](VartabEntry *source, VartabEntry *target) {
        PtrtabRelation *r = ptrtab_new_relation(t);
        r->source = source;
        r->target = target;
        r->file = scope;
        ptrtab_add_line(t, r);
    };
    line(p, ea);
    line(p, eb);
    line(q, ec);
    // u has an entry in the tables but no profile record, and the next line has no target at all.
    // Both must be passed over, which leaves c without a partner and so unchanged.
    line(q, eu);
    line(q, nullptr);
    ctx.varTables = t;

    EXPECT_EQ(be_unify_pointer_formats(ctx), 0);
    auto names = [](TVariable *v) {
        std::string out;
        for (auto &[n, m] : v->members) out += n + "/" + std::to_string(m->format.fracBits) + " ";
        return out;
    };
    EXPECT_EQ(names(a), "x/1 y/2 z/3 ");
    EXPECT_EQ(names(b), "x/1 y/7 z/3 ");
    EXPECT_EQ(names(c), "w/5 ");
    // An added member has to belong to the struct it was added to: its parent is a, not the b it
    // was modelled on.
    EXPECT_EQ(a->members["z"]->parent, a);
    EXPECT_EQ(a->members["z"]->file, file);
    EXPECT_EQ(b->members["x"]->parent, b);
    vartab_free(t);
    // This also relies on added members being records of their own. If a and b shared one pointer
    // for z, it would be deleted twice here.
    for (TVariable *s : {a, b, c}) {
        for (auto &[n, m] : s->members) delete m;
        delete s;
    }
}

TEST(BackEndUnify, NestedMembersAreUnifiedRecursively) {
    TestContext ctx;
    TFile *file = ctx.file("a.c");
    TVariable *a = struct_record(file, "a", {});
    TVariable *b = struct_record(file, "b", {});
    TVariable *ain = struct_record(file, "in", {{"u", 1}});
    TVariable *bin = struct_record(file, "in", {{"v", 2}});
    a->members["in"] = ain;
    b->members["in"] = bin;
    // Called directly, without pointer tables. Both sides already have "in", so nothing is added
    // at the top level; the work is one level down, where u and v have to cross over in both
    // directions.
    be_unify_member_trees(a, b);
    EXPECT_EQ(ain->members.size(), 2u);
    EXPECT_EQ(bin->members.size(), 2u);
    EXPECT_EQ(bin->members["u"]->format.fracBits, 1);
    EXPECT_EQ(ain->members["v"]->format.fracBits, 2);
    EXPECT_EQ(bin->members["u"]->parent, bin);
    for (TVariable *s : {ain, bin}) {
        for (auto &[n, m] : s->members) delete m;
        delete s;
    }
    // The struct "in" was deleted in the loop above, and a and b do not own it, so only the outer
    // records are left.
    delete a;
    delete b;
}

// main -> f (no directive) -> module call of g: the hook once. Calls with
// other directives, of a static function of another file and of printf are
// not entered; a non-static function of another file is.
TEST(BackEndWalk, ReachesModuleCallsThroughUndirectedCalls) {
    CBuild b;
    int fa = b.file("a.c"), fb = b.file("b.c");
    int g = b.function(fa, "g");
    int h = b.function(fa, "h");
    int f = b.function(fa, "f", DECL_VALTYPE_FLOAT);
    int x = b.local(f, "x");
    // The module call sits inside an assignment, so the walk has to look into expressions and not
    // only at calls that are statements of their own.
    int mod_in_f = b.call(g, {}, {"module"});
    b.body(f, {b.expr_stmt(b.assign_var(x, mod_in_f)), b.expr_stmt(b.call(h, {}, {"evFunc"}))});
    int s = b.function(fb, "s");
    // Being static in b.c hides s from main in a.c, so the call by name must not resolve to it.
    // Its body holds a module call, which would show in moduleCalls if s were entered after all.
    cdfg_set_int(b.g, s, CfgFunc_CLASS, CDFG_CLASS_STATIC);
    b.body(s, {b.expr_stmt(b.call(g, {}, {"module"}))});
    int t = b.function(fb, "t");
    int mod_in_t = b.call(g, {}, {"module"});
    b.body(t, {b.expr_stmt(mod_in_t)});
    int main_fn = b.function(fa, "main");
    // Calls to s and printf carry callee 0 and only a name, so they depend on lookup by name. f is
    // called twice to show that a function is walked anew for each call.
    b.body(main_fn, {b.expr_stmt(b.call(f, {})), b.expr_stmt(b.call(0, {}, {}, "s")),
                     b.expr_stmt(b.call(0, {}, {}, "printf")), b.expr_stmt(b.call(t, {})),
                     b.expr_stmt(b.call(f, {}))});

    TestContext ctx;
    ctx.cdfg.adopt(b.g);
    TFile *ra = ctx.file("a.c", fa), *rb = ctx.file("b.c", fb);
    // g, h and s get records too, so that their absence from walked comes from the rules for
    // entering a call and not from a missing record.
    ctx.function(ra, "g", g);
    ctx.function(ra, "h", h);
    ctx.function(ra, "f", f);
    ctx.function(rb, "s", s);
    ctx.function(rb, "t", t);
    TFunction *rmain = ctx.function(ra, "main", main_fn);

    EXPECT_EQ(ctx.walk_function(rmain), 0);
    // From main the walk enters f, passes over s and printf, enters t and then f again. g is never
    // entered, because its calls go to the conversion hook, which therefore sees mod_in_f twice.
    EXPECT_EQ(ctx.walked, (std::vector<std::string>{"main", "f", "t", "f"}));
    EXPECT_EQ(ctx.moduleCalls, (std::vector<std::pair<std::string, int>>{{"f", mod_in_f}, {"t", mod_in_t}, {"f", mod_in_f}}));
    ctx.cdfg = CdfgAccess();
}

// Only prototypes whose definition is visible from the file are replaced, each in its own place in
// the list. g is defined in a.c; printf has no definition, and st is static in b.c, so both keep
// their nodes.
TEST(BackEndPrototypes, LocalPrototypesAreRebuilt) {
    CBuild b;
    int fa = b.file("a.c"), fb = b.file("b.c");
    b.function(fa, "g");
    int st = b.function(fb, "st");
    cdfg_set_int(b.g, st, CfgFunc_CLASS, CDFG_CLASS_STATIC);
    int f = b.function(fa, "f");
    TestContext ctx;
    ctx.cdfg.adopt(b.g);
    auto proto = [&](const char *name) {
        int p = b.node(CFG_PROTO_FUNC);
        cdfg_set_string(b.g, p, CfgFunc_NAME, name);
        ctx.cdfg.append_child(f, CfgFunc_DECLARE, p);
        return p;
    };
    // g is declared twice, so the replacement has to work at the head and at the tail of the list
    // and must not stop at the first match.
    for (const char *name : {"g", "printf", "st", "g"}) proto(name);
    auto chain = [&] {
        std::string out;
        // The first declaration's prev is the owning function, not 0. Checking each link backwards
        // catches a replacement that mended only the next links.
        int expected_prev = f;
        for (int d = ctx.cdfg.get_node(f, CfgFunc_DECLARE); d; d = ctx.cdfg.next(d)) {
            if (ctx.cdfg.prev(d) != expected_prev) out += "(bad prev)";
            out += std::string(ctx.cdfg.get_string(d, CfgFunc_NAME)) + " ";
            expected_prev = d;
        }
        return out;
    };
    EXPECT_EQ(be_refresh_local_prototypes(ctx, fa, f), 0);
    EXPECT_EQ(chain(), "new_g printf st new_g ");

    // A builder that gives none stops at the first prototype it is asked for.
    ctx.prototypeResult = 0;
    // After the first refresh the head is called "new_g", which has no definition, so the builder
    // would not be asked at all. Renaming it makes the failure reachable; the list must then come
    // through unchanged.
    cdfg_set_string(b.g, ctx.cdfg.get_node(f, CfgFunc_DECLARE), CfgFunc_NAME, "g");
    EXPECT_EQ(be_refresh_local_prototypes(ctx, fa, f), -1);
    EXPECT_EQ(chain(), "g printf st new_g ");
    ctx.cdfg = CdfgAccess();
}

TEST(BackEndBuilders, NeverRunMarkers) {
    CBuild b;
    TestContext ctx;
    ctx.cdfg.adopt(b.g);
    // The pair deduces its types by value, so both literals become plain char pointers. That gives
    // the two pairs one type in spite of the different text lengths, as the braced list requires.
    for (auto [make, text] : {std::pair{&be_make_never_run_begin, "#if 0 // statements below were never been unexecuted."},
                              std::pair{&be_make_never_run_end, "#endif // "}}) {
        // Each marker is a datapath state holding one operation manager, whose operation is an
        // input port with the whole preprocessor line as its name.
        int s = make(ctx);
        EXPECT_EQ(ctx.cdfg.kind(s), CFG_STATE_DATAPATH);
        int manager = ctx.cdfg.get_node(s, CfgDatapath_OPELIST);
        EXPECT_EQ(ctx.cdfg.kind(manager), DFG_MANAGE_OPERATION);
        int line = ctx.cdfg.get_node(manager, DfgOpeman_OPE);
        EXPECT_EQ(ctx.cdfg.kind(line), DFG_INPUT_VAR);
        EXPECT_STREQ(ctx.cdfg.get_string(line, DfgPort_NAME), text);
    }
    ctx.cdfg = CdfgAccess();
}

// Nested counted loops over a [3][4] array with index chains of their
// counters, written by gastor, compiled and run.
TEST(BackEndBuilders, CountedLoopsAndIndexChainsCompile) {
    CBuild b;
    int fa = b.file("a.c");
    int main_fn = b.function(fa, "main", DECL_VALTYPE_INT);
    int i = b.local(main_fn, "i", DECL_VALTYPE_INT);
    int j = b.local(main_fn, "j", DECL_VALTYPE_INT);
    int a = b.local(main_fn, "a", DECL_VALTYPE_INT);
    b.dims(a, {b.num("3"), b.num("4")});
    int sum = b.local(main_fn, "sum", DECL_VALTYPE_INT);

    TestContext ctx;
    ctx.cdfg.adopt(b.g);
    CdfgAccess &c = ctx.cdfg;
    // Builds new loop states on each call, since the two nests stand one after the other in main
    // and cannot share nodes. The inner loop and its end go into the outer body, and the given
    // statement into the inner one.
    auto loops = [&](int body_of) {
        int outer, outer_end, inner, inner_end;
        be_make_counted_loop(ctx, i, 3, &outer, &outer_end);
        be_make_counted_loop(ctx, j, 4, &inner, &inner_end);
        cda_append_to_loop_body(c, outer, inner);
        cda_append_to_loop_body(c, outer, inner_end);
        cda_append_to_loop_body(c, inner, body_of);
        (void)outer_end; // follows outer already
        return outer;
    };
    std::vector<int> created;
    // a[i][j] = i * 10 + j
    int target = c.new_variable_ref(a, true);
    // The count has to agree with the number of indexes in the chain and with the two dimensions
    // declared for a.
    c.set_int(target, DfgPort_DIMCNT, 2);
    c.set_node(target, DfgPort_DIMNODE, be_make_index_dimensions(ctx, {i, j}, &created));
    // Three nodes are reported for each index, so i and j make six. The list is optional: the
    // second chain below passes null.
    EXPECT_EQ(created.size(), 6u);
    int value = b.op(CALC_Add, b.wrap(b.op(CALC_Mul, b.ref(i), b.num("10"))), b.ref(j));
    int l1 = loops(b.expr_stmt(b.assign(target, b.wrap(value))));
    // sum += a[i][j] as sum = sum + a[i][j]
    int source = c.new_variable_ref(a, false);
    c.set_int(source, DfgPort_DIMCNT, 2);
    c.set_node(source, DfgPort_DIMNODE, be_make_index_dimensions(ctx, {i, j}, nullptr));
    int add = b.op(CALC_Add, b.ref(sum), b.wrap(source));
    int l2 = loops(b.expr_stmt(b.assign_var(sum, b.wrap(add))));
    // sum is a local, so it has to be cleared before the loops. The first nest fills the array
    // that the second reads, so their order matters as well.
    b.body(main_fn, {b.expr_stmt(b.assign_var(sum, b.wrap(b.num("0")))), l1, l2, b.ret(b.ref(sum))});
    // An empty index list gives 0, that is no chain.
    EXPECT_EQ(be_make_index_dimensions(ctx, {}, &created), 0);

    testutil::ScratchDir dir;
    // The graph has to be saved while the context still holds it. This is an ASSERT, as are the
    // checks of the later tool runs, because each step needs the file made by the one before.
    ASSERT_EQ(c.save(dir.file("loop.cdfg").c_str()), 0);
    ctx.cdfg = CdfgAccess();
    testutil::RunResult r = testutil::run("timeout 60 " + testutil::tool("gastor") + " -notitle -inc loop.cdfg loop.c", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string text = testutil::read_file(dir.file("loop.c"));
    EXPECT_NE(text.find("for"), std::string::npos) << text;
    r = testutil::run("gcc -w -o loop loop.c", dir.path());
    ASSERT_EQ(r.status, 0) << r.err << text;
    // The sum over i < 3, j < 4 of 10 i + j is 4 * 10 * 3 + 3 * 6.
    EXPECT_EQ(testutil::run("timeout 20 ./loop", dir.path()).status, 138) << text;
}

} // namespace
