// ormak's result-file reader, type texts and fixedp parser, in process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cbuild.h"
#include "ormak.h"
#include "release.h"
#include "testutil.h"

namespace {

// Checks ormak's parts that need no separate process: the reader of result lines, the texts it
// gives to number formats, the parser of declaration directives and the port name counter. Most
// tests are tables of cases, where a result line or directive goes in and the status, printed
// warning, type text or parsed fields are compared. The result-file tests pass through one helper,
// which writes the text to a scratch file and captures what the reader prints. Contexts that were
// filled with records hand them back through release_records, since a context does not delete them
// itself.
struct ReadResult {
    int status;
    std::string out;
};

// The capture encloses only the reader call, and fetching the captured text also ends the capture,
// so one call leaves nothing behind for the next. The records made go into the caller's context,
// which outlives the scratch file.
ReadResult read_pfl(AcConverter &ctx, const std::string &text) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("result.pfl"), text);
    testing::internal::CaptureStdout();
    int status = acb_read_result_pfl(ctx, dir.file("result.pfl").c_str());
    return {status, testing::internal::GetCapturedStdout()};
}

// A missing record gives "(none)", so a failed lookup shows up as a readable mismatch instead of a
// null access. The text becomes a std::string before the local buffer goes out of scope.
std::string type_of(const ProfileVariable *v) {
    char buffer[256];
    return v ? acb_format_type_text(v->format, buffer) : "(none)";
}

TEST(OrmakResultFile, Layouts) {
    struct Case {
        const char *what;
        const char *text;
        // Rounding stands before overflow here, while the fmt helper of the type text test takes
        // overflow first. A pair of 1, 1 yields AC_RND_CONV and AC_SAT.
        int rounding, overflow;
        int status;
        // This is the start of the expected standard output; an empty text demands that nothing at
        // all is printed.
        const char *out;
        std::vector<std::pair<std::string, std::string>> types; // "file/function/path" -> type text
    };
    // The word counts in the case names leave out the closing ";". With 11 words, 4 and 12 give 16
    // bits in total, 4 of them integer. With 13 words a width mode and a shift follow the two
    // widths: mode 1 takes the 10 fraction bits as the width and minus the shift, -3, as the
    // integer part, while mode 2 takes the 12 integer bits as the width and 12 + 5 = 17 as the
    // integer part.
    const Case cases[] = {
        {"integer and overflowed fixed point",
         "!x 8 sint 3 f a.c 1 0 0 0 ;\n?y 4 12 sfloat 4 f a.c 1 1 1 1 ;\n", 0, 0, 0,
         "warning: overflowed variable 'y'.\n",
         {{"a.c/f/x", "ac_int<8,true>"}, {"a.c/f/y", "ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP>"}}},
        {"default modes from the command line", "!y 4 12 ufloat 4 f a.c 1 1 1 1 ;\n", 1, 1, 0, "",
         {{"a.c/f/y", "ac_fixed<16,4,false,AC_RND_CONV,AC_SAT>"}}},
        {"rounding r", "!y 4 12 sfloat 4 f a.c 1 1 1 1 ;\n", 2, 0, 0, "",
         {{"a.c/f/y", "ac_fixed<16,4,true,AC_RND_INF,AC_WRAP>"}}},
        {"13 words, width mode 1", "!z 0 10 1 3 sfloat 4 _GLOBAL_ a.c 1 1 1 1 ;\n", 0, 0, 0, "",
         {{"a.c//z", "ac_fixed<10,-3,true,AC_TRN_ZERO,AC_WRAP>"}}},
        {"width mode 2", "!z 12 3 2 5 sfloat 4 g a.c 1 1 1 1 ;\n", 0, 0, 0, "",
         {{"a.c/g/z", "ac_fixed<12,17,true,AC_TRN_ZERO,AC_WRAP>"}}},
        {"width mode 3 stays double", "!z 12 3 3 0 sfloat 4 g a.c 1 1 1 1 ;\n", 0, 0, 0, "",
         {{"a.c/g/z", "double"}}},
        {"zero bits give width 1", "!z 0 0 ufloat 4 g a.c 1 1 1 1 ;\n", 0, 0, 0, "",
         {{"a.c/g/z", "ac_fixed<1,1,false,AC_TRN_ZERO,AC_WRAP>"}}},
        {"a later 10-word line keeps the fraction", "!v 4 12 sfloat 4 f a.c 1 1 1 1 ;\n!v 6 sint 4 f a.c 1 1 1 1 ;\n",
         0, 0, 0, "", {{"a.c/f/v", "ac_int<6,true>"}}},
        {"empty lines and an empty file", "\n \n", 0, 0, 0, "", {}},

        {"12 words", "!y 4 12 0 sfloat 4 f a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"10 words with sfloat", "!y 8 sfloat 3 f a.c 1 0 0 0 ;\n", 0, 0, -1, "", {}},
        {"11 words with sint", "!y 8 0 sint 3 f a.c 1 0 0 0 ;\n", 0, 0, -1, "", {}},
        {"more than 13 words", "!y 4 12 0 0 sfloat 4 f a.c 1 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        // Formats the simulation never writes are refused by the shared
        // reader, on the standard error stream, before any record is made.
        {"zero width in mode 1", "!y 4 0 1 0 sfloat 4 f a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"negative integer width", "!y -2 sint 4 f a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"integer width 0", "!i 0 uint 3 f a.c 1 0 0 0 ;\n", 0, 0, -1, "", {}},
        {"width mode 1 with a negative shift", "!z 0 10 1 -2 sfloat 4 _GLOBAL_ a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"width mode 2 with a negative shift", "!z 12 3 2 -5 sfloat 4 g a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"width mode 2 without bits", "!z 0 0 2 7 ufloat 4 g a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"negative fraction", "!z 20 -4 sfloat 4 g a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"negative integer part", "!z -3 7 sfloat 4 g a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"wider than 64 bits", "!z 40 40 sfloat 4 g a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"a width past int", "!z 4294967297 sint 4 g a.c 1 1 1 1 ;\n", 0, 0, -1, "", {}},
        {"mark without a name", "! 8 sint 3 f a.c 1 0 0 0 ;\n", 0, 0, -1, "", {}},
    };
    for (const Case &k : cases) {
        // Each case gets its own context, so a record or default mode from one case cannot satisfy
        // the lookup of the next.
        AcConverter ctx;
        ctx.defaultRounding = k.rounding;
        ctx.defaultOverflow = k.overflow;
        ReadResult r = read_pfl(ctx, k.text);
        EXPECT_EQ(r.status, k.status) << k.what;
        EXPECT_EQ(r.out.substr(0, std::string(k.out).size()), k.out) << k.what;
        // An empty prefix matches every output, so silence needs this comparison of its own.
        if (std::string(k.out).empty()) {
            EXPECT_EQ(r.out, "") << k.what;
        }
        for (auto &[where, type] : k.types) {
            // For "a.c//z" the slashes are at 3 and 4, which leaves an empty function name; that
            // is passed on as null and selects the file's globals.
            size_t s1 = where.find('/'), s2 = where.find('/', s1 + 1);
            std::string file = where.substr(0, s1), fn = where.substr(s1 + 1, s2 - s1 - 1), path = where.substr(s2 + 1);
            ProfileVariable *v = be_find_variable_record(ctx, file.c_str(), fn.empty() ? nullptr : fn.c_str(),
                                                         path.c_str());
            EXPECT_EQ(type_of(v), type) << k.what;
        }
        release_records(ctx);
    }
}

TEST(OrmakResultFile, PathsMakeMemberRecordsAndReturnValues) {
    AcConverter ctx;
    // The dotted path must produce records for s and s.a as well, though only s.a.b has a line.
    // The name f appears twice on purpose, once inside function f and once as a global.
    ReadResult r = read_pfl(ctx, "!s.a.b 2 6 sfloat 1 f a.c 0 0 0 0 ;\n!f 3 5 sfloat 1 f a.c 0 0 0 0 ;\n"
                                 "!f 8 sint 1 _GLOBAL_ a.c 0 0 0 0 ;\n");
    ASSERT_EQ(r.status, 0);
    ProfileFunction *f = be_find_function_record(ctx, "a.c", "f");
    ASSERT_NE(f, nullptr);
    // Indexing the map inserts a null for a missing path, so the three pointers are asserted
    // before they are followed.
    ProfileVariable *s = f->variables["s"], *a = f->variables["s.a"], *b = f->variables["s.a.b"];
    ASSERT_TRUE(s && a && b);
    EXPECT_EQ(s->format.kind, 2);
    EXPECT_EQ(a->format.kind, 2);
    EXPECT_EQ(a->parent, s);
    EXPECT_EQ(s->members["a"], a);
    EXPECT_EQ(a->members["b"], b);
    EXPECT_EQ(b->format.kind, 1);
    EXPECT_EQ(b->function, f);
    // A variable line that bears the name of its own function describes the return value; the
    // global f of the third line stays a separate record without a function.
    EXPECT_EQ(f->returnValue, f->variables["f"]);
    ProfileFile *file = be_find_file_record(ctx, "a.c");
    EXPECT_EQ(file->globals.count("f"), 1u);
    EXPECT_EQ(file->globals["f"]->function, nullptr);
    release_records(ctx);
}

TEST(OrmakResultFile, MissingFileFails) {
    AcConverter ctx;
    EXPECT_EQ(acb_read_result_pfl(ctx, "/nonexistent/result.pfl"), -1);
}

// Every width mode, both signs, three roundings and two overflows.
TEST(OrmakTypeText, Formats) {
    struct Case {
        FixedFormat f;
        const char *text;
    };
    // Overflow comes before rounding in this argument list, the reverse of the order in the
    // printed type, where the rounding name stands first.
    auto fmt = [](int kind, int i, int fr, int mode, int shift, bool sign, int ovf, int rnd) {
        FixedFormat f;
        f.kind = kind;
        f.intBits = i;
        f.fracBits = fr;
        f.widthMode = mode;
        f.shift = shift;
        f.isSigned = sign;
        f.overflow = ovf;
        f.rounding = rnd;
        return f;
    };
    // Mode 0 ignores the shift: 4 and 12 with shift 9 still print 16,4. Modes 1 and 2 accept
    // negative shifts here: shift -3 gives an integer part of 3, and 10 bits with shift -12 give
    // -2. A total of zero bits becomes width 1, mode 3 gives double for either kind, and ac_int
    // drops the overflow and rounding modes.
    const Case cases[] = {
        {fmt(0, 8, 0, 0, 0, true, 0, 0), "ac_int<8,true>"},
        {fmt(0, 0, 0, 0, 0, false, 0, 0), "ac_int<1,false>"},
        {fmt(0, 40, 0, 0, 0, false, 1, 2), "ac_int<40,false>"},
        {fmt(1, 4, 12, 0, 0, true, 0, 0), "ac_fixed<16,4,true,AC_TRN_ZERO,AC_WRAP>"},
        {fmt(1, 4, 12, 0, 9, false, 1, 1), "ac_fixed<16,4,false,AC_RND_CONV,AC_SAT>"},
        {fmt(1, 0, 8, 1, 3, true, 1, 2), "ac_fixed<8,-3,true,AC_RND_INF,AC_SAT>"},
        {fmt(1, 0, 8, 1, -3, true, 0, 0), "ac_fixed<8,3,true,AC_TRN_ZERO,AC_WRAP>"},
        {fmt(1, 10, 0, 2, 4, true, 0, 0), "ac_fixed<10,14,true,AC_TRN_ZERO,AC_WRAP>"},
        {fmt(1, 10, 0, 2, -12, false, 0, 1), "ac_fixed<10,-2,false,AC_RND_CONV,AC_WRAP>"},
        {fmt(1, 0, 0, 1, 5, true, 0, 0), "ac_fixed<1,1,true,AC_TRN_ZERO,AC_WRAP>"},
        {fmt(1, 3, 4, 3, 0, true, 0, 0), "double"},
        {fmt(0, 8, 0, 3, 0, true, 0, 0), "double"},
    };
    for (const Case &k : cases) {
        char buffer[256];
        EXPECT_STREQ(acb_format_type_text(k.f, buffer), k.text);
    }
}

// Declaration directives with ormak's fixedp parser.
TEST(OrmakDirectives, FixedpForms) {
    struct Case {
        const char *what;
        std::vector<std::string> texts;
        // The flags tell what the directive stated, apart from the values. Without them an
        // explicit "i t", which means 0 and 0, could not be told from modes left out.
        bool formatGiven, signGiven, isUnsigned, widthGiven;
        int kind, intBits, fracBits;
        bool overflowGiven;
        int overflow;
        bool roundingGiven;
        int rounding;
    };
    // The first number is the total width, so 16 with -4 fraction bits needs 20 integer bits. A
    // width out of range sets formatGiven without widthGiven and ends the scan, but a directive
    // that is too short lets the next one count. In the first long text fixedP is itself the 30th
    // word and is lost; in the second the final 8 is the 30th and the group is read whole.
    const Case cases[] = {
        {"fixedP s 16 8 s.r", {"fixedP s 16 8 s.r"}, true, true, false, true, 1, 8, 8, true, 1, true, 2},
        {"fixedp 16 8 t", {"fixedp 16 8 t"}, true, false, false, true, 1, 8, 8, false, 0, false, 0},
        {"fixedp 16 8 i t", {"fixedp 16 8 i t"}, true, false, false, true, 1, 8, 8, true, 0, true, 0},
        {"fixedp 16 8 x.e", {"fixedp 16 8 x.e"}, true, false, false, true, 1, 8, 8, false, 0, true, 1},
        {"fixedp 16 -4", {"fixedp 16 -4"}, true, false, false, true, 1, 20, -4, false, 0, false, 0},
        {"fixedp 16 8_3", {"fixedp 16 8_3"}, true, false, false, true, 1, 8, 8, false, 0, false, 0},
        {"FIXEDP U 12 4", {"FIXEDP U 12 4"}, true, true, true, true, 1, 8, 4, false, 0, false, 0},
        {"fixedp 0 8 stops the scan", {"fixedp 0 8", "int 4"}, true, false, false, false, 1, 0, 0, false, 0, false, 0},
        {"fixedp 65 8", {"fixedp 65 8"}, true, false, false, false, 1, 0, 0, false, 0, false, 0},
        {"fixedp 16 65", {"fixedp 16 65"}, true, false, false, false, 1, 0, 0, false, 0, false, 0},
        {"fixedp 16 too short, next one counts", {"fixedp 16", "int 4"}, true, false, false, true, 0, 4, 0, false, 0,
         false, 0},
        {"int u 8 s", {"int u 8 s"}, true, true, true, true, 0, 8, 0, true, 1, false, 0},
        {"input with a fixedP group", {"input varname x fixedP 16 8 s rate 2"}, true, false, false, true, 1, 8, 8,
         true, 1, false, 0},
        {"the 30th word ends the text", {"input w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 w22 w23 w24 w25 w26 w27 fixedP 16 8"}, false, false, false, false, 0, 0, 0, false, 0,
         false, 0},
        {"within 30 words", {"input w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 w22 w23 w24 w25 fixedP 16 8"}, true, false, false, true, 1, 8, 8, false, 0, false, 0},
    };
    for (const Case &k : cases) {
        CBuild b;
        int d = b.decl("v");
        for (const std::string &t : k.texts) b.add_directive(d, t);
        AcConverter ctx;
        ctx.cdfg.adopt(b.g);
        DirectiveFormat o;
        // Refused widths are not reported as an error: the status is 0 in every case, and the
        // outcome shows only in the fields.
        EXPECT_EQ(be_parse_declaration_directives(ctx, o, d), 0);
        // Puts an empty access back, so ctx no longer refers to the builder's graph when both go
        // out of scope.
        ctx.cdfg = CdfgAccess();
        EXPECT_EQ(o.formatGiven, k.formatGiven) << k.what;
        EXPECT_EQ(o.signGiven, k.signGiven) << k.what;
        EXPECT_EQ(o.isUnsigned, k.isUnsigned) << k.what;
        EXPECT_EQ(o.widthGiven, k.widthGiven) << k.what;
        EXPECT_EQ(o.kind, k.kind) << k.what;
        EXPECT_EQ(o.intBits, k.intBits) << k.what;
        EXPECT_EQ(o.fracBits, k.fracBits) << k.what;
        EXPECT_EQ(o.overflowGiven, k.overflowGiven) << k.what;
        EXPECT_EQ(o.overflow, k.overflow) << k.what;
        EXPECT_EQ(o.roundingGiven, k.roundingGiven) << k.what;
        EXPECT_EQ(o.rounding, k.rounding) << k.what;
    }
}

TEST(OrmakPorts, NamesCountPerFunction) {
    ProfileFunction f, g;
    EXPECT_EQ(acb_next_port_name(&f), "__brivan_port_000000");
    EXPECT_EQ(acb_next_port_name(&f), "__brivan_port_000001");
    // The counter belongs to the function record, so g starts again at 000000 after f has used two
    // numbers.
    EXPECT_EQ(acb_next_port_name(&g), "__brivan_port_000000");
}

} // namespace
