// Reading and checking option values, shared by the command line and the
// constraint file, so that a value either place refuses is refused by both.
#pragma once

int drv_valid_table_size(int n);  // 64, 128, ..., 4096: 0; else -1
int drv_valid_return_bits(int n); // 8, 16, 24, 32: 0; else -1
int drv_valid_angle(int n);       // 90, 180, 360: 0; else -1

// A text read as the C library reads an int (leading blanks, a sign, the
// leading digits; 0 without digits), clamped instead of overflowing.
int drv_atoi(const char *text);

// A whole number written in digits (a leading '-' allowed) whose value lies
// in [low, high]; its value goes to *value. Anything else in the word, such
// as "16.5" or "1e5", is refused rather than cut short.
bool drv_whole_number(const char *word, long low, long high, int *value);

// An error rate as the simulation reads it: digits with at most one '.',
// above 0. A rate of 0 or below can never be met, which the simulation would
// only find out after the whole profile.
bool drv_valid_rate(const char *word);
