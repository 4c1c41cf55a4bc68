/*
 * Writes the text to a sibling ".tmp" file and renames it over the target, removing the temporary
 * on failure.
 */
#include "text_file.h"

#include <cstdio>

bool text_file_replace(const std::string &path, const std::string &text) {
    std::string temporary = path + ".tmp";
    FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose comes first in the expression so it runs even after a short write; it can also report
    // a failed final flush.
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}
