// The conversion passes that are not written yet. Each leaves the graph as
// it is, so a run without them writes its input graph back unchanged.
#include "ostrin.h"







int ansi_close_math_header(AnsiConverter &) { return 0; }



bool ansi_is_math_function(const char *) { return false; }
int ansi_convert_math_call(AnsiConverter &, ProfileFunction *, int, int, int, int, CallOutcome &, InsertionList &) {
    return -1;
}
