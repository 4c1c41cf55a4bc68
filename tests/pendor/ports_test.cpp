// Module evaluation: ports of every shape through the real tool chain with
// the pointer table lumbra writes, the statements around each call, the port
// list, and the watch files of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pendor_harness.h"

namespace {

using pendor_test::Design;
using pendor_test::holds;
using pendor_test::Sources;
using pendor_test::squeezed;
using testutil::read_file;

const char *kPorts = "#include <stdio.h>\n"
                     "struct P { double re; double im; };\n"
                     "struct Q { double *ref; double w; };\n"
                     "double g;\n"
                     "void dirs(double a, //brivan input\n"
                     "          double b, //brivan output fixedP=S 12:4 drang=2 0.5 -0.5 -2\n"
                     "          double c, //brivan inout\n"
                     "          double d,\n"
                     "          double e //brivan output fixedP U 12:4\n"
                     "         )\n"
                     "{\n"
                     "    g = a + b + c + d + e;\n"
                     "}\n"
                     "void st(struct P s)\n"
                     "{\n"
                     "    g = g + s.re * s.im;\n"
                     "}\n"
                     "void sarr(struct P v[3])\n"
                     "{\n"
                     "    v[1].re = v[0].re + v[2].im;\n"
                     "}\n"
                     "void arr(double v[4])\n"
                     "{\n"
                     "    v[2] = v[1] + v[3];\n"
                     "}\n"
                     "void tail(double *p)\n"
                     "{\n"
                     "    p[1] = p[0] * 2.0;\n"
                     "}\n"
                     "void pm(struct Q *q)\n"
                     "{\n"
                     "    *q->ref = q->w * 2.0;\n"
                     "}\n"
                     "int main(int argc, char *argv[])\n"
                     "{\n"
                     "    double a; double b; double w;\n"
                     "    struct P s; struct P ps[3]; double buf[4]; double more[8]; struct Q qq; double target;\n"
                     "    int k;\n"
                     "    a = 1.0; b = 2.0; w = 0.5;\n"
                     "    s.re = 1.5; s.im = 2.0;\n"
                     "    for (k = 0; k < 3; k++) { ps[k].re = k; ps[k].im = k * 0.5; }\n"
                     "    for (k = 0; k < 4; k++) { buf[k] = k * 0.25; }\n"
                     "    for (k = 0; k < 8; k++) { more[k] = k; }\n"
                     "    qq.ref = &target; qq.w = 3.0; target = 0.0;\n"
                     "    dirs(a, b, w, a, b); //brivan module\n"
                     "    w = a + 1.0;\n"
                     "    dirs(w, b, a, w, w); //brivan module\n"
                     "    st(s); //brivan module\n"
                     "    sarr(ps); //brivan module\n"
                     "    arr(buf); //brivan module\n"
                     "    tail(&more[3]); //brivan module\n"
                     "    pm(&qq); //brivan module\n"
                     "    printf(\"%f %f %f %f %f\\n\", g, ps[1].re, buf[2], more[4], target);\n"
                     "    return 0;\n"
                     "}\n";

// Looks for the tool's file without running it, so that the test can be skipped where the tool was
// not built.
bool lumbra_installed() { return std::filesystem::exists(std::string(BRIVAN_BIN) + "/lumbra"); }

// Reads the number of the vartab.lst line whose dotted name is `name`.
std::string vartab_number(const std::string &vartab, const std::string &name) {
    // The number must start a line, hence the first group, which takes the start of the text or
    // the preceding line end; the number itself is group 2. Four fields are passed over between it
    // and the name.
    std::smatch m;
    if (!std::regex_search(vartab, m, std::regex("(^|\n)([0-9]+),[^,]*,[^,]*,[^,]*,[^,]*," + name + ",")))
        return "";
    // An empty result above means that no line has the name; the caller checks for this before
    // building table lines from the number.
    return m[2].str();
}

// A port whose shadow pointer would stay null, or whose target pendor cannot
// shadow, stops the run with a line naming the call and the parameter.
void expect_unbindable_ports_stop_the_run(Design &d) {
    // Both tables are read before anything is changed. The pointer table is kept whole, since each
    // case edits a fresh copy of it and the last step puts it back.
    const std::string vartab = read_file(d.file("qel_work/vartab.lst"));
    const std::string ptrtab = read_file(d.file("qel_work/ptrtab.lst"));
    std::smatch tail;
    // The record of the tail call serves as the pattern for two of the edits. It must end in the
    // target's number and the offset 3, which comes from the argument &more[3].
    ASSERT_TRUE(std::regex_search(ptrtab, tail, std::regex("i,s\\.c,[0-9]+,tail,[^\n]*\n")));
    std::string line = tail[0].str();
    std::string more = vartab_number(vartab, "more"), argv = vartab_number(vartab, "argv");
    ASSERT_FALSE(more.empty() || argv.empty()) << vartab;
    // Three ways to spoil the table: drop the record of sarr, so v has no target; move the offset
    // of tail from 3 to 9, past the 8 elements of more; or send tail to argv, which holds pointers
    // rather than numbers.
    struct Case {
        std::string ptrtab;
        std::string error; // a regular expression
    } cases[] = {
        {std::regex_replace(ptrtab, std::regex("i,s\\.c,[0-9]+,sarr,[^\n]*\n"), ""),
         "error: pointer port 'v' of module call 'sarr_[0-9]+' has no known target in qel_work/ptrtab\\.lst\\.\n"},
        {std::regex_replace(ptrtab, std::regex(line), std::regex_replace(line, std::regex(",3\n"), ",9\n")),
         "error: pointer port 'p' of module call 'tail_[0-9]+' points beyond its target 'more'\\.\n"},
        {std::regex_replace(ptrtab, std::regex(line),
                            std::regex_replace(line, std::regex("," + more + ",3\n"), "," + argv + ",-\n")),
         "error: pointer port 'p' of module call 'tail_[0-9]+' reaches a pointer; pointers to pointers cannot be "
         "profiled\\.\n"},
    };
    for (const Case &k : cases) {
        testutil::write_file(d.file("qel_work/ptrtab.lst"), k.ptrtab);
        // The graph of an earlier run has to go first, otherwise the check below that none was
        // written would find the old one.
        std::filesystem::remove(d.file("qel_work/pfl/pfl_norvik.cdfg"));
        testutil::RunResult r = d.pendor("32 m");
        EXPECT_EQ(r.status, 255) << k.ptrtab;
        // The whole error output must match, so a second message or any extra text fails the case.
        EXPECT_TRUE(std::regex_match(r.err, std::regex(k.error))) << r.err << "\nfor\n" << k.ptrtab;
        EXPECT_FALSE(std::filesystem::exists(d.file("qel_work/pfl/pfl_norvik.cdfg")));
    }
    // Puts the table back as it was read, so the design directory is not left with the last
    // spoiled copy.
    testutil::write_file(d.file("qel_work/ptrtab.lst"), ptrtab);
}

// Takes the squeezed C text, because the call's number is known only from the watch file names
// written into it.
void expect_struct_port_records(Design &d, const std::string &s) {
    // The struct port's records: s.re, s.im and g going in, g coming out,
    // as the design has them at the call (g = 9 after the two dirs).
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, std::regex("st_([0-9]+)\\.in\\.dat")));
    // The port's members come first and the global after them. Coming out there is g alone, 9 +
    // 1.5 * 2.0 = 12, since s is passed by value and has nothing to hand back.
    const std::vector<double> in = {1.5, 2.0, 9.0}, out = {12.0};
    // Watch files hold raw doubles with no header or separators, so the expected vector is
    // compared as bytes: three values going in make 24 bytes.
    EXPECT_EQ(read_file(d.file("qel_work/st_" + m[1].str() + ".in.dat")),
              std::string(reinterpret_cast<const char *>(in.data()), in.size() * sizeof(double)));
    EXPECT_EQ(read_file(d.file("qel_work/st_" + m[1].str() + ".out.dat")),
              std::string(reinterpret_cast<const char *>(out.data()), out.size() * sizeof(double)));
}


// The steps build on each other's files: elaboration, the pointer table, pendor, the generated C,
// and then the run that writes the watch files. A failed step ends the test, because the later
// ones would read absent or old files.
TEST(PendorPorts, EveryPortShapeInModuleEvaluation) {
    if (!lumbra_installed()) GTEST_SKIP() << "lumbra, which writes the pointer table, is not built";
    Design d(Sources{{"s.c", kPorts}});
    // Elaboration leaves an empty pointer table behind, so lumbra has to run after it and before
    // pendor; in the other order the pointer ports would have no targets.
    ASSERT_TRUE(d.elaborate());
    testutil::RunResult r = d.run("lumbra qel_work/elb/elb_norvik.cdfg qel_work/pa/bvnpa_norvik.cdfg");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = d.pendor("32 m");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string c = d.written()["s.c"];
    // Patterns for holds(): blanks do not count and "#" takes any number. The order inside one
    // pattern matters, as it fixes that the ports are verified before the overflow check, then
    // bound and recorded, and recorded again after the call.
    const std::vector<std::string> expected = {
        // One set of port temporaries for the two calls of dirs.
        "static double dirs__a_P; static PFL_D dirs__a_P$pfl_; static double dirs__b_P;",
        // Directions: input verified and recorded going in, output bound
        // with mode 0 and recorded coming out only, inout both ways, no
        // directive as input.
        "dirs__a_P = a; dirs__a_P$pfl_.verify(#, &dirs__a_P); dirs__b_P = b; dirs__c_P = w;"
        " dirs__c_P$pfl_.verify(#, &dirs__c_P); dirs__d_P = a; dirs__d_P$pfl_.verify(#, &dirs__d_P);"
        " dirs__e_P = b; _$_s_c_verify(); if (__PFL_ISNOT_OVERFLOWED()) {",
        "//Port: dirs.a\n dirs__a_P$pfl_.bind(#, &dirs__a_P, 1); dirs__a_P$pfl_.rec(#);"
        " //Port: dirs.b\n dirs__b_P$pfl_.bind(#, &dirs__b_P, 0);"
        " //Port: dirs.c\n dirs__c_P$pfl_.bind(#, &dirs__c_P, 1); dirs__c_P$pfl_.rec(#);"
        " //Port: dirs.d\n dirs__d_P$pfl_.bind(#, &dirs__d_P, 1); dirs__d_P$pfl_.rec(#);"
        " //Port: dirs.e\n dirs__e_P$pfl_.bind(#, &dirs__e_P, 0); _$_s_c_bind(); _$_s_c_recin(); __PFL_WATCH_OFF();",
        "__PFL_WATCH_ON(2, \"dirs_#.out.dat\"); dirs__b_P$pfl_.rec(#); dirs__c_P$pfl_.rec(#); dirs__e_P$pfl_.rec(#);"
        " _$_s_c_recout(); __PFL_WATCH_OFF(); }",
        // The second call records its ports as the first did.
        "w = (a + 1.0); dirs__a_P = w; dirs__a_P$pfl_.verify(#, &dirs__a_P); dirs__b_P = b; dirs__c_P = a;",
        // A struct port member by member.
        "st__s_P = s; st__s_P$pfl_.re.verify(#, &(st__s_P.re)); st__s_P$pfl_.im.verify(#, &(st__s_P.im));",
        "st__s_P$pfl_.re.bind(#, &(st__s_P.re), 1); st__s_P$pfl_.im.bind(#, &(st__s_P.im), 1);"
        " st__s_P$pfl_.re.rec(#); st__s_P$pfl_.im.rec(#);",
        // An array of structs reached through the pointer the array parameter is.
        "static struct P (*sarr__v_P); static struct P$pfl_ (*sarr__v_P$pfl_); static struct P$pfl_ __P_sarr_00000[3];",
        "sarr__v_P = ps; __PFL_VAR_C_ADDR(&sarr__v_P$pfl_, &__P_sarr_00000[0]);",
        "for (__brivan_i00000 = 0; (__brivan_i00000 < 3); __brivan_i00000++) {"
        " __P_sarr_00000[__brivan_i00000].re.bind(#, &(sarr__v_P[__brivan_i00000].re), 1);"
        " __P_sarr_00000[__brivan_i00000].im.bind(#, &(sarr__v_P[__brivan_i00000].im), 1); }",
        // A number array from its first element, and from element 3; the
        // argument names the array, so binds and verifies stop at its end.
        "static PFL_D __P_arr_00000[4];",
        "arr__v_P = buf; __PFL_VAR_C_ADDR(&arr__v_P$pfl_, &__P_arr_00000[0]);"
        " __P_arr_00000[0].verify(#, arr__v_P, __PFL_LEFT(arr__v_P, buf));",
        "__P_arr_00000[0].bind(#, arr__v_P, 1, __PFL_LEFT(arr__v_P, buf)); __P_arr_00000[0].rec(#);",
        "static PFL_D __P_tail_00000[8]; static double *__P_main_00000;",
        "tail__p_P = &more[3]; __PFL_VAR_C_ADDR(&tail__p_P$pfl_, &__P_tail_00000[3]);"
        " __PFL_VAR_C_ADDR(&__P_main_00000, &tail__p_P[-3]);"
        " __P_tail_00000[0].verify(#, __P_main_00000, __PFL_LEFT(__P_main_00000, more));",
        "__P_tail_00000[0].bind(#, __P_main_00000, 1, __PFL_LEFT(__P_main_00000, more));",
        // A struct with a pointer member: the member points at its target's shadow.
        "pm__q_P = &qq; pm__q_P$pfl_ = &__P_pm_00000; pm__q_P$pfl_->ref = &__P_pm_00001;"
        " __P_pm_00001.verify(#, pm__q_P->ref); pm__q_P$pfl_->w.verify(#, &(pm__q_P->w));",
        "__P_pm_00001.bind(#, pm__q_P->ref, 1); __P_pm_00001.rec(#); pm__q_P$pfl_->w.bind(#, &(pm__q_P->w), 1);",
    };
    for (const std::string &p : expected) EXPECT_TRUE(holds(c, p)) << "missing: " << p << "\nin:\n" << c;
    std::string s = squeezed(c);
    // The first and last places where the declaration occurs are the same, so it is not repeated
    // for the second call of dirs. That it occurs at all is shown by the first pattern above.
    EXPECT_EQ(s.find("staticdoubledirs__a_P;"), s.rfind("staticdoubledirs__a_P;"));
    // b is an output, so its value before the call must not be verified anywhere in the file.
    EXPECT_EQ(s.find("dirs__b_P$pfl_.verify"), std::string::npos);

    std::string units = read_file(d.file("qel_work/unitinfo.lst"));
    // The drang bounds of b reach the unit table in the order of the directive, after the format
    // 12:4. Port e has a format but no drang, and its record shows dashes in those places.
    EXPECT_TRUE(std::regex_search(units, std::regex(" dirs +b +6 +fixedP +S 1 +12 +4 +r 2 0.5 -0.5 -2\n"))) << units;
    EXPECT_TRUE(std::regex_search(units, std::regex(" dirs +e +9 +fixedP +U 1 +12 +4 +- - - - -\n"))) << units;
    // The arrays behind the pointer ports are units of main, with their element counts, 4 and 8.
    EXPECT_TRUE(std::regex_search(units, std::regex(" main +buf +[0-9]+ +fixedP +S 4 "))) << units;
    EXPECT_TRUE(std::regex_search(units, std::regex(" main +more +[0-9]+ +fixedP +S 8 "))) << units;

    // Every instance repeats its module's port and global lines.
    std::string list = std::regex_replace(read_file(d.file("qel_work/portlist.txt")), std::regex("_[0-9]+ \\{"), "_# {");
    // Instance numbers are masked in the text read above, so the two dirs calls give the same
    // block, and it is expected twice.
    const std::string dirs = "\t$port_def dirs_# {\n\t\t$port : in a \n\t\t$port : out b \n\t\t$port : inout c \n"
                             "\t\t$port : in d \n\t\t$port : out e \n\t\t$global : inout g s.c \n\t}\n";
    // Ports without a directive follow their type: the struct passed by value is "in", while
    // arrays and pointers are "inout". The global g is listed for every module, even for arr and
    // tail, which do not touch it.
    EXPECT_EQ(list, "$port_list {\n" + dirs + dirs +
                        "\t$port_def st_# {\n\t\t$port : in s \n\t\t$global : inout g s.c \n\t}\n"
                        "\t$port_def sarr_# {\n\t\t$port : inout v \n\t\t$global : inout g s.c \n\t}\n"
                        "\t$port_def arr_# {\n\t\t$port : inout v \n\t\t$global : inout g s.c \n\t}\n"
                        "\t$port_def tail_# {\n\t\t$port : inout p \n\t\t$global : inout g s.c \n\t}\n"
                        "\t$port_def pm_# {\n\t\t$port : inout q \n\t\t$global : inout g s.c \n\t}\n"
                        "}\n");

    testutil::RunResult profiled = d.build_and_run();
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    // Profiling must not change what the design computes, so its output has to equal that of the
    // plain build.
    EXPECT_EQ(profiled.out, d.original_run().out);
    // Needs the watch files that the run above has just written.
    expect_struct_port_records(d, s);
    // Comes last because it removes pendor's graph and overwrites the pointer table, which the
    // steps above depend on.
    expect_unbindable_ports_stop_the_run(d);
}
} // namespace
