// One builder per kind of tool run: each forms the command text from the
// directories and names the pipeline passes and from g_settings. Every file
// name and user value is shell-quoted when it is not an ordinary word, so a
// name like "my file.c" stays one argument and runs nothing.
#pragma once

#include <string>
#include <vector>

#include "stop_reasons.h"

using Sources = std::vector<std::string>;

// Set by the pipeline around the source-writer lines of the stages whose
// programs are compiled; read only by drv_cmd_gastor.
extern bool drv_gastor_toff;

std::string drv_cmd_norvik(const std::string &directory, const Sources &sources);
std::string drv_cmd_tessel(const std::string &directory, const std::string &cfi_name);
std::string drv_cmd_checker(const std::string &graph_dir, const std::string &info_dir, const std::string &graph,
                            const std::string &info_name, bool nochk);
std::string drv_cmd_hedrin_read(const std::string &info_dir, const Sources &sources, const std::string &info_name);
std::string drv_cmd_marnox(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                           const std::string &in_graph, const std::string &info_name, const std::string &out_graph);
std::string drv_cmd_dumaro();
std::string drv_cmd_gastor(const std::string &directory, const std::string &graph, const std::string &mfile_prefix);
std::string drv_cmd_hedrin_write(const std::string &info_dir, const std::string &src_dir, const std::string &info_name,
                                 const std::string &stage_prefix, const Sources &sources, const std::string &suffix,
                                 const std::string &header, bool simulation_stage);
// header_set: 0 none, 1 fix_b.h, 2 ac_fixed.h, 4 ac_fixed.h and the math
// header, 5 fix_b.h and the math header.
std::string drv_cmd_hedrin_output(const std::string &info_dir, const std::string &src_dir,
                                  const std::string &info_name, const Sources &sources, const std::string &prefix,
                                  int header_set);
std::string drv_cmd_lumbra(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                           const std::string &out_graph);
std::string drv_cmd_pendor(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                           const std::string &out_graph);
std::string drv_cmd_pardel(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                           const std::string &in_graph, const std::string &out_graph);
std::string drv_cmd_sim_inserter(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                                 const std::string &in_graph, const std::string &info_name,
                                 const std::string &profile_path, const std::string &out_graph, int max_bits);
std::string drv_cmd_bvn_erep(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                             const std::string &in_graph, const std::string &out_graph);
std::string drv_cmd_rumbel(const std::string &in_dir, const std::string &info_dir, const std::string &out_dir,
                           const std::string &in_graph, const std::string &info_name, const std::string &profile_path,
                           const std::string &result_path, const std::string &out_graph);
std::string drv_cmd_dasvik(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                           const std::string &out_graph, const std::string &result_path, const std::string &info_dir,
                           const std::string &info_name);
std::string drv_cmd_ostrin(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                           const std::string &out_graph);
std::string drv_cmd_ormak(const std::string &in_dir, const std::string &out_dir, const std::string &in_graph,
                          const std::string &out_graph);

// Runs one tool or compiler line (framed by trace lines when BVM is 1); the
// shell's status, 0 for success. A failure records the run's stop line.
int drv_run_command(const std::string &line, CommandKind kind = CommandKind::Tool);
// Runs the design's program (a generated one, or the -run program) on the
// design's input and within its time limit; 0 for success.
int drv_run_design(const std::string &line, const std::string &program);
// Removes each named file of a directory; 0, or -1 at the first failure.
int drv_cmd_remove_files(const std::string &directory, const Sources &names);
int drv_has_math_sw_header();
int drv_has_math_hw_header();

// The directory text with a final "/".
std::string drv_dir(const std::string &directory);
// A source's name as the source writer names its files: without directories.
std::string drv_base_name(const std::string &source);
// The -arg text as separate, quoted words for a run line.
std::string drv_quote_words(const std::string &text);
