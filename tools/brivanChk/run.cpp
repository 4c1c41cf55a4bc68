// The run of brivanChk: the order of its steps, its progress lines and its
// exit statuses.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker.h"
#include "checks.h"
#include "messages.h"
#include "toolkit.h"

namespace {

void progress(const char *line) {
    if (chk_settings().debug) std::printf("%s", line);
}

// Here the line itself is the printf format, so it must hold one %s for the path and no other
// conversion; progress prints its line through %s, where a percent sign is harmless.
void progress_path(const char *line, const char *path) {
    if (chk_settings().debug) std::printf(line, path);
}

// Runs with the constraints already attached, if there are any. A function tree that cannot be
// built ends the process through chk_exit, so the checks after it run only once the tree is there.
void check_design(CdfgGraph *graph) {
    const CheckSettings &s = chk_settings();
    progress(chkmsg::kCheckingProto);
    chk_check_prototypes(graph);
    progress(chkmsg::kMakingTree);
    if (chk_build_function_tree(graph) != 0) chk_exit(-1);
    progress(chkmsg::kCheckingFunctions);
    chk_check_main_args(graph);
    if (s.check_pointer_functions) chk_check_pointer_functions(graph);
    chk_check_recursion(graph);
    chk_check_constructs(graph);
    chk_check_outside_calls(graph);
    chk_check_global_updates(graph);
}

} // namespace

// Does not return: every path ends in chk_exit, which prints the summary and settles the final
// status.
void chk_main(int argc, char **argv) {
    // The handler goes in first, so that a failed allocation in the later steps ends in a message
    // and the summary.
    tk_set_oom_handler(chk_on_out_of_memory);
    chk_message_setup(1, chk_message_table());
    chk_version_exit(argc, argv);
    // The title setting is looked up ahead of the full option parsing, so that the banner comes
    // out before anything the parser or the usage text prints.
    chk_scan_title(argc, argv);
    const CheckSettings &s = chk_settings();
    if (s.title) chk_print_banner();
    int parsed = chk_parse_options(argc, argv);
    if (parsed != 0) {
        chk_usage();
        // A parse result of 1 is a normal end with status 0, while other nonzero results give 1.
        chk_exit(parsed == 1 ? 0 : 1);
    }

    progress_path(chkmsg::kReading, s.cdfg_path);
    CdfgGraph *graph = cdfg_read(s.cdfg_path);
    if (!graph) {
        chk_message(E_READ_FILE, s.cdfg_path);
        chk_exit(-1);
    }
    progress(chkmsg::kResetNames);
    chk_reset_file_names(graph);
    if (s.ctf_path && s.run_checks) {
        progress_path(chkmsg::kReading, s.ctf_path);
        chk_attach_constraints(graph, s.ctf_path);
    }
    // Later tools read the graph with the reset names and the attached
    // directives from the same file; a graph that could not be written leaves
    // them with a stale one, so the run must fail.
    if (cdfg_write(graph, s.cdfg_path) != 0) chk_report_write_error(s.cdfg_path);

    if (s.run_checks) check_design(graph);
    // The count is tested first, so once an error has been counted the info file is not written at
    // all.
    if (chk_error_count() == 0 && chk_write_info_file(graph, s.info_path) != 0) chk_exit(-1);

    progress(chkmsg::kFreeing);
    cdfg_free(graph);
    chk_free_module_table();
    if (s.title || s.debug) std::printf("%s", chkmsg::kEnd);
    chk_exit(0);
}

void chk_exit(int status) {
    // Both counts are taken before the summary is printed, so the printed figures and the exit
    // status rest on the same numbers.
    int errors = chk_error_count(), warnings = chk_warning_count();
    if (chk_settings().title) {
        chk_message(CHK_PLAIN, chkmsg::kSummary, errors, warnings);
        chk_show_finish(chkmsg::kTool, errors);
    } else if (errors || warnings) {
        chk_message(CHK_PLAIN, chkmsg::kSummary, errors, warnings);
    }
    // Counted errors turn only a 0 into -1; a status such as 1 from the usage path is kept.
    if (errors && status == 0) status = -1;
    std::fflush(stdout);
    std::exit(status);
}

void chk_on_out_of_memory() {
    chk_message(E_NO_MEMORY);
    chk_exit(1);
}

void chk_report_no_main() { chk_message(E_NO_MAIN); }

void chk_report_write_error(const char *path) { chk_message(E_WRITE_FILE, path ? path : ""); }

void chk_set_file_name(CdfgGraph *graph, int32_t node, const char *name) {
    const char *own = cdfg_file_name(graph, node);
    if (own && name && std::strcmp(own, name) != 0) cdfg_set_file_name(graph, node, name);
}

// The name of each file node is pushed down to its direct elements, not to nodes nested deeper.
// File nodes without a name are passed over, and node id 0 ends both lists.
void chk_reset_file_names(CdfgGraph *graph) {
    int32_t root = cdfg_find_root(graph);
    for (int32_t file = cdfg_get_node(graph, root, CfgRoot_ELEMENT); file; file = cdfg_next(graph, file)) {
        if (cdfg_kind(graph, file) != CFG_FILEINFO) continue;
        const char *name = cdfg_get_string(graph, file, CfgFileinfo_NAME);
        if (!name) continue;
        for (int32_t e = cdfg_get_node(graph, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(graph, e))
            chk_set_file_name(graph, e, name);
    }
}
