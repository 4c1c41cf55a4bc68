// vartab.lst and ptrtab.lst: the first byte chooses the one that gets the
// input; the other holds what a real run writes.
#include "fuzz_input.h"
#include "var_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    bool vartab = data[0] % 2 == 0;
    fuzz::put(vartab ? "qel_work/vartab.lst" : "qel_work/ptrtab.lst", data + 1, size - 1);
    if (vartab)
        fuzz::put("qel_work/ptrtab.lst", "");
    else
        fuzz::put("qel_work/vartab.lst", "1 a.c 1 main 1 x 3 auto - 0 - -\n");
    if (VartabTables *t = vartab_read()) vartab_free(t);
    return 0;
}
