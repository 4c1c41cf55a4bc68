// The variable and pointer table reader: the tables built from the two files
// and every error line, printed on standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"
#include "var_table.h"

namespace {

using testutil::ScratchDir;
using testutil::write_file;

// Runs vartab_read in a scratch directory holding the given files (a null
// text leaves the file out).
struct Read {
    // Null after a failed read; otherwise the caller owns the tables and hands them to
    // vartab_free.
    VartabTables *tables;
    std::string out;
};

// The reader opens ./qel_work/vartab.lst and ./qel_work/ptrtab.lst by relative path, so the files
// go into a new directory that is made current for the call.
Read read_tables(const char *vartab, const char *ptrtab) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("qel_work"));
    if (vartab) write_file(dir.file("qel_work/vartab.lst"), vartab);
    if (ptrtab) write_file(dir.file("qel_work/ptrtab.lst"), ptrtab);
    // The current directory belongs to the whole process. It is put back before dir goes out of
    // scope, or later tests would start inside this scratch directory.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The capture encloses the read alone, so out holds just the reader's own messages. Each
    // capture must be ended before the next one starts.
    testing::internal::CaptureStdout();
    VartabTables *t = vartab_read();
    std::string out = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(old);
    return {t, out};
}

// Entry 2 names entry 1 in its parent column and has 4 as its dimension. A dash in the dimension,
// parent or index column means no value.
const char kStruct[] = "1,a.c,1,f,1,s,100,auto,-,0,-,-\n"
                       "2,a.c,1,f,1,s.m,101,auto,4,0,1,-\n";

TEST(VarTable, StructMemberAndScopes) {
    Read r = read_tables(kStruct, "");
    ASSERT_NE(r.tables, nullptr);
    EXPECT_EQ(r.out, "");
    VartabEntry *s = vartab_entry(r.tables, 1), *m = vartab_entry(r.tables, 2);
    ASSERT_TRUE(s && m);
    EXPECT_STREQ(s->name, "s");
    // The name keeps just the last part of s.m; the parent pointer carries the rest of the path.
    EXPECT_STREQ(m->name, "m");
    // Index -1 asks for the members of a parent without dimensions, the same value m->index holds.
    EXPECT_EQ(vartab_member_chain(s, -1), m);
    EXPECT_EQ(m->parent, s);
    EXPECT_EQ(m->index, -1);
    EXPECT_EQ(vartab_element_count(m), 4);
    // A variable without dimensions still counts as one element, while a null entry counts as
    // zero.
    EXPECT_EQ(vartab_element_count(s), 1);
    EXPECT_EQ(vartab_element_count(nullptr), 0);
    EXPECT_EQ(s->decl_id, 100);
    // One file scope and one function scope shared by both lines.
    EXPECT_EQ(s->file, m->file);
    EXPECT_EQ(s->function, m->function);
    EXPECT_EQ(r.tables->files.size(), 1u);
    EXPECT_STREQ(s->file->name, "a.c");
    // Numbers that no line defined, negative ones included, give null.
    EXPECT_EQ(vartab_entry(r.tables, 3), nullptr);
    EXPECT_EQ(vartab_entry(r.tables, -1), nullptr);
    vartab_free(r.tables);
}

TEST(VarTable, ElementMembersAndRelations) {
    // After six leading fields a pointer line repeats groups of five: id, source, source index,
    // target, target index. Thus 100,1,-,3,4 links entry 1 to element 4 of entry 3, and
    // 101,1,-,-,- has no target. The second line shows that blanks separate fields as well as
    // commas do.
    Read r = read_tables("1,a.c,1,-,0,g,50,global,-,1,-,-\n"
                         "3,a.c,1,f,1,arr,102,static,2/3,0,-,-\n"
                         "4,a.c,1,f,1,arr.x,103,auto,-,0,3,2\n"
                         "5,a.c,1,f,1,arr.y,104,auto,-,0,3,2\n"
                         "2000000000,a.c,1,f,1,big,105,dynamic,100000/10000,0,-,-\n",
                         "i,a.c,1,f,1,x,100,1,-,3,4,101,1,-,-,-\n"
                         "c a.c 1 - 0 x 200 3 2 1 -\n");
    ASSERT_NE(r.tables, nullptr) << r.out;
    VartabEntry *g = vartab_entry(r.tables, 1), *arr = vartab_entry(r.tables, 3);
    EXPECT_EQ(g->function, nullptr);
    EXPECT_EQ(g->storage, VARTAB_GLOBAL);
    EXPECT_EQ(arr->dim_count, 2);
    // Dimensions 2/3 multiply to 6 elements, numbered 0 to 5 across both dimensions.
    EXPECT_EQ(vartab_element_count(arr), 6);
    // Entries 4 and 5 both name parent 3 and index 2, so they form one chain in file order, x
    // before y. Element 0 has no members and gives null.
    VartabEntry *x = vartab_member_chain(arr, 2);
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(x->name, "x");
    EXPECT_EQ(x->index, 2);
    ASSERT_NE(x->sibling, nullptr);
    EXPECT_STREQ(x->sibling->name, "y");
    EXPECT_EQ(vartab_member_chain(arr, 0), nullptr);
    // A huge number and a huge array cost nothing in proportion.
    VartabEntry *big = vartab_entry(r.tables, 2000000000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->storage, VARTAB_DYNAMIC);
    // 100000 * 10000 is 1000000000, which still fits a 32-bit int; the Errors test has a product
    // that does not.
    EXPECT_EQ(vartab_element_count(big), 1000000000);

    // There is one item per pointer line; further groups of the same line hang off the first
    // through next and prev.
    ASSERT_EQ(r.tables->lines.size(), 2u);
    PtrtabRelation *first = r.tables->lines[0];
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->id, 100);
    EXPECT_EQ(first->source, g);
    EXPECT_EQ(first->source_index, -1);
    EXPECT_EQ(first->target, arr);
    EXPECT_EQ(first->target_index, 4);
    PtrtabRelation *second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->prev, first);
    EXPECT_EQ(second->id, 101);
    EXPECT_EQ(second->target, nullptr);
    EXPECT_EQ(second->target_index, -1);
    EXPECT_EQ(second->file, first->file);
    PtrtabRelation *c = r.tables->lines[1];
    EXPECT_EQ(c->kind, 0);
    EXPECT_EQ(c->function, nullptr);
    EXPECT_EQ(c->source, arr);
    EXPECT_EQ(c->source_index, 2);

    // The lookup sees only the first group of each line, and only kind i.
    EXPECT_EQ(ptrtab_find_i_by_name_and_decl(r.tables, "g", 100), first);
    // The name compared is that of the source entry, g, and not the x in the line's sixth field.
    EXPECT_EQ(ptrtab_find_i_by_name_and_decl(r.tables, "g", 101), nullptr);
    EXPECT_EQ(ptrtab_find_i_by_name_and_decl(r.tables, "arr", 200), nullptr);
    EXPECT_EQ(ptrtab_find_i_by_name_and_decl(nullptr, "g", 100), nullptr);
    vartab_free(r.tables);
}

TEST(VarTable, EmptyFilesGiveEmptyTables) {
    // A line holding just a blank is skipped like an empty one, without a message.
    Read r = read_tables("", "\n \n");
    ASSERT_NE(r.tables, nullptr);
    EXPECT_TRUE(r.tables->lines.empty());
    EXPECT_EQ(r.out, "");
    vartab_free(r.tables);
}

// Two lines with number 7 are no error: the number leads to the entry read last.
TEST(VarTable, LaterLineReplacesTheNumber) {
    Read r = read_tables("7,a.c,1,f,1,first,1,auto,-,0,-,-\n7,a.c,1,f,1,second,2,auto,-,0,-,-\n", "");
    ASSERT_NE(r.tables, nullptr);
    EXPECT_STREQ(vartab_entry(r.tables, 7)->name, "second");
    vartab_free(r.tables);
}

TEST(VarTable, Errors) {
    // Two dimension rows fail on limits: 100000/100000 would be 10000000000 elements, beyond a
    // 32-bit int, and the long row of ones is refused for its number of dimensions, since its
    // product is just 1.
    struct Row { const char *vartab, *ptrtab, *out; } rows[] = {
        {nullptr, "", "error: failed to open './qel_work/vartab.lst'.\n"},
        {kStruct, nullptr, "error: failed to open './qel_work/ptrtab.lst'.\n"},
        {"1,a.c,1,f,1,s,100,auto,-,0,-,-,extra\n", "", "error: invalid number of items at './qel_work/vartab.lst':1.\n"},
        {"\n1,a.c,1,f,1,s,100,auto,-,0,-\n", "", "error: invalid file './qel_work/vartab.lst':2.\n"},
        {"0,a.c,1,f,1,s,100,auto,-,0,-,-\n", "", "error: invalid varNo at './qel_work/vartab.lst':1.\n"},
        {"1,a.c,1,f,1,...,100,auto,-,0,-,-\n", "", "error: invalid variable name at './qel_work/vartab.lst':1.\n"},
        {"1,a.c,1,f,1,s,100,register,-,0,-,-\n", "", "error: invalid variable type at './qel_work/vartab.lst':1.\n"},
        {"1,a.c,1,f,1,s,100,auto,2/0,0,-,-\n", "", "error: invalid dimmension information at './qel_work/vartab.lst':1.\n"},
        {"1,a.c,1,f,1,s,100,auto,/,0,-,-\n", "", "error: invalid dimmension information at './qel_work/vartab.lst':1.\n"},
        {"1,a.c,1,f,1,s,100,auto,100000/100000,0,-,-\n", "",
         "error: invalid dimmension information at './qel_work/vartab.lst':1.\n"},
        {"1,a.c,1,f,1,s,100,auto,1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1,0,-,-\n", "",
         "error: invalid dimmension information at './qel_work/vartab.lst':1.\n"},
        // Parents: unknown, index on a parent without dimensions, index past the
        // elements, no index on a parent with dimensions, index without a parent.
        {"2,a.c,1,f,1,s.m,101,auto,-,0,1,-\n", "", "error: invalid parent information at './qel_work/vartab.lst':1.\n"},
        {"1,a.c,1,f,1,s,100,auto,-,0,-,-\n2,a.c,1,f,1,s.m,101,auto,-,0,1,0\n", "",
         "error: invalid parent information at './qel_work/vartab.lst':2.\n"},
        {"1,a.c,1,f,1,s,100,auto,2/3,0,-,-\n2,a.c,1,f,1,s.m,101,auto,-,0,1,6\n", "",
         "error: invalid parent information at './qel_work/vartab.lst':2.\n"},
        {"1,a.c,1,f,1,s,100,auto,2/3,0,-,-\n2,a.c,1,f,1,s.m,101,auto,-,0,1,-\n", "",
         "error: invalid parent information at './qel_work/vartab.lst':2.\n"},
        {"1,a.c,1,f,1,s,100,auto,-,0,-,0\n", "", "error: invalid parent information at './qel_work/vartab.lst':1.\n"},
        {kStruct, "i,a.c,1,f,1,x,100,1\n", "error: invalid items number at './qel_work/ptrtab.lst':1.\n"},
        {kStruct, "i,a.c,1,f\n", "error: invalid items number at './qel_work/ptrtab.lst':1.\n"},
        {kStruct, "\np,a.c,1,f,1,x,100,1,-,2,0\n", "error: invalid pointer kind './qel_work/ptrtab.lst':2.\n"},
        {kStruct, "i,a.c,1,f,1,x,100,9,-,2,0\n", "error: invalid pointer source './qel_work/ptrtab.lst':1.\n"},
        {kStruct, "i,a.c,1,f,1,x,100,1,-,2,0,101,1,-,9,-\n", "error: invalid pointer target './qel_work/ptrtab.lst':1.\n"},
    };
    for (const Row &r : rows) {
        Read got = read_tables(r.vartab, r.ptrtab);
        EXPECT_EQ(got.tables, nullptr) << r.out;
        EXPECT_EQ(got.out, r.out);
        // The pointer is null when the row behaves as expected, which vartab_free accepts; the
        // call matters when a read succeeds against expectation.
        vartab_free(got.tables);
    }
}

TEST(VarTable, ElementIndexAtTheLastElementIsAccepted) {
    Read r = read_tables("1,a.c,1,f,1,s,100,auto,2/3,0,-,-\n2,a.c,1,f,1,s.m,101,auto,-,0,1,5\n"
                         "3,a.c,1,f,1,s.n,102,auto,-,0,1,-1\n",
                         nullptr);
    // Index 5 of six elements is accepted; a negative index counts as none,
    // which a parent with dimensions does not allow.
    EXPECT_EQ(r.tables, nullptr);
    // ptrtab.lst is absent in this run, yet the one message concerns vartab.lst: an error in the
    // first table ends the read before the second file is reported.
    EXPECT_EQ(r.out, "error: invalid parent information at './qel_work/vartab.lst':3.\n");
    // Reusing r drops no tables, because the failed read returned null.
    r = read_tables("1,a.c,1,f,1,s,100,auto,2/3,0,-,-\n2,a.c,1,f,1,s.m,101,auto,-,0,1,5\n", "");
    ASSERT_NE(r.tables, nullptr);
    EXPECT_EQ(vartab_member_chain(vartab_entry(r.tables, 1), 5), vartab_entry(r.tables, 2));
    vartab_free(r.tables);
}

// Calls the building functions directly, without input files, to pin down results that the
// reader's error checks rest on.
TEST(VarTable, BuildersOnTheirOwn) {
    VartabTables *t = vartab_new();
    // Words are matched with their case, and an unknown word gives -1.
    EXPECT_EQ(vartab_word_code("static", vartab_storage_words), VARTAB_STATIC);
    EXPECT_EQ(vartab_word_code("Static", vartab_storage_words), -1);
    EXPECT_EQ(vartab_intern(t, "abc"), vartab_intern(t, "abc"));
    // A dash as function name means file scope, which is represented by null and not by a scope
    // object.
    EXPECT_EQ(vartab_function(t, "-", 0), nullptr);
    // A file scope is identified by name and number together, so a.c 1 and a.c 2 stay distinct.
    EXPECT_EQ(vartab_file(t, "a.c", 1), vartab_file(t, "a.c", 1));
    EXPECT_NE(vartab_file(t, "a.c", 1), vartab_file(t, "a.c", 2));
    EXPECT_STREQ(vartab_new_entry(t, "a.b.c")->name, "c");
    // Empty parts between dots are passed over: "s." still yields s, while ".." has no part left
    // and yields null. The "..." row of the Errors test is refused as a variable name.
    EXPECT_STREQ(vartab_new_entry(t, "s.")->name, "s");
    EXPECT_EQ(vartab_new_entry(t, ".."), nullptr);
    VartabEntry *e = vartab_alloc_entry(t);
    EXPECT_EQ(e->index, -1);
    EXPECT_EQ(e->parent, nullptr);
    // Success is signalled by returning the entry itself; 4/5 then gives 4 * 5 = 20 elements.
    EXPECT_EQ(vartab_parse_dims(e, "4/5"), e);
    EXPECT_EQ(e->dim_count, 2);
    EXPECT_EQ(vartab_element_count(e), 20);
    // Entries come from blocks of 256; all stay valid.
    for (int i = 0; i < 600; ++i) vartab_put_entry(t, i, vartab_alloc_entry(t));
    // The 600 entries of the loop exceed the 512 that two blocks hold, and with the few made above
    // they still fit the 768 of three.
    EXPECT_EQ(t->entry_blocks.size(), 3u);
    EXPECT_NE(vartab_entry(t, 599), nullptr);
    vartab_free(t);
    vartab_free(nullptr);
}

} // namespace
