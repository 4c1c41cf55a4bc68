// The back ends' side tables: simulation constants and block counts.
#include "backend.h"
#include "fuzz_input.h"

namespace {

// The tables need no back end: the hooks are never called.
class Core : public BackEndCore {
public:
    int parse_fixedp_words(DirectiveFormat &, int, char **) override { return -1; }
    int make_prototype(int) override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    Core ctx;
    if (data[0] % 2 == 0) {
        fuzz::put("qel_work/simconst.lst", data + 1, size - 1);
        be_read_simconst(ctx, "qel_work/simconst.lst");
    } else {
        fuzz::put("qel_work/blktab.lst", data + 1, size - 1);
        be_read_block_counts(ctx);
    }
    return 0;
}
