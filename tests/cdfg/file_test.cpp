// The binary file form: byte layout, round trips, truncated and hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdfg.h"
#include "testutil.h"

namespace {

using testutil::read_file;
using testutil::ScratchDir;
using testutil::write_file;

// Builds expected bytes independently of the writer.
struct Bytes {
    std::string s;
    // The most significant byte comes first: 258 is 0x0102 and becomes 00 00 01 02. A negative
    // argument converts to its two's complement bits, so -1 gives four FF bytes.
    Bytes &i32(uint32_t v) {
        for (int sh = 24; sh >= 0; sh -= 8) s.push_back(char(v >> sh));
        return *this;
    }
    Bytes &i64(uint64_t v) {
        for (int sh = 56; sh >= 0; sh -= 8) s.push_back(char(v >> sh));
        return *this;
    }
    // Text is a two-byte length followed by the characters, with no terminator: "ab" becomes 00 02
    // 61 62. The longest length that fits is 65535.
    Bytes &str(const std::string &t) {
        s.push_back(char(t.size() >> 8));
        s.push_back(char(t.size()));
        s += t;
        return *this;
    }
    Bytes &byte(char c) {
        s.push_back(c);
        return *this;
    }
    // A node header: id, kind, prev, next, jump, attribute count.
    Bytes &header(int id, int kind, int count, int prev = 0, int next = 0, int jump = 0) {
        // The 24 bytes end with the attribute count, while the parameters put it third so that
        // zero links can be left out.
        return i32(id).i32(kind).i32(prev).i32(next).i32(jump).i32(count);
    }
    Bytes &tail(const std::string &file = "", int line = 0, int col = 0) { return str(file).i32(line).i32(col); }
};

std::string write_to_string(CdfgGraph *g, const ScratchDir &dir) {
    std::string path = dir.file("g.cdfg");
    EXPECT_EQ(cdfg_write(g, path.c_str()), 0);
    return read_file(path);
}

CdfgGraph *read_bytes(const std::string &bytes, const ScratchDir &dir) {
    std::string path = dir.file("in.cdfg");
    write_file(path, bytes);
    return cdfg_read(path.c_str());
}

TEST(FileForm, OneRootNodeIs34Bytes) {
    ScratchDir dir;
    CdfgGraph *g = cdfg_new();
    cdfg_create_node(g, CFG_ROOT);
    std::string got = write_to_string(g, dir);
    // The header takes 24 bytes and the tail 10: a two-byte zero length, the line and the column.
    // The graph adds no bytes of its own around the records.
    EXPECT_EQ(got.size(), 34u);
    EXPECT_EQ(got, Bytes().header(1, CFG_ROOT, 0).tail().s);
    cdfg_free(g);
}

TEST(FileForm, EachValueKindsBytes) {
    ScratchDir dir;
    CdfgGraph *g = cdfg_new();
    // These 257 filler nodes push the tested node to id 258, whose two low bytes differ and are
    // not zero, so a wrong byte order shows.
    for (int i = 1; i < 258; ++i) cdfg_create_node(g, CFG_STATE_DATAPATH);
    int32_t n = cdfg_create_node(g, CFG_DECLARE);
    ASSERT_EQ(n, 258);
    cdfg_set_int(g, n, CfgDecl_KIND, -1);
    cdfg_set_char(g, n, CfgDecl_STATE, 'z');
    cdfg_set_llong(g, n, CfgDecl_VALUE, 0x0102030405060708LL);
    cdfg_set_double(g, n, CfgDecl_BITEXP, 1.0);
    cdfg_set_string(g, n, CfgDecl_NAME, "ab");
    cdfg_set_string(g, n, CfgDecl_TYPESTR, nullptr);
    cdfg_set_node(g, n, CfgDecl_INIT, 258);
    cdfg_set_file_name(g, n, "f.c");
    cdfg_set_line(g, n, 7);
    cdfg_set_column(g, n, 2);
    cdfg_set_next(g, n, 1);
    std::string got = write_to_string(g, dir);
    Bytes want;
    want.header(258, CFG_DECLARE, 7, 0, 1)
        .i32(CfgDecl_KIND).i32(ATTR_INT).i32(0xFFFFFFFF)
        .i32(CfgDecl_STATE).i32(ATTR_CHAR).byte('z')
        .i32(CfgDecl_VALUE).i32(ATTR_LONGLONG).i64(0x0102030405060708ULL)
        .i32(CfgDecl_BITEXP).i32(ATTR_FLOAT).i64(0x3FF0000000000000ULL)
        .i32(CfgDecl_NAME).i32(ATTR_STRING).str("ab")
        .i32(CfgDecl_TYPESTR).i32(ATTR_STRING).str("")
        .i32(CfgDecl_INIT).i32(ATTR_NODE).i32(258)
        .tail("f.c", 7, 2);
    // The subtractions below are unsigned and would wrap if the file were shorter than the
    // expected record. Only the end of the file is compared, because the filler records come
    // first.
    ASSERT_GE(got.size(), want.s.size());
    EXPECT_EQ(got.substr(got.size() - want.s.size()), want.s);
    EXPECT_EQ(got.substr(got.size() - want.s.size(), 4), std::string("\x00\x00\x01\x02", 4));
    cdfg_free(g);
}

TEST(FileForm, ReadBackGivesSameGraphAndSameBytes) {
    ScratchDir dir;
    CdfgGraph *g = cdfg_new();
    int32_t root = cdfg_create_node(g, CFG_ROOT);
    int32_t d = cdfg_create_node(g, CFG_DECLARE);
    cdfg_set_node(g, root, CfgRoot_ELEMENT, d);
    cdfg_set_string(g, d, CfgDecl_NAME, std::string(1024, 'x').c_str());
    cdfg_set_string(g, d, CfgDecl_TYPESTR, std::string(1025, 'y').c_str());
    cdfg_set_string(g, d, CfgDecl_ATTR, nullptr);
    cdfg_set_double(g, d, CfgDecl_BITEXP, -0.1);
    // Node 3 is deleted before writing and leaves no record. The graph in memory would go on with
    // id 4, but the one read back knows only ids 1 and 2 and hands out 3.
    int32_t gone = cdfg_create_node(g, CFG_DECLARE);
    cdfg_delete_node(g, gone);
    std::string first = write_to_string(g, dir);
    cdfg_free(g);

    CdfgGraph *back = read_bytes(first, dir);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(cdfg_get_string(back, 2, CfgDecl_NAME), std::string(1024, 'x'));
    EXPECT_EQ(cdfg_get_string(back, 2, CfgDecl_TYPESTR), std::string(1025, 'y'));
    EXPECT_STREQ(cdfg_get_string(back, 2, CfgDecl_ATTR), ""); // no text reads back as empty text
    EXPECT_EQ(cdfg_file_name(back, 2), nullptr);              // no file name stays absent
    EXPECT_EQ(cdfg_get_double(back, 2, CfgDecl_BITEXP), -0.1);
    EXPECT_EQ(cdfg_kind(back, 3), 0);
    // This write has to come before the create below, which would add a record. The null text now
    // reads as empty, but both are written as length 0, so the bytes still match.
    EXPECT_EQ(write_to_string(back, dir), first);
    EXPECT_EQ(cdfg_create_node(back, CFG_ROOT), 3); // ids continue above the file's last
    cdfg_free(back);
}

TEST(FileForm, LastIdAfterReadingIsTheLastRecords) {
    ScratchDir dir;
    std::string bytes = Bytes().header(5, CFG_ROOT, 0).tail().header(120, CFG_DECLARE, 0).tail().s;
    CdfgGraph *g = read_bytes(bytes, dir);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(cdfg_create_node(g, CFG_DECLARE), 121);
    cdfg_free(g);
}

struct TruncationCase {
    const char *what;
    // Counted from the start of node 2's record, because the test adds the length of the first
    // record. SIZE_MAX keeps the whole file and is tested before that addition, which would wrap.
    size_t keep;        // bytes of the two-node file kept
    int nodes_with_kind; // nodes that exist with their kind afterwards
    int last_attrs;     // attribute count of node 2 (-1: node 2 missing)
    bool last_has_line; // node 2 got its line
};

class Truncation : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(Truncation, ReadingEndsAtTheFirstShortField) {
    ScratchDir dir;
    const TruncationCase &c = GetParam();
    Bytes full;
    full.header(1, CFG_ROOT, 0).tail("a.c", 1, 1);
    size_t first = full.s.size();
    full.header(2, CFG_DECLARE, 2).i32(CfgDecl_KIND).i32(ATTR_INT).i32(257).i32(CfgDecl_NAME).i32(ATTR_STRING).str("name").tail("a.c", 9, 3);
    CdfgGraph *g = read_bytes(full.s.substr(0, c.keep == SIZE_MAX ? full.s.size() : first + c.keep), dir);
    ASSERT_NE(g, nullptr) << c.what;
    EXPECT_EQ(cdfg_kind(g, 1), CFG_ROOT) << c.what;
    EXPECT_EQ(cdfg_kind(g, 2) != 0 ? 2 : 1, c.nodes_with_kind) << c.what;
    if (c.last_attrs >= 0) {
        EXPECT_EQ(cdfg_attr_count(g, 2), c.last_attrs) << c.what;
    }
    EXPECT_EQ(cdfg_line(g, 2) == 9, c.last_has_line) << c.what;
    cdfg_free(g);
}

// Node 2's record has a header of 24 bytes, attributes of 12 and 14, a file name of 5, then line
// and column. At 10 the kind is complete but prev is not, and the node has no kind. At 20 only the
// count is missing, and the kind is kept. At 48 two of four letters are present, and the attribute
// still counts. At 59 the line is complete, but without the column the node does not get it.
INSTANTIATE_TEST_SUITE_P(
    FileForm, Truncation,
    ::testing::Values(TruncationCase{"whole file", SIZE_MAX, 2, 2, true},
                      TruncationCase{"cut in the header", 10, 1, -1, false},
                      TruncationCase{"header only", 20, 2, 0, false},
                      TruncationCase{"cut in the first attribute", 30, 2, 0, false},
                      TruncationCase{"cut inside the text", 24 + 12 + 8 + 2 + 2, 2, 2, false},
                      TruncationCase{"cut before the column", 24 + 12 + 14 + 5 + 4, 2, 2, false}),
    [](const ::testing::TestParamInfo<TruncationCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in a case name, so "whole file"
        // becomes "whole_file".
        std::string name = info.param.what;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(FileForm, StrayBytesAndEmptyFileGiveEmptyGraphs) {
    ScratchDir dir;
    // Three bytes are too few for an id. Running out of input there gives an empty graph, whereas
    // the missing file below gives null.
    for (const std::string &bytes : {std::string(), std::string("\x01\x02\x03", 3)}) {
        CdfgGraph *g = read_bytes(bytes, dir);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->head, nullptr);
        cdfg_free(g);
    }
    EXPECT_EQ(cdfg_read(dir.file("missing.cdfg").c_str()), nullptr);
}

TEST(FileForm, HostileInputNeitherCrashesNorExhaustsMemory) {
    ScratchDir dir;
    Bytes b;
    // The first two ids are refused by the store, but they must not stop the reader: the checks
    // below find the nodes that follow them.
    b.header(-4, CFG_ROOT, 0).tail();                          // negative id
    b.header(0, CFG_ROOT, 0).tail();                           // id 0
    b.header(2147483647, CFG_ROOT, 0).tail();                  // huge id
    // A reader that reserved space by the count would ask for two billion entries. Kind 99 brings
    // no value bytes: the INIT entry is found only if the reader goes on right after the 99.
    b.header(3, CFG_DECLARE, 2000000000).i32(1).i32(99);       // lying count, unknown value kind
    b.i32(CfgDecl_INIT).i32(ATTR_NODE).i32(3);                 // owns itself
    b.i32(CfgDecl_NAME).i32(ATTR_STRING).str("n").tail();      // the count lied: these bytes end the entry loop at EOF
    CdfgGraph *g = read_bytes(b.s, dir);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(cdfg_kind(g, 2147483647), CFG_ROOT);
    EXPECT_EQ(cdfg_kind(g, 3), CFG_DECLARE);
    EXPECT_EQ(cdfg_get_node(g, 3, CfgDecl_INIT), 3);
    cdfg_delete_subtree(g, 3);
    cdfg_free(g);

    // The same id twice: both records survive a copy, byte for byte.
    Bytes twice;
    twice.header(4, CFG_ROOT, 0).tail().header(4, CFG_DECLARE, 0).tail();
    g = read_bytes(twice.s, dir);
    ASSERT_NE(g, nullptr);
    // Lookup gives the later record while the write returns both, so the first node stays in the
    // graph after its id is taken over.
    EXPECT_EQ(cdfg_kind(g, 4), CFG_DECLARE);
    EXPECT_EQ(write_to_string(g, dir), twice.s);
    cdfg_free(g);
}

TEST(FileForm, FailedWritesAreReportedAndKeepTheOldFile) {
    ScratchDir dir;
    CdfgGraph *g = cdfg_new();
    int32_t n = cdfg_create_node(g, CFG_DECLARE);
    EXPECT_EQ(cdfg_write(g, dir.file("no/such/dir/g.cdfg").c_str()), -1);
    EXPECT_EQ(cdfg_write(nullptr, dir.file("g.cdfg").c_str()), -1);

    std::string path = dir.file("keep.cdfg");
    write_file(path, "old");
    // The length field holds 16 bits, and 70000 would wrap to 4464. The write must fail without
    // having emptied the target, so that "old" is still there.
    cdfg_set_string(g, n, CfgDecl_NAME, std::string(70000, 'q').c_str()); // too long for the file form
    EXPECT_EQ(cdfg_write(g, path.c_str()), -1);
    EXPECT_EQ(read_file(path), "old");
    cdfg_free(g);
}

} // namespace
