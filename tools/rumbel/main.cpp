// rumbel: writes the graph the output phase starts from.
#include <cstdio>
#include <new>

#include "messages.h"
#include "rumbel.h"

int main(int argc, char **argv) {
    try {
        return rum_main(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs(rum_text::kShortOfMemory, stderr);
        return -1;
    }
}
