#include "option_values.h"

#include <climits>
#include <cstdlib>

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
