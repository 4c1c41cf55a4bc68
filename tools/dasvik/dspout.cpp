// qel_work/dspout.pfl: the final format of every variable record.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "dasvik.h"
#include "text_file.h"

// Writes one text line for each variable record that is neither a constant nor a struct.
// dsp_write_dspout collects the lines in list order, newest record first, and replaces the table
// only when the whole text is ready.
std::string dsp_dspout_line(const DspVarRecord *r) {
    char buf[512];
    // Both 1 and 2 print as u; only 0 is signed.
    char sign = r->sign != 0 ? 'u' : 's';
    std::string line;
    std::snprintf(buf, sizeof buf, "%c%s %d ", r->overflowMark ? '?' : '!', r->displayName ? r->displayName : r->name,
                  r->intBits);
    line += buf;
    // Only a floating record prints its fraction bits: x with 3 integer and 12 fraction bits
    // starts "!x 3 12 sfloat", an integer one "!x 3 sint", so the fields behind shift by one.
    if (r->isFloat) std::snprintf(buf, sizeof buf, "%d %cfloat ", r->fracBits, sign);
    else std::snprintf(buf, sizeof buf, "%cint ", sign);
    line += buf;
    std::snprintf(buf, sizeof buf, "%d %s %s ", r->line, r->isGlobal ? "_GLOBAL_" : (r->function ? r->function : ""),
                  r->file ? r->file : "");
    line += buf;
    if (r->isFloat)
        std::snprintf(buf, sizeof buf, "%f %f %f %f ;\n", double(r->floatBounds[0]), double(r->floatBounds[1]),
                      double(r->floatBounds[2]), double(r->floatBounds[3]));
    else
        std::snprintf(buf, sizeof buf, "%lld %lld %lld %lld ;\n", (long long)r->intBounds[0], (long long)r->intBounds[1],
                      (long long)r->intBounds[2], (long long)r->intBounds[3]);
    line += buf;
    return line;
}

// Written beside the final name and renamed over it: a failed write leaves
// no partial table behind.
int dsp_write_dspout(const char *path) {
    std::string text;
    for (const DspVarRecord *r = dsp_records; r; r = r->next)
        if (!r->isConstant && r->valtype != DECL_VALTYPE_STRUCT) text += dsp_dspout_line(r);
    if (text_file_replace(path, text)) return 0;
    std::printf("dasvik : Error : Cat't open '%s'\n", path);
    return -1;
}
