/*
 * Turns the driver settings into one gcc or g++ command line for a generated program and, when the
 * compile succeeds, runs the result. The line is joined from text pieces that are either empty or
 * end in a blank, so they need no separators. The compile takes every .c file in
 * qel_work/brivaner_work, so the stage sources have to be copied there first.
 */
#include "build_run.h"

#include <cstdio>

#include "commands.h"
#include "driver.h"
#include "results.h"
#include "shell.h"

namespace {

const DriverSettings &S = g_settings;

std::string optimisation() {
    if (S.opt_level == 2) return "-O2 ";
    if (S.opt_level == 1) return "-O ";
    return "";
}

std::string float_store() { return S.float_store ? "-ffloat-store " : ""; }

// Stack size of the generated program. The linker here writes ELF files,
// whose stack size is set with -z stack-size (the PE form --stack does not
// exist for them).
std::string stack(int size) { return size > 0 ? "-Wl,-z,stack-size=" + std::to_string(size) + " " : ""; }

std::string include_dirs() {
    // $BRIVAN stays unquoted for the shell to expand, while the user's directories are quoted.
    std::string text = "-I $BRIVAN/libbrivan/include ";
    for (const std::string &dir : S.include_dirs) text += "-I" + drv_quote(dir) + " ";
    return text;
}

// Every archive of each -lp directory, expanded by the shell.
std::string lib_dir_archives() {
    std::string text;
    for (const std::string &dir : S.lib_dirs) text += drv_quote(dir) + "/*.a ";
    return text;
}

// The suffix follows the g++ major version: with 3 "bvnsim" gives -lbvnsim, with 4 it gives
// -lbvnsim_g4.
std::string library(const char *name) { return std::string("-l") + name + (S.gpp_major > 3 ? "_g4 " : " "); }

std::string objects_and_output(const std::string &program) {
    return "-L $BRIVAN/libbrivan/lib qel_work/brivaner_work/*.c -o qel_work/" + program + " -lm ";
}

int compile_and_run(const std::string &compile, const std::string &program) {
    if (drv_run_command(compile, CommandKind::Compile) != 0) return -1;
    std::string run = "./qel_work/" + program;
    if (!S.design_args.empty()) {
        run += ' ';
        run += drv_quote_words(S.design_args);
    }
    return drv_run_design(run, program) == 0 ? 0 : -1;
}

} // namespace

int drv_copy_stage_sources(const std::string &stage_dir, const std::string &stage_prefix,
                           const std::vector<std::string> &sources, const std::string &suffix,
                           const std::string &work_dir, const std::string &copy_prefix) {
    // The suffix is dropped on the way: with prefix "p_" and suffix ".x", "src/a.c" is read from
    // "p_a.c.x" and written as the copy prefix plus "a.c". The first failed copy ends the loop.
    for (const std::string &source : sources) {
        std::string name = drv_base_name(source);
        if (!drv_copy_file(drv_dir(stage_dir) + stage_prefix + name + suffix, drv_dir(work_dir) + copy_prefix + name))
            return -1;
    }
    return 0;
}

int drv_build_and_run(const std::string &program, bool c_compiler) {
    const char *lib = c_compiler ? "bvnerep" : "bvnpa";
    std::string line = c_compiler ? "gcc -m32 " : "g++ -m32 ";
    line += optimisation() + float_store() + stack(S.a_stack) + include_dirs() + objects_and_output(program) +
            library(lib) + lib_dir_archives();
    return compile_and_run(line, program);
}

int drv_build_and_run_profiled(const std::string &program, bool simulation) {
    std::string line = "g++ -m32 " + optimisation() + float_store() + include_dirs();
    // Simulation has its own stack setting and also searches the current directory for headers.
    line += simulation ? "-I . " + stack(S.g_stack) : stack(S.i_stack);
    line += objects_and_output(program) + library("kolmar") + library("bvnsim") + lib_dir_archives();
    return compile_and_run(line, program);
}
