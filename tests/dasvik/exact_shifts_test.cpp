// Rounding shifts of locals whose values never have the dropped bits set:
// the plain shift where every assignment proves it, the helper elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dasvik_harness.h"

namespace {

using namespace dasvik_test;

// Result lines: a and b at 8 fraction bits, v and line at 12, y at 8.
std::string formats(const std::string &function) {
    std::string s;
    for (const char *f : {"!a 8 8", "!b 8 12", "!v 8 12", "!line 8 12", "!y 8 8", "!x 8 8"})
        s += std::string(f) + " sfloat 1 " + function + " a.c 1 1 -1 -1 ;\n";
    return s;
}

TEST(DasvikExactShifts, PlainShiftOnlyWhereEveryValueHasTheDroppedBitsZero) {
    ConvertDesign design("exact.c");
    ASSERT_TRUE(design.ok());
    struct Case {
        const char *function;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"exact", "y = (v >> 4) ;"},
        {"delay", "y = (line[1] >> 4) ;"},
        {"mixed", "y = _fixedIntLsftTrn( v, 4 ) ;"},
        {"param", "y = _fixedIntLsftTrn( v, 4 ) ;"},
        {"address", "y = _fixedIntLsftTrn( v, 4 ) ;"},
        {"compound", "y = _fixedIntLsftTrn( v, 4 ) ;"},
    };
    for (const Case &c : cases) {
        std::string out = design.convert(formats(c.function), "-rnd 1 -nogrp");
        EXPECT_TRUE(has_statement(out, c.expected)) << c.function << ": " << c.expected << "\n" << out;
    }
}

} // namespace
