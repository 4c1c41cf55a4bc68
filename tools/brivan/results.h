// Copying what the user keeps out of qel_work/.
#pragma once

#include <string>

// Copies a file byte for byte; false when either side fails.
bool drv_copy_file(const std::string &from, const std::string &to);
// Creates the folders a path needs (a prefix may name a folder).
void drv_make_parent_folders(const std::string &path);
// Keeps why the output could not be copied out, for the stop line.
void drv_set_output_copy_problem(const std::string &problem);
const std::string &drv_output_copy_problem();

// "profile.pfl", "result.pfl" or "dspout.pfl", under the prefix rule.
void drv_copy_profile_result(const std::string &name);
// qel_work/c to ./c, without its graph files, with the fixed-point header;
// 0, or -1 when a copy fails (./c is then left as it was).
int drv_copy_output_dir();
void drv_copy_fixed_header();
int drv_copy_text_file(const std::string &target, const std::string &source);
void drv_copy_evfunc_files();
