// The simulation run-time's tables: the first byte chooses the file that gets
// the rest of the input; the others hold what a real run writes.
#include <string>

#include "fuzz_input.h"
#include "tables.h"

using namespace bvnsim;

namespace {

const char kSimvar[] = "$FMT_2_0$\n0 2 0 y 3 29 0 0 0 0 1 12 main main.c double 0\n"
                       "1 1 1 acc 5 27 0 0 1 0 1 9 fir fir.c double 0 4\n"
                       "2 0 0 i 8 0 0 0 0 1 0 8 fir fir.c int 0\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const char *files[] = {"qel_work/simopt.txt", "qel_work/simvar.lst", "qel_work/simvaldata.txt",
                           "qel_work/simexp.lst", "qel_work/bs2_info.txt"};
    int which = data[0] % 5;
    fuzz::put(files[which], data + 1, size - 1);
    std::string error;
    Tables t;
    if (which == 0) {
        Options opt;
        read_simopt(files[0], &opt, &error);
        return 0;
    }
    if (which != 1) {
        fuzz::put(files[1], kSimvar);
        if (!read_simvar(files[1], &t, &error)) std::abort();
    }
    if (which == 1) read_simvar(files[1], &t, &error);
    if (which == 2) read_simvaldata(files[2], &t, &error);
    if (which == 3) read_simexp(files[3], &t, &error);
    if (which == 4) read_bs2_info(files[4], &t, &error);
    return 0;
}
