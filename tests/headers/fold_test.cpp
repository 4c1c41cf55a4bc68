// Constant formats, as the generated code passes them: every call of
// fix_b.h, fix_b64.h and the DSP helpers must compute the same bits with
// constant arguments (folded by the compiler) as with the same arguments
// known only at run time (the general code the exact tests check), and with
// constant arguments of realistic formats it must leave no call behind at
// -O1: the general multiword forms are not reached.
//
// Each case is a small function of two values with constant formats; the
// generated program runs it on edge and random values beside the same call
// whose format arguments are read from volatile objects, and prints every
// disagreement.
#include "oracle.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using oracle::fmt;

struct Case {
    std::string call; // the call, with @k@ for the k-th format argument
    std::vector<int> args;
};

// The call with constant arguments, or with each read from the volatile table
// (@k@ in the call stands for the k-th argument).
std::string spell(const Case &c, bool constant) {
    std::string out;
    for (size_t i = 0; i < c.call.size(); ++i) {
        if (c.call[i] == '@') {
            size_t j = c.call.find('@', i + 1);
            int k = std::stoi(c.call.substr(i + 1, j - i - 1));
            out += constant ? std::to_string(c.args[k]) : "fmt_[" + std::to_string(k) + "]";
            i = j;
        } else
            out += c.call[i];
    }
    return out;
}

// The cases with constant arguments (k.c), and a program that checks each on
// its values against the same call at run time (p.c); it prints "ok" when all
// agree. The run-time side is one function per call shape, fed each case's
// arguments through the volatile table.
std::string kernels(const std::string &include, const std::string &type, const std::vector<Case> &cases) {
    std::ostringstream p;
    p << "#include \"" << include << "\"\ntypedef " << type << " V;\n";
    for (size_t i = 0; i < cases.size(); ++i)
        p << "V k" << i << "(V a, V b) { (void)b; return (V)(" << spell(cases[i], true) << "); }\n";
    return p.str();
}

std::string program(const std::string &include, const std::string &type, const std::vector<Case> &cases) {
    std::ostringstream p;
    p << "#include <stdio.h>\n#include \"" << include << "\"\n";
    p << "typedef " << type << " V;\nstatic volatile int fmt_[16];\n";
    std::vector<std::string> shapes;
    std::vector<size_t> shape_of;
    for (const Case &c : cases) {
        auto it = std::find(shapes.begin(), shapes.end(), c.call);
        shape_of.push_back(it - shapes.begin());
        if (it == shapes.end()) shapes.push_back(c.call);
    }
    for (size_t i = 0; i < shapes.size(); ++i)
        p << "static V r" << i << "(V a, V b) {\n  (void)b;\n  return (V)(" << spell({shapes[i], {}}, false)
          << ");\n}\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        p << "V k" << i << "(V a, V b);\n";
        p << "static void s" << i << "(void) {\n";
        for (size_t j = 0; j < cases[i].args.size(); ++j) p << "  fmt_[" << j << "] = " << cases[i].args[j] << ";\n";
        p << "}\n";
    }
    p << "static const V vals[] = {0, 1, -1, 2, -2, 3, 5, 7, 100, -100, 1000, -1000, 32767, -32768, 65535, 65536,\n"
         "  -65536, 0x7fffffff, -0x7fffffff - 1, 0x12345, -0x12345, 0x3fffffff, 0x40000000, -0x40000000};\n";
    p << "int main(void) {\n  int bad = 0; unsigned long long x = 88172645463325252ull; size_t i, j;\n";
    p << "  V v[64]; for (i = 0; i < 64; ++i) { x ^= x << 13; x ^= x >> 7; x ^= x << 17;\n"
         "    v[i] = i < sizeof vals / sizeof vals[0] ? vals[i] : (V)(x >> (i % 40)) * (i % 3 ? 1 : -1); }\n";
    for (size_t i = 0; i < cases.size(); ++i)
        p << "  s" << i << "();\n  for (i = 0; i < 64; ++i) for (j = 0; j < 64; j += 3)\n"
          << "    if (k" << i << "(v[i], v[j]) != r" << shape_of[i] << "(v[i], v[j]) && ++bad < 20) printf(\"case " << i
          << " %lld %lld: %lld, at run time %lld\\n\", (long long)v[i], (long long)v[j], (long long)k" << i
          << "(v[i], v[j]), (long long)r" << shape_of[i] << "(v[i], v[j]));\n";
    p << "  if (!bad) printf(\"ok\\n\");\n  return 0;\n}\n";
    return p.str();
}

// The calls (and tail calls) of the header's own functions in the cases of an
// object's disassembly (a 32-bit target may still call its compiler's
// division).
std::string calls_in(const std::string &disassembly) {
    std::string found, function;
    std::istringstream in(disassembly);
    std::regex head(R"(^[0-9a-f]+ <(k\d+)>:)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, head))
            function = m[1];
        else if (line.empty())
            function.clear();
        else if (!function.empty() && (line.find("call") != std::string::npos || line.find("jmp") != std::string::npos) &&
                 (line.find("<__fixb") != std::string::npos || line.find("<_bvn") != std::string::npos))
            found += function + ": " + line + "\n";
    }
    return found;
}

void run_cases(const std::string &include, const std::string &type, const std::vector<Case> &cases,
               const std::string &flags) {
    testutil::ScratchDir dir;
    testutil::write_file(dir.file("p.c"), program(include, type, cases));
    testutil::write_file(dir.file("k.c"), kernels(include, type, cases));
    std::string cc = std::string("gcc -std=c99 -Wall -Wextra -Werror -I '") + HEADERS_INCLUDE + "' " + flags;
    // the same bits, with UBSan watching the folded code (the run-time side
    // has the exact tests for that)
    testutil::RunResult b = testutil::run(cc + " -O2 -fsanitize=undefined -fno-sanitize-recover=all -c k.c && " + cc +
                                              " -O1 -c p.c && " + cc + " -fsanitize=undefined k.o p.o -o p",
                                          dir.path());
    ASSERT_EQ(b.status, 0) << b.err.substr(0, 3000);
    testutil::RunResult r = testutil::run("./p", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n") << include << " " << flags;
    // nothing left to call at -O1
    testutil::RunResult o = testutil::run(cc + " -O1 -c k.c -o k1.o && objdump -d --no-show-raw-insn k1.o", dir.path());
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(calls_in(o.out), "") << include << " " << flags;
}

// fix_* calls with formats of realistic widths (1..bits) and fractions whose
// scaling stays in the double-width integer: the fast domain.
std::vector<Case> fix_cases(int bits, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Case> cases;
    const char *ops[] = {"fix_set", "fix_minus", "fix_add", "fix_sub", "fix_mul", "fix_div", "fix_les", "fix_eq",
                         "fix_geq", "fix_cond"};
    int spread = bits == 32 ? 14 : 30;
    for (int i = 0; i < 120; ++i) {
        const char *op = ops[i % 10];
        std::string o = op;
        int sA = pick(0, 1), wA = pick(1, bits), fA = pick(0, spread), sB = pick(0, 1), wB = pick(1, bits),
            fB = pick(0, spread), sR = pick(0, 1), wR = pick(1, bits), fR = pick(0, spread);
        int ovf = pick(0, 1), rnd = pick(0, 3);
        if (o == "fix_mul") {
            fR = std::min(fR, fA + fB);
            if (!sA && !sB) sA = 1; // two unsigned factors look at the product's top bit
        }
        if (o == "fix_div") fR = std::min(fR, fA - fB + bits - 3);
        if (o == "fix_set" || o == "fix_minus")
            cases.push_back({o + "(a, @0@, @1@, @2@, @3@, @4@, @5@, @6@, @7@)", {sA, wA, fA, sR, wR, fR, ovf, rnd}});
        else if (o == "fix_les" || o == "fix_eq" || o == "fix_geq")
            cases.push_back({o + "(a, @0@, @1@, @2@, b, @3@, @4@, @5@)", {sA, wA, fA, sB, wB, fB}});
        else if (o == "fix_cond")
            cases.push_back({"fix_cond(a > b, a, @0@, @1@, @2@, b, @3@, @4@, @5@, @6@, @7@, @8@, @9@, @10@)",
                             {sA, wA, fA, sB, wB, fB, sR, wR, fR, ovf, rnd}});
        else
            cases.push_back({o + "(a, @0@, @1@, @2@, b, @3@, @4@, @5@, @6@, @7@, @8@, @9@, @10@)",
                             {sA, wA, fA, sB, wB, fB, sR, wR, fR, ovf, rnd}});
    }
    return cases;
}

TEST(Fold, FixBConstantFormatsGiveTheRunTimeBitsWithoutACall) {
    run_cases("fix_b.h", "int", fix_cases(32, 7), "");
    run_cases("fix_b.h", "int", fix_cases(32, 8), "-m32");
}

TEST(Fold, FixB64ConstantFormatsGiveTheRunTimeBitsWithoutACall) {
    run_cases("fix_b64.h", "long long", fix_cases(64, 9), "");
}

// The DSP helpers with constant counts, widths and modes.
std::vector<Case> dsp_cases(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char *rules[] = {"Trn", "Rnd", "RndEven", "Ceiling", "Floor"};
    const char *signs[] = {"UU", "US", "SU", "SS"};
    std::vector<Case> cases;
    for (int i = 0; i < 100; ++i) {
        std::string rule = rules[i % 5], sign = signs[pick(0, 3)];
        switch (i % 6) {
        case 0: cases.push_back({"_fixedIntLsft" + rule + "(a, @0@)", {pick(1, 33)}}); break;
        case 1: cases.push_back({"_fixedIntMask" + rule + "(a, @0@)", {pick(1, 33)}}); break;
        case 2: cases.push_back({"_fixedUIntLsft" + rule + "((unsigned)a, @0@)", {pick(1, 33)}}); break;
        case 3: cases.push_back({"_fixedInt32" + std::string(i % 2 ? "Wrp" : "Sat") + "(a, @0@)", {pick(1, 33)}}); break;
        case 4:
            cases.push_back({"_BVNSIM_mulLeftCalc" + sign + "32(a, b, @0@, @1@)", {pick(-2, 40), pick(0, 4)}});
            break;
        default:
            cases.push_back({"_BVNSIM_Mul32x2_" + sign + "32(a, b, @0@, @1@, @2@)", {pick(0, 40), pick(0, 40), pick(0, 4)}});
        }
    }
    return cases;
}

TEST(Fold, DspHelpersWithConstantCountsGiveTheRunTimeBitsWithoutACall) {
    for (const char *flags : {"", "-m32"}) {
        testutil::ScratchDir dir;
        std::vector<Case> cases = dsp_cases(11);
        // the division: constant fraction arguments, a zero divisor among the values
        std::mt19937 rng(12);
        for (const char *sign : {"UU", "US", "SU", "SS"})
            for (int i = 0; i < 4; ++i) {
                int aF = (int)(rng() % 20), bF = (int)(rng() % 20), qF = (int)(rng() % 20);
                cases.push_back({std::string("_BVNSIM_div") + sign + "32(a, 8, @0@, b, 8, @1@, 32, @2@)", {aF, bF, qF}});
            }
        std::string include = dir.file("dsp.h");
        testutil::write_file(include, "#include \"dsp_rnd.h\"\n#include \"dsp_mul.h\"\n#include \"dsp_mul_dw.h\"\n"
                                      "#include \"dsp_div.h\"\n");
        run_cases(include, "int", cases, flags);
    }
}

} // namespace
