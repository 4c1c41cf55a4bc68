// result.pfl (and profile.pfl) as the back ends and the inserter read it:
// the checked result reader and the plain profile reader.
#include "fuzz_input.h"
#include "profile_result.h"
#include "toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::put("result.pfl", data, size);
    if (ProfileTable *t = prof_read_result("result.pfl")) tk_hash_free(t);
    if (ProfileTable *t = prof_read("result.pfl")) tk_hash_free(t);
    return 0;
}
