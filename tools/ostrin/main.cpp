// ostrin: rewrites the fixed graph of the output phase into fixed-point ANSI-C.
#include <cstdio>
#include <new>

#include "ostrin.h"

int main(int argc, char **argv) {
    try {
        return ansi_main(argc, argv);
    } catch (const std::bad_alloc &) {
        std::printf("error: out of memory.\n");
        return -1;
    }
}
