// Shared formats: one per pointer group, and fraction-width buckets for the
// other floating variables.
#include <cstdio>
#include <cstring>

#include "cdfg_edit.h"
#include "dasvik.h"
#include "sim_passes.h"

namespace {

// Working copy of one record's format while the shared widths are chosen. The same entry can sit
// in two lists at once: nextSorted orders the candidates, while next first ties a pointer group
// together and later strings whole groups into a bucket.
struct GroupEntry {
    int intBits, fracBits, widthMode, shift, sign, roundMode, overflowMode, overflowMark;
    DspVarRecord *record;
    GroupEntry *next;       // the chain of a pointer group or of a bucket
    GroupEntry *nextSorted;
};

struct FracBucket {
    int fracBits;
    GroupEntry *entries;
    FracBucket *next;
};

GroupEntry *sorted = nullptr;
FracBucket *buckets = nullptr;
GroupEntry *all_entries = nullptr; // every entry, for freeing (linked through a side list)

// Owns the entries: sorted and the buckets only point into these blocks, so free_lists releases
// each entry once however many lists it is in.
struct EntryBlock {
    GroupEntry entry;
    EntryBlock *next;
};
EntryBlock *blocks = nullptr;

// Only the two widths are copied; the other format fields start at zero, and group_chain fills
// them for the first entry of a group.
GroupEntry *new_entry(DspVarRecord *r) {
    auto *b = new EntryBlock{};
    b->next = blocks;
    blocks = b;
    b->entry.intBits = r->intBits;
    b->entry.fracBits = r->fracBits;
    b->entry.record = r;
    return &b->entry;
}

// Descending fraction width; equal widths keep insertion order.
void insert_sorted(GroupEntry *e) {
    GroupEntry **at = &sorted;
    while (*at && (*at)->fracBits >= e->fracBits) at = &(*at)->nextSorted;
    e->nextSorted = *at;
    *at = e;
}

// Appending at the tail keeps the buckets in the order they were opened, which follows the sorted
// list, so the search in dsp_group_pointers meets the widest fraction first.
FracBucket *append_bucket(int fracBits, GroupEntry *first) {
    auto *b = new FracBucket{fracBits, first, nullptr};
    FracBucket **at = &buckets;
    while (*at) at = &(*at)->next;
    *at = b;
    return b;
}

// Works in two passes: the first merges the formats of the chain's floating records into values,
// the second writes the merged format back to each of them. Merging has to finish first, because a
// later member can still widen the result.
void group_chain(CdfgGraph *g, PtrGroupChain *chain) {
    GroupEntry values{};
    bool sign_found = false, pinned = false;
    GroupEntry *entries = nullptr;
    for (PtrGroupChain *el = chain; el; el = el->chain_next) {
        if (!el->member) continue;
        int32_t var = el->member->var_node;
        for (DspVarRecord *r = dsp_records; r; r = r->next) {
            if (!var || (r->declNode != var && r->copyDecl != var) || !r->isFloat) continue;
            r->grouped = 1;
            if (r->intBits > values.intBits) values.intBits = r->intBits;
            if (r->fracBits > values.fracBits) values.fracBits = r->fracBits;
            if (r->widthMode) values.widthMode = r->widthMode;
            // Starting from zero, this keeps the largest shift; a negative one never gets in.
            if (r->shift >= values.shift) values.shift = r->shift;
            if (r->sign != 2) {
                values.sign = r->sign;
                sign_found = true;
            }
            // For the modes and the mark, the last nonzero value met wins.
            if (r->roundMode) values.roundMode = r->roundMode;
            if (r->overflowMode) values.overflowMode = r->overflowMode;
            if (r->overflowMark) values.overflowMark = r->overflowMark;
            if (r->pinned) pinned = true;
            GroupEntry *e = new_entry(r);
            e->next = entries;
            entries = e;
        }
    }
    (void)g;
    if (!entries) return;
    // Entries are pushed at the front, so this is the last record matched; it stands for the whole
    // group from here on.
    GroupEntry *first = entries;
    first->intBits = values.intBits;
    first->fracBits = values.fracBits;
    first->widthMode = values.widthMode;
    first->shift = values.shift;
    if (sign_found) first->sign = values.sign;
    if (values.roundMode) first->roundMode = values.roundMode;
    if (values.overflowMode) first->overflowMode = values.overflowMode;
    if (values.overflowMark) first->overflowMark = values.overflowMark;
    for (GroupEntry *e = entries; e; e = e->next) {
        DspVarRecord *r = e->record;
        if (r->sign == 2) r->sign = first->sign;
        e->intBits = r->intBits = first->intBits;
        if (r->isFloat) {
            e->fracBits = r->fracBits = first->fracBits;
            r->ownFracBits = first->fracBits;
            r->widthMode = first->widthMode;
            r->shift = first->shift;
        }
        // A record's own nonzero mode survives; only unset ones are filled from the group.
        if (!r->roundMode) r->roundMode = first->roundMode;
        if (!r->overflowMode) r->overflowMode = first->overflowMode;
        if (!r->overflowMark) r->overflowMark = first->overflowMark;
        // One pinned member pins the whole group, so the bucket step leaves its fraction widths
        // alone.
        if (pinned) r->pinned = 1;
        r->grouped = 1;
    }
    for (GroupEntry *e = entries; e; e = e->next) {
        DspVarRecord *r = e->record;
        // The fraction is kept and the integer part gives way. With maxBits 32, a group fraction
        // of 20 and 14 integer bits, the sum 34 is over, so intBits becomes 12.
        if (first->fracBits + r->intBits > dsp_opt.maxBits) {
            std::printf("dasvik : Warning : Pointer grouping, variable bit over: %s:%s:%s[%d:%d(%d)]\n",
                        r->file ? r->file : "", r->function ? r->function : "", r->name, r->intBits, first->fracBits,
                        r->fracBits);
            r->intBits = dsp_opt.maxBits - first->fracBits;
        }
    }
    // Only the first entry is sorted; the others follow through next.
    insert_sorted(first);
}

bool eligible(const DspVarRecord *r) {
    return !dsp_opt.noGroup && !r->grouped && !r->pinned && r->widthMode == 0 && r->isFloat &&
           std::strncmp(r->name, "__brivan_mul_", 13) != 0 && std::strncmp(r->name, "__brivan_div_", 13) != 0;
}

void free_lists() {
    while (EntryBlock *b = blocks) {
        blocks = b->next;
        delete b;
    }
    while (FracBucket *b = buckets) {
        buckets = b->next;
        delete b;
    }
    sorted = nullptr;
    all_entries = nullptr;
}

} // namespace

int dsp_group_pointers(CdfgGraph *g) {
    // Pointer groups go first: they set grouped, which keeps their records out of the single
    // entries made below.
    for (PtrGroupChain *chain = sim_ptr_chains; chain; chain = chain->next_chain)
        if (chain->group_no > 0 && chain->member && cdfg_kind(g, chain->member->var_node) == CFG_DECLARE)
            group_chain(g, chain);
    for (DspVarRecord *r = dsp_records; r; r = r->next) {
        if (!eligible(r)) continue;
        insert_sorted(new_entry(r));
        r->grouped = 1;
    }
    for (GroupEntry *e = sorted; e; e = e->nextSorted) {
        if (e->record->pinned || dsp_opt.noGroup) {
            append_bucket(e->fracBits, e);
            continue;
        }
        FracBucket *b = buckets;
        // The sum must stay strictly below maxBits. With maxBits 32 and a bucket of 20 fraction
        // bits, an entry with 11 integer bits joins (31), one with 12 does not (32) and tries the
        // next bucket.
        for (; b; b = b->next)
            if (!b->entries->record->pinned && e->fracBits <= b->fracBits && b->fracBits + e->intBits < dsp_opt.maxBits)
                break;
        if (!b) {
            append_bucket(e->fracBits, e);
            continue;
        }
        // A pointer group travels with its first entry.
        GroupEntry *last = b->entries;
        while (last->next) last = last->next;
        last->next = e;
    }
    // Members take the bucket's width, but ownFracBits is not touched: a record with 12 fraction
    // bits in a bucket of 20 is stored with 20 and still keeps its own precision on record.
    for (FracBucket *b = buckets; b; b = b->next)
        for (GroupEntry *e = b->entries; e; e = e->next)
            if (e->record->isFloat && !e->record->pinned) e->record->fracBits = b->fracBits;
    free_lists();
    return 0;
}

// The relation builder reads every entry through the shared entry lookup
// (a dynamic object's receiving pointer, or the member of its struct copy).
void dsp_build_pointer_groups(CdfgGraph *g, VartabTables *tables) {
    sim_ptr_relation_build(g, tables);
    sim_ptr_groups_analyse(g, tables);
}

void dsp_free_pointer_groups() {
    sim_ptr_groups_free();
    sim_ptr_chains_free();
    sim_ptr_relation_free();
}
