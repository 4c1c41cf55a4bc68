// The variable table of the bench fixture (fixtures/bench/_bvn_m.c), as the
// inserter writes it: its variable numbers are the ones the fixture binds.
#pragma once

namespace bvnsim_test {

// The header must come first, or the run-time refuses the table. Rows are numbered 0 to 15, and
// the bench test relies on that: its expression list names 11, 8 and 7, and its expected error
// file names 12 and 13. The optional last number pairs a parameter with main's variable, as st in
// rows 0 and 12 share 1. The 12 fraction bits of st also set the 1/4096 step in that test's error
// bounds.
const char kBenchSimvar[] = "$FMT_2_0$\n"
                            "0 0 0 st 4 12 0 0 0 0 1 5 step m.c double 0 1\n"
                            "1 0 0 x 4 28 0 0 0 0 1 5 step m.c double 0\n"
                            "2 0 0 out 4 28 0 0 0 0 1 5 step m.c double 0 2\n"
                            "3 0 0 __brivan_cnst_000000 2 30 0 0 0 0 1 8 step m.c double 0\n"
                            "4 2 0 __brivan_mul_000001 2 30 0 0 0 0 1 7 step m.c double 0\n"
                            "5 2 0 __brivan_mul_000000 4 28 0 0 0 0 1 7 step m.c double 0\n"
                            "6 0 0 src 4 28 0 0 0 0 1 12 mean m.c double 0 3\n"
                            "7 0 0 n 6 0 0 0 0 0 0 12 mean m.c int 0\n"
                            "8 4 0 __brivan_div_000000 4 28 0 0 0 0 1 14 mean m.c double 0\n"
                            "9 1 0 s 4 28 0 0 0 0 1 14 mean m.c double 0\n"
                            "10 0 0 i 6 0 0 0 0 0 0 15 mean m.c int 0\n"
                            "11 0 0 res 4 28 0 0 0 0 1 12 mean m.c double 0 4\n"
                            "12 0 0 st 4 12 0 0 0 0 1 33 main m.c double 0 1\n"
                            "13 0 0 y 4 28 0 0 0 0 1 36 main m.c double 0 2\n"
                            "14 0 0 in 4 28 0 0 0 0 1 34 main m.c double 0 3\n"
                            "15 0 0 m 4 28 0 0 0 0 1 37 main m.c double 0 4\n";

} // namespace bvnsim_test
