// norvik: the C reader. Checks the design's sources and records them, with the
// include directories and macros, for the C front end (tessel), which does the
// preprocessing and parsing itself.
//
//   norvik [-notitle] -o <file.cfi> <sources...> [-i DIR]... [-d NAME[=VALUE]]...
//
// Exit status 0 on success; 1 with a message and no record written when the
// command line or a source is not acceptable.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cfi.h"

namespace {

namespace msg {
// kUsage, kNoOutput and kNoSource are passed to printf as formats without arguments, so a percent
// sign added to them must be doubled. The other messages must keep their conversions in the order
// the calls pass the values.
constexpr const char kUsage[] =
    "usage : norvik [-notitle] -o <cfi file> <C files...> [-i <include dir>]... [-d <macro>[=<value>]]...\n";
constexpr const char kBanner[] = "norvik [C reader] command (Ver. %s) started...\n%s\n";
constexpr const char kVersion[] = "0.01.00";
constexpr const char kUnknownOption[] = "norvik: error: unknown option '%s'\n";
constexpr const char kMissingValue[] = "norvik: error: option '%s' needs a value\n";
constexpr const char kNoOutput[] = "norvik: error: no output file given (-o)\n";
constexpr const char kNoSource[] = "norvik: error: no C source given\n";
constexpr const char kNotFound[] = "norvik: error: %s: no such file\n";
constexpr const char kNotRegular[] = "norvik: error: %s: not a regular file\n";
constexpr const char kNotReadable[] = "norvik: error: %s: cannot be read\n";
constexpr const char kNotC[] = "norvik: error: %s: not a C source (.c)\n";
constexpr const char kBadChar[] = "norvik: error: %s: the name holds '%c', which the work files cannot carry\n";
constexpr const char kBadNewline[] = "norvik: error: the name '%s' holds a line break, which the work files cannot carry\n";
constexpr const char kSameBase[] = "norvik: error: %s and %s have the same file name; the generated sources would overwrite each other\n";
constexpr const char kBadMacro[] = "norvik: error: '%s' is not a macro name\n";
constexpr const char kNoIncludeDir[] = "norvik: warning: include directory '%s' does not exist\n";
constexpr const char kCannotWrite[] = "norvik: error: cannot write '%s'\n";
} // namespace msg

struct Options {
    bool title = true;
    std::string output;
    CfiRecord record;
};

std::string base_name(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ends_with(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    // The size test must come first: s.size() - n is unsigned and would wrap for a name shorter
    // than the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool valid_macro(const std::string &d) {
    // Without an '=' find returns npos and substr takes the whole text, so DEBUG and DEBUG=1 both
    // give DEBUG. The value is not checked, and a macro with parameters such as F(x)=x fails at
    // the parenthesis.
    std::string name = d.substr(0, d.find('='));
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// 0: go on; 1: usage error (message already printed).
int parse(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // main has acted on this already; it is matched here so that it does not end as an unknown
        // option.
        if (a == "-notitle") {
            o.title = false;
        } else if (a == "-o" || a == "-i" || a == "-d") {
            if (i + 1 >= argc) {
                std::printf(msg::kMissingValue, a.c_str());
                return 1;
            }
            // The next argument is taken whatever it looks like, so -o -i names an output file
            // "-i". A second -o replaces the first, while -i and -d add up in the order given.
            std::string v = argv[++i];
            if (a == "-o") o.output = v;
            else if (a == "-i") o.record.include_dirs.push_back(v);
            else o.record.defines.push_back(v);
        } else if (!a.empty() && a[0] == '-') {
            // Values must be separate arguments: a joined form such as -dNAME=1 matches no option
            // and ends here.
            std::printf(msg::kUnknownOption, a.c_str());
            return 1;
        } else {
            o.record.sources.push_back(a);
        }
    }
    if (o.output.empty()) {
        std::printf(msg::kNoOutput);
        return 1;
    }
    if (o.record.sources.empty()) {
        std::printf(msg::kNoSource);
        return 1;
    }
    return 0;
}

// The later tools name their outputs by base name and keep the names in
// work files whose fields are separated by these characters.
bool check_name(const std::string &path) {
    if (path.find('\n') != std::string::npos || path.find('\r') != std::string::npos) {
        std::printf(msg::kBadNewline, path.c_str());
        return false;
    }
    // Tried in this order, not in the order of the path: for a$b%c.c the message names '%'.
    for (char c : std::string("%&;$"))
        if (path.find(c) != std::string::npos) {
            std::printf(msg::kBadChar, path.c_str(), c);
            return false;
        }
    return true;
}

// Goes on after an error, so one run reports problems in several files; ok is never set back to
// true.
bool check_sources(const CfiRecord &r) {
    bool ok = true;
    std::set<std::string> seen;
    for (const std::string &s : r.sources) {
        if (!check_name(s)) {
            ok = false;
            continue;
        }
        struct stat st;
        // stat follows symbolic links, so a link to a regular file passes. The chain prints at
        // most one message per source.
        if (stat(s.c_str(), &st) != 0) {
            std::printf(msg::kNotFound, s.c_str());
            ok = false;
        } else if (!S_ISREG(st.st_mode)) {
            std::printf(msg::kNotRegular, s.c_str());
            ok = false;
        } else if (access(s.c_str(), R_OK) != 0) {
            std::printf(msg::kNotReadable, s.c_str());
            ok = false;
        } else if (!ends_with(s, ".c")) {
            std::printf(msg::kNotC, s.c_str());
            ok = false;
        }
        for (const std::string &other : r.sources) {
            // Compares addresses, not text: a source meets just those before it, and the same path
            // given twice still counts as a clash.
            if (&other == &s) break;
            // A name enters seen only when a clash is found, so a/x.c, b/x.c and c/x.c print one
            // message, for the first two; ok is already false when the third comes.
            if (base_name(other) == base_name(s) && seen.insert(base_name(s)).second) {
                std::printf(msg::kSameBase, other.c_str(), s.c_str());
                ok = false;
            }
        }
    }
    for (const std::string &d : r.defines)
        if (!valid_macro(d)) {
            std::printf(msg::kBadMacro, d.c_str());
            ok = false;
        }
    for (const std::string &dir : r.include_dirs) {
        if (!check_name(dir)) ok = false;
        struct stat st;
        // This leaves ok as it is, so a missing directory alone does not stop the record from
        // being written.
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) std::printf(msg::kNoIncludeDir, dir.c_str());
    }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    // Looks ahead so that the option works in any position and the banner, when wanted, precedes
    // the messages from parse.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-notitle") == 0) o.title = false;
    if (o.title) {
        std::time_t now = std::time(nullptr);
        std::printf(msg::kBanner, msg::kVersion, std::ctime(&now));
    }
    if (parse(argc, argv, o) != 0) {
        std::printf(msg::kUsage);
        return 1;
    }
    // Faulty sources get their own messages without the usage text. The write comes after this
    // test, so a failed check leaves an existing output file as it was.
    if (!check_sources(o.record)) return 1;
    if (cfi_write(o.record, o.output) != 0) {
        std::printf(msg::kCannotWrite, o.output.c_str());
        return 1;
    }
    return 0;
}
