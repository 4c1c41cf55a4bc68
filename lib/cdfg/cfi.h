// The C reader's record of a design (norvik.cfi): which sources the C front
// end reads, in order, with the include directories and macros they need.
//
// Text, one record per line:
//   cfi 1
//   source <path>        one per source, command-line order
//   include <directory>  one per -i, in order
//   define <NAME[=VALUE]> one per -d, in order
#pragma once

#include <string>
#include <vector>

struct CfiRecord {
    std::vector<std::string> sources;
    std::vector<std::string> include_dirs;
    std::vector<std::string> defines;
};

// Writes the record beside path and renames it over path, so the file is
// complete or absent. 0, or -1 when it cannot be written.
int cfi_write(const CfiRecord &record, const std::string &path);

// Reads a record. On failure returns -1 and sets error to "<line>: <what>"
// (line 0 when the file cannot be opened).
int cfi_read(const std::string &path, CfiRecord &record, std::string &error);
