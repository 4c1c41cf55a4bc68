// Growable array of fixed-size elements; the capacity doubles as needed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit.h"

namespace {

// Largest byte size the array asks the allocator for; beyond it growth fails
// as if memory had run out, so a wild index cannot overflow the size.
constexpr int64_t kMaxBytes = INT64_MAX / 4;

} // namespace

TkArray *tk_array_new(int32_t element_size, int32_t capacity) {
    if (element_size <= 0) return nullptr;
    if (capacity <= 0) capacity = TK_ARRAY_DEFAULT_CAPACITY;
    auto *a = static_cast<TkArray *>(std::calloc(1, sizeof(TkArray)));
    char *data = a ? static_cast<char *>(std::calloc(size_t(capacity), size_t(element_size))) : nullptr;
    if (!data) {
        std::perror("error memory");
        std::free(a);
        return nullptr;
    }
    a->data = data;
    a->capacity = capacity;
    a->element_size = element_size;
    a->highest = -1;
    a->count = 0;
    return a;
}

void *tk_array_set(TkArray *array, int32_t n, const void *element) {
    if (!array || !element || n < 0) return nullptr;
    if (n >= array->capacity) {
        int64_t capacity = array->capacity;
        while (capacity <= n) capacity *= 2;
        void *data = nullptr;
        if (capacity <= kMaxBytes / array->element_size)
            data = std::realloc(array->data, size_t(capacity) * size_t(array->element_size));
        if (!data) {
            // The stored elements stay: a failed growth must not lose them.
            std::perror("error memory");
            return nullptr;
        }
        array->data = static_cast<char *>(data);
        std::memset(array->data + array->capacity * array->element_size, 0,
                    size_t(capacity - array->capacity) * size_t(array->element_size));
        array->capacity = capacity;
    }
    if (n > array->highest) {
        array->highest = n;
        array->count = n + 1;
    }
    std::memcpy(array->data + int64_t(n) * array->element_size, element, size_t(array->element_size));
    return const_cast<void *>(element);
}

void *tk_array_get(TkArray *array, int32_t n) {
    if (!array || n < 0 || n > array->highest || n >= array->capacity) return nullptr;
    return array->data + int64_t(n) * array->element_size;
}

void *tk_array_pop(TkArray *array) {
    if (!array || array->highest < 0) return nullptr;
    void *top = array->data + int64_t(array->highest) * array->element_size;
    --array->highest;
    --array->count;
    return top;
}

int tk_array_free(TkArray *array) {
    if (array) std::free(array->data);
    std::free(array);
    return 0;
}
