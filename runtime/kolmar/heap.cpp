// The program's operator new[] and delete[]: every array block is recorded
// with its length, because a new shadow block (new PFL_F[n], new struct
// S$pfl_[n]) reaches __PFL_MAP_ADDR without one. Shadow classes and shadow
// structs are trivially destructible, so the block's address is the array's.
#include <cstdlib>
#include <new>

#include "lib.h"

namespace kolmar {

// Made on first use and never destroyed: new[] and delete[] may run before
// and after every static object of the program.
std::map<const char *, HeapBlock> &heap_blocks() {
    static std::map<const char *, HeapBlock> *blocks = new std::map<const char *, HeapBlock>;
    return *blocks;
}

std::map<const void *, void *> &heap_plain() {
    static std::map<const void *, void *> *plain = new std::map<const void *, void *>;
    return *plain;
}

} // namespace kolmar

void *operator new[](std::size_t bytes) {
    void *p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    kolmar::HeapBlock b;
    b.bytes = bytes;
    kolmar::heap_blocks()[static_cast<const char *>(p)] = b;
    return p;
}

void operator delete[](void *p) noexcept {
    if (!p) return;
    auto &blocks = kolmar::heap_blocks();
    auto it = blocks.find(static_cast<const char *>(p));
    if (it != blocks.end()) {
        auto &plain = kolmar::heap_plain();
        auto m = plain.find(it->second.plain);
        if (m != plain.end() && m->second == p) plain.erase(m);
        blocks.erase(it);
    }
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept { operator delete[](p); }
