// The run state the passes share.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sim_options.h"
#include "toolkit.h"

// Holds the error flag, debug printing and string joining, and writes output files under a
// temporary name that becomes the final one only on commit.
int sim_error_flag = 0;

void sim_set_error() { sim_error_flag = 1; }

void sim_progress(const char *format, ...) {
    if (!sim_opt.debug) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// Consumes `first`, so callers must continue with the returned pointer; null on either side counts
// as empty.
char *sim_str_append(char *first, const char *second) {
    if (!second) second = "";
    size_t a = first ? std::strlen(first) : 0, b = std::strlen(second);
    char *joined = static_cast<char *>(tk_alloc(a + b + 1));
    if (!joined) sim_out_of_memory();
    if (first) std::memcpy(joined, first, a);
    // Copies b + 1 bytes to include the terminator: "ab" plus "c" fills 4 bytes.
    std::memcpy(joined + a, second, b + 1);
    tk_free(first);
    return joined;
}

int sim_out_open(SimOutFile *out, const char *path) {
    out->final_path = tk_strdup(path);
    out->temp_path = sim_str_append(tk_strdup(path), ".tmp");
    out->file = std::fopen(out->temp_path, "w");
    if (out->file) return 0;
    tk_free(out->final_path);
    tk_free(out->temp_path);
    out->final_path = out->temp_path = nullptr;
    return -1;
}

int sim_out_commit(SimOutFile *out) {
    bool failed = std::ferror(out->file) != 0;
    // fclose stands first so the file is closed even after an earlier write error; it also reports
    // failures of the final flush.
    failed = std::fclose(out->file) != 0 || failed;
    if (!failed) failed = std::rename(out->temp_path, out->final_path) != 0;
    if (failed) std::remove(out->temp_path);
    tk_free(out->final_path);
    tk_free(out->temp_path);
    out->file = nullptr;
    out->final_path = out->temp_path = nullptr;
    return failed ? -1 : 0;
}
