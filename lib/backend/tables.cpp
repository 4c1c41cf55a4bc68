// The side tables the back ends read besides the result file: simulation
// constants and block execution counts.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend.h"
#include "tabread.h"

namespace {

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
    TabReader r;
    if (tabread_open(&r, path, TABREAD_LINE_LIMIT) != 0) return 0;
    int result = 0, got;
    while (result == 0 && (got = tabread_next(&r)) != 0) {
        if (got < 0) {
            std::printf("error: %s\n", r.message);
            result = -1;
            break;
        }
        // Tabs are no separators here: a tab-separated line is one short.
        std::vector<char *> words = words_of(r.text, " \r");
        if (words.size() != 3) {
            result = -1;
            break;
        }
        int id;
        if (tabread_i32(&r, words[2], "the constant's node id", 1, INT32_MAX, &id) != 0) {
            std::printf("error: %s\n", r.message);
            result = -1;
        } else if (ctx.simConsts.count(id)) {
            result = -1;
        } else {
            ctx.simConsts[id] = words[1];
        }
    }
    tabread_close(&r);
    return result;
}

int be_read_block_counts(BackEndCore &ctx) {
    const char *path = "qel_work/blktab.lst";
    TabReader r;
    if (tabread_open(&r, path, TABREAD_LINE_LIMIT) != 0) return -1;
    int result = 0, got;
    while (result == 0 && (got = tabread_next(&r)) != 0) {
        std::vector<char *> words = got > 0 ? words_of(r.text, " \t\r") : std::vector<char *>();
        int id = 0, count = 0;
        if (got < 0 || (words.size() == 2 && (tabread_i32(&r, words[0], "the block id", 0, INT32_MAX, &id) != 0 ||
                                               tabread_i32(&r, words[1], "the block count", 0, INT32_MAX, &count) != 0))) {
            std::printf("error: %s\n", r.message);
            result = -1;
        } else if (words.size() > 2) {
            result = -1;
        } else if (words.size() == 2) {
            ctx.blockCounts[id] = count;
        }
        // A line without a count says nothing about its block.
    }
    tabread_close(&r);
    return result;
}
