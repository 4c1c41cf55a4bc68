// The text helpers: printf-style formatting of any length and word splitting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdfg_access.h"

namespace {

TEST(CdaFormat, ResultsOfAnyLength) {
    // The old text makes the length 0 case meaningful: the result must replace it, not keep it.
    std::string out = "old";
    // The lengths lie on and beside 64 and 128, where a fixed buffer would cut a character or the
    // terminator, and 5000 is far beyond both.
    for (size_t n : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 5000u}) {
        std::string word(n, 'x');
        cda_format(out, "%s", word.c_str());
        EXPECT_EQ(out, word) << n;
    }
    cda_format(out, "%s_%d", "f", 42);
    EXPECT_EQ(out, "f_42");
    cda_format(out, "__brivan_mc%05d", 3);
    EXPECT_EQ(out, "__brivan_mc00003");
}

TEST(CdaSplit, WordsBetweenRunsOfDelimiters) {
    struct Case {
        const char *text;
        const char *delimiters;
        std::vector<std::string> words;
    } cases[] = {
        {"output varname=s.a  fixedP=U 8:8", " ", {"output", "varname=s.a", "fixedP=U", "8:8"}},
        {"a,,b", ",", {"a", "b"}},
        {"\t a \t", " \t", {"a"}},
        {"8:8", ":", {"8", "8"}},
        {"", " ", {}},
        {"abc", "", {}},
        {nullptr, " ", {}},
        {"abc", nullptr, {}},
    };
    for (const Case &k : cases) {
        // Words are appended, so the entry already present must survive in front of them, also
        // when nothing is split off.
        std::vector<std::string> out = {"kept"};
        cda_split(k.text, k.delimiters, out);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), k.words.begin(), k.words.end());
        // A null text cannot be streamed as a C string, so the message shows a substitute.
        EXPECT_EQ(out, expected) << (k.text ? k.text : "(null)");
    }
}

} // namespace
