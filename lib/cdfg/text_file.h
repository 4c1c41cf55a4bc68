// Writing a whole text file so that a reader never sees half of it.
#pragma once

#include <string>

// Writes the text beside the path and renames it over the path; false (and
// nothing changed at the path) when any step fails.
bool text_file_replace(const std::string &path, const std::string &text);
