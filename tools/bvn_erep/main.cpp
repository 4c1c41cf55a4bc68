// bvn_erep: instruments the elaborated graph of a failed bit-size run for the
// error report.
#include <cstdio>
#include <new>

#include "erep.h"
#include "messages.h"

int main(int argc, char **argv) {
    try {
        return erep_main(argc, argv);
    } catch (const std::bad_alloc &) {
        // The same end as the shared allocators' handler.
        std::fputs(erep_text::kShortOfMemory, stdout);
        return -1;
    }
}
