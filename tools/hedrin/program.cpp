// The run of hedrin: options, usage, the two modes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hedrin.h"
#include "messages.h"

// Fills one shared option set from the command line, then runs read mode, write mode or both on
// it. hed_init has to come before parsing, which appends to the two lists it creates. When both
// modes are on, reading goes first and closes the information file, so writing can take its
// headers from the records just made.
HedOptions hed_options;

void hed_out_of_memory() {
    std::fputs(hedmsg::kShortOfMemory, stdout);
    std::fflush(stdout);
    std::exit(-1);
}

void hed_init() {
    hed_options.read_mode = false;
    hed_options.write_mode = false;
    hed_options.info_path = nullptr;
    hed_options.out_prefix = "";
    hed_options.out_suffix = "";
    hed_options.c_files = tk_array_new(sizeof(const char *), 32);
    hed_options.add_headers = tk_array_new(sizeof(const char *), 2);
    if (!hed_options.c_files || !hed_options.add_headers) std::exit(-1);
}

void hed_usage() {
    for (const char *line : hedmsg::kUsage) std::printf("%s\n", line);
}

namespace {

// Storing at index count makes the list one longer. The element is the pointer itself, so the text
// stays where argv holds it.
void append(TkArray *list, const char *text) {
    if (!tk_array_set(list, list->count, &text)) std::exit(-1);
}

} // namespace

int hed_parse_options(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Anything without a leading dash is a C file, the empty argument included.
        if (arg[0] != '-') {
            append(hed_options.c_files, arg);
            continue;
        }
        const char *name = arg + 1;
        // A value option given last takes nothing.
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(name, "read") == 0) {
            hed_options.read_mode = true;
        } else if (std::strcmp(name, "write") == 0) {
            hed_options.write_mode = true;
        } else if (std::strcmp(name, "help") == 0 || std::strcmp(name, "h") == 0) {
            hed_usage();
        } else if (std::strcmp(name, "inc") == 0 || std::strcmp(name, "p") == 0 || std::strcmp(name, "s") == 0 ||
                   std::strcmp(name, "add") == 0) {
            if (!value) continue;
            // The value is taken whatever it looks like: "-p -read" makes "-read" the prefix and
            // does not turn read mode on.
            ++i;
            // The four names start with different letters, so one letter tells them apart; a new
            // value option sharing a letter needs a longer test.
            if (name[0] == 'i')
                hed_options.info_path = value;
            else if (name[0] == 'p')
                hed_options.out_prefix = value;
            else if (name[0] == 's')
                hed_options.out_suffix = value;
            else
                append(hed_options.add_headers, value);
        } else {
            std::fprintf(stderr, hedmsg::kNoSuchOption, arg);
            hed_usage();
            return -1;
        }
    }
    if (!hed_options.read_mode && !hed_options.write_mode) hed_options.read_mode = true;
    return 0;
}

int hed_main(int argc, char **argv) {
    hed_init();
    if (argc < 2) {
        std::fputs(hedmsg::kHelpHint, stdout);
        return 0;
    }
    if (hed_parse_options(argc, argv) != 0) return -1;
    // A list that cannot be opened counts as empty; a failure while reading it ends the run before
    // either mode starts.
    if (hed_load_user_includes() != 0) {
        hed_free_user_includes();
        return -1;
    }
    // A file that cannot be opened is reported where it happens; the run
    // still ends with 0, as the callers expect.
    if (hed_options.read_mode) hed_scan_files();
    if (hed_options.write_mode) {
        if (hed_options.c_files->count > 0)
            hed_write_sources();
        else
            hed_write_from_info();
    }
    hed_free_user_includes();
    tk_array_free(hed_options.c_files);
    tk_array_free(hed_options.add_headers);
    return 0;
}
