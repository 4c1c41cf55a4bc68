// cdfgtool: a developer's utility for looking into and making CDFG files.
#include <cstdio>
#include <cstring>
#include <string>

#include "cdfg.h"
#include "readers.h"

namespace {

// Dispatches one subcommand, chosen by name and argument count, and turns its outcome into the
// exit code: 0 for success, 1 for a failed read or write, 2 for a usage error. The graph commands
// share load and store, which print their own messages, so callers only pass the code on. The
// table commands are declared in readers.h.
const char kUsage[] =
    "usage: cdfgtool dump IN.cdfg OUT.txt   write the text dump of a graph\n"
    "       cdfgtool copy IN.cdfg OUT.cdfg  read a graph and write it back\n"
    "       cdfgtool asm IN.txt OUT.cdfg    turn dump text back into a graph\n"
    "       cdfgtool prof FILE              print the records of a profile-result file\n"
    "       cdfgtool inf FILE               print the records of an information file\n"
    "       cdfgtool vartab                 print qel_work/vartab.lst and ptrtab.lst as read\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

CdfgGraph *load(const char *path) {
    CdfgGraph *g = cdfg_read(path);
    if (!g) std::fprintf(stderr, "cdfgtool: cannot read '%s'\n", path);
    return g;
}

// Takes over the graph and frees it whether or not the write succeeded; callers must not use it
// afterwards.
int store(CdfgGraph *g, const char *path) {
    int rc = cdfg_write(g, path);
    if (rc != 0) std::fprintf(stderr, "cdfgtool: cannot write '%s'\n", path);
    cdfg_free(g);
    return rc == 0 ? 0 : 1;
}

int cmd_dump(const char *in, const char *out) {
    CdfgGraph *g = load(in);
    if (!g) return 1;
    int rc = cdfg_dump(g, out);
    cdfg_free(g);
    if (rc != 0) std::fprintf(stderr, "cdfgtool: cannot write '%s'\n", out);
    return rc == 0 ? 0 : 1;
}

int cmd_copy(const char *in, const char *out) {
    CdfgGraph *g = load(in);
    return g ? store(g, out) : 1;
}

int cmd_asm(const char *in, const char *out) {
    // "-" reads the dump from standard input, which is then left open below.
    FILE *f = std::strcmp(in, "-") == 0 ? stdin : std::fopen(in, "r");
    if (!f) {
        std::fprintf(stderr, "cdfgtool: cannot open '%s'\n", in);
        return 1;
    }
    std::string error;
    CdfgGraph *g = cdfg_parse_dump(f, &error);
    // The text is fully parsed by now, so the input can be closed before the result is checked.
    if (f != stdin) std::fclose(f);
    if (!g) {
        std::fprintf(stderr, "cdfgtool: %s:%s\n", in, error.c_str());
        return 1;
    }
    return store(g, out);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "vartab" && argc == 2) return cmd_vartab();
    if (cmd == "prof" && argc == 3) return cmd_prof(argv[2]);
    if (cmd == "inf" && argc == 3) return cmd_inf(argv[2]);
    // The commands left all take two paths. A table command with a wrong argument count also ends
    // in the usage text, here or at the last return.
    if (argc != 4) return usage();
    if (cmd == "dump") return cmd_dump(argv[2], argv[3]);
    if (cmd == "copy") return cmd_copy(argv[2], argv[3]);
    if (cmd == "asm") return cmd_asm(argv[2], argv[3]);
    return usage();
}
