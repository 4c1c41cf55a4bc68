// The side tables the back ends read besides the result file: simulation
// constants and block execution counts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backend.h"

namespace {

constexpr int kLineBuffer = 4096;

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Splits a line in place into its words.
std::vector<char *> words_of(char *line, const char *delimiters) {
    std::vector<char *> words;
    char *save = nullptr;
    for (char *w = strtok_r(line, delimiters, &save); w; w = strtok_r(nullptr, delimiters, &save))
        words.push_back(w);
    return words;
}

} // namespace

bool be_is_option_word(const char *text) { return text && text[0] == '-'; }

int be_read_simconst(BackEndCore &ctx, const char *path) {
    File f(std::fopen(path, "r"));
    if (!f) return 0;
    std::vector<char> buffer(kLineBuffer);
    while (std::fgets(buffer.data(), kLineBuffer, f.get())) {
        // Tabs are no separators here: a tab-separated line is one short.
        std::vector<char *> words = words_of(buffer.data(), " \r\n");
        if (words.size() != 3) return -1;
        int id = std::atoi(words[2]);
        if (id <= 0 || ctx.simConsts.count(id)) return -1;
        ctx.simConsts[id] = words[1];
    }
    return 0;
}

int be_read_block_counts(BackEndCore &ctx) {
    std::vector<char> buffer(kLineBuffer);
    std::snprintf(buffer.data(), kLineBuffer, "%s%s", "qel_work/", "blktab.lst");
    File f(std::fopen(buffer.data(), "r"));
    if (!f) return -1;
    while (std::fgets(buffer.data(), kLineBuffer, f.get())) {
        std::vector<char *> words = words_of(buffer.data(), " \t\r\n");
        if (words.size() > 2) return -1;
        // A line without a count says nothing about its block.
        if (words.size() < 2) continue;
        ctx.blockCounts[std::atoi(words[0])] = std::atoi(words[1]);
    }
    return 0;
}
