// cdfgtool's read-back commands: stable output, exit status, and each
// reader's messages on its own stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"

namespace {

using testutil::run;
using testutil::ScratchDir;
using testutil::tool;
using testutil::write_file;

// The first record leaves out every optional part and so shows the defaults: frac=-1, wmode,
// shift, trailing and colon 0. The second fills them all.
TEST(CdfgtoolReaders, Prof) {
    ScratchDir dir;
    write_file(dir.file("p.pfl"), "! a 8 sint 10 main a.c 3.5 0.25 -0.5 -2 ;\n"
                                  "? s.m 4 12 1 -3 ufloat 7 _GLOBAL_ b.c nan nan nan nan 5 : 6 ;\n");
    auto r = run(tool("cdfgtool") + " prof p.pfl", dir.path());
    EXPECT_EQ(r.status, 0);
    // The second record's bounds are words, not numbers: nan prints as 0 in the first two places
    // and as -1 in the last two.
    EXPECT_EQ(r.out, "! a main a.c line=10 bits=8 frac=-1 wmode=0 shift=0 sign=0 float=0 "
                     "bounds=3.5,0.25,-0.5,-2 trailing=0 colon=0\n"
                     "? s.m _GLOBAL_ b.c line=7 bits=4 frac=12 wmode=1 shift=-3 sign=1 float=1 "
                     "bounds=0,0,-1,-1 trailing=5 colon=6\n");
    EXPECT_EQ(r.err, "");

    // Without the closing ';' the text runs out inside the record, so the quoted token is empty.
    // Lines count from 0 here, and the one line end passed gives 1.
    write_file(dir.file("bad.pfl"), "! a 8 sint 10 main a.c 3.5 0.25 -0.5 -2\n");
    r = run(tool("cdfgtool") + " prof bad.pfl", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error '': 1 (syntax error)\n1 error(s).\n\n");
}

TEST(CdfgtoolReaders, Inf) {
    ScratchDir dir;
    write_file(dir.file("e.inf"), "%%\nf\n%%\nf,a.c,\"module\";g,a.c,\"\"%x,\"fixedP 8,8\"%y,\"\";\n");
    auto r = run(tool("cdfgtool") + " inf e.inf", dir.path());
    EXPECT_EQ(r.status, 0);
    // f has no '%' part, hence none; the 2 for g is a count.
    EXPECT_EQ(r.out, "function f a.c \"module\" variables=none\n"
                     "function g a.c \"\" variables=2\n"
                     "  var x \"fixedP 8,8\"\n"
                     "  var y \"\"\n");
    // The reader itself says nothing about a missing file; the caller does.
    r = run(tool("cdfgtool") + " inf none.inf", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cdfgtool: cannot read 'none.inf'\n");
}

TEST(CdfgtoolReaders, Vartab) {
    ScratchDir dir;
    // The command line names no file: both lists are looked up in qel_work under the directory the
    // tool runs in.
    std::filesystem::create_directory(dir.file("qel_work"));
    write_file(dir.file("qel_work/vartab.lst"), "1,a.c,1,f,1,s,100,auto,-,0,-,-\n"
                                                "2,a.c,1,f,1,s.m,101,auto,4,0,1,-\n"
                                                "3,a.c,1,f,1,arr,102,static,2/3,1,-,-\n"
                                                "4,a.c,1,-,0,arr.x,103,auto,-,0,3,2\n");
    // After the x field the values come in groups of five: 100,1,-,2,0 prints as 100:1[-]->2[0].
    write_file(dir.file("qel_work/ptrtab.lst"), "i,a.c,1,f,1,x,100,1,-,2,0,101,1,-,-,-\n");
    auto r = run(tool("cdfgtool") + " vartab", dir.path());
    EXPECT_EQ(r.status, 0);
    // Here members=2 is the id of row 2, not a count, and members[2]=4 puts row 4 at index 2 of
    // arr.
    EXPECT_EQ(r.out,
              "var 1 s file=a.c#1 function=f#1 decl=100 storage=0 dims=- pointer=0 parent=- index=- members=2\n"
              "var 2 m file=a.c#1 function=f#1 decl=101 storage=0 dims=4 pointer=0 parent=1 index=-\n"
              "var 3 arr file=a.c#1 function=f#1 decl=102 storage=2 dims=2/3 pointer=1 parent=- index=- "
              "members[2]=4\n"
              "var 4 x file=a.c#1 function=- decl=103 storage=0 dims=- pointer=0 parent=3 index=2\n"
              "ptr i a.c#1 f#1 100:1[-]->2[0] 101:1[-]->-\n");
    // vartab.lst is still in place, yet no var line may be printed once the pointer list fails to
    // open. This message goes to standard output.
    std::filesystem::remove(dir.file("qel_work/ptrtab.lst"));
    r = run(tool("cdfgtool") + " vartab", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error: failed to open './qel_work/ptrtab.lst'.\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
