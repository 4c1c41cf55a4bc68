// The program's main, alone in its archive member: a profiling program links
// this library too but keeps its own main.
#include "run.h"

// The design's main, renamed _main, in the signatures the checker admits.
extern int bvn_main_argv(int, char **) __asm__("_Z5_mainiPPc") __attribute__((weak));
extern int bvn_main_const(int, const char **) __asm__("_Z5_mainiPPKc") __attribute__((weak));
extern int bvn_main_unsigned(unsigned, char **) __asm__("_Z5_mainjPPc") __attribute__((weak));

static int call_argv(int argc, char **argv) { return bvn_main_argv(argc, argv); }
static int call_const(int argc, char **argv) { return bvn_main_const(argc, (const char **)argv); }
static int call_unsigned(int argc, char **argv) { return bvn_main_unsigned((unsigned)argc, argv); }

int main(int argc, char **argv) {
    int mains = (bvn_main_argv != nullptr) + (bvn_main_const != nullptr) + (bvn_main_unsigned != nullptr);
    bvnsim::MainFn fn = bvn_main_argv ? call_argv : (bvn_main_const ? call_const : call_unsigned);
    return bvnsim::simulate(argc, argv, mains, fn);
}
