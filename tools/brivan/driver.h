// The driver brivan: every operation of a run, grouped by the file that
// holds it. All of them read and write g_settings.
#pragma once

#include <string>
#include <vector>

#include "option_values.h"
#include "settings.h"

// ---- Entry, start-up and exit (driver_main.cpp) ----------------------------
int drv_main(int argc, char **argv);
void drv_error(const std::string &text);
void drv_warning(const std::string &text);
void drv_print_banner();
void drv_print_version();
void drv_print_usage();
void drv_read_env_trace();
void drv_read_env_dump();
int drv_check_install_dir();
int drv_path_missing(const std::string &path);
int drv_file_exists(const std::string &path);
int drv_probe_gpp_version();
// The current local date and time in the 24-character form plus a line end.
std::string drv_now_text();

// ---- Command-line options (options.cpp) -------------------------------------
int drv_parse_options(int argc, char **argv);
void drv_add_macro(const char *text);
// Appends to a list of directories; ends the process when memory runs out.
void drv_append_dir(std::vector<std::string> &list, const std::string &dir);
int drv_parse_math_table(const char *text, MathTableSetting &setting, bool with_angle);
// The form an option's value takes, for the message of a refused value.
const char *drv_option_form(const char *option);
// Every option name the command line accepts, in matching order ("-D" also
// matches "-DNAME").
std::vector<std::string> drv_option_names();

// ---- Constraint-file options and option checks (option_checks.cpp) --------
int drv_find_ctf_arg(int argc, char **argv);
int drv_apply_constraint_options(int argc, char **argv);
int drv_check_option_combination();

// ---- Checks before the work directory is touched (start_checks.cpp) -------
int drv_check_source_names();
int drv_check_prefix();
int drv_read_env_time_limit();

// ---- Work directory and input list (work_dir.cpp) -------------------------
int drv_remove_tree(const std::string &path);
int drv_make_work_dir();
int drv_prepare_file_list();
// Takes the lock of qel_work/ for the rest of the run (creating the folder
// for a fresh run); -1 after the message when another run holds it.
int drv_lock_work_dir(bool fresh);
// The lock file's name inside qel_work/, which clearing the folder keeps.
const char *drv_lock_file_name();
// The names qel_work/input.lst holds (none when it cannot be read).
std::vector<std::string> drv_read_stored_sources();
// Whether the options ask for a fresh work directory.
bool drv_fresh_run();

// ---- Phase pipeline (pipeline.cpp) ------------------------------------------
int drv_run_pipeline();

// ---- Copying results out and removing intermediates (results.cpp) ----------
int drv_remove_intermediates();
