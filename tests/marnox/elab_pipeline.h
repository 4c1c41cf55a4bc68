// C through the front end, marnox and gastor (with hedrin for the
// includes), in a scratch directory: what the elaborate phase does to a
// design, without the input checker.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testutil.h"

namespace elab_pipeline {

// Gives every word a leading space and its own single quotes, with `before` inside them: {"a.c",
// "b.c"} and "t_" become " 't_a.c' 't_b.c'". The result can follow a command directly, and an
// empty list adds nothing. The words must not contain a single quote themselves.
inline std::string quoted(const std::vector<std::string> &words, const std::string &before = "") {
    std::string s;
    for (const std::string &w : words) s += " '" + before + w + "'";
    return s;
}

inline std::vector<std::string> c_files(const std::string &dir) {
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".c") files.push_back(entry.path().filename().string());
    // directory_iterator promises no order; sorting keeps the command lines, and so the order of
    // sources in the graph, the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// `sources` stays empty when norvik, tessel or marnox fails, while `marnox_out` is filled even
// when marnox itself fails.
struct Elaborated {
    std::vector<std::string> sources; // compilable C files written back
    std::string marnox_out;           // what marnox printed
};

// Sources -> norvik/tessel -> marnox -> gastor -> hedrin, in dir. The
// written files are <tag>_<source>.c.
inline Elaborated elaborate(const std::string &dir, const std::vector<std::string> &sources, const std::string &tag,
                            const std::string &marnox_options = "") {
    using testutil::run;
    using testutil::tool;
    Elaborated result;
    std::string stdinclude = std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude";
    // The intermediate files all carry the tag, so runs with different tags can share one
    // directory.
    std::string cfi = tag + ".cfi", cdfg = tag + ".cdfg", elb = tag + "_elb.cdfg", icd = tag + ".icd";
    testutil::RunResult r =
        run(tool("norvik") + " -notitle -o " + cfi + quoted(sources) + " -i '" + stdinclude + "'", dir);
    EXPECT_EQ(r.status, 0) << "norvik: " << r.out;
    // EXPECT_EQ records a failure but goes on, so the explicit return is what keeps the next tool
    // from running on a graph that was not written.
    if (r.status) return result;
    r = run(tool("tessel") + " -notitle -o " + cdfg + " " + cfi, dir);
    EXPECT_EQ(r.status, 0) << "tessel: " << r.out;
    if (r.status) return result;
    r = run(tool("marnox") + " " + cdfg + " checkInput.inf " + elb + " " + marnox_options, dir);
    EXPECT_EQ(r.status, 0) << "marnox: " << r.out;
    result.marnox_out = r.out;
    if (r.status) return result;
    // Reads the untouched sources into the .icd file that the -write step below needs, so it must
    // come first. From here on a failure is recorded without an early return.
    r = run(tool("hedrin") + " -read -inc " + icd + quoted(sources), dir);
    EXPECT_EQ(r.status, 0) << "hedrin -read: " << r.out;
    r = run(tool("gastor") + " -notitle -mfile " + tag + "_ " + elb, dir);
    EXPECT_EQ(r.status, 0) << "gastor: " << r.out;
    EXPECT_EQ(r.out, "") << "gastor reported nodes it cannot write";
    // The suffix is added to the whole name: tag "t" and source "f.c" give t_f.c from gastor and
    // t_f.c.c from hedrin, the name listed in `sources`.
    r = run(tool("hedrin") + " -write -inc " + icd + " -s .c" + quoted(sources, tag + "_"), dir);
    EXPECT_EQ(r.status, 0) << "hedrin -write: " << r.out;
    for (const std::string &s : sources) result.sources.push_back(tag + "_" + s + ".c");
    return result;
}

inline testutil::RunResult build_and_run(const std::string &dir, const std::vector<std::string> &sources,
                                         const std::string &program) {
    // -lm stands after the sources because the linker resolves libraries in command line order.
    testutil::RunResult built = testutil::run("gcc -m32 -O0 -w" + quoted(sources) + " -lm -o " + program, dir);
    EXPECT_EQ(built.status, 0) << program << " does not compile:\n" << built.err;
    // A failed build returns the compiler's own result, so the caller sees a nonzero status and no
    // stale program is run.
    if (built.status) return built;
    return testutil::run("./" + program, dir);
}

inline bool compiles_as_cpp(const std::string &dir, const std::vector<std::string> &sources) {
    // -x c++ affects only the files after it, so it must precede the sources; without it g++ would
    // still take them as C++ by its own rule, but here the choice is explicit.
    return testutil::run("g++ -m32 -x c++ -fsyntax-only -w" + quoted(sources), dir).status == 0;
}

// The design's main becomes an ordinary function that a new main calls
// under a `module` directive, so every function of the design is converted.
inline void make_main_a_module(const std::string &dir, const std::vector<std::string> &sources) {
    static const std::regex main_definition(R"(\bint\s+main\s*\()");
    for (const std::string &s : sources) {
        std::string text = testutil::read_file(dir + "/" + s);
        // Rewrites the files in place, so `dir` must be a scratch copy. Prototypes of the form
        // `int main(` are renamed along with the definition.
        testutil::write_file(dir + "/" + s, std::regex_replace(text, main_definition, "int design_main("));
    }
    // entry.c is not added to `sources`; the caller has to pass it on to the later steps, for
    // example by listing the directory with c_files afterwards.
    testutil::write_file(dir + "/entry.c", "int design_main(int argc, char *argv[]);\n"
                                           "int main(int argc, char *argv[])\n"
                                           "{\n"
                                           "    int status;\n"
                                           "    status = design_main(argc, argv); //brivan module\n"
                                           "    return status;\n"
                                           "}\n");
}

} // namespace elab_pipeline
