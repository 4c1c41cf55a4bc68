// pardel, the partitioner stand-in: its command line and failures, the graph
// it writes (the input, node for node, id gaps included) and the block file,
// which must describe no block; and its run inside the driver's bit-size
// phase.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cbuild.h"
#include "cdfg.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

std::string q(const std::string &s) { return "'" + s + "'"; }

std::string dump(const std::string &graph, const std::string &text) {
    CdfgGraph *g = cdfg_read(graph.c_str());
    if (!g) return "unreadable " + graph;
    int rc = cdfg_dump(g, text.c_str());
    cdfg_free(g);
    return rc == 0 ? testutil::read_file(text) : "cannot dump " + graph;
}

// The blocks a block file holds, read as the simulation inserter reads it:
// empty lines and lines whose first word begins with '#' or '//' are skipped,
// any other line is a keyword line.
std::vector<std::string> keyword_lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t,;\r");
        if (start == std::string::npos) continue;
        if (line.compare(start, 1, "#") == 0 || line.compare(start, 2, "//") == 0) continue;
        out.push_back(line);
    }
    return out;
}

// A small design with a hole in its ids: a deleted node's id is never reused.
void write_design(const std::string &path) {
    CBuild c;
    int32_t a = c.file("a.c");
    int32_t f = c.function(a, "f");
    int32_t gone = c.node(CFG_COMMENT);
    c.function(a, "main", DECL_VALTYPE_INT);
    cdfg_delete_node(c.g, gone);
    cdfg_set_double(c.g, f, CfgFunc_END, 0.25);
    ASSERT_EQ(cdfg_write(c.g, path.c_str()), 0);
}

TEST(Pardel, CopiesTheGraphNodeForNodeAndDescribesNoBlock) {
    testutil::ScratchDir dir;
    write_design(dir.file("in.cdfg"));
    testutil::RunResult r =
        testutil::run(q(testutil::tool("pardel")) + " in.cdfg out.cdfg -out_info info.txt ", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dump(dir.file("out.cdfg"), dir.file("out.txt")), dump(dir.file("in.cdfg"), dir.file("in.txt")));
    ASSERT_TRUE(testutil::file_exists(dir.file("info.txt")));
    EXPECT_EQ(keyword_lines(testutil::read_file(dir.file("info.txt"))), std::vector<std::string>{});
    // The option may come first; an old block file is replaced.
    testutil::write_file(dir.file("info.txt"), "$block_begin 1\n$block_end\n");
    r = testutil::run(q(testutil::tool("pardel")) + " -out_info info.txt in.cdfg out2.cdfg", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(keyword_lines(testutil::read_file(dir.file("info.txt"))), std::vector<std::string>{});
    EXPECT_TRUE(testutil::file_exists(dir.file("out2.cdfg")));
}

struct Failure {
    const char *name;
    std::string args;
    std::string message;
};

void PrintTo(const Failure &f, std::ostream *os) { *os << f.name; }

class PardelFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(PardelFailure, MessageStatusOneAndNothingWritten) {
    const Failure &f = GetParam();
    testutil::ScratchDir dir;
    write_design(dir.file("in.cdfg"));
    testutil::write_file(dir.file("junk.cdfg"), "not a graph\n");
    testutil::RunResult r = testutil::run(q(testutil::tool("pardel")) + f.args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, f.message);
    EXPECT_FALSE(testutil::file_exists(dir.file("out.cdfg")));
    EXPECT_FALSE(testutil::file_exists(dir.file("info.txt")));
}

const char kUsage[] = "usage: pardel <input_cdfg> <output_cdfg> -out_info <info_file>\n";

const Failure kFailures[] = {
    {"no_arguments", "", kUsage},
    {"no_info_option", " in.cdfg out.cdfg", kUsage},
    {"info_option_without_file", " in.cdfg out.cdfg -out_info", kUsage},
    {"one_graph_only", " in.cdfg -out_info info.txt", kUsage},
    {"three_graphs", " in.cdfg out.cdfg x.cdfg -out_info info.txt", kUsage},
    {"unknown_option", " in.cdfg out.cdfg -out_info info.txt -v", kUsage},
    {"info_option_twice", " in.cdfg out.cdfg -out_info info.txt -out_info other.txt", kUsage},
    {"missing_input", " none.cdfg out.cdfg -out_info info.txt", "pardel: cannot read 'none.cdfg'\n"},
    {"input_without_a_design", " junk.cdfg out.cdfg -out_info info.txt", "pardel: cannot read 'junk.cdfg'\n"},
    {"output_not_writable", " in.cdfg nodir/out.cdfg -out_info info.txt", "pardel: cannot write 'nodir/out.cdfg'\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PardelFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure> &i) { return std::string(i.param.name); });

TEST(Pardel, BlockFileNotWritable) {
    testutil::ScratchDir dir;
    write_design(dir.file("in.cdfg"));
    testutil::RunResult r =
        testutil::run(q(testutil::tool("pardel")) + " in.cdfg out.cdfg -out_info nodir/info.txt", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pardel: cannot write 'nodir/info.txt'\n");
}

// The bit-size phase with -bsim_mode runs pardel on the elaborated graph,
// and the simulation inserter reads the partitioned graph in its place.
TEST(Pardel, InTheDriversPartitionedBitSizePhase) {
    testutil::ScratchDir dir;
    fs::copy_file(fs::path(BRIVAN_TESTS_SRC).parent_path() / "examples/fir/fir.c", dir.file("fir.c"));
    std::string env = "export BRIVAN=" + q(BRIVAN_STAGE) + " PATH=" + q(BRIVAN_BIN) + ":\"$PATH\" BVM=1 && ";
    ASSERT_EQ(testutil::run(env + "brivan fir.c && brivan -i fir.c", dir.path()).status, 0);
    testutil::RunResult r = testutil::run(env + "brivan -g -bsim_mode fir.c", dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("=>pardel qel_work/elb/elb_norvik.cdfg qel_work/elb/prt_norvik.cdfg -out_info "
                         "qel_work/bs_info.txt \n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("=>selvik qel_work/elb/prt_norvik.cdfg "), std::string::npos) << r.out;
    EXPECT_EQ(dump(dir.file("qel_work/elb/prt_norvik.cdfg"), dir.file("prt.txt")),
              dump(dir.file("qel_work/elb/elb_norvik.cdfg"), dir.file("elb.txt")));
    EXPECT_EQ(keyword_lines(testutil::read_file(dir.file("qel_work/bs_info.txt"))), std::vector<std::string>{});
}

} // namespace
