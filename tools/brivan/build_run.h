// The generated programs: their sources are copied into one compile
// directory, compiled against the installation and run.
#pragma once

#include <string>
#include <vector>

int drv_copy_stage_sources(const std::string &stage_dir, const std::string &stage_prefix,
                           const std::vector<std::string> &sources, const std::string &suffix,
                           const std::string &work_dir, const std::string &copy_prefix);
// run_bvnpa (g++) or run_erep (gcc when c_compiler): 0 when both the
// compile and the run succeed, else -1.
int drv_build_and_run(const std::string &program, bool c_compiler);
// run_pfl or run_sim (simulation), linked with both run-time libraries.
int drv_build_and_run_profiled(const std::string &program, bool simulation);
