// The struct definitions the test bench's declarations need: the types of
// a declaration block, read from real C through the front end, are copied
// in after main unless main's file defines them at its top level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdfg.h"
#include "cdfg_edit.h"
#include "model.h"
#include "sim_options.h"
#include "sim_retype.h"
#include "testutil.h"

namespace {

using testutil::RunResult;

// main comes last in its file, so whatever follows it in the graph later was put there by the call
// under test.
const char kMain[] = R"(struct Local { int k; };
int main(int argc, char *argv[]) { return 0; }
)";

// Pair holds In by value and Pt only through a pointer, and Pt holds Deep. Deep is therefore the
// type that must not be copied. Local repeats the tag that main's file already defines.
const char kTypes[] = R"(struct Deep { double z; };
struct In { double v; };
struct Pt { struct Deep d; };
typedef struct Pair { struct In a; struct Pt *p; double w; } Pair;
struct Local { int k; };
struct Plain { double q; };
Pair gp;
Pair gp2;
struct Local gl;
struct In gi;
struct Plain gq;
double gd;
)";

// Searches a chain of sibling nodes and goes down into each definition, whose declarations form a
// chain of their own. Returns 0 when no declaration has the name; unnamed ones are skipped.
int32_t global_named(CdfgGraph *g, int32_t first, const char *name) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) == CFG_DECLARE_DEF) {
            if (int32_t d = global_named(g, cdfg_get_node(g, n, CfgDeclDef_DECL), name)) return d;
        } else if (cdfg_kind(g, n) == CFG_DECLARE) {
            const char *d = cdfg_get_string(g, n, CfgDecl_NAME);
            if (d && !std::strcmp(d, name)) return n;
        }
    }
    return 0;
}

// The definitions that stand after main: "struct <tag>" or "typedef <name>".
std::string after_main(CdfgGraph *g) {
    // Stops at the first node of another kind, so a copy placed further on would be missing from
    // the text and fail the comparison.
    std::string seen;
    for (int32_t n = cdfg_next(g, sim_main_function); n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) == CFG_STRUCT_DEF)
            seen += std::string("struct ") + cdfg_get_string(g, cdfg_get_node(g, n, CfgStructDef_STRUCT), CfgStruct_TAGNAME) + "\n";
        else if (cdfg_kind(g, n) == CFG_TYPEDEF_DEF)
            seen += std::string("typedef ") + cdfg_get_string(g, cdfg_get_node(g, n, CfgTypedefDef_TDEF), CfgTDef_NAME) + "\n";
        else
            break;
    }
    return seen;
}

TEST(SelvadModelStructs, TypesOfTheBlockThatMainsFileLacks) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("a.c"), kMain);
    testutil::write_file(dir.file("b.c"), kTypes);
    std::string stage = BRIVAN_STAGE;
    RunResult r = testutil::run(testutil::tool("norvik") + " -notitle -o d.cfi a.c b.c -i " + stage +
                                    "/libbrivan/include/stdinclude && " + testutil::tool("tessel") + " -notitle -o d.cdfg d.cfi",
                                dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    struct Case {
        const char *what;
        std::vector<const char *> globals; // copied into the block, in order
        const char *expected;
        int registered;
    };
    // The order in the expected text matters, since C needs a complete type for a member held by
    // value: In has to precede Pair, and Pair its typedef. The typedef is not counted as a type of
    // its own, so four definitions register three.
    const Case cases[] = {
        {"no struct in the block", {"gd"}, "", 0},
        {"defined at the top level of main's file", {"gl"}, "", 0},
        {"typedef from another file: member types first, pointer member's type without its members",
         {"gp"}, "struct Pt\nstruct In\nstruct Pair\ntypedef Pair\n", 3},
        {"two declarations of one type give one copy", {"gq", "gq", "gd"}, "struct Plain\n", 1},
        {"a type met first on its own still precedes the type holding it", {"gi", "gp", "gp2"}, "struct Pt\nstruct In\nstruct Pair\ntypedef Pair\n", 3},
    };
    // The graph is read afresh for each case, because the call under test adds definitions to it.
    for (const Case &k : cases) {
        CdfgGraph *g = cdfg_read(dir.file("d.cdfg").c_str());
        ASSERT_NE(g, nullptr);
        sim_options_reset();
        sim_find_main(g);
        // The front end was given a.c before b.c, so the file after main's is the one with the
        // globals.
        int32_t b_file = cdfg_next(g, sim_main_file);
        int32_t block = 0;
        for (const char *name : k.globals) {
            int32_t decl = global_named(g, cdfg_get_node(g, b_file, CfgFileinfo_ELEMENT), name);
            ASSERT_NE(decl, 0) << name;
            int32_t copy = cdx_copy_declaration(g, decl, nullptr);
            // The typedef link is set by hand from the original, so that the copy of gp leads to
            // the typedef Pair as well as to its struct.
            cdfg_set_node(g, copy, CfgDecl_TYPEDEFLINK, cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK));
            // The block starts as 0, an empty chain, and each call returns the chain to go on
            // with.
            block = sim_model_chain(g, block, copy);
        }
        sim_model_struct_defs(g, block);
        EXPECT_EQ(after_main(g), k.expected) << k.what;
        EXPECT_EQ(sim_struct_type_count(), k.registered) << k.what;
        // With nothing registered the index below would be -1.
        if (k.registered) {
            // The typedef copy is registered as the typedef link of its struct copy.
            SimStructType *last = sim_struct_type_at(sim_struct_type_count() - 1);
            EXPECT_EQ(last->struct_node, 0);
            EXPECT_EQ(cdfg_kind(g, last->definition), CFG_STRUCT) << k.what;
        }
        // The registered types outlive the graph; left in place they would add to the next case's
        // count.
        sim_struct_types_free();
        cdfg_free(g);
    }
}

} // namespace
