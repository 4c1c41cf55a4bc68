/*
 * Checks option values and turns their text into numbers: the table-size, return-bits and angle
 * checks answer 0 or -1 as an int, while the two word checks answer a bool, so the two kinds are
 * tested in opposite ways.
 */
#include "option_values.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

int drv_valid_table_size(int n) {
    switch (n) {
    case 64: case 128: case 256: case 512: case 1024: case 2048: case 4096: return 0;
    default: return -1;
    }
}

int drv_valid_return_bits(int n) { return n == 8 || n == 16 || n == 24 || n == 32 ? 0 : -1; }

int drv_valid_angle(int n) { return n == 90 || n == 180 || n == 360 ? 0 : -1; }

int drv_atoi(const char *text) {
    if (!text) return 0;
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool drv_whole_number(const char *word, long low, long high, int *value) {
    if (!word) return false;
    const char *digits = word[0] == '-' ? word + 1 : word;
    if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits)) return false;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good word.
    errno = 0;
    long n = std::strtol(word, nullptr, 10);
    if (errno == ERANGE || n < low || n > high) return false;
    *value = static_cast<int>(n);
    return true;
}

bool drv_valid_rate(const char *word) {
    if (!word || *word == '\0') return false;
    size_t digits = std::strspn(word, "0123456789.");
    if (digits != std::strlen(word)) return false;
    const char *point = std::strchr(word, '.');
    if (point && std::strchr(point + 1, '.')) return false;
    // Points alone, such as ".", pass the character test but hold no digit.
    if (std::strspn(word, ".") == std::strlen(word)) return false;
    return std::strtod(word, nullptr) > 0;
}
