// The profiling run-time's tables: the unit table (then the records the end
// of a run makes from its widths) or the block table, by the first byte.
#include <cstdarg>
#include <string>

#include "fuzz_input.h"
#include "lib.h"

namespace kolmar {

// The run-time's own say and state live beside its program entry; the reader
// is fuzzed without them.
void say(int, const char *, ...) {}

State &state() {
    static State s;
    return s;
}

} // namespace kolmar

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    kolmar::State s;
    if (data[0] % 2 == 0) {
        fuzz::put(kolmar::kUnitInfo, data + 1, size - 1);
        if (kolmar::read_units(s)) {
            std::string text;
            kolmar::profile_text(s, text);
        }
    } else {
        fuzz::put(kolmar::kBlockTable, data + 1, size - 1);
        kolmar::read_blocks(s);
    }
    return 0;
}
