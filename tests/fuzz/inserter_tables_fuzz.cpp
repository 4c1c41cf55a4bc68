// The inserter's tables: loop counts, bit-size blocks and the port list, by
// the first byte.
#include <vector>

#include "fuzz_input.h"
#include "sim_bind.h"
#include "sim_bs_info.h"
#include "sim_ports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    fuzz::put("table.txt", data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        sim_read_loop_counts("table.txt");
        break;
    case 1: {
        std::vector<BitSizeBlock> blocks;
        sim_read_bs_info("table.txt", blocks);
        break;
    }
    default:
        sim_read_port_list("table.txt");
        sim_port_list_free();
        break;
    }
    return 0;
}
