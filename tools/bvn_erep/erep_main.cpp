// bvn_erep's command line, option file and pass sequence.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "erep.h"
#include "messages.h"
#include "toolkit.h"

namespace {

// Runs the tool once from command line to exit code: options are parsed, the graph and the
// bit-size error file are read, declarations are linked, report calls are inserted, and the graph
// and then the option file are written. Linking has to come before insertion, since the inserted
// calls are chosen by the links found on declarations. The out-of-memory handler is installed
// before anything else and ends the process, so the passes have no such failure to hand back. Once
// the graph is read, each return from erep_main releases it.
void short_of_memory() {
    std::printf("%s", erep_text::kShortOfMemory);
    std::exit(-1);
}

} // namespace

int erep_parse_options(int argc, char **argv, ErepOptions &options) {
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (std::strcmp(word, "-title") == 0) {
            options.title = true;
        } else if (std::strcmp(word, "-debug") == 0) {
            options.debug = true;
        } else if (std::strcmp(word, "-help") == 0) {
            return 1;
        } else if (std::strcmp(word, "-o") == 0) {
            // The value of -o is taken from the next word whatever it looks like, so "-o -debug"
            // names a file "-debug"; only a missing word is refused.
            if (i + 1 >= argc) {
                std::printf(erep_text::kIllegalOption, word);
                return -1;
            }
            options.has_out_file = true;
            options.out_file = argv[++i];
        } else if (word[0] == '-') {
            std::printf(erep_text::kIllegalOption, word);
            return -1;
        } else if (options.files.size() < 3) {
            options.files.push_back(word);
        }
    }
    // Fewer than three names give -1 with no message of their own; the usage text explains it.
    return options.files.size() == 3 ? 0 : -1;
}

void erep_print_banner() {
    std::printf(erep_text::kBanner, erep_text::kTool, erep_text::kVersion);
    std::time_t now = std::time(nullptr);
    // ctime's text already ends in a newline, so none is added.
    std::fputs(std::ctime(&now), stdout);
}

void erep_usage() {
    std::printf(erep_text::kUsage[0], erep_text::kTool);
    for (size_t i = 1; i < std::size(erep_text::kUsage); ++i) std::fputs(erep_text::kUsage[i], stdout);
}

// Needs options that parsed with 0, because files[1] is read without a check.
int erep_write_options_file(const ErepOptions &options) {
    std::string final_name = erep_text::kOptionFile;
    std::string temporary = final_name + ".tmp";
    FILE *file = std::fopen(temporary.c_str(), "w");
    if (!file) return -1;
    if (options.debug) std::fputs("-debug\n", file);
    std::fprintf(file, "-vars_file %s\n", options.files[1].c_str());
    if (options.has_out_file) std::fprintf(file, "-out_file %s\n", options.out_file.c_str());
    bool written = !std::ferror(file);
    if (std::fclose(file) != 0) written = false;
    // The final name changes only after a complete write and close; a failure removes the
    // temporary file and leaves an earlier option file as it was.
    if (!written || std::rename(temporary.c_str(), final_name.c_str()) != 0) {
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

int erep_main(int argc, char **argv) {
    tk_set_oom_handler(short_of_memory);
    ErepOptions options;
    int parsed = erep_parse_options(argc, argv, options);
    // Options met before a parse error still count, so "-title -x" prints the banner and then the
    // usage.
    bool title = options.title || options.debug;
    if (title) erep_print_banner();
    if (parsed != 0) {
        erep_usage();
        return -1;
    }
    // Formats without a conversion are called with a null name, which printf ignores as a surplus
    // argument.
    auto progress = [&](const char *format, const char *name = nullptr) {
        if (options.debug) std::printf(format, name);
    };
    const std::string &in_cdfg = options.files[0], &vars_file = options.files[1], &out_cdfg = options.files[2];

    progress(erep_text::kReading, in_cdfg.c_str());
    CdfgGraph *graph = cdfg_read(in_cdfg.c_str());
    if (!graph) {
        std::printf(erep_text::kCannotOpen, in_cdfg.c_str());
        return -1;
    }
    progress(erep_text::kReading, vars_file.c_str());
    if (erep_read_bit_errors(vars_file.c_str()) != 0) {
        erep_free_bit_errors();
        cdfg_free(graph);
        return -1;
    }
    progress(erep_text::kLinking);
    erep_link_variables(graph);
    progress(erep_text::kInserting);
    erep_insert_calls(graph);
    // A damaged constant table stops the run before anything is written.
    int status = erep_insert_const_calls(graph) == -2 ? -1 : 0;
    erep_rename_main(graph);

    if (status == 0) {
        progress(erep_text::kWriting, out_cdfg.c_str());
        if (cdfg_write(graph, out_cdfg.c_str()) != 0) {
            std::printf(erep_text::kCannotWrite, out_cdfg.c_str());
            status = -1;
        } else if (erep_write_options_file(options) != 0) {
            std::printf(erep_text::kCannotOpen, erep_text::kOptionFile);
            status = -1;
        }
    }
    progress(erep_text::kFreeing);
    // The links point into the error records and are hung on graph nodes, so they go before both.
    erep_free_links(graph);
    erep_free_bit_errors();
    cdfg_free(graph);
    if (status == 0 && title) std::fputs(erep_text::kEnd, stdout);
    return status;
}
