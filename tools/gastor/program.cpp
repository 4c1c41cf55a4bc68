// The program: command line, banner and final line, the two output modes and
// the filter that leaves out definitions coming from header files.
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "gastor.h"
#include "messages.h"

// Runs the command from arguments to finished output. gas_main parses the options into
// g_gas_options, reads the graph, optionally dumps it, writes the C text and frees the graph; the
// resulting status is returned to main. gas_write_files visits the source files recorded in the
// graph, sending them all to one stream or opening one output per source. The options must be
// complete before writing starts, because the writers read them directly from the globals.
GasOptions g_gas_options;
GasWriter g_gas_writer;

namespace {

// Closes a written output file. A file that could not be written whole is
// reported and, when it is a plain file, removed, so no cut-off source is
// left for the compiler; returns false then.
bool finish_output(FILE *out, const std::string &path) {
    // The stream's error flag stays set after an earlier failed write, while fclose can fail by
    // itself when it flushes the last buffered data. Both are needed to notice a full disk, and
    // the file is closed in either case.
    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0) failed = true;
    if (!failed) return true;
    std::printf(gas_msg::kWriteError, path.c_str());
    struct stat st;
    // The output path may name a device such as /dev/null, which must not be removed.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
    return false;
}

} // namespace

// A separate pass, because the banner is printed before gas_parse_options runs and reports errors.
void gas_scan_notitle(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-notitle") == 0) g_gas_options.title = false;
}

void gas_print_banner() {
    std::printf(gas_msg::kBanner, gas_msg::kProgram, gas_msg::kVersion);
    std::time_t now = std::time(nullptr);
    std::printf("%s", std::ctime(&now));
    std::printf("\n");
}

void gas_usage() { std::printf(gas_msg::kUsage, gas_msg::kProgram); }

int gas_parse_options(int argc, char **argv) {
    GasOptions &o = g_gas_options;
    int status = 0;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "-inc") == 0) {
            o.inc = true;
        } else if (std::strcmp(arg, "-no_incldef") == 0) {
            o.incl_def = false;
        } else if (std::strcmp(arg, "-mfile") == 0) {
            if (i + 1 >= argc) {
                std::printf(gas_msg::kIllegalOption, arg);
                return -1;
            }
            // Takes the next argument whatever it looks like, so a prefix may begin with "-".
            o.mfile_prefix = argv[++i];
            o.mfile = true;
            o.incl_def = false;
        } else if (std::strcmp(arg, "-debug") == 0) {
            o.debug = true;
        } else if (std::strcmp(arg, "-dcdfg") == 0) {
            o.dcdfg = true;
        } else if (std::strcmp(arg, "-help") == 0) {
            return 1;
        } else if (std::strcmp(arg, "-toff") == 0) {
            o.toff = true;
        } else if (std::strcmp(arg, "-notitle") == 0) {
            // handled by gas_scan_notitle before the banner
        } else if (std::strcmp(arg, "-algoc") == 0) {
            o.algoc = true;
        } else if (arg[0] == '-') {
            std::printf(gas_msg::kIllegalOption, arg);
            // Parsing goes on after an unknown option, so several of them are reported in one run.
            status = -1;
        } else if (positional == 0) {
            o.input_path = arg;
            ++positional;
        } else if (positional == 1) {
            o.output_path = arg;
            ++positional;
        }
    }
    if (status != 0) return status;
    if (positional < 1) return 1;
    // An output name is required only for single-file output; with -mfile the names come from the
    // prefix. A result of 1 makes gas_main print the usage text.
    if (positional < 2 && !o.mfile) return 1;
    return 0;
}

int gas_main(int argc, char **argv) {
    gas_scan_notitle(argc, argv);
    if (g_gas_options.title) gas_print_banner();
    int status = gas_parse_options(argc, argv);
    if (status != 0) {
        gas_usage();
        return status;
    }
    CdfgGraph *graph = cdfg_read(g_gas_options.input_path.c_str());
    if (!graph) {
        std::printf(gas_msg::kReadError, g_gas_options.input_path.c_str());
        return -1;
    }
    if (g_gas_options.dcdfg) cdfg_dump(graph, gas_msg::kDumpFile);
    status = gas_write_program(graph, g_gas_options.output_path);
    if (g_gas_options.title)
        std::printf(status == 0 ? gas_msg::kFinishedOk : gas_msg::kFinishedError, gas_msg::kProgram);
    cdfg_free(graph);
    return status;
}

int gas_write_program(CdfgGraph *graph, const std::string &output_path) {
    if (g_gas_options.mfile) {
        int32_t root = cdfg_find_root(graph);
        return gas_write_files(nullptr, graph, cdfg_get_node(graph, root, CfgRoot_ELEMENT));
    }
    FILE *out = std::fopen(output_path.c_str(), "w");
    if (!out) {
        std::printf(gas_msg::kOpenError, output_path.c_str());
        return 1;
    }
    int32_t root = cdfg_find_root(graph);
    if (!root) {
        std::printf(gas_msg::kNoRoot);
        // Without a root the result is 2 if the empty output file closed properly, and 1 if that
        // failed as well.
        return finish_output(out, output_path) ? 2 : 1;
    }
    if (g_gas_options.inc) std::fprintf(out, "#include <stdio.h>\n#include <stdlib.h>\n\n");
    // The return value can be ignored: outside -mfile mode gas_write_files always returns 0, and
    // write errors show up in finish_output.
    gas_write_files(out, graph, cdfg_get_node(graph, root, CfgRoot_ELEMENT));
    return finish_output(out, output_path) ? 0 : 1;
}

std::string gas_mfile_name(const std::string &prefix, const std::string &path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    // The prefix is joined without a separator: "out_" and "src/a.c" give "out_a.c", so a
    // directory prefix must end in its own slash. A backslash counts only when the path has no
    // "/".
    return prefix + (cut == std::string::npos ? path : path.substr(cut + 1));
}

int gas_write_files(FILE *out, CdfgGraph *graph, int32_t first_fileinfo) {
    int status = 0;
    for (int32_t f = first_fileinfo; f; f = cdfg_next(graph, f)) {
        if (!gas_is(graph, f, CFG_FILEINFO)) continue;
        std::string path = gas_text(graph, f, CfgFileinfo_NAME);
        FILE *file = out;
        std::string name;
        if (g_gas_options.mfile) {
            name = gas_mfile_name(g_gas_options.mfile_prefix, path);
            if (g_gas_options.title) std::printf(gas_msg::kOutputFile, name.c_str());
            file = std::fopen(name.c_str(), "w");
            if (!file) {
                std::printf(gas_msg::kOpenError, name.c_str());
                status = -1;
                // A file that cannot be opened does not stop the others; the failure is kept in
                // status.
                continue;
            }
        }
        std::fprintf(file, "\n// FILE = %s\n\n", path.c_str());
        // Each source file starts at the left margin, whatever level the previous one ended on.
        g_gas_writer.indent = 0;
        gas_write_toplevel(file, graph, cdfg_get_node(graph, f, CfgFileinfo_ELEMENT));
        if (g_gas_options.mfile && !finish_output(file, name)) status = -1;
    }
    return status;
}

// Returns 0 only for a top-level node whose known file name ends in exactly ".h". The last dot
// decides, so "a.h" is left out and "a.h.c" is kept; a node without a file name is kept too.
int gas_keep_definition(CdfgGraph *graph, int32_t node) {
    if (g_gas_options.incl_def || !g_gas_writer.in_toplevel || !node) return 1;
    const char *file = cdfg_file_name(graph, node);
    if (!file) return 1;
    const char *dot = std::strrchr(file, '.');
    if (dot && std::strcmp(dot, ".h") == 0) return 0;
    return 1;
}
