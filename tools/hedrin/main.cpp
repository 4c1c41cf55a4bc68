// hedrin: the include restorer.
#include <new>

#include "hedrin.h"

int main(int argc, char **argv) {
    try {
        return hed_main(argc, argv);
    } catch (const std::bad_alloc &) {
        hed_out_of_memory();
    }
}
