#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string drv_quote(const std::string &word) {
    static const char kPlain[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

int drv_shell(const std::string &command) {
    std::fflush(stdout);
    return std::system(command.c_str());
}
