// Accumulators that wrap once per loop instead of once per step.
//
// A sum of wrapping format (s, w, f) is kept modulo 2^w: every step
// `acc = fix_add(acc, ..., x, ...)` stores the low w bits of an exact sum.
// Wrapping at every step and wrapping once at the end give the same bits,
// because an exact sum or difference of integers only depends on its
// operands modulo 2^w for its own low w bits. So inside a loop whose only
// uses of the variable are such steps, each step may keep the low bits of
// the machine value instead (the result width becomes the value's width),
// and one fix_set behind the loop brings the variable back into its w bits
// before anything else reads it. A step that rounds (an operand finer than
// the variable) does depend on more than the low bits and is left alone, as
// is every loop the variable may leave by return or goto, and every
// variable something could read behind the loop's back (a global, a static,
// a volatile or one whose address is taken).
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "cdfg_edit.h"
#include "ostrin.h"

namespace {

bool is_port(int kind) { return kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR; }

bool is_assignment(int kind) { return kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING; }

// Everything one subtree holds: its variable references, its assignments,
// and whether control can leave it other than at its end.
struct Contents {
    std::vector<int> ports;
    std::vector<int> assignments;
    std::vector<int> loops;
    std::set<int> address_taken; // declarations read under an address operation
    bool jumps_out = false;
    std::set<int> seen;
};

class Walker {
public:
    explicit Walker(CdfgAccess &g) : g_(g) {}

    // The nodes the root owns, without the chain the root stands in.
    void owned_by(int root, Contents &c) {
        c.seen.insert(root);
        note(root, c, 0);
        attributes(root, c, 0);
    }

private:
    void chain(int first, Contents &c, int address) {
        for (int n = first; n && !c.seen.count(n); n = g_.next(n)) {
            if (!cdfg_node(g_.graph(), n)) return;
            c.seen.insert(n);
            note(n, c, address);
            // An assignment's target stands before it, not below it.
            if (is_assignment(g_.kind(n)))
                for (int t = g_.prev(n); t && !c.seen.count(t) && is_port(g_.kind(t)); t = g_.prev(t)) {
                    c.seen.insert(t);
                    note(t, c, address);
                    attributes(t, c, address);
                }
            attributes(n, c, address);
        }
    }

    void attributes(int n, Contents &c, int address) {
        CdfgNode *node = cdfg_node(g_.graph(), n);
        if (!node) return;
        int kind = node->kind;
        int inner = address + (kind == DFG_OPERATION && g_.get_int(n, DfgOpe_ADDRNUM) != 0 ? 1 : 0);
        std::vector<int> owned;
        for (CdfgAttr *a = node->attrs; a; a = a->next)
            if (a->kind == ATTR_NODE && a->value.i && !cdx_copy_is_link(kind, a->id)) owned.push_back(a->value.i);
        for (int child : owned) chain(child, c, inner);
    }

    void note(int n, Contents &c, int address) {
        int kind = g_.kind(n);
        if (is_port(kind) || cdx_is_input_port_kind(kind) || cdx_is_output_port_kind(kind)) {
            c.ports.push_back(n);
            int declaration = g_.get_node(n, DfgPort_DECL);
            if (address || g_.get_int(n, DfgPort_ADDRFLG) != 0 || g_.get_int(n, DfgPort_POINTERCNT) != 0)
                c.address_taken.insert(declaration);
        } else if (is_assignment(kind)) {
            c.assignments.push_back(n);
        } else if (kind == CFG_LOOP_BEGIN) {
            c.loops.push_back(n);
        } else if (kind == CFG_RETURN || kind == CFG_GOTO || kind == CFG_STATE_LABEL) {
            c.jumps_out = true;
        }
    }

    CdfgAccess &g_;
};

struct Step {
    int call = 0;
    int uses = 0; // references of the accumulator among the call's operands
    int width = 0, fraction = 0;
    bool is_signed = false;
    bool same_format(const Step &o) const {
        return width == o.width && fraction == o.fraction && is_signed == o.is_signed;
    }
};

class Accumulators {
public:
    // own: every node of the function (its declarations among them).
    Accumulators(AnsiConverter &context, const std::set<int> &address_taken, const std::set<int> &own)
        : context_(context), g_(context.cdfg), address_taken_(address_taken), own_(own) {}

    // done: (variable, loop) pairs whose steps an outer loop has widened.
    void loop(int begin, std::set<std::pair<int, int>> &done) {
        Contents c;
        Walker(g_).owned_by(begin, c);
        if (c.jumps_out) return;
        std::map<int, int> references;
        for (int port : c.ports) ++references[g_.get_node(port, DfgPort_DECL)];
        std::map<int, std::vector<Step>> steps;
        std::map<int, int> counted;
        for (int edge : c.assignments) {
            int target = g_.prev(edge);
            if (!is_port(g_.kind(target)) || g_.get_node(target, DfgPort_STRSON)) continue;
            int declaration = g_.get_node(target, DfgPort_DECL);
            Step step;
            if (!accumulating(declaration, g_.skip_precedence(g_.next(edge)), step) ||
                (!steps[declaration].empty() && !steps[declaration].front().same_format(step))) {
                counted[declaration] = -1; // any other assignment ends the candidacy
                continue;
            }
            if (counted[declaration] < 0) continue;
            counted[declaration] += 1 + step.uses;
            steps[declaration].push_back(step);
        }
        for (auto &[declaration, list] : steps) {
            if (done.count({declaration, begin}) || counted[declaration] != references[declaration]) continue;
            if (!candidate(declaration, c.seen)) continue;
            widen(begin, declaration, list);
            for (int inner : c.loops) done.insert({declaration, inner});
        }
    }

private:
    int value_bits() const { return context_.wide() ? 64 : 32; }

    int integer_argument(int call, int n, bool &ok) {
        int node = g_.call_argument(call, n);
        if (g_.kind(node) != DFG_INPUT_CONST) {
            ok = false;
            return 0;
        }
        return g_.get_int(node, DfgInputCnst_INTVALUE);
    }

    bool macro_argument(int call, int n, const char *name) {
        int node = g_.call_argument(call, n);
        const char *text = is_port(g_.kind(node)) ? g_.get_string(node, DfgPort_NAME) : nullptr;
        return text && std::strcmp(text, name) == 0;
    }

    // value is `fix_add/fix_sub(a, sA, wA, fA, b, sB, wB, fB, sR, wR, fR, __FIX_WRAP, rnd)`
    // reading the declaration as a or b, exact at the result's fraction.
    bool accumulating(int declaration, int value, Step &step) {
        if (g_.kind(value) != DFG_FUNC_CALL) return false;
        const char *name = g_.get_string(value, DfgFuncCall_NAME);
        if (!name || (std::strcmp(name, "fix_add") != 0 && std::strcmp(name, "fix_sub") != 0)) return false;
        if (!macro_argument(value, 12, "__FIX_WRAP")) return false;
        bool ok = true;
        int fa = integer_argument(value, 4, ok), fb = integer_argument(value, 8, ok);
        int wr = integer_argument(value, 10, ok), fr = integer_argument(value, 11, ok);
        if (!ok || fa > fr || fb > fr || wr < 1 || wr >= value_bits()) return false;
        step.call = value;
        step.width = wr;
        step.fraction = fr;
        step.is_signed = macro_argument(value, 9, "__FIX_SIGNED");
        for (int n : {1, 5}) {
            int operand = g_.call_argument(value, n);
            if (is_port(g_.kind(operand)) && g_.get_node(operand, DfgPort_DECL) == declaration) {
                if (g_.get_node(operand, DfgPort_STRSON)) return false;
                ++step.uses;
            }
        }
        return step.uses > 0;
    }

    // A scalar the function itself declares (no global: a callee or the
    // caller could read it) of the value type, declared outside the loop
    // (the statement behind the loop must see it).
    bool candidate(int declaration, const std::set<int> &inside) {
        if (!declaration || address_taken_.count(declaration)) return false;
        auto it = context_.replacements.find(declaration);
        int converted = it == context_.replacements.end() ? declaration : it->second;
        if (!own_.count(converted)) return false;
        for (int d : {declaration, converted}) {
            if (inside.count(d) || g_.kind(d) != CFG_DECLARE || g_.get_int(d, CfgDecl_DIMCNT) > 0 ||
                g_.get_int(d, CfgDecl_POINTERCNT) > 0 || g_.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_STATIC ||
                g_.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_EXTERN ||
                g_.get_int(d, CfgDecl_QUALITI) == CDFG_QUAL_VOLATILE)
                return false;
        }
        return g_.get_int(converted, CfgDecl_VALTYPE) == ansi_integer_type(context_);
    }

    void machine_width(int constant) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", value_bits());
        g_.set_string(constant, DfgInputCnst_STRVALUE, text);
        g_.set_int(constant, DfgInputCnst_INTVALUE, value_bits());
    }

    void widen(int begin, int declaration, const std::vector<Step> &list) {
        // Inside the loop the variable (as result and as operand) has the
        // value's whole width.
        int sample = 0;
        for (const Step &step : list) {
            machine_width(g_.call_argument(step.call, 10));
            for (int n : {1, 5}) {
                int operand = g_.call_argument(step.call, n);
                if (!is_port(g_.kind(operand)) || g_.get_node(operand, DfgPort_DECL) != declaration) continue;
                machine_width(g_.call_argument(step.call, n + 2));
                sample = operand;
            }
        }
        // Behind the loop: the variable back in its own width.
        FixedFormat own;
        own.kind = FIX_KIND_FIXED;
        own.isSigned = list.front().is_signed;
        own.fraction_bits = list.front().fraction;
        own.integer_bits = list.front().width - own.fraction_bits;
        own.overflow = FIX_OVERFLOW_WRAP;
        own.rounding = FIX_ROUND_TRUNCATE;
        FixedFormat machine = own;
        machine.integer_bits = value_bits() - machine.fraction_bits;
        int read = cdx_copy_port(g_.graph(), sample);
        int set = ansi_call_fix_set(context_, read, false, machine, own);
        int target = g_.new_variable_ref(declaration, true);
        g_.set_string_copy(target, DfgPort_NAME, g_.get_string(sample, DfgPort_NAME));
        int edge = g_.create_node(DFG_EDGE_BLOCKING);
        g_.link(target, edge);
        g_.link(edge, g_.new_precedence_edge(set));
        int statement = g_.new_datapath(target);
        int end = g_.next(begin);
        g_.insert_after(end && g_.kind(end) == CFG_LOOP_END ? end : begin, statement);
    }

    AnsiConverter &context_;
    CdfgAccess &g_;
    const std::set<int> &address_taken_;
    const std::set<int> &own_;
};

} // namespace

int ansi_widen_accumulators(AnsiConverter &context, int head) {
    CdfgAccess &g = context.cdfg;
    Contents all;
    Walker(g).owned_by(head, all);
    Accumulators accumulators(context, all.address_taken, all.seen);
    std::set<std::pair<int, int>> done;
    // Outer loops first: a variable widened there has its inner steps widened too.
    for (int loop : all.loops) accumulators.loop(loop, done);
    return 0;
}
