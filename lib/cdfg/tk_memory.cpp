// Checked allocation: the standard allocator, with the tool's handler called
// when memory runs out.
#include <cstdlib>
#include <cstring>

#include "toolkit.h"

namespace {

TkOomHandler g_oom_handler = nullptr;

void *out_of_memory() {
    if (g_oom_handler) g_oom_handler();
    return nullptr;
}

} // namespace

void tk_set_oom_handler(TkOomHandler handler) { g_oom_handler = handler; }

void *tk_alloc(size_t size) {
    // A zero size still gives a distinct block, so null always means failure.
    void *p = std::calloc(1, size ? size : 1);
    return p ? p : out_of_memory();
}

void *tk_realloc(void *memory, size_t size) {
    void *p = std::realloc(memory, size ? size : 1);
    return p ? p : out_of_memory();
}

char *tk_strdup(const char *text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (!copy) return static_cast<char *>(out_of_memory());
    std::memcpy(copy, text, n);
    return copy;
}

void tk_free(void *memory) { std::free(memory); }
