// The checked reader itself: lines of any bytes, every word of them read as a
// whole number and as a real number in several ranges, and refusals described.
#include <cfloat>

#include "fuzz_input.h"
#include "tabread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::put("table.txt", data, size);
    TabReader r;
    if (tabread_open(&r, "table.txt", 4096) != 0) return 0;
    while (tabread_next(&r) > 0) {
        char *words[16];
        int n = tabread_words(r.text, " \t,", words, 16);
        for (int i = 0; i < n && i < 16; ++i) {
            long long v;
            int w;
            long double x;
            char text[TABREAD_MESSAGE_SIZE];
            tabread_int(&r, words[i], "the count", TABREAD_INT_MIN, TABREAD_INT_MAX, &v);
            tabread_i32(&r, words[i], "the width", 1, 64, &w);
            tabread_real(&r, words[i], "the bound", -LDBL_MAX, LDBL_MAX, &x);
            tabread_real(&r, words[i], "the rate", 0, 1, &x);
            tabnum_describe_int(text, sizeof text, "the count", words[i], -5, 5);
            tabnum_describe_real(text, sizeof text, "the bound", words[i], -DBL_MAX, DBL_MAX);
        }
    }
    tabread_close(&r);
    return 0;
}
