// Hands a fuzz input to a reader as the file it reads. Every reader takes a
// path (most a fixed one under qel_work/), so each process works in a
// directory of its own with a qel_work folder, entered at the first input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

inline void enter_work_dir() {
    static bool entered = [] {
        std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string pattern = base + "/brivan_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0 || mkdir("qel_work", 0700) != 0) std::abort();
        return true;
    }();
    (void)entered;
}

// Writes the bytes as the file at path (relative to the work directory).
inline void put(const char *path, const uint8_t *data, size_t size) {
    enter_work_dir();
    FILE *f = std::fopen(path, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

inline void put(const char *path, const std::string &text) {
    put(path, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

} // namespace fuzz
