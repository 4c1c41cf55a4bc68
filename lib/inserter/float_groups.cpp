// Float-kept variables and shifted formats of reference groups.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sim_decl_table.h"
#include "sim_float_groups.h"
#include "sim_numbers.h"
#include "sim_options.h"

namespace {

// Collects float records into reference groups and decides the format of a whole group at once, so
// that its members stay alike. build_groups merges the value bounds afresh for each pass from the
// two global record lists. sim_keep_float_groups then marks groups whose values may be too large
// as staying float, whereas sim_shift_groups gives very small or very large groups a shifted
// format. Both write shift_mode, and records with a nonzero shift_mode are left out of the groups,
// so what one pass has marked is no longer seen by a later one.
struct ReferenceGroup {
    int group_no = 0;
    std::vector<SimDeclRecord *> members; // newest first
    int op_class = 0;
    double max_pos = 0, min_pos = 0, max_neg = 0, min_neg = 0;
};

// Groups newest first, from the records that take part.
std::vector<ReferenceGroup> build_groups() {
    std::vector<ReferenceGroup> groups; // appended; read back to front
    for (SimDeclRecord *list : {sim_decl_list, sim_dyn_list})
        for (SimDeclRecord *r = list; r; r = r->next) {
            if (r->valtype == DECL_VALTYPE_STRUCT || r->is_directive || !r->is_float || r->not_written ||
                r->shift_mode != 0)
                continue;
            double b[4];
            for (int i = 0; i < 4; ++i) b[i] = static_cast<double>(r->float_bounds[i]);
            ReferenceGroup *found = nullptr;
            // Number 0 means no group, so such a record stands alone.
            if (r->group_no)
                for (ReferenceGroup &gr : groups)
                    if (gr.group_no == r->group_no) found = &gr;
            if (found) {
                found->members.insert(found->members.begin(), r);
                // One member of class 3 or 4 is enough to give the group that class, which may
                // widen it in group_width.
                if (r->op_class == 3 || r->op_class == 4) found->op_class = r->op_class;
                // The merged bounds enclose those of all members: upper bounds 5 and 9 give 9,
                // lower bounds 1 and 2 give 1.
                found->max_pos = std::max(found->max_pos, b[0]);
                found->min_pos = std::min(found->min_pos, b[1]);
                found->max_neg = std::max(found->max_neg, b[2]);
                found->min_neg = std::min(found->min_neg, b[3]);
            } else {
                ReferenceGroup gr;
                gr.group_no = r->group_no;
                gr.members.push_back(r);
                gr.op_class = r->op_class;
                gr.max_pos = b[0], gr.min_pos = b[1], gr.max_neg = b[2], gr.min_neg = b[3];
                groups.push_back(gr);
            }
        }
    std::reverse(groups.begin(), groups.end());
    return groups;
}

int group_width(const ReferenceGroup &gr) {
    int w = sim_opt.max_bits;
    if ((gr.op_class == 3 || gr.op_class == 4) && sim_opt.maxt > w) w = sim_opt.maxt;
    return w;
}

// Four zero bounds tell nothing about the size of the values, so both passes leave such a group as
// it is.
bool is_empty(const ReferenceGroup &gr) {
    return gr.max_pos == 0 && gr.min_pos == 0 && gr.max_neg == 0 && gr.min_neg == 0;
}

// The magnitudes of the four bounds.
void magnitudes(const ReferenceGroup &gr, double out[4]) {
    out[0] = gr.max_pos;
    out[1] = gr.min_pos;
    out[2] = std::fabs(gr.max_neg);
    out[3] = std::fabs(gr.min_neg);
}

bool may_exceed(const ReferenceGroup &gr) {
    int w = group_width(gr);
    // The largest signed value of w bits, held in 64 bits.
    int64_t limit = w - 1 >= 63 ? INT64_MAX : w <= 1 ? 0 : (int64_t{1} << (w - 1)) - 1;
    // With 16 bits the limit is 32767, so 32767.5 already exceeds it. For 64 bits the conversion
    // rounds up to 2 to the power of 63.
    double l = static_cast<double>(limit);
    double m[4];
    magnitudes(gr, m);
    for (double v : m)
        if (v > l) return true;
    return false;
}

// Leading zero bits after the binary point of a value below 1, less one.
int fraction_shift_of(double z) {
    if (z >= 1) return 0;
    // Scaling by 2 to the power of 63 puts the half at bit 62. For 0.1 three zero bits come before
    // the first one, so the result is 2; for 0.25 it is 0.
    int64_t t = static_cast<int64_t>(z * 9223372036854775808.0);
    int count = 0;
    if (t == 0) {
        // Zero and values too small for the scale count as 64 zero bits, so they do not hold back
        // the smallest shift of a group.
        count = 64;
    } else {
        for (int bit = 62; bit >= 0 && !((t >> bit) & 1); --bit) ++count;
    }
    return count > 0 ? count - 1 : count;
}

// Bits of a magnitude plus the sign bit (2 for 0 and 1, at most 65).
int integer_bits_of(double v) {
    uint64_t u = static_cast<uint64_t>(sim_trunc_int64(v));
    return sim_bits_for_magnitude(u) + 1;
}

} // namespace

// A group counts as a whole: one bound that is too large keeps all its members float, each with a
// warning of its own.
int sim_keep_float_groups(CdfgGraph *g) {
    for (const ReferenceGroup &gr : build_groups()) {
        if (is_empty(gr) || !may_exceed(gr)) continue;
        for (SimDeclRecord *r : gr.members) {
            const char *file = cdfg_file_name(g, r->decl);
            const char *name = cdfg_get_string(g, r->decl, CfgDecl_NAME);
            std::printf("selvik:Warning:The value of an integer part may exceed the maximum bit. Therefore, it does "
                        "not change into a fixed decimal point. '%s:%d:%s'\n",
                        file ? file : "", cdfg_line(g, r->decl), name ? name : "");
            r->shift_mode = 3;
        }
    }
    return 0;
}

// Groups that are neither wholly below 1 nor too large for the width keep their format. The shift
// plus the width stays within 64 bits in both cases.
int sim_shift_groups() {
    for (const ReferenceGroup &gr : build_groups()) {
        if (is_empty(gr)) continue;
        int w = group_width(gr);
        double m[4];
        magnitudes(gr, m);
        if (m[0] < 1 && m[1] < 1 && m[2] < 1 && m[3] < 1) {
            int s = 64, any_zero = 0;
            for (double v : m) {
                int k = fraction_shift_of(v);
                // The largest magnitude allows the smallest shift. With bounds 0.01, 0, 0, 0 and
                // 16 bits the shift is 5, with 1 integer and 15 fraction bits.
                s = std::min(s, k);
                if (k == 0) any_zero = 1;
            }
            // A bound of 0.25 or more leaves no room for a shift.
            if (any_zero) continue;
            if (s + w > 64) s = 64 - w;
            if (s <= 0) continue;
            for (SimDeclRecord *r : gr.members) {
                r->int_bits = 1;
                r->frac_bits = w - 1;
                r->shift_mode = 1;
                r->shift = s;
            }
        } else if (may_exceed(gr)) {
            int n = 0;
            for (double v : m) n = std::max(n, integer_bits_of(v));
            // A bound of 100000 needs 18 bits with its sign, so a 16-bit format drops 2 low bits.
            int shift = n - w;
            if (w + shift > 64) shift = 64 - w;
            if (shift < 0) shift = 0;
            for (SimDeclRecord *r : gr.members) {
                r->int_bits = w;
                r->frac_bits = 0;
                // The shift can be 0 here: 32767.5 exceeds the 16-bit limit, but its whole part
                // still fits into 16 bits.
                if (shift > 0) {
                    r->shift_mode = 2;
                    r->shift = shift;
                }
            }
        }
    }
    return 0;
}
