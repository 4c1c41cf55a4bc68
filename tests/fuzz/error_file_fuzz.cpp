// The bit-size error file through both its readers: the shared one the
// error-report run-time uses and bvn_erep's.
#include "bit_errors.h"
#include "error_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::put("qel_work/varsOfBits_error.txt", data, size);
    BvneErrorFile file;
    int line = 0;
    char message[512];
    bvne_read_error_file("qel_work/varsOfBits_error.txt", &file, &line, message, sizeof message);
    bvne_free_error_file(&file);
    erep_read_bit_errors("qel_work/varsOfBits_error.txt");
    erep_free_bit_errors();
    return 0;
}
