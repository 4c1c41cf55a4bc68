// The pass "Updateing declare table": dynamic-object records, profile facts,
// format directives, final widths and group formats; and the float-zero pass.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "profile_result.h"
#include "sim_decl_table.h"
#include "sim_directive.h"
#include "sim_float_groups.h"
#include "sim_numbers.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_update.h"
#include "toolkit.h"

namespace {

// Settles the number format of the declaration records: how many integer and fraction bits, which
// shift, sign, rounding and overflow. Facts are laid down in layers, first the profile, then the
// directives in the source, then the split of the type's width, and at last one common format for
// the records of a pointer group. Later layers overwrite or skip what earlier ones set, so the
// order of calls in sim_update_declare_table matters. Followers queued from outside are joined to
// their leaders near the end of the next update. A separate pass marks float records whose bounds
// are whole numbers.
const char kBvntmp[] = "_bvntmp_";
// Must equal the length of the prefix above: it limits the comparison and is also the offset that
// skips the prefix.
constexpr size_t kBvntmpLength = 8;

// The dotted name of a variable-table entry, outermost first.
std::string entry_path(const VartabEntry *e) {
    std::string path = e->name ? e->name : "";
    // Climbs the parents and puts each name in front, so c inside b inside a gives "a.b.c". A
    // parent without a name still adds its dot.
    for (const VartabEntry *p = e->parent; p; p = p->parent) path = std::string(p->name ? p->name : "") + "." + path;
    return path;
}

// Gives each dynamic member of the pointer chains a record, found by its dotted path or newly
// made. Members with the same path share one record, and a second run finds the records of the
// first instead of adding more.
void make_dynamic_records(CdfgGraph *g) {
    for (PtrGroupChain *chain = sim_ptr_chains; chain; chain = chain->next_chain)
        for (PtrGroupChain *e = chain; e; e = e->chain_next) {
            if (!e->member || !e->member->entry || e->member->entry->storage != VARTAB_DYNAMIC) continue;
            const VartabEntry *entry = e->member->entry;
            std::string name = entry_path(entry);
            SimDeclRecord *found = nullptr;
            for (SimDeclRecord *r = sim_dyn_list; r && !found; r = r->next)
                if (r->name && name == r->name) found = r;
            if (!found) {
                // The switch is up only while this one record is built, so that records made
                // elsewhere are not affected.
                sim_dynamic_switch = 1;
                // The string ends with this loop step, so the record gets a heap copy of the name.
                char *copy = tk_strdup(name.c_str());
                if (!copy) sim_out_of_memory();
                found = sim_decl_record_new(entry->decl_id, 0, copy, 0, nullptr, nullptr);
                sim_dynamic_switch = 0;
                if (entry->function) found->function_name = entry->function->name;
                if (entry->file) found->file_name = entry->file->name;
                found->line = cdfg_line(g, entry->decl_id);
                found->next = sim_dyn_list;
                sim_dyn_list = found;
            }
            // The group steps reach a dynamic record through this link, as they search only the
            // main list otherwise.
            e->record = found;
        }
}

// Tries several names and returns the first hit, or null. A return value is looked up by its
// display name if it has one; other records try their plain name first and the display name
// second.
ProfileRecord *find_profile(ProfileTable *profile, const SimDeclRecord *r) {
    const char *scope = r->is_global ? "_GLOBAL_" : r->function_name;
    ProfileRecord *p = nullptr;
    if (r->is_return) {
        p = prof_lookup(profile, r->display_name ? r->display_name : r->name, r->function_name, r->file_name);
    } else {
        p = prof_lookup(profile, r->name, scope, r->file_name);
        if (!p && r->display_name) p = prof_lookup(profile, r->display_name, scope, r->file_name);
    }
    // As a last try the prefix is dropped, so "_bvntmp_x" is looked up as "x".
    if (!p && r->name && !std::strncmp(r->name, kBvntmp, kBvntmpLength))
        p = prof_lookup(profile, r->name + kBvntmpLength, scope, r->file_name);
    return p;
}

void apply_profile(ProfileTable *profile, SimDeclRecord *list) {
    for (SimDeclRecord *r = list; r; r = r->next) {
        if (!r->name || !r->file_name) continue;
        ProfileRecord *p = find_profile(profile, r);
        if (!p) continue;
        r->profile_mark = sim_opt.ec ? 0 : p->mark;
        r->int_bits = p->int_bits;
        // The profile can only switch unsigned on. Any other sign leaves the flag as it was.
        if (p->sign == 1) r->is_unsigned = 1;
        r->is_float = p->is_float ? 1 : 0;
        // The order of the four bounds is the index order of both bound arrays in the record; only
        // the array that fits the profiled type is filled.
        const double bounds[4] = {p->max_pos, p->min_pos, p->max_neg, p->min_neg};
        for (int i = 0; i < 4; ++i) {
            if (p->is_float) r->float_bounds[i] = bounds[i];
            else r->int_bounds[i] = sim_trunc_int64(bounds[i]);
        }
    }
}

// Splits the width of each record's type into integer and fraction bits. With a 32-bit type, 10
// integer bits and a rnd_w of 1, the result is 11 integer and 21 fraction bits.
void final_widths(CdfgGraph *g, SimDeclRecord *list) {
    for (SimDeclRecord *r = list; r; r = r->next) {
        // A format from a directive stands as written, so it must not be widened or split again
        // here.
        if (r->is_directive || r->is_const || r->valtype == DECL_VALTYPE_STRUCT) continue;
        // Both at zero means that no width is known, so the record is left alone.
        if (r->int_bits == 0 && r->frac_bits == 0) continue;
        int i = r->int_bits;
        int a;
        // Wide unsigned long long values and shift mode 3 get no extra rnd_w bits.
        if (r->valtype == DECL_VALTYPE_LONGLONG && cdfg_get_int(g, r->decl, CfgDecl_SIGNED) == DECL_UNSIGNED && i >= 32)
            a = i;
        else if (r->shift_mode == 3)
            a = i;
        else
            a = i + sim_opt.rnd_w;
        // A negative count would otherwise lower the sum below and hide an integer part that is
        // too wide.
        if (r->frac_bits < 0) r->frac_bits = 0;
        // The check uses the bits before rnd_w is added. An excess sets the error state, but the
        // loop goes on, so all such records are reported in one run.
        if (!sim_opt.ec && static_cast<int64_t>(i) + r->frac_bits > sim_opt.max_bits) {
            std::printf("selvik error : Over bit width %s:%s:%d:%s %d\n", r->file_name ? r->file_name : "",
                        r->function_name ? r->function_name : "", r->line, r->name ? r->name : "", i);
            sim_set_error();
        }
        int w = sim_valtype_width(r->valtype);
        // Float types are held to the maximum: a 64-bit one with a max_bits of 32 is split as 32
        // bits.
        if (sim_valtype_is_float(r->valtype) && w > sim_opt.max_bits) w = sim_opt.max_bits;
        if (a > w) a = w;
        r->int_bits = a;
        int f = w - a;
        // The fraction takes what the integer part leaves, up to 48 bits: 64 wide with 10 integer
        // bits leaves 54, cut to 48.
        r->frac_bits = f < 0 ? 0 : f > 48 ? 48 : f;
        // Keeps a full 64-bit format two bits short: 20 and 44 become 20 and 42.
        if (r->int_bits + r->frac_bits >= 64 && r->frac_bits > 2) r->frac_bits -= 2;
    }
}

struct GroupFormat {
    int int_bits = 0, frac_bits = 0, shift_mode = 0, shift = 0, valtype = DECL_VALTYPE_INT;
    int ovf_mode = 0, rnd_mode = 0;
};

// Every record a chain element stands for: its own, or those of the main
// list whose declaration or partner is the member's variable node.
template <typename Fn> void for_each_group_record(CdfgGraph *g, PtrGroupChain *chain, Fn fn) {
    // The flag passed to fn is true for an element's own record and false for one from the main
    // list. A record can be visited more than once when elements share it, so fn has to bear
    // repetition.
    for (PtrGroupChain *e = chain; e; e = e->chain_next) {
        if (e->record) {
            fn(e->record, true);
            continue;
        }
        int32_t node = e->member ? e->member->var_node : 0;
        if (!node || cdfg_kind(g, node) != CFG_DECLARE) continue;
        for (SimDeclRecord *r = sim_decl_list; r; r = r->next)
            if (r->decl == node || r->partner_decl == node) fn(r, false);
    }
}

// Collects one format from the records of a chain, either from those with a directive or from all,
// and reports through counted whether there was one to use.
void gather(CdfgGraph *g, PtrGroupChain *chain, bool directives_only, GroupFormat *f, bool *counted) {
    *f = GroupFormat{};
    // The command line's modes stay in force unless a directive record replaces them below.
    f->ovf_mode = sim_opt.ovf_mode;
    f->rnd_mode = sim_opt.rnd_mode;
    *counted = false;
    for_each_group_record(g, chain, [&](SimDeclRecord *r, bool own) {
        if (directives_only && !r->is_directive) return;
        *counted = true;
        if (!own) f->valtype = r->valtype;
        // The widest integer part wins and brings its own fraction along, so the pair comes from
        // one record: 10/21 and 12/10 give 12/10.
        if (r->int_bits > f->int_bits) {
            f->int_bits = r->int_bits;
            f->frac_bits = r->frac_bits;
        }
        if (r->shift_mode != 0 && r->shift > 0) {
            f->shift_mode = r->shift_mode;
            // The first positive shift is taken as it is. After that the direction depends on the
            // source: over all records, own shifts of 3 and 5 give 5, and listed ones give 3;
            // among directives it is the other way round.
            bool take = f->shift <= 0;
            if (directives_only) take = take || (own ? r->shift < f->shift : r->shift > f->shift);
            else take = take || (own ? r->shift > f->shift : r->shift < f->shift);
            if (take) f->shift = r->shift;
        }
        // Mode 3 counts even without a positive shift, which the test above would pass over.
        if (r->shift_mode == 3) f->shift_mode = 3;
        if (directives_only) {
            f->ovf_mode = r->ovf_mode;
            f->rnd_mode = r->rnd_mode;
        }
    });
}

// (follower, leader) pairs for the next update.
std::vector<std::pair<SimDeclRecord *, SimDeclRecord *>> followers;

void follow_leaders() {
    // Runs after the group formats are written, so that leaders hand on their final values. Pairs
    // are joined in the order they were queued, so a leader that itself follows another has to be
    // queued earlier as a follower.
    for (auto [follower, leader] : followers)
        if (!follower->is_directive) sim_join_group(follower, leader);
    followers.clear();
}

void group_formats(CdfgGraph *g) {
    for (PtrGroupChain *chain = sim_ptr_chains; chain; chain = chain->next_chain) {
        if (chain->group_no <= 0) continue;
        GroupFormat f;
        bool from_directive = false;
        // Directives come first: if one record of the group has a directive, the others have no
        // say in the format. Only without any is the format gathered from all.
        gather(g, chain, true, &f, &from_directive);
        if (!from_directive) {
            bool any = false;
            gather(g, chain, false, &f, &any);
        }
        for_each_group_record(g, chain, [&](SimDeclRecord *r, bool own) {
            r->group_no = chain->group_no;
            r->int_bits = f.int_bits;
            r->frac_bits = f.frac_bits;
            r->shift_mode = f.shift_mode;
            r->shift = f.shift;
            // Declared variables keep their own type; only the records tied to chain elements take
            // over the group's.
            if (own) r->valtype = f.valtype;
            r->rnd_mode = f.rnd_mode;
            r->ovf_mode = f.ovf_mode;
            // The whole group now counts as set by directive, so follow_leaders will not overwrite
            // its members.
            if (from_directive) r->is_directive = 1;
        });
    }
}

} // namespace

int sim_apply_decl_directives(CdfgGraph *g, SimDeclRecord *list) {
    for (SimDeclRecord *r = list; r; r = r->next) {
        int32_t chain = cdfg_get_node(g, r->decl, CfgDecl_DIRECTIVE);
        // The partner's directives are read only when the declaration has none; the two are never
        // merged.
        if (!chain) chain = cdfg_get_node(g, r->partner_decl, CfgDecl_DIRECTIVE);
        for (int32_t d = chain; d; d = cdfg_next(g, d)) {
            DirectiveSpec spec;
            int recognised = sim_read_directive(g, d, &spec);
            if (recognised && spec.fixed_format.set) {
                const FixedDirective &fx = spec.fixed_format;
                // Letters other than those tested leave the earlier setting, here and for overflow
                // and rounding below.
                if (fx.sign == 'u') r->is_unsigned = 1;
                else if (fx.sign == 's') r->is_unsigned = 0;
                r->int_bits = fx.int_bits;
                r->frac_bits = fx.frac_bits;
                r->shift_mode = fx.shift_mode;
                r->shift = fx.shift;
                if (fx.overflow == 's') r->ovf_mode = 1;
                else if (fx.overflow == 'i') r->ovf_mode = 0;
                if (fx.rounding == 't') r->rnd_mode = 0;
                else if (fx.rounding == 'r') r->rnd_mode = 1;
                else if (fx.rounding == 'e') r->rnd_mode = 2;
                r->is_directive = 1;
            } else if (recognised && spec.int_format.set) {
                const IntDirective &in = spec.int_format;
                if (in.sign == 'u') r->is_unsigned = 1;
                else if (in.sign == 's') r->is_unsigned = 0;
                if (in.overflow == 's') r->ovf_mode = 1;
                else if (in.overflow == 'i') r->ovf_mode = 0;
                // Only the integer bits change. The fraction keeps its earlier value, as the
                // directive mark makes final_widths skip the record.
                r->int_bits = in.bits;
                r->is_directive = 1;
            } else if (!recognised && sim_directive_is_float(g, d)) {
                // This mode makes final_widths leave out the extra rnd_w bits.
                r->shift_mode = 3;
            } else if (!recognised && sim_directive_is_muladd_var(g, d)) {
                r->op_class = 3;
            }
            // Runs for each directive, recognised or not, because a new spec is made in every
            // round.
            sim_directive_spec_release(&spec);
        }
    }
    return 0;
}

// Runs the whole sequence on the shared record lists. The profile may be null; widths then come
// from what the records already hold and from directives.
int sim_update_declare_table(CdfgGraph *g, ProfileTable *profile) {
    make_dynamic_records(g);
    if (profile) {
        apply_profile(profile, sim_decl_list);
        apply_profile(profile, sim_dyn_list);
    }
    // Has to follow the profile, so that directives win over measured widths, and precede
    // final_widths, which skips the records marked here.
    sim_apply_decl_directives(g, sim_decl_list);
    final_widths(g, sim_decl_list);
    final_widths(g, sim_dyn_list);
    group_formats(g);
    follow_leaders();
    if (sim_opt.float_keep) sim_keep_float_groups(g);
    if (sim_opt.ec) sim_shift_groups();
    return 0;
}

// Nothing changes until the next update, so both records have to stay alive until then.
void sim_follow_group(SimDeclRecord *follower, SimDeclRecord *leader) { followers.push_back({follower, leader}); }

void sim_join_group(SimDeclRecord *follower, SimDeclRecord *leader) {
    // A leader without a group opens a new one, with the next number of the shared counter.
    if (!leader->group_no) leader->group_no = ++sim_group_counter;
    follower->group_no = leader->group_no;
    follower->int_bits = leader->int_bits;
    follower->frac_bits = leader->frac_bits;
    follower->shift_mode = leader->shift_mode;
    follower->shift = leader->shift;
    follower->is_unsigned = leader->is_unsigned;
    follower->ovf_mode = leader->ovf_mode;
    follower->rnd_mode = leader->rnd_mode;
    // The directive mark goes along with the format, but the follower's valtype stays its own.
    follower->is_directive = leader->is_directive;
}

int sim_set_float_zero_flags() {
    for (SimDeclRecord *list : {sim_decl_list, sim_dyn_list})
        for (SimDeclRecord *r = list; r; r = r->next) {
            if (!r->is_float) continue;
            bool whole = true;
            for (long double b : r->float_bounds) {
                // The range test comes before the cast to int64_t, since converting a value that
                // does not fit is undefined in C++. A NaN fails the test as well.
                double d = static_cast<double>(b);
                // A bound outside the 64-bit range is not taken as whole.
                if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) ||
                    d != static_cast<double>(static_cast<int64_t>(d)))
                    whole = false;
            }
            // Variables of loop conditions are left out, whether reached by the declaration or by
            // its partner.
            if (whole && !sim_is_loop_cond_var(r->decl) && !sim_is_loop_cond_var(r->partner_decl))
                r->float_zero = 1;
        }
    return 0;
}
