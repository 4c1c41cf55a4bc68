// Copying what the user keeps out of qel_work/.
#pragma once

#include <string>

// "profile.pfl", "result.pfl" or "dspout.pfl", under the prefix rule.
void drv_copy_profile_result(const std::string &name);
// qel_work/c to ./c, without its graph files, with the fixed-point header;
// 0, or -1 when the copy or the removal fails.
int drv_copy_output_dir();
void drv_copy_fixed_header();
int drv_copy_text_file(const std::string &target, const std::string &source);
void drv_copy_evfunc_files();
