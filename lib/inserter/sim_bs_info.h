// The partitioner's block information handed on to the simulation run-time:
// qel_work/bs_info.txt read with the keyword-table reader, constants mapped
// to the declarations they became, qel_work/bs2_info.txt written.
#pragma once

#include <string>
#include <vector>

struct BitSizeEntry {
    std::string words[3];
    int value = 0;
};

struct BitSizeBlock {
    int number = 0;
    int type = 0;
    std::string function; // empty: not given
    std::string file;
    int line = 0;
    std::vector<BitSizeEntry> lists[3]; // input, output, variables
};

// Reads the blocks (those read before a syntax error stay); 0, or -1 after
// the message of an unreadable file or of a syntax error, or -2 after the
// messages of a refused line (a number that is not a whole number in its
// range, a NUL byte, an over-long line).
int sim_read_bs_info(const char *path, std::vector<BitSizeBlock> &blocks);
// 0, or -1 after the message when the file cannot be written.
int sim_write_bs_info(const char *path, const std::vector<BitSizeBlock> &blocks);
