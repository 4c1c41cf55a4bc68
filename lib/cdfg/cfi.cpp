/*
 * Stores the C front end's inputs as plain text and loads them back. cfi_write puts down the
 * header, then the sources, include directories and macros, each group in vector order. cfi_read
 * checks the header and sorts every later line into a vector by its keyword, so the order within a
 * group survives a round trip. The two functions share the header constant, but the keywords are
 * spelled out in both and have to change together.
 */
#include "cfi.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

constexpr const char kHeader[] = "cfi 1";

// The keyword needs a space after it: "source a b.c" yields "a b.c" with its inner space kept,
// while a bare "source" does not match. On a mismatch rest keeps its old value.
bool starts_with(const std::string &s, const char *word, std::string &rest) {
    std::string w = std::string(word) + " ";
    if (s.compare(0, w.size(), w) != 0) return false;
    rest = s.substr(w.size());
    return true;
}

} // namespace

int cfi_write(const CfiRecord &record, const std::string &path) {
    // The process id keeps two processes that write the same path from sharing one temporary file.
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return -1;
        out << kHeader << "\n";
        for (const std::string &s : record.sources) out << "source " << s << "\n";
        for (const std::string &d : record.include_dirs) out << "include " << d << "\n";
        for (const std::string &d : record.defines) out << "define " << d << "\n";
        // Pushes the buffered text out now, so that a full disk shows up in the stream state
        // before the rename replaces the old record.
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return -1;
        }
    }
    // The inner block has ended, so the stream is closed and the rename moves a finished file.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return -1;
    }
    return 0;
}

// Entries are appended to record, which is not cleared first; after a failure it still holds those
// read before the bad line.
int cfi_read(const std::string &path, CfiRecord &record, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "0: cannot open the file";
        return -1;
    }
    std::string line, rest;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != kHeader) {
                error = "1: not a C reader record (expected '" + std::string(kHeader) + "')";
                return -1;
            }
            continue;
        }
        if (line.empty()) continue;
        if (starts_with(line, "source", rest)) record.sources.push_back(rest);
        else if (starts_with(line, "include", rest)) record.include_dirs.push_back(rest);
        else if (starts_with(line, "define", rest)) record.defines.push_back(rest);
        else {
            error = std::to_string(number) + ": unknown record '" + line + "'";
            return -1;
        }
    }
    // Not even one line was read, so the header check in the loop never ran.
    if (number == 0) {
        error = "1: empty file";
        return -1;
    }
    return 0;
}
