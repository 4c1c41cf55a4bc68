// tessel: the C front end. Reads the C reader's record of a design, parses each
// source with clang for the 32-bit target and writes the design's first CDFG.
//
//   tessel [-pf] [-notitle] -o <file.cdfg> <file.cfi> [-ip DIR]...
//
// A .c file may stand in place of the record (one source, no options). Exit
// status 0 on success, 1 for a usage error, -1 for any error in the design;
// the graph is written only when there was no error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cdfg.h"
#include "cfi.h"
#include "clang_ast.h"
#include "diagnostics.h"
#include "directive_placement.h"
#include "graph_builder.h"
#include "local_names.h"

namespace {

using namespace tsl;

struct Options {
    bool title = true;
    std::string output;
    std::string input;
    std::vector<std::string> extra_includes;
};

int parse(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-pf") {
            // accepted for the driver's command line; it asks for nothing here
        } else if (a == "-notitle") {
            o.title = false;
        } else if (a == "-o" || a == "-ip") {
            if (i + 1 >= argc) {
                std::printf(msg::kMissingValue, a.c_str());
                return 1;
            }
            if (a == "-o") o.output = argv[++i];
            else o.extra_includes.push_back(argv[++i]);
        } else if (!a.empty() && a[0] == '-') {
            std::printf(msg::kUnknownOption, a.c_str());
            return 1;
        } else if (o.input.empty()) {
            o.input = a;
        } else {
            std::printf(msg::kTooManyInputs, a.c_str());
            return 1;
        }
    }
    if (o.output.empty()) {
        std::printf(msg::kNoOutput);
        return 1;
    }
    if (o.input.empty()) {
        std::printf(msg::kNoInput);
        return 1;
    }
    return 0;
}

bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The project's standard headers: in the installation tree this program
// belongs to, else under $BRIVAN.
std::string stdinclude_dir() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        std::string dir(self);
        dir = dir.substr(0, dir.find_last_of('/'));
        std::string candidate = dir + "/../libbrivan/include/stdinclude";
        if (is_directory(candidate)) return candidate;
    }
    if (const char *b = std::getenv("BRIVAN")) return std::string(b) + "/libbrivan/include/stdinclude";
    return "libbrivan/include/stdinclude";
}

bool ends_with(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int run(const Options &o) {
    CfiRecord record;
    if (ends_with(o.input, ".c")) {
        record.sources.push_back(o.input);
    } else {
        std::string error;
        if (cfi_read(o.input, record, error) != 0) {
            if (error.compare(0, 2, "0:") == 0) std::printf(msg::kCannotRead, o.input.c_str());
            else std::printf(msg::kBadCfi, o.input.c_str(), std::atoi(error.c_str()), error.substr(error.find(':') + 2).c_str());
            return -1;
        }
    }
    Diagnostics diag;
    std::string stdinclude = stdinclude_dir();
    std::vector<std::unique_ptr<TranslationUnit>> units;
    for (const std::string &source : record.sources) {
        if (access(source.c_str(), R_OK) != 0) {
            char line[4200];
            std::snprintf(line, sizeof line, msg::kCannotRead, source.c_str());
            diag.error_line(line);
            continue;
        }
        ParseRequest request;
        request.source = source;
        request.stdinclude = stdinclude;
        request.include_dirs = record.include_dirs;
        request.include_dirs.insert(request.include_dirs.end(), o.extra_includes.begin(), o.extra_includes.end());
        request.defines = record.defines;
        auto tu = std::make_unique<TranslationUnit>();
        if (parse_translation_unit(request, *tu, diag)) units.push_back(std::move(tu));
    }
    if (diag.errors() > 0) return -1;

    std::vector<DirectiveMap> directives(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        rename_function_locals(*units[i], diag);
        place_directives(*units[i], directives[i], diag);
    }
    if (diag.errors() > 0) return -1;

    CdfgGraph *graph = cdfg_new();
    {
        DesignBuilder design(graph, diag);
        for (const auto &tu : units) design.reserve_names(*tu);
        for (size_t i = 0; i < units.size(); ++i) design.add_file(*units[i], directives[i]);
        design.link_calls();
    }
    int status = 0;
    if (diag.errors() > 0) {
        status = -1;
    } else if (cdfg_write(graph, o.output.c_str()) != 0) {
        std::printf(msg::kCannotWrite, o.output.c_str());
        status = -1;
    }
    cdfg_free(graph);
    return status;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-notitle") == 0) o.title = false;
    if (o.title) {
        std::time_t now = std::time(nullptr);
        std::printf(msg::kBanner, msg::kVersion);
        std::printf("%s\n", std::ctime(&now));
    }
    if (parse(argc, argv, o) != 0) {
        std::printf(msg::kUsage);
        return 1;
    }
    int status = run(o);
    // A failed run leaves no graph behind, not even one of an earlier run.
    if (status != 0) std::remove(o.output.c_str());
    std::fflush(stdout);
    return status;
}
