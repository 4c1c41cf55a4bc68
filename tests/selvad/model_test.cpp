// The generated test bench: port copies, the bind section, the replay loop
// of every listed target call and the global functions, read from the C
// that gastor writes of selvad's graph; and the a.c chain through the
// driver with the watch files of a real profiling run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

#include "profile_result.h"
#include "selvad_harness.h"

namespace {

using namespace selvad_test;

const char kPorts[] = R"(#include <stdio.h>
struct P { double re; double im; };
double g = 1.0;
double acc;
void scale(double x,
           double y, //brivan inout rate=1:m r-turn
           double z)
{
    acc = x * g + y + z;
}
void mix(struct P p)
{
    acc = p.re * g + p.im;
}
int main(int argc, char *argv[])
{
    double u = 0.5, w = 0.25, t = 1.0;
    struct P q;
    q.re = 1.0;
    q.im = 2.0;
    scale(u, w, t); //brivan module
    mix(q); //brivan module
    scale(w, u, t); //brivan module
    printf("%f\n", acc);
    return 0;
}
)";

std::string scale_block(const std::string &name) {
    return "$port_def " + name + " {\n\t$port : in x\n\t$port : inout y\n\t$port : out z\n\t$global : inout g m.c\n}\n";
}

// The text between two markers (to the end when the second is empty or missing).
std::string between(const std::string &text, const std::string &from, const std::string &to) {
    size_t a = text.find(from);
    if (a == std::string::npos) return "";
    size_t b = to.empty() ? std::string::npos : text.find(to, a + from.size());
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SelvadModel, PortShapesGiveTheirStatements) {
    Design d(Sources{{"m.c", kPorts}});
    ASSERT_TRUE(d.ok());
    std::vector<std::string> names = d.module_names();
    ASSERT_EQ(names.size(), 3u);
    d.write_inputs("", scale_block(names[0]) + "$port_def " + names[1] + " {\n\t$port : in p\n}\n" +
                           scale_block(names[2]));
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    EXPECT_EQ(r.status, 0) << r.out;
    // Without a profile the global has no format: neither target evaluates it.
    EXPECT_EQ(r.out, "selvik:Warning:m.c:3:Not used module arg variable : g\n"
                     "selvik:Warning:m.c:3:Not used module arg variable : g\n");
    const std::string &m = c["m.c"];
    std::string bench = between(m, "int _main(", "");
    ASSERT_FALSE(bench.empty()) << m;
    EXPECT_NE(m.find("int __main("), std::string::npos);

    // Copies: the global's reference copy first, then x, y, z of the first
    // call, p of the second and the three of the third; only outputs and
    // inouts have a reference copy.
    for (const char *decl : {"double __g$R_000;", "double _scale_x$D_001;", "bvn_Fixed _scale_x$F_001;",
                             "double _scale_y$R_002;", "double _scale_z$R_003;", "struct P _mix_q$D_004;",
                             "double _scale_z$R_007;"})
        EXPECT_NE(m.find(decl), std::string::npos) << decl << "\n" << m;
    EXPECT_EQ(m.find("_scale_x$R_"), std::string::npos);

    struct Case {
        const char *what;
        const char *from, *to; // the part of _main looked at
        const char *expected;  // a line that stands there
        bool present;
    };
    const Case cases[] = {
        {"input read from fp1", "while( 1 )", "scale(", "sysRet = fread( &_scale_x$D_001, sizeof(double), 1, fp1 ) ;", true},
        {"input loaded", "while( 1 )", "scale(", "_scale_x$F_001.FromShadowData(0) ;", true},
        {"inout read from both files", "while( 1 )", "scale(", "sysRet = fread( &_scale_y$R_002, sizeof(double), 1, fp2 ) ;", true},
        {"inout with r-turn loads only in the first turn", "while( 1 )", "scale(", "if( sysTurn == 0 ){", true},
        {"output not read from fp1", "while( 1 )", "scale(", "&_scale_z$D_003, sizeof(double), 1, fp1", false},
        {"output read from fp2", "while( 1 )", "scale(", "sysRet = fread( &_scale_z$R_003, sizeof(double), 1, fp2 ) ;", true},
        {"output not loaded", "while( 1 )", "scale(", "_scale_z$F_003.FromShadowData(0)", false},
        {"short read leaves the loop", "while( 1 )", "scale(", "if( sysRet < 1 ) goto _bvnsim_end_0 ;", true},
        {"target called with the simulated copies", "while( 1 )", "_BVNSIM_SttPop",
         "scale( _scale_x$F_001, _scale_y$F_002, _scale_z$F_003 ) ;", true},
        {"output stored", "_BVNSIM_SttPop", "sysTurn = 1", "_scale_z$F_003.ToShadowData(1) ;", true},
        {"input not stored", "_BVNSIM_SttPop", "sysTurn = 1", "_scale_x$F_001.ToShadowData", false},
        {"output evaluated", "_BVNSIM_SttPop", "sysTurn = 1",
         "evRet = evFunc_$rate( _scale_z$R_003, _scale_z$D_003, 0.0050000000000000 ) ;", true},
        {"inout evaluated at its own rate", "_BVNSIM_SttPop", "sysTurn = 1",
         "evRet = evFunc_$rate( _scale_y$R_002, _scale_y$D_002, 0.0100000000000000 ) ;", true},
        {"input not evaluated", "_BVNSIM_SttPop", "sysTurn = 1", "_scale_x$D_001, 0.005", false},
        {"struct: address pair before the member binds", "int _main(", "fp1 = fopen",
         "_BVNSIM_SttSetAddr( (void*)&_mix_q$F_004, (void*)&_mix_q$D_004 ) ;", true},
        {"struct: members read in order", "_bvnsim_end_0", "mix(",
         "sysRet = fread( &(_mix_q$D_004.re), sizeof(double), 1, fp1 ) ;", true},
    };
    for (const Case &k : cases) {
        std::string part = between(bench, k.from, k.to);
        EXPECT_EQ(part.find(k.expected) != std::string::npos, k.present) << k.what << "\n" << part;
    }
    std::string mix_part = between(bench, "_bvnsim_end_0", "mix(");
    EXPECT_LT(mix_part.find("_mix_q$D_004.re"), mix_part.find("_mix_q$D_004.im")) << mix_part;
    std::string binds = between(bench, "int _main(", "fp1 = fopen");
    EXPECT_LT(binds.find("_BVNSIM_SttSetAddr"), binds.find("_mix_q$F_004.re.bind(")) << binds;

    // One bind function for the global of two targets, called twice; every
    // target its own block and label.
    EXPECT_EQ(count_of(m, "\nvoid _BVN_GLOBAL_BIND_0000_g("), 1u) << m;
    EXPECT_EQ(count_of(bench, "_BVN_GLOBAL_BIND_0000_g() ;"), 2u) << bench;
    EXPECT_EQ(count_of(bench, "_BVN_GLOBAL_BIND_0001"), 0u) << bench;
    EXPECT_EQ(count_of(m, "_BVN_GLOBAL_EVFUNC"), 0u) << m;
    for (const char *label : {"_bvnsim_end_0 :", "_bvnsim_end_1 :", "_bvnsim_end_2 :"})
        EXPECT_NE(bench.find(label), std::string::npos) << label;
    EXPECT_NE(bench.find("./qel_work/" + names[2] + ".out.dat"), std::string::npos);
    // The user's code no longer calls the targets.
    EXPECT_EQ(between(m, "int __main(", "int _main(").find("scale("), std::string::npos);
    EXPECT_TRUE(d.compiles_as_simulation({"m.c"}));

    // No template here and no installation named: nothing is read from the
    // file system's root, the run fails after writing everything.
    std::filesystem::remove(d.file("bvn_evfunc.tmpl"));
    RunResult bare = testutil::run("env -u BRIVAN '" + testutil::tool("selvad") + "' " + kDriverArgs, d.path());
    EXPECT_EQ(bare.status, 255);
    EXPECT_NE(bare.out.find("selvik:Error:Not found '$BRIVAN/evfunc/bvn_evfunc.tmpl'\n"), std::string::npos) << bare.out;
    EXPECT_EQ(bare.out.find("copied"), std::string::npos) << bare.out;
    EXPECT_FALSE(std::filesystem::exists(d.file("bvn_evfunc.tmpl")));
    EXPECT_TRUE(std::filesystem::exists(d.file("qel_work/sim/sim_norvik.cdfg")));
}

TEST(SelvadModel, PortListDisagreementsAreReported) {
    Design d(Sources{{"m.c", kPorts}});
    ASSERT_TRUE(d.ok());
    std::vector<std::string> names = d.module_names();
    ASSERT_EQ(names.size(), 3u);
    // The second call is not listed; the first lists a port the call does not have.
    d.write_inputs("", "$port_def " + names[0] + " {\n\t$port : in q\n}\n" + scale_block(names[2]));
    RunResult r;
    std::map<std::string, std::string> c = d.simulate("", &r);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "selvk: Error:It is not in agreement with portlist.txt. 'q'\n"
                     "selvik:Error:Not module in qel_work/portlist.txt. 'mix'\n"
                     "selvik:Warning:m.c:3:Not used module arg variable : g\n");
    // Everything is written all the same; the unlisted call has no block
    // and takes no label number.
    for (const char *table : {"simvar.lst", "simvaldata.txt", "simopt.txt"})
        EXPECT_TRUE(std::filesystem::exists(d.file(std::string("qel_work/") + table))) << table;
    const std::string &m = c["m.c"];
    EXPECT_NE(m.find("_bvnsim_end_1 :"), std::string::npos) << m;
    EXPECT_EQ(m.find("_bvnsim_end_2"), std::string::npos) << m;
    EXPECT_EQ(m.find("./qel_work/" + names[1]), std::string::npos) << m;
}

// a.c through the driver: the profiling run records the watch files, and
// the simulation program built from selvad's graph replays them.
// The doubles of a watch file, and the file written back.
std::vector<double> watch_values(const std::string &path) {
    std::string bytes = read_file(path);
    std::vector<double> v(bytes.size() / sizeof(double));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
}

void write_watch_values(const std::string &path, const std::vector<double> &v) {
    write_file(path, std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(double)));
}

// The result of the simulation run is a profile result the output phase can read.
bool result_is_readable(const Design &d) {
    ProfileTable *t = prof_read(d.file("qel_work/result.pfl").c_str());
    if (!t) return false;
    tk_hash_free(t);
    return true;
}

TEST(SelvadModel, DesignReplaysTheRecordedCalls) {
    Design d(Sources{{"a.c", fixture("a.c")}});
    ASSERT_TRUE(d.ok());
    RunResult i = d.brivan("-amdl -i a.c");
    ASSERT_EQ(i.status, 0) << i.out << i.err;
    std::vector<std::string> names = d.module_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(d.table("portlist.txt"), "$port_list {\n\t$port_def " + names[0] +
                                           " {\n\t\t$port : in x \n\t\t$global : inout gain a.c \n"
                                           "\t\t$global : inout result a.c \n\t}\n}\n");
    std::filesystem::remove(d.file("bvn_evfunc.tmpl"));
    RunResult run = d.brivan("-amdl -g a.c");
    // The replayed calls pass their evaluations: the run ends well.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(result_is_readable(d));
    // The template is copied from the installation on first use.
    EXPECT_NE(run.out.find("'bvn_evfunc.tmpl' was copied to the current directory.\n"), std::string::npos) << run.out;
    EXPECT_EQ(read_file(d.file("bvn_evfunc.tmpl")), read_file(std::string(BRIVAN_STAGE) + "/evfunc/bvn_evfunc.tmpl"));
    EXPECT_TRUE(std::filesystem::exists(d.file("qel_work/brivaner_work/bvn_evfunc.tmpl")));
    std::string c = read_file(d.file("qel_work/sim/sim_a.c"));
    EXPECT_EQ(c.find("#include \"bvn_evfunc.tmpl\""), c.find("// FILE = a.c") + 15) << c;
    std::string bench = between(c, "int _main(", "");
    const std::string in = "./qel_work/" + names[0] + ".in.dat";
    // The declaration block between __main and _main, the copies of the
    // globals beside them.
    std::string block = between(c, "int __main(", "int _main(");
    for (const char *decl : {"double _filter_x$D_002;", "bvn_Fixed _filter_x$F_002;"})
        EXPECT_NE(block.find(decl), std::string::npos) << decl << "\n" << c;
    EXPECT_NE(between(c, "double result;", "int __main(").find("double __result$R_001;"), std::string::npos) << c;
    EXPECT_NE(between(c, "double gain", "int __main(").find("double __gain$R_000;"), std::string::npos) << c;
    // The statements of _main in their order.
    const char *const order[] = {
        "extern int __bvnsim_error;",
        "FILE *fp1, *fp2;",
        "int evRet = 0;",
        "int sysRet = 0;",
        "int sysTurn = 0;",
        "_filter_x$F_002.bind(",
        "(void*)&_filter_x$D_002 ) ;",
        "_BVN_GLOBAL_BIND_0000_gain() ;",
        "_BVN_GLOBAL_BIND_0001_result() ;",
        "fp1 = fopen( \"./qel_work/",
        "__bvnsim_error = -1 ;",
        "fp2 = fopen( \"./qel_work/",
        "sysTurn = 0 ;",
        "sysRet = fread( &_filter_x$D_002, sizeof(double), 1, fp1 ) ;",
        "if( sysRet < 1 ) goto _bvnsim_end_0 ;",
        "_filter_x$F_002.FromShadowData(0) ;",
        "sysRet = _BVN_GLOBAL_FROMSHADOW_0000_gain( fp1, fp2, sysTurn ) ;",
        "if( sysRet != 0 ) break ;",
        "sysRet = _BVN_GLOBAL_FROMSHADOW_0001_result( fp1, fp2, sysTurn ) ;",
        "filter( _filter_x$F_002 ) ;",
        "_BVNSIM_SttPop() ;",
        "_BVN_GLOBAL_TOSHADOW_0002_gain( fp1, fp2, sysTurn ) ;",
        "_BVN_GLOBAL_TOSHADOW_0003_result( fp1, fp2, sysTurn ) ;",
        "evRet = _BVN_GLOBAL_EVFUNC_0000_gain() ;",
        "if( evRet != 0 ){ __bvnsim_error = -1; fclose(fp1); fclose(fp2); return -1; } ;",
        "evRet = _BVN_GLOBAL_EVFUNC_0001_result() ;",
        "sysTurn = 1 ;",
        "_bvnsim_end_0 :",
        "fclose( fp1 ) ;",
        "fclose( fp2 ) ;",
        "return 0 ;",
    };
    size_t at = 0;
    for (const char *line : order) {
        size_t found = bench.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << line << "\n" << bench;
        at = found + 1;
    }
    EXPECT_NE(bench.find(in), std::string::npos);
    // The global functions read in port-list order from both files.
    std::string from_gain = between(c, "\nint _BVN_GLOBAL_FROMSHADOW_0000_gain(", "\n}");
    EXPECT_NE(from_gain.find("sysRet = fread( &gain, sizeof(double), 1, fp1 ) ;"), std::string::npos) << from_gain;
    EXPECT_NE(from_gain.find("sysRet = fread( &__gain$R_000, sizeof(double), 1, fp2 ) ;"), std::string::npos)
        << from_gain;
    EXPECT_NE(from_gain.find("if( sysRet < 1 ) return -1 ;"), std::string::npos) << from_gain;
    // The simulated global is loaded at the first call and when the bench
    // changed it, judged before the recorded exit of this call overwrites
    // that of the previous one; otherwise it keeps what the last call left.
    size_t keep = from_gain.find("sysRet = sysTurn == 0 || _BVNSIM_Changed( &gain, &__gain$R_000, sizeof(double) ) ;");
    size_t load = from_gain.find("if( sysRet ){\n        _bvntmp_gain.FromShadowData(0) ;");
    size_t exit = from_gain.find("sysRet = fread( &__gain$R_000");
    EXPECT_LT(keep, load) << from_gain;
    EXPECT_LT(load, exit) << from_gain;
    EXPECT_NE(exit, std::string::npos) << from_gain;
    // The record that moved to the simulated copy keeps the caller's name
    // and function and shares its format and group with the parameter.
    std::string var = d.table("simvar.lst");
    std::string v = after_number(var_line(var, "v")), x = after_number(var_line(var, "x"));
    ASSERT_FALSE(v.empty()) << var;
    auto words = [](const std::string &line) {
        std::vector<std::string> w;
        for (size_t at = 0, next; at < line.size(); at = next + 1) {
            next = line.find(' ', at);
            if (next == std::string::npos) next = line.size();
            w.push_back(line.substr(at, next - at));
        }
        return w;
    };
    std::vector<std::string> vw = words(v), xw = words(x);
    ASSERT_GE(vw.size(), 4u);
    ASSERT_GE(xw.size(), 4u);
    EXPECT_EQ(vw[3] + " " + vw[4], xw[3] + " " + xw[4]) << var; // integer and fraction bits
    EXPECT_NE(v.find(" main a.c "), std::string::npos) << v;
    EXPECT_EQ(v.substr(v.rfind(' ')), x.substr(x.rfind(' '))) << var;
    // The simulation program was built against the run-time and ran.
    EXPECT_TRUE(std::filesystem::exists(d.file("qel_work/run_sim")));

    // The stand-alone evaluation function: the global evaluations inlined
    // under the parameters' names; with the template it compiles as C and
    // judges element by element.
    std::string ev = read_file(d.file("qel_work/sim/sim__evfunc__.c"));
    const char *const comments[] = {"#include \"bvn_evfunc.tmpl\"", "// Fixed target call evaluation function",
                                    "//  Fixed target : filter", "//  Source file  : a.c", "//  Source line  : 15",
                                    "//  Input data file  : qel_work/", "//  Output data file : qel_work/"};
    size_t pos = 0;
    for (const char *line : comments) {
        size_t found = ev.find(line, pos);
        ASSERT_NE(found, std::string::npos) << line << "\n" << ev;
        pos = found;
    }
    std::string flat;
    for (char ch : ev)
        if (ch != ' ' && ch != '\n') flat += ch;
    EXPECT_NE(flat.find("int" + names[0] + "(doublegain_exp00,doublegain_out00,doubleresult_exp01,doubleresult_out01){intevRet;"
                        "evRet=evFunc_$rate(gain_exp00,gain_out00,0.0050000000000000);if(evRet!=0)return-1;"
                        "evRet=evFunc_$rate(result_exp01,result_out01,0.0050000000000000);if(evRet!=0)return-1;return0;}"),
              std::string::npos)
        << ev;
    write_file(d.file("judge.c"), "#include <stdio.h>\nint " + names[0] +
                                      "(double, double, double, double);\n"
                                      "int main(void) {\n"
                                      "    printf(\"%d %d\\n\", " + names[0] + "(1.5, 1.5 * 1.004, 2.5, 2.5 * 0.996), " +
                                      names[0] + "(1.5, 1.5, 2.5, 2.5 * 1.01));\n    return 0;\n}\n");
    RunResult built = testutil::run("cp bvn_evfunc.tmpl qel_work/sim/ && gcc -m32 -c qel_work/sim/sim__evfunc__.c -o ev.o && "
                                    "gcc -m32 judge.c ev.o -lm -o judge",
                                    d.path());
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(testutil::run("./judge", d.path()).out, "0 -1\n");

    // A second run uses the copy in the current directory and says nothing about it.
    RunResult again = d.selvad("qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf ./qel_work/profile.pfl "
                               "qel_work/sim/sim_norvik.cdfg 32 0 1 1 a 0");
    EXPECT_EQ(again.out.find("copied"), std::string::npos) << again.out;

    // One recorded result moved by 1.0: its evaluation fails, and so does the
    // bit-size phase.
    const std::string out = d.file("qel_work/" + names[0] + ".out.dat");
    std::vector<double> recorded = watch_values(out);
    ASSERT_EQ(recorded, (std::vector<double>{1.5, 0.25, 1.5, 1.0, 1.5, 1.75, 1.5, 2.5})); // gain, result per call
    std::vector<double> moved = recorded;
    moved[5] += 1.0;
    write_watch_values(out, moved);
    RunResult failed = d.brivan("-amdl -g a.c");
    EXPECT_EQ(failed.status, 251) << failed.out << failed.err;
}

// Array and pointer ports recorded by a real profiling run: an array of 16
// doubles and a pointer reaching a global float array that two calls share.
const char kArrays[] = R"(#include <stdio.h>
double acc;
float buf[10];
void sum16(double a[16])
{
    int i;
    acc = 0.0;
    for (i = 0; i < 16; i++)
        acc = acc + a[i];
}
void halve(float *p)
{
    int i;
    for (i = 0; i < 10; i++)
        p[i] = p[i] * 0.5f;
}
int main(int argc, char *argv[])
{
    double v[16];
    float *q = buf;
    int i;
    for (i = 0; i < 16; i++)
        v[i] = i * 0.25;
    for (i = 0; i < 10; i++)
        buf[i] = i * 0.5f;
    sum16(v); //brivan module
    halve(q); //brivan module
    halve(q); //brivan module
    printf("%f %f\n", acc, buf[3]);
    return 0;
}
)";

TEST(SelvadModel, ArrayAndPointerPortsReplayAsWholeSets) {
    Design d(Sources{{"m.c", kArrays}});
    ASSERT_TRUE(d.ok());
    RunResult i = d.brivan("-amdl -i m.c");
    ASSERT_EQ(i.status, 0) << i.out << i.err;
    std::vector<std::string> names = d.module_names();
    ASSERT_EQ(names.size(), 3u);
    RunResult run = d.brivan("-amdl -g m.c");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(result_is_readable(d));
    std::string c = read_file(d.file("qel_work/sim/sim_m.c"));
    std::string bench = between(c, "int _main(", "");
    ASSERT_FALSE(bench.empty()) << c;

    struct Case {
        const char *what;
        const char *from, *to; // the part of _main looked at
        const char *expected;
        size_t count; // how often it stands there
    };
    const Case cases[] = {
        // The 16 doubles: one read per file, one evaluation loop, one call.
        {"array read in one statement", "while( 1 )", "_bvnsim_end_0 :",
         "sysRet = fread( _sum16_v$D_001, sizeof(double)*16, 1, fp1 ) ;", 1},
        {"array reference read in one statement", "while( 1 )", "_bvnsim_end_0 :",
         "sysRet = fread( _sum16_v$R_001, sizeof(double)*16, 1, fp2 ) ;", 1},
        {"array evaluated in one loop", "while( 1 )", "_bvnsim_end_0 :", "c$_0 < 16;", 1},
        {"array evaluated element by element", "while( 1 )", "_bvnsim_end_0 :",
         "evRet = evFunc_$rate( _sum16_v$R_001[c$_0], _sum16_v$D_001[c$_0], 0.0050000000000000 ) ;", 1},
        {"array passed as its simulated set", "while( 1 )", "_bvnsim_end_0 :", "sum16( _sum16_v$F_001 ) ;", 1},
        {"array bound as one set of 16", "int _main(", "fp1 = fopen", ", 16, 0, 0, (void*)_sum16_v$D_001 ) ;", 1},
        // The pointer reaching buf[10]: one 10-element set, bound for each
        // target and read straight into the array.
        {"one simulated set for buf, bound per target", "int _main(", "fp1 = fopen",
         ", 10, 0, 0, (void*)buf ) ;", 2},
        {"first target reads the whole array", "_bvnsim_end_0 :", "_bvnsim_end_1 :",
         "sysRet = fread( buf, sizeof(float)*10, 1, fp1 ) ;", 1},
        {"first target's reference set", "_bvnsim_end_0 :", "_bvnsim_end_1 :",
         "sysRet = fread( _halve_buf$R_002, sizeof(float)*10, 1, fp2 ) ;", 1},
        {"first target called with the set", "_bvnsim_end_0 :", "_bvnsim_end_1 :", "halve( _bvntmp_buf ) ;", 1},
        {"first target evaluates the set in one loop", "_bvnsim_end_0 :", "_bvnsim_end_1 :",
         "evRet = evFunc_$rate( _halve_buf$R_002[c$_1], buf[c$_1], 0.0050000000000000 ) ;", 1},
        {"second target reuses the reference set", "_bvnsim_end_1 :", "_bvnsim_end_2 :",
         "sysRet = fread( _halve_buf$R_002, sizeof(float)*10, 1, fp2 ) ;", 1},
        {"second target reuses the simulated set", "_bvnsim_end_1 :", "_bvnsim_end_2 :", "halve( _bvntmp_buf ) ;", 1},
    };
    for (const Case &k : cases) {
        std::string part = between(bench, k.from, k.to);
        EXPECT_EQ(count_of(part, k.expected), k.count) << k.what << "\n" << part;
    }
    // One reference array of buf for both targets.
    EXPECT_EQ(count_of(c, "float _halve_buf$R_"), 1u + count_of(c, "extern float _halve_buf$R_002[10];")) << c;

    // buf[3] of the first call recorded 0.75 as output; moved by 1.0 its
    // element's evaluation fails the run.
    const std::string out = d.file("qel_work/" + names[1] + ".out.dat");
    std::string bytes = read_file(out);
    ASSERT_EQ(bytes.size(), 10 * sizeof(float) + sizeof(double)); // buf and acc of the one call
    float third;
    std::memcpy(&third, bytes.data() + 3 * sizeof(float), sizeof third);
    ASSERT_EQ(third, 0.75f);
    third += 1.0f;
    std::memcpy(bytes.data() + 3 * sizeof(float), &third, sizeof third);
    write_file(out, bytes);
    RunResult failed = d.brivan("-amdl -g m.c");
    EXPECT_EQ(failed.status, 251) << failed.out << failed.err;
}

// An array of pointers as argument: its first element reaches a global, its
// second none. Each element keeps its own index in the test bench.
const char kPointerArray[] = R"(#include <stdio.h>
double one = 1.5;
double out;
void pick(double *s[2])
{
    out = *s[0] * 2.0;
    if (s[1])
        out = out + *s[1];
}
int main(int argc, char *argv[])
{
    double *p[2];
    int i;
    for (i = 0; i < 4; i++) {
        p[0] = &one;
        p[1] = 0;
        one = one + 0.25;
        pick(p); //brivan module
    }
    printf("%f\n", out);
    return 0;
}
)";

// A text expected `count` times in the part of the test bench between two texts.
struct BenchCase {
    const char *what;
    const char *from, *to;
    const char *expected;
    size_t count;
};

void expect_bench(const std::string &bench, const std::vector<BenchCase> &cases) {
    for (const BenchCase &k : cases) {
        std::string part = between(bench, k.from, k.to);
        EXPECT_EQ(count_of(part, k.expected), k.count) << k.what << "\n" << part;
    }
}

// A design recorded by `brivan -amdl -i` and simulated by `-amdl -g`
// (which must pass); the generated _main.
std::string simulated_bench(const Design &d, std::vector<std::string> *names) {
    RunResult i = d.brivan("-amdl -i m.c");
    EXPECT_EQ(i.status, 0) << i.out << i.err;
    *names = d.module_names();
    RunResult run = d.brivan("-amdl -g m.c");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(result_is_readable(d));
    std::string c = read_file(d.file("qel_work/sim/sim_m.c"));
    std::string bench = between(c, "int _main(", "");
    EXPECT_FALSE(bench.empty()) << c;
    return bench;
}

// One recorded output value of the first target moved by 1.0: the run fails.
void expect_moved_output_fails(const Design &d, const std::string &name, size_t index, double recorded) {
    const std::string outfile = d.file("qel_work/" + name + ".out.dat");
    std::vector<double> values = watch_values(outfile);
    ASSERT_LT(index, values.size());
    EXPECT_EQ(values[index], recorded);
    values[index] += 1.0;
    write_watch_values(outfile, values);
    RunResult failed = d.brivan("-amdl -g m.c");
    EXPECT_EQ(failed.status, 251) << failed.out << failed.err;
}

TEST(SelvadModel, ArrayOfPointersKeepsEachElementsTarget) {
    Design d(Sources{{"m.c", kPointerArray}});
    ASSERT_TRUE(d.ok());
    std::vector<std::string> names;
    std::string bench = simulated_bench(d, &names);
    ASSERT_EQ(names.size(), 1u);
    expect_bench(bench, {
        {"element 0 points at the global's simulated copy", "int _main(", "fp1 = fopen",
         "_pick_s$F_001[0] = &_bvntmp_one ;", 1},
        {"element 0 points at the global's data", "int _main(", "fp1 = fopen", "_pick_s$D_001[0] = &one ;", 1},
        {"element 0's target bound through it", "int _main(", "fp1 = fopen", "_pick_s$F_001[0]->bind(", 1},
        {"the element that reaches nothing is 0", "int _main(", "fp1 = fopen", "_pick_s$F_001[1] = 0 ;", 1},
        {"element 0's target read", "while( 1 )", "_bvnsim_end_0 :",
         "sysRet = fread( _pick_s$D_001[0], sizeof(double), 1, fp1 ) ;", 1},
        {"element 0's target evaluated as a value", "while( 1 )", "_bvnsim_end_0 :",
         "evRet = evFunc_$rate( _pick_one$R_002, one, 0.0050000000000000 ) ;", 1},
        {"the array passed whole", "while( 1 )", "_bvnsim_end_0 :", "pick( _pick_s$F_001 ) ;", 1},
        {"no load, store or evaluation of element 1", "fp1 = fopen", "_bvnsim_end_0 :", "$F_001[1]", 0},
        {"no data of element 1", "fp1 = fopen", "_bvnsim_end_0 :", "$D_001[1]", 0},
    });
    // Per call the watch file holds s's one target and the global out; one
    // of the second call.
    expect_moved_output_fails(d, names[0], 2, 2.0);
}

// A struct reached through a pointer whose members are a pointer to a global
// array, a pointer the design leaves null, and a value.
const char kPointerMembers[] = R"(#include <stdio.h>
struct pair {
    double *p;
    double *q;
    double k;
};
double buf[4];
double res;
void use(struct pair *s)
{
    int i;
    res = 0.0;
    for (i = 0; i < 4; i++)
        res = res + s->p[i] * s->k;
    s->p[0] = res;
}
int main(int argc, char *argv[])
{
    struct pair a;
    int i, n;
    a.p = buf;
    a.q = 0;
    a.k = 0.5;
    for (n = 0; n < 3; n++) {
        for (i = 0; i < 4; i++)
            buf[i] = 0.25 * (i + n);
        use(&a); //brivan module
    }
    printf("%f %f\n", res, buf[0]);
    return 0;
}
)";

TEST(SelvadModel, StructMembersReachTheirTargetsOrNull) {
    Design d(Sources{{"m.c", kPointerMembers}});
    ASSERT_TRUE(d.ok());
    std::vector<std::string> names;
    std::string bench = simulated_bench(d, &names);
    ASSERT_EQ(names.size(), 1u);
    expect_bench(bench, {
        {"addresses of the struct pair first", "int _main(", "fp1 = fopen",
         "_BVNSIM_SttSetAddr( (void*)&_use_a$F_001, (void*)&_use_a$D_001 ) ;", 1},
        {"member p points at the array's simulated set", "int _main(", "fp1 = fopen", "_use_a$F_001.p = _bvntmp_buf ;", 1},
        {"member p of the data points at the array", "int _main(", "fp1 = fopen", "_use_a$D_001.p = buf ;", 1},
        {"the set bound with its 4 elements", "int _main(", "fp1 = fopen", ", 4, 0, 0, (void*)buf ) ;", 1},
        {"member q reaches nothing: 0", "int _main(", "fp1 = fopen", "_use_a$F_001.q = 0 ;", 1},
        {"member k bound to the data's k", "int _main(", "fp1 = fopen", "_use_a$F_001.k.bind(", 1},
        {"the array read in one statement", "while( 1 )", "_bvnsim_end_0 :",
         "sysRet = fread( buf, sizeof(double)*4, 1, fp1 ) ;", 1},
        {"nothing read for q", "while( 1 )", "_bvnsim_end_0 :", ".q", 0},
        {"the array evaluated in one loop", "while( 1 )", "_bvnsim_end_0 :", "c$_0 < 4;", 1},
        {"the struct passed by address", "while( 1 )", "_bvnsim_end_0 :", "use( &_use_a$F_001 ) ;", 1},
    });
    // Per call: buf[4], k, res; buf[0] of the second call (its res).
    expect_moved_output_fails(d, names[0], 6, 1.25);
}

// One pointer parameter called on two arrays, and file-level structs the
// module reads and writes.
const char kTwoArraysAndStructGlobals[] = R"(#include <stdio.h>
struct state { double v; double w; };
struct state st = {0.5, 0.0};
struct state pair[2] = {{0.25, 0.0}, {0.125, 0.0}};
void step(double *y)
{
    int i;
    for (i = 0; i < 2; i++) {
        st.w = st.v * 0.75 + y[i] + pair[1].v;
        st.v = st.w * 0.5;
        y[i] = st.v;
    }
}
int main(int argc, char *argv[])
{
    double a[2], b[2];
    int n;
    for (n = 0; n < 3; n++) {
        a[0] = 0.125 * n;
        a[1] = 0.25;
        b[0] = 0.5;
        b[1] = -0.125 * n;
        step(a); //brivan module
        step(b); //brivan module
    }
    printf("%f %f %f %f\n", st.v, st.w, a[1], b[1]);
    return 0;
}
)";

// Every `from` in the port list replaced by `to`.
void edit_port_list(const Design &d, const std::string &from, const std::string &to) {
    std::string list = d.table("portlist.txt");
    size_t n = 0;
    for (size_t at = list.find(from); at != std::string::npos; at = list.find(from, at + to.size()), ++n)
        list.replace(at, from.size(), to);
    EXPECT_GT(n, 0u) << from << "\n" << list;
    write_file(d.file("qel_work/portlist.txt"), list);
}

// The second call of one pointer parameter stands for its own array: its own
// copies, the record of b sharing the parameter's format. A $global entry may
// name one member of a struct variable (st.v): the bench reaches it through
// the variable, its reference copy stands beside the variable. A dotted name
// through an array of structs names no single object and is refused.
TEST(SelvadModel, SecondArrayAndDottedGlobalMembers) {
    Design d(Sources{{"m.c", kTwoArraysAndStructGlobals}});
    ASSERT_TRUE(d.ok());
    RunResult i = d.brivan("-amdl -i m.c");
    ASSERT_EQ(i.status, 0) << i.out << i.err;
    std::vector<std::string> names = d.module_names();
    ASSERT_EQ(names.size(), 2u);
    const std::string whole = "\t\t$global : inout st m.c \n";
    ASSERT_NE(d.table("portlist.txt").find(whole), std::string::npos) << d.table("portlist.txt");
    edit_port_list(d, whole, "\t\t$global : inout st.v m.c \n\t\t$global : inout st.w m.c \n");
    RunResult run = d.brivan("-amdl -g m.c");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(result_is_readable(d));
    std::string c = read_file(d.file("qel_work/sim/sim_m.c"));
    std::string bench = between(c, "int _main(", "");
    ASSERT_FALSE(bench.empty()) << c;
    expect_bench(c, {
        {"reference copies beside the struct variable", "struct state st =", "pair[2] =", "double __st_v$R_000;", 1},
        {"one bind function per member", "", "", "\nvoid _BVN_GLOBAL_BIND_0000_st_v(", 1},
        {"bound through the variable", "\nvoid _BVN_GLOBAL_BIND_0000_st_v(", "}",
         "_bvntmp_st.v.bind( ", 1},
        {"bound to the user's member", "\nvoid _BVN_GLOBAL_BIND_0000_st_v(", "}", ", (void*)&(st.v) ) ;", 1},
        {"the member read from fp1", "\nint _BVN_GLOBAL_FROMSHADOW_0000_st_v(", "return 0",
         "sysRet = fread( &(st.v), sizeof(double), 1, fp1 ) ;", 1},
        {"and loaded", "\nint _BVN_GLOBAL_FROMSHADOW_0000_st_v(", "return 0", "_bvntmp_st.v.FromShadowData(0) ;", 1},
        {"evaluated against its reference copy", "\nint _BVN_GLOBAL_EVFUNC_0000_st_v(", "return 0",
         "evRet = evFunc_$rate( __st_v$R_000, st.v, ", 1},
    });
    expect_bench(bench, {
        {"both targets call the member's bind function", "", "fp1 = fopen", "_BVN_GLOBAL_BIND_0000_st_v() ;", 2},
        {"the first call on a's set", "while( 1 )", "_bvnsim_end_0 :", "step( _step_a$F_", 1},
        {"the second call on b's own set", "_bvnsim_end_0 :", "_bvnsim_end_1 :", "step( _step_b$F_", 1},
        {"b read into its own data copy", "_bvnsim_end_0 :", "_bvnsim_end_1 :", "fread( _step_b$D_", 1},
    });
    // a, b and the parameter share one format group.
    std::map<std::string, std::string> group;
    std::istringstream vars(d.table("simvar.lst"));
    for (std::string line; std::getline(vars, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.size() > 3) group[w[3] + "@" + w[12]] = w.back();
    }
    EXPECT_EQ(group["b@main"], group["y@step"]) << d.table("simvar.lst");
    EXPECT_EQ(group["a@main"], group["y@step"]);
    EXPECT_NE(group["y@step"], "0");
    // Per call of the first target: y[2], then st.v, st.w; st.w of its
    // first call moved by 1.0 fails the run.
    expect_moved_output_fails(d, names[0], 3, 0.5625);

    edit_port_list(d, "\t\t$global : inout pair m.c \n", "\t\t$global : inout pair.v m.c \n");
    RunResult refused = d.brivan("-amdl -g m.c");
    EXPECT_EQ(refused.status, 251);
    EXPECT_EQ(count_of(refused.out, "selvk: Error:It is not in agreement with portlist.txt. 'm.c':'pair.v'\n"), 2u)
        << refused.out;
}

// a.c with texts replaced (declarations, directives), recorded by the
// profiling run.
std::unique_ptr<Design> recorded_filter(const std::vector<std::pair<std::string, std::string>> &changes,
                                        const std::map<std::string, std::string> &more = {}) {
    std::string text = fixture("a.c");
    for (const auto &[from, to] : changes) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    std::map<std::string, std::string> sources = more;
    sources["a.c"] = text;
    auto d = std::make_unique<Design>(sources);
    EXPECT_TRUE(d->ok());
    RunResult i = d->brivan("-amdl -i a.c");
    EXPECT_EQ(i.status, 0) << i.out << i.err;
    return d;
}

// A user's evaluation function decides the run: 0 passes, -1 fails it.
TEST(SelvadModel, UserEvaluationDecidesTheRun) {
    for (int verdict : {0, -1}) {
        SCOPED_TRACE(verdict);
        std::string eval = "int myEval(double gain1, double gain, double result1, double result)\n{\n"
                           "    (void)gain1; (void)gain; (void)result1; (void)result;\n    return " +
                           std::to_string(verdict) + ";\n}\n";
        auto d = recorded_filter({{"#include <stdio.h>\n", "#include <stdio.h>\n#include \"myEval.h\"\n"},
                                  {"//brivan module", "//brivan module evfunc=myEval"}},
                                 {{"myEval.h", eval}});
        RunResult run = d->brivan("-amdl -g a.c");
        EXPECT_EQ(run.status, verdict == 0 ? 0 : 251) << run.out << run.err;
        std::string sim = read_file(d->file("qel_work/sim/sim_a.c"));
        EXPECT_NE(sim.find("evRet = myEval( __gain$R_000, gain, __result$R_001, result ) ;"), std::string::npos)
            << sim;
    }
}

// Per-port rates: result judged at 2% of its peak, gain at the default.
// Every result moved by 1% of the peak passes; gain moved by 1% fails.
TEST(SelvadModel, PortRatesJudgeEachOutput) {
    auto d = recorded_filter({{"double result;", "double result; //brivan inout rate=2:m"}});
    std::vector<std::string> names = d->module_names();
    ASSERT_EQ(names.size(), 1u);
    const std::string out = d->file("qel_work/" + names[0] + ".out.dat");
    std::vector<double> recorded = watch_values(out);
    ASSERT_EQ(recorded.size(), 8u);
    struct Row { size_t first; double by; int status; } rows[] = {{1, 2.5 * 0.01, 0}, {0, 1.5 * 0.01, 251}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.first);
        std::vector<double> moved = recorded;
        for (size_t k = row.first; k < moved.size(); k += 2) moved[k] += row.by;
        write_watch_values(out, moved);
        RunResult run = d->brivan("-amdl -g a.c");
        EXPECT_EQ(run.status, row.status) << run.out << run.err;
    }
    std::string sim = read_file(d->file("qel_work/sim/sim_a.c"));
    EXPECT_NE(sim.find("0.0200000000000000"), std::string::npos) << sim;
    EXPECT_NE(sim.find("0.0050000000000000"), std::string::npos) << sim;
}

} // namespace
