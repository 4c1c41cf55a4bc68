// The entry of the pointer-profile program. lumbra has already written the
// variable and pointer tables from its analysis and renamed the design's
// main, so the program only confirms that the tables are there for the
// profile phase: a run that cannot read them fails the phase.
#include <cstdio>

namespace {

const char *const kTables[] = {"vartab.lst", "ptrtab.lst"};

bool readable(const char *name) {
    char path[64];
    std::snprintf(path, sizeof path, "qel_work/%s", name);
    std::FILE *file = std::fopen(path, "r");
    if (!file) return false;
    std::fclose(file);
    return true;
}

} // namespace

int main(int, char **) {
    for (const char *name : kTables) {
        if (!readable(name)) {
            std::fprintf(stderr, "bvnpa: cannot read qel_work/%s\n", name);
            return 1;
        }
    }
    return 0;
}
