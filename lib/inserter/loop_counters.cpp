// Loop counters: every loop of converted code counts its iterations, warns
// past its profiled count and leaves the loop with the simulation error flag
// set a few iterations later. The variables read in loop conditions are
// collected on the way.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "sim_walk_util.h"
#include "tabread.h"

namespace {

// Iterations granted past the profiled count: a loop profiled at 10 warns in iteration 11 and is
// left in iteration 15.
constexpr uint32_t kLoopSlack = 5;

// Filled while the counters are added and kept afterwards for the queries below, until
// sim_loop_cond_vars_free.
std::vector<int32_t> cond_vars;
// Not reset between functions, so each counter gets a name of its own.
int counter_number = 0;
// (loop node id, count), newest first.
std::vector<std::pair<int32_t, int32_t>> loop_counts;
// The function being walked; add_counter declares its counters there.
int32_t current_function = 0;

// The first match wins and the list is newest first, so the last line for a loop in the file
// counts. A loop without a line gets 0: it warns in iteration 1 and is left in iteration 5.
int32_t count_of(int32_t loop) {
    for (const auto &p : loop_counts)
        if (p.first == loop) return p.second;
    return 0;
}

// The file name as it may stand inside a printf format in a string literal.
std::string format_escaped(const char *s) {
    // Backslashes and quotes are escaped for the string literal, percent signs doubled for printf:
    // `a%b` becomes `a%%b`. A null name gives an empty text.
    std::string out;
    for (; s && *s; ++s) {
        if (*s == '\\' || *s == '"') out += '\\';
        if (*s == '%') out += '%';
        out += *s;
    }
    return out;
}

// A value the counter is compared with, as a literal of its type.
std::string counter_literal(uint32_t value) {
    // 2147483647 is written as it is, 2147483648 as `2147483648u`.
    return std::to_string(value) + (value > static_cast<uint32_t>(INT32_MAX) ? "u" : "");
}

void add_cond_var(int32_t decl) {
    if (!decl) return;
    for (int32_t d : cond_vars)
        if (d == decl) return;
    cond_vars.push_back(decl);
}

// Neither indices nor call arguments are entered: `i < n[k]` adds i and n, but not k.
void collect_chain(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == DFG_OPERATION) {
            for (int32_t attr : {DfgOpe_LEFT, DfgOpe_RIGHT, DfgOpe_COND}) collect_chain(g, cdfg_get_node(g, n, attr));
        } else if (cdx_is_port_kind(kind)) {
            add_cond_var(cdfg_get_node(g, n, DfgPort_DECL));
        }
    }
}

void add_counter(CdfgGraph *g, int32_t loop) {
    int32_t stat = 0;
    for (int32_t part = cdfg_get_node(g, loop, CfgLoopBegin_CFG); part && !stat; part = cdfg_next(g, part))
        if (cdfg_kind(g, part) == CFG_LOOP_STAT) stat = part;
    // Without a body part there is no place to count, so the loop is left unchanged.
    if (!stat) return;
    int32_t count = count_of(loop);
    char name[32];
    std::snprintf(name, sizeof name, "__fp$Cnt%04d", counter_number++);

    int32_t decl = cdfg_create_node(g, CFG_DECLARE);
    cdfg_set_string(g, decl, CfgDecl_NAME, name);
    cdfg_set_int(g, decl, CfgDecl_VALTYPE, DECL_VALTYPE_INT);
    cdfg_set_int(g, decl, CfgDecl_SIGNED, DECL_UNSIGNED);
    int32_t zero = cdx_create_const(g, nullptr, 0, 3, 0, 0, 0);
    cdfg_set_node(g, decl, CfgDecl_INIT, zero);
    cdfg_set_prev(g, zero, decl);
    sim_append_to_attr(g, current_function, CfgFunc_DECLARE, decl);

    // The reset in front of the loop.
    int32_t reset = sim_datapath_holding(g, sim_make_text_stmt(g, (std::string(name) + " = 0").c_str(), 0));
    // The initialiser of the declaration is not enough: an inner loop is entered again and again,
    // and without the reset it would go on from its previous count.
    int32_t before = cdfg_prev(g, loop);
    cdx_attach_child(g, before, reset);
    cdfg_set_next(g, reset, loop);
    cdfg_set_prev(g, loop, reset);

    // The counter is an unsigned int: at a saturated count the warning and
    // the limit lie above the largest int and are written as unsigned.
    uint32_t limit = static_cast<uint32_t>(count) + kLoopSlack;
    // Guards against a sum that wraps. Counts from the file are at most 2147483647, which gives
    // 2147483652 and still fits.
    if (limit < static_cast<uint32_t>(count)) limit = static_cast<uint32_t>(count);
    uint32_t warn_at = static_cast<uint32_t>(count) + 1u;
    int32_t ops = 0, ops_last = 0;
    // Increment, warning and guard run in this order, so the tests see the number of the current
    // iteration.
    sim_chain_append(g, ops, ops_last, sim_make_text_stmt(g, ("++" + std::string(name)).c_str(), 0));
    // The option drops just the message; the guard below is added in either case. The test for
    // equality prints the message once per run of the loop.
    if (!sim_opt.gwl) {
        const char *file = cdfg_file_name(g, loop);
        std::string text = "if( " + std::string(name) + " == " + counter_literal(warn_at) +
                           " ){ printf( \"Sim Warning : Over profile loop counter '" + format_escaped(file) + ":" +
                           std::to_string(cdfg_line(g, loop)) + "', " + std::to_string(count) + "\\n\" ); }\n";
        sim_chain_append(g, ops, ops_last, sim_make_text_stmt(g, text.c_str(), 1));
    }
    // The error bit is or-ed in, which keeps other bits, and `break` works because the text is
    // placed directly in the loop's body.
    std::string guard = "if( " + std::string(name) + " >= " + counter_literal(limit) +
                        " ){ __bvnsim_error |= 1; break; }\n";
    sim_chain_append(g, ops, ops_last, sim_make_text_stmt(g, guard.c_str(), 1));
    int32_t inc = sim_datapath_holding(g, ops);

    int32_t body = cdfg_get_node(g, stat, CfgLoopStat_CFG);
    if (!body) {
        cdfg_set_node(g, stat, CfgLoopStat_CFG, inc);
        cdfg_set_prev(g, inc, stat);
        return;
    }
    int32_t last = cdx_chain_last(g, body);
    // An end statement has to stay last, so the counter goes in front of it.
    if (cdfg_kind(g, last) == CFG_STATE_END) {
        int32_t prev = cdfg_prev(g, last);
        // The end statement is the whole body here, so the body link of the part has to be changed
        // instead of a next link.
        if (prev == stat) {
            cdfg_set_node(g, stat, CfgLoopStat_CFG, inc);
        } else {
            cdfg_set_next(g, prev, inc);
        }
        cdfg_set_prev(g, inc, prev);
        cdfg_set_next(g, inc, last);
        cdfg_set_prev(g, last, inc);
    } else {
        cdfg_set_next(g, last, inc);
        cdfg_set_prev(g, inc, last);
    }
}

bool is_dummy_block(CdfgGraph *g, int32_t loop) {
    for (int32_t d = cdfg_get_node(g, loop, CfgLoopBegin_DIRECTIVE); d; d = cdfg_next(g, d)) {
        // Compares the first nine characters, so text that follows the word does not matter.
        const char *text = cdfg_get_string(g, d, DfgDirective_STR);
        if (text && !std::strncmp(text, "dummy_blk", 9)) return true;
    }
    return false;
}

void walk(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) != CFG_LOOP_BEGIN) {
            sim_statement_parts(
                g, s, false, [](int32_t) {}, [&](int32_t body) { walk(g, body); });
            continue;
        }
        // Skips the block with everything in it, so loops nested inside get no counter either.
        if (is_dummy_block(g, s)) continue;
        // The reset lands in front of s, behind the cursor of this loop, so it is not visited.
        add_counter(g, s);
        for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
            if (cdfg_kind(g, part) == CFG_LOOP_COND)
                for (int32_t e = cdfg_get_node(g, part, CfgLoopCond_CONDOPE); e; e = cdfg_next(g, e))
                    collect_chain(g, cdfg_get_node(g, e, DfgOpeman_OPE));
            else if (cdfg_kind(g, part) == CFG_LOOP_STAT)
                walk(g, cdfg_get_node(g, part, CfgLoopStat_CFG));
        }
    }
}

} // namespace

int sim_read_loop_counts(const char *path) {
    loop_counts.clear();
    TabReader r;
    // A file that cannot be opened is no error: the table stays empty and loops are treated as
    // profiled at 0.
    if (tabread_open(&r, path, TABREAD_LINE_LIMIT) != 0) return 0;
    int got;
    while ((got = tabread_next(&r)) > 0) {
        char *fields[3];
        int n = tabread_words(r.text, " ,\t", fields, 3);
        if (n == 0 || fields[0][0] == '#' || !std::strncmp(fields[0], "//", 2)) continue;
        // A line with a single field ends the table; the counts read so far are kept.
        if (n == 1) break;
        // The profiling run writes loop node ids and counts saturated at the
        // largest int.
        int32_t id, count;
        if (tabread_i32(&r, fields[0], "the loop id", 0, INT32_MAX, &id) != 0 ||
            tabread_i32(&r, fields[1], "the loop count", 0, INT32_MAX, &count) != 0) {
            got = -1;
            break;
        }
        loop_counts.insert(loop_counts.begin(), {id, count});
    }
    if (got < 0) {
        std::printf("selvik : Error : %s\n", r.message);
        // After a malformed line no counts are kept, so a partly read table is not used.
        loop_counts.clear();
    }
    tabread_close(&r);
    return got < 0 ? -1 : static_cast<int>(loop_counts.size());
}

// Needs a preceding sim_read_loop_counts. sim_add_loop_counters empties the table when it is done,
// and from then on the answer is 0.
int32_t sim_loop_count_of(int32_t loop) { return count_of(loop); }

int sim_add_loop_counters(CdfgGraph *g, InfoTable *info) {
    // A malformed table ends the pass before the graph is touched.
    if (sim_read_loop_counts("qel_work/loop.lst") < 0) return -1;
    sim_for_converted_functions(g, info, [&](int32_t f, const char *) {
        current_function = f;
        walk(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
    });
    current_function = 0;
    loop_counts.clear();
    return 0;
}

int sim_loop_cond_contains(int32_t decl) {
    if (!decl) return 0;
    for (int32_t d : cond_vars)
        if (d == decl) return 1;
    return 0;
}

int sim_is_loop_cond_var(int32_t decl) { return sim_loop_cond_contains(decl); }

void sim_loop_cond_vars_free() { cond_vars.clear(); }
