// Running command texts through the shell, and quoting the words of them
// that come from the user or from file names.
#pragma once

#include <string>

// The word as the shell reads it back unchanged: ordinary names (letters,
// digits and _ @ % + = : , . / -) stay as they are, anything else is put in
// single quotes with embedded quotes escaped.
std::string drv_quote(const std::string &word);

// Runs one command text through the shell after flushing standard output,
// so that the driver's lines and the command's output keep their order.
// Returns the status of system(), 0 for success.
int drv_shell(const std::string &command);
