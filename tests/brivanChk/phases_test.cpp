// The check and elaboration phases with the real tools, run as the driver
// runs them: C reader, front end, checking run, include recording,
// pre-elaborator, source writer, elaboration run, include restoring. The
// elaborated sources must compile and print what the original prints, and
// the information files must list the converted functions.
#include <gtest/gtest.h>

#include <string>

#include "chk_harness.h"

namespace {

using namespace chktest;
using testutil::read_file;
using testutil::run;
using testutil::tool;

// One design with its source files, its optional constraints and the records expected after
// elaboration.
struct PhaseCase {
    const char *name;
    SourceFiles files;
    const char *constraints; // directive section lines, or null for no -ctf
    const char *elaboration_records;
};

// Runs one command in the directory; fails the test when it fails.
bool step(const ScratchDir &dir, const std::string &command) {
    RunResult r = run(command, dir.path());
    // ASSERT macros need a function returning void, so the failure is recorded here and the result
    // is returned for the caller to assert on.
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
    return r.status == 0;
}

// The program built from the sources and its output (standard output).
std::string build_and_run(const ScratchDir &dir, const std::string &sources, const std::string &program) {
    // Both the original and the elaborated sources are built here, so they get the same compiler
    // options and their outputs can be compared. The math library comes after the sources because
    // the linker resolves names from left to right.
    RunResult r = run("gcc -m32 -o " + program + " " + sources + " -lm", dir.path());
    EXPECT_EQ(r.status, 0) << sources << "\n" << r.out << r.err;
    r = run("./" + program, dir.path());
    EXPECT_EQ(r.status, 0) << program;
    return r.out;
}

TEST(CheckAndElaborationPhases, ElaboratedSourcesBehaveLikeTheOriginal) {
    // In the first design prefix=p renames the callee half to p_half, while m keeps its name. The
    // constraint line for t in m ends up as the directive "fixedP S 16:12" in its record. Names
    // starting with __brivan_ are variables that the elaboration adds.
    const PhaseCase cases[] = {
        {"a prefixed module with a callee and directives from source and constraint file",
         {{"a.c", R"(#include <stdio.h>
float half(float v) { return v * 0.5f; }
void m(float x, float *o //brivan fixedP S 16:8
) {
    float t;
    t = half(x) + 0.25f;
    *o = t;
}
int main(int argc, char *argv[])
{
    float r = 0.0f;
    int i;
    for (i = 0; i < 4; i++) {
        m((float)i, &r); //brivan module prefix=p
        printf("%f\n", r);
    }
    return 0;
}
)"}},
         "fixedP a.c m t S 16:12\n",
         R"(m,a.c,""%x,""%o,"fixedP S 16:8"%__brivan_tmp_000001,""%t,"fixedP S 16:12";)"
         R"(p_half,a.c,""%v,""%__brivan_mul_000001,""%__brivan_mul_000000,""%__brivan_tmp_000000,"";)"},
        {"a module in a second file, reached through a prototype",
         {{"a.c", R"(#include <stdio.h>
void scale(float *v, int n);
int main(int argc, char *argv[])
{
    float data[3] = {1.0f, 2.0f, 3.0f};
    scale(data, 3); //brivan module
    printf("%f %f %f\n", data[0], data[1], data[2]);
    return 0;
}
)"},
          {"b.c", R"(static float gain(void) { return 1.5f; }
void scale(float *v, int n)
{
    int i;
    for (i = 0; i < n; i++) v[i] = v[i] * gain();
}
)"}},
         nullptr,
         R"(scale,b.c,""%v,""%n,""%__brivan_mul_000001,""%__brivan_mul_000000,""%__brivan_tmp_000000,""%i,"";)"
         R"(gain,b.c,"";)"},
    };
    for (const PhaseCase &c : cases) {
        ScratchDir dir;
        std::string names, elaborated;
        for (const auto &[name, text] : c.files) {
            testutil::write_file(dir.file(name), text);
            names += " " + name;
            // Both lists start each name with a space, so they can be appended straight to a
            // command.
            elaborated += " qel_work/elb/elb_" + name;
        }
        // The original is built and run before any tool touches the directory, and its output is
        // the reference for the comparison at the end.
        std::string original = build_and_run(dir, names, "original");
        // The tools write below qel_work, so both levels are made first.
        ASSERT_TRUE(step(dir, "mkdir -p qel_work/elb"));
        std::string checker_options;
        if (c.constraints) {
            testutil::write_file(dir.file("c.txt"), std::string("$def_directive\n") + c.constraints + "$end_directive\n");
            checker_options = " -ctf c.txt";
        }
        std::string stdinclude = std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude";
        ASSERT_TRUE(step(dir, tool("norvik") + " -notitle -o qel_work/elb/norvik.cfi" + names + " -i " + stdinclude));
        ASSERT_TRUE(step(dir, tool("tessel") + " -pf -notitle -o qel_work/elb/norvik.cdfg qel_work/elb/norvik.cfi"));
        // This run does the checks and also writes the graph back over its input, so the
        // pre-elaborator must come after it to read the updated graph and the information file.
        ASSERT_TRUE(step(dir, tool("brivanChk") + " qel_work/elb/norvik.cdfg qel_work/checkInput.inf" + checker_options));
        // The includes are recorded from the original sources now, because the restoring step
        // reads this file once the elaborated sources exist.
        ASSERT_TRUE(step(dir, tool("hedrin") + " -read -inc qel_work/infoinclude.icd" + names));
        ASSERT_TRUE(step(dir, tool("marnox") +
                                  " qel_work/elb/norvik.cdfg qel_work/checkInput.inf qel_work/elb/elb_norvik.cdfg"));
        ASSERT_TRUE(step(dir, tool("gastor") + " -notitle qel_work/elb/elb_norvik.cdfg -mfile qel_work/elb/elb_"));
        // With -nochk the constraint file is not read, so the S 16:12 expected for t has to come
        // from the elaborated graph itself.
        ASSERT_TRUE(step(dir, tool("brivanChk") + " qel_work/elb/elb_norvik.cdfg qel_work/elaboration.inf -nochk" +
                                  checker_options));
        ASSERT_TRUE(step(dir, tool("hedrin") + " -write -inc qel_work/infoinclude.icd" + elaborated + " -s _elb.c -add  "));

        std::string built;
        // The restoring step adds its suffix to the whole name, so a.c becomes elb_a.c and then
        // elb_a.c_elb.c.
        for (const auto &[name, text] : c.files) built += " qel_work/elb/elb_" + name + "_elb.c";
        // The second design, for example, must print 1.5, 3.0 and 4.5 from both programs, as each
        // element is multiplied by 1.5.
        EXPECT_EQ(build_and_run(dir, built, "elaborated"), original) << c.name;
        EXPECT_TRUE(testutil::file_exists(dir.file("qel_work/checkInput.inf"))) << c.name;
        EXPECT_EQ(records(read_file(dir.file("qel_work/elaboration.inf"))), c.elaboration_records) << c.name;
    }
}

} // namespace
