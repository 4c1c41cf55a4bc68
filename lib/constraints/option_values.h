// Reading and checking option values, shared by the command line and the
// constraint file.
#pragma once

int drv_valid_table_size(int n);  // 64, 128, ..., 4096: 0; else -1
int drv_valid_return_bits(int n); // 8, 16, 24, 32: 0; else -1
int drv_valid_angle(int n);       // 90, 180, 360: 0; else -1

// A text read as the C library reads an int (leading blanks, a sign, the
// leading digits; 0 without digits), clamped instead of overflowing.
int drv_atoi(const char *text);
