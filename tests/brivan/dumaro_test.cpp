// dumaro: the dump step writes the text dump of the elaborated graph
// beside it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;

TEST(Dumaro, DumpsTheElaboratedGraphBesideIt) {
    testutil::ScratchDir dir;
    fs::create_directories(dir.file("qel_work/elb"));
    // This is source text for cdfgtool, which assembles it into the binary graph. The same tool's
    // dump of that graph then serves as the expected text, so the test does not spell out the dump
    // format itself.
    testutil::write_file(dir.file("g.txt"), "NodeId  : 1\n"
                                            "Cnst    : (CFG_DECLARE)\n"
                                            "  AttrId/Kind/value : (CfgDecl_NAME)/(ATTR_STRING)/x\n");
    auto made = testutil::run("'" + testutil::tool("cdfgtool") + "' asm g.txt qel_work/elb/elb_norvik.cdfg && '" +
                                  testutil::tool("cdfgtool") + "' dump qel_work/elb/elb_norvik.cdfg expected.txt",
                              dir.path());
    ASSERT_EQ(made.status, 0) << made.err;

    // dumaro gets no arguments: it finds the graph by a fixed path relative to the directory it is
    // run in.
    auto r = testutil::run("'" + testutil::tool("dumaro") + "'", dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testutil::read_file(dir.file("qel_work/elb/elb_norvik.txt")), testutil::read_file(dir.file("expected.txt")));
}

TEST(Dumaro, MissingGraphIsAFailure) {
    testutil::ScratchDir dir;
    // The scratch directory is empty, so even the qel_work/elb folder is absent, not just the
    // graph.
    auto r = testutil::run("'" + testutil::tool("dumaro") + "'", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "dumaro: cannot read 'qel_work/elb/elb_norvik.cdfg'\n");
}

} // namespace
