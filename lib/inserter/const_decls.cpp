// Constants as declarations.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "sim_const.h"
#include "sim_decl_table.h"
#include "sim_directive.h"
#include "sim_numbers.h"
#include "sim_options.h"
#include "toolkit.h"

// Converted constants, newest first. Entries are added by sim_convert_constant and released by
// sim_const_list_free.
ConstDecl *sim_const_list = nullptr;

namespace {

// The function and file being walked. They go into the new declaration records, and the function
// name also into the width error message.
const char *current_function = nullptr;
const char *current_file = nullptr;
// Nesting depth of translate_off regions. Statements are skipped while it is above 0.
int region_depth = 0;
// Set only while a return expression is visited, where integer constants stay literals.
bool return_mode = false;

constexpr int32_t kStateEndDirective = 4;

bool is_float_type(int t) { return sim_valtype_is_float(t); }

// Judges a chain by its last node, so edges in front of the literal do not hide it.
bool ends_in_integer_constant(CdfgGraph *g, int32_t chain) {
    int32_t last = cdx_chain_last(g, chain);
    if (cdfg_kind(g, last) != DFG_INPUT_CONST) return false;
    int32_t sign = 0;
    return !is_float_type(cdx_literal_type(g, last, &sign));
}

bool ends_in_floating_constant(CdfgGraph *g, int32_t chain) {
    int32_t last = cdx_chain_last(g, chain);
    if (cdfg_kind(g, last) != DFG_INPUT_CONST) return false;
    int32_t sign = 0;
    return is_float_type(cdx_literal_type(g, last, &sign));
}

// Puts `replacement` where `old` stands: after its previous node, or in the
// attribute of the owner that holds it.
void replace_in_place(CdfgGraph *g, int32_t old, int32_t replacement) {
    // The back link names either the previous sibling or, for a first node, the owner. It is the
    // sibling exactly when its next link leads back to the old node. Otherwise the owner's
    // attributes are searched for the one holding it.
    int32_t p = cdfg_prev(g, old);
    if (!p) return;
    cdfg_set_prev(g, replacement, p);
    if (cdfg_next(g, p) == old) {
        cdfg_set_next(g, p, replacement);
        return;
    }
    // Attribute positions count from 1, and the position is translated to an id before the value
    // is read.
    for (int32_t i = 1, n = cdfg_attr_count(g, p); i <= n; ++i) {
        int32_t id = cdfg_attr_id_at(g, p, i);
        if (cdfg_attr_kind_at(g, p, i) == ATTR_NODE && cdfg_get_node(g, p, id) == old) {
            cdfg_set_node(g, p, id, replacement);
            return;
        }
    }
}

void visit_chain(CdfgGraph *g, int32_t first);

void visit_oplist(CdfgGraph *g, int32_t first) {
    for (int32_t m = first; m; m = cdfg_next(g, m))
        if (int32_t ope = cdfg_get_node(g, m, DfgOpeman_OPE)) visit_chain(g, ope);
}

void visit_chain(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n;) {
        // Fetch the successor first, since converting a constant replaces the node and clears its
        // next link.
        int32_t next = cdfg_next(g, n);
        switch (cdfg_kind(g, n)) {
        case DFG_EDGE_BLOCKING:
        case DFG_EDGE_NONBLOCKING:
            // A plain assignment of an integer literal, such as "x = 5", needs no declaration, so
            // the rest of the chain is left alone.
            if (ends_in_integer_constant(g, n)) return;
            break;
        case DFG_INPUT_CONST:
            if (!return_mode || !ends_in_integer_constant(g, n)) sim_convert_constant(g, n);
            break;
        case DFG_OPERATION: {
            ExprType type{};
            cdx_operation_type(g, n, &type);
            // Arithmetic that yields a pointer is skipped with its operands, so an offset as in "p
            // + 1" remains a literal.
            if (type.pointer_depth > 0) break;
            int32_t left = cdfg_get_node(g, n, DfgOpe_LEFT), right = cdfg_get_node(g, n, DfgOpe_RIGHT),
                    cond = cdfg_get_node(g, n, DfgOpe_COND);
            // The conditional operator is tested before the result type. In "c ? 1 : 2.5" the 2.5
            // is converted and the 1 stays, although the result is floating.
            if (cdfg_get_int(g, n, DfgOpe_TYPE) == CALC_LogCond) {
                for (int32_t c : {left, right, cond})
                    if (c && !ends_in_integer_constant(g, c)) visit_chain(g, c);
            } else if (is_float_type(type.valtype)) {
                for (int32_t c : {left, right, cond})
                    if (c) visit_chain(g, c);
            } else {
                for (int32_t c : {left, right})
                    if (c && !ends_in_integer_constant(g, c)) visit_chain(g, c);
            }
            break;
        }
        case DFG_FUNC_CALL:
            for (int32_t arg = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
                int32_t signal = cdfg_get_node(g, arg, DfgPortInfo_SIGNAL);
                // An argument is visited only when its chain ends in a floating literal; integer
                // literals are passed as written.
                if (signal && ends_in_floating_constant(g, signal)) visit_chain(g, signal);
            }
            break;
        default: break;
        }
        n = next;
    }
}

void walk_statements(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t kind = cdfg_kind(g, s);
        if (kind == CFG_STATE_BEGIN) {
            if (sim_directive_chain_has(g, cdfg_get_node(g, s, CfgStateBegin_DIRECTIVE), "translate_off")) ++region_depth;
            continue;
        }
        if (kind == CFG_STATE_END) {
            if (sim_directive_chain_has(g, cdfg_get_node(g, s, kStateEndDirective), "translate_on")) --region_depth;
            continue;
        }
        // This test follows the directive handling, so that the translate_on which ends a region
        // is still seen inside it.
        if (region_depth > 0) continue;
        switch (kind) {
        case CFG_STATE_DATAPATH: visit_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
        case CFG_STATE_IF:
            visit_oplist(g, cdfg_get_node(g, s, CfgStateIf_CONDOPE));
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) walk_statements(g, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) walk_statements(g, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            visit_oplist(g, cdfg_get_node(g, s, CfgStateCase_CONDOPE));
            for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM) walk_statements(g, cdfg_get_node(g, item, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
                int32_t pk = cdfg_kind(g, part);
                // The three loop header parts keep their operation list under the same attribute
                // number, so one read serves them.
                if (pk == CFG_LOOP_INIT || pk == CFG_LOOP_COND || pk == CFG_LOOP_STEP)
                    visit_oplist(g, cdfg_get_node(g, part, 2));
                else if (pk == CFG_LOOP_STAT)
                    walk_statements(g, cdfg_get_node(g, part, CfgLoopStat_CFG));
            }
            break;
        case CFG_RETURN:
            return_mode = true;
            visit_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP));
            return_mode = false;
            break;
        default: break;
        }
    }
}

} // namespace

int64_t sim_trunc_int64(long double x) {
    // Converting an out-of-range value to an integer is undefined in C++, so the range is tested
    // first. The negated form also catches NaN, for which both comparisons fail. Values too large
    // in either direction give INT64_MIN.
    if (!(x > -9223372036854775809.0L && x < 9223372036854775808.0L)) return INT64_MIN;
    return static_cast<int64_t>(x);
}

int sim_bits_for_magnitude(uint64_t v) {
    // Finds the smallest b with 2^b - 1 >= v: 5 gives 3, 8 gives 4, and 0 gives 1. Stopping at 64
    // avoids a shift by the full word width.
    int b = 1;
    while (b < 64 && ((uint64_t{1} << b) - 1) < v) ++b;
    return b;
}

int sim_bits_for_negative(int64_t v) {
    // Finds the smallest two's complement width that holds v: -4 gives 3 and -5 gives 4, because 3
    // bits reach only down to -4.
    int b = 1;
    while (b < 64 && v < -(int64_t{1} << (b - 1))) ++b;
    return b;
}

// Replaces the literal k by a read of a new constant declaration, makes k that declaration's
// initialiser, and attaches a record with the fixed-point format derived from the value.
void sim_convert_constant(CdfgGraph *g, int32_t k) {
    int32_t sign = 0;
    int t = cdx_literal_type(g, k, &sign);
    bool is_float = is_float_type(t);
    ExprType type{};
    type.valtype = t;
    type.sign = sign;
    int32_t d = cdx_make_cnst_var(g, k, &type);
    const char *dname = cdfg_get_string(g, d, CfgDecl_NAME);

    int32_t v = cdx_create_node_like(g, DFG_INPUT_VAR, k);
    cdfg_set_node(g, v, DfgPort_DECL, d);
    cdfg_set_string(g, v, DfgPort_NAME, dname);
    // The variable must take the literal's place while k still has its old links. Only then can k
    // be detached and hung under the initialiser edge.
    replace_in_place(g, k, v);
    cdfg_set_next(g, k, 0);
    int32_t e = cdx_create_node_like(g, DFG_EDGE_PRESEDENCE, k);
    cdfg_append(g, e, k);
    cdfg_set_node(g, d, CfgDecl_INIT, e);
    cdfg_set_prev(g, e, d);

    const char *literal = cdfg_get_string(g, k, DfgInputCnst_STRVALUE);
    auto *c = new ConstDecl{k, literal, dname, sim_const_list};
    sim_const_list = c;

    long double x = 0;
    if (literal) {
        if (is_float) {
            double parsed = 0;
            std::sscanf(literal, "%lf", &parsed);
            x = parsed;
        } else {
            // Base 0 accepts decimal, hexadecimal and octal text, so "0x10" gives 16. A value
            // beyond the 64-bit signed range is clamped by strtoll.
            x = static_cast<long double>(std::strtoll(literal, nullptr, 0));
        }
    }
    char *rname = tk_strdup(dname);
    SimDeclRecord *r = sim_decl_record_new(d, 0, rname, cdfg_line(g, d), current_function, current_file);
    r->is_float = is_float;
    r->valtype = t;
    r->is_const = 1;
    // Truncation is towards zero: 2.75 counts as 2, and -0.5 counts as 0 and takes the
    // non-negative branch.
    int64_t n = sim_trunc_int64(x);
    int bits;
    if (n >= 0) {
        r->is_unsigned = !is_float && sign == DECL_UNSIGNED;
        // One bit more than the magnitude needs, so 5 takes 4. Floating constants get extra room
        // for the rounding options: 5.5 with a nonzero rnd_mode and rnd_w of 3 takes 3 + 1 + 1 + 2
        // = 7.
        bits = sim_bits_for_magnitude(static_cast<uint64_t>(n)) + 1;
        if (is_float && sim_opt.rnd_mode != 0) bits += 1;
        if (is_float && sim_opt.rnd_w > 1) bits += sim_opt.rnd_w - 1;
    } else {
        r->is_unsigned = 0;
        // -5 needs 4 bits and takes 5. Unlike the branch above, rnd_mode adds nothing here.
        bits = sim_bits_for_negative(n) + 1;
        if (is_float && sim_opt.rnd_w > 1) bits += sim_opt.rnd_w - 1;
    }
    if (bits < 2) bits = 2;
    int frac = 0;
    // Bits left over in the word become fraction bits. With max_bits 32, a constant of 4 integer
    // bits gets 28. A wider one is fitted to maxt instead, and beyond that a floating constant is
    // cut to max_bits when ec is set.
    if (bits <= sim_opt.max_bits) {
        frac = sim_opt.max_bits - bits;
    } else if (bits <= sim_opt.maxt) {
        frac = sim_opt.maxt - bits;
    } else if (sim_opt.ec && is_float) {
        bits = sim_opt.max_bits;
    } else {
        const char *file = cdfg_file_name(g, k);
        std::printf("selvik error : Over bit width %s:%s:%d '%s'\n", file ? file : "",
                    current_function ? current_function : "", cdfg_line(g, k), literal ? literal : "");
        // The error is only flagged. The record is still completed, with the oversized width and
        // no fraction bits.
        sim_set_error();
    }
    r->int_bits = bits;
    for (int i = 0; i < 4; ++i) {
        // Slots 0 and 1 are the non-negative side, 2 and 3 the negative one. A value of 5 fills
        // all four, while -3 gives 0, 0, -3, -3.
        bool positive_slot = i < 2;
        if (is_float) r->float_bounds[i] = n >= 0 ? x : positive_slot ? 0 : x;
        else r->int_bounds[i] = n >= 0 ? n : positive_slot ? 0 : n;
    }
    // The fraction is capped at 48 bits, so a 64-bit word with 4 integer bits gets 48 and not 60.
    r->frac_bits = frac > 48 ? 48 : frac;
    cdfg_set_user(g, d, r);
}

int sim_make_const_declares(CdfgGraph *g, InfoTable *info) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        current_file = cdfg_get_string(g, file, CfgFileinfo_NAME);
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            if (cdfg_kind(g, f) != CFG_FUNCTION) continue;
            // The scope has to be set before the walk, which creates declarations in this
            // function. It is reset to 0 after the last file.
            cdx_set_decl_scope(f);
            const char *name = cdfg_get_string(g, f, CfgFunc_NAME);
            if (!name || !current_file || !inf_has_function(info, name, current_file)) continue;
            current_function = name;
            walk_statements(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        }
    }
    cdx_set_decl_scope(0);
    // A failed write shows only in the error flag, as the function returns 0 either way.
    if (sim_write_const_list("./qel_work/simconst.lst")) sim_set_error();
    return 0;
}

// Finds the declaration name by the node of the original literal, or returns null if that literal
// was not converted.
const char *sim_const_decl_name(int32_t node) {
    for (ConstDecl *c = sim_const_list; c; c = c->next)
        if (c->node == node) return c->name;
    return nullptr;
}

int sim_write_const_list(const char *path) {
    SimOutFile out;
    if (sim_out_open(&out, path) == 0) {
        for (ConstDecl *c = sim_const_list; c; c = c->next)
            std::fprintf(out.file, "%s %s %d\n", c->literal ? c->literal : "", c->name ? c->name : "", c->node);
        // Success is reported only after the commit. A failure to open and a failure to commit
        // both end in the message below.
        if (sim_out_commit(&out) == 0) return 0;
    }
    std::printf("selvk : Error : Cat't open '%s'\n", path);
    return -1;
}

void sim_const_list_free() {
    for (ConstDecl *c = sim_const_list; c;) {
        ConstDecl *next = c->next;
        delete c;
        c = next;
    }
    // With the head cleared, a second call does nothing and a new list can be started.
    sim_const_list = nullptr;
}
