// brivanChk: the input checker.
#include <new>

#include "checker.h"

int main(int argc, char **argv) {
    try {
        chk_main(argc, argv);
    } catch (const std::bad_alloc &) {
        chk_on_out_of_memory();
    }
}
