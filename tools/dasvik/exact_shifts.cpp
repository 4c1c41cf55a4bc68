// Rounding shifts that drop only zero bits. A local that only ever receives
// values with at least t low zero bits (a narrower format shifted up into a
// wider one, a mask, a product of such values, zero) loses nothing when it
// is shifted right by t or less: every rounding rule gives the plain
// arithmetic shift, and a mask to 2^t gives the value itself. The helper
// calls on such reads become the shift or the value, which saves the
// rounding correction the compiler cannot prove away through memory.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cdfg_edit.h"
#include "rewrite.h"

namespace {

constexpr int kNone = 0;   // nothing known
constexpr int kAll = 64;   // zero: every bit is known zero

int cap(int t) { return t > kAll ? kAll : t; }

// The low zero bits of a literal's value; kNone for what does not read as an integer.
int literal_zeros(CdfgGraph *g, int32_t c) {
    const char *text = cdfg_get_string(g, c, DfgInputCnst_STRVALUE);
    if (!text || !*text) return kNone;
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 0);
    if (end == text) return kNone;
    for (; *end; ++end)
        if (!std::strchr("uUlL", *end)) return kNone;
    if (v == 0) return kAll;
    int t = 0;
    for (unsigned long long u = (unsigned long long)v; (u & 1u) == 0; u >>= 1) ++t;
    return t;
}

// The rounding helpers of signed int: "_fixedInt" + Lsft or Mask + a rounding name.
bool int_helper(const char *name, const char *kind) {
    static const char prefix[] = "_fixedInt";
    size_t p = sizeof prefix - 1, k = std::strlen(kind);
    if (!name || std::strncmp(name, prefix, p) != 0 || std::strncmp(name + p, kind, k) != 0) return false;
    const char *mode = name + p + k;
    for (const char *m : {"Trn", "Rnd", "RndEven", "Ceiling", "Floor"})
        if (std::strcmp(mode, m) == 0) return true;
    return false;
}

struct Analysis {
    CdfgGraph *g;
    // The locals followed, with the low zero bits all their values have.
    std::unordered_map<int32_t, int> zeros;

    // A read of a followed local as a whole value: no address, cast,
    // dereference, member or partial index.
    int32_t plain_read(int32_t n) const {
        while (n && cdfg_kind(g, n) == DFG_EDGE_PRESEDENCE) n = cdfg_next(g, n);
        if (!n || cdfg_kind(g, n) != DFG_INPUT_VAR || cdfg_next(g, n)) return 0;
        int32_t d = cdfg_get_node(g, n, DfgPort_DECL);
        if (!zeros.count(d) || !whole_use(n, d)) return 0;
        return n;
    }

    bool whole_use(int32_t port, int32_t d) const {
        return cdfg_get_int(g, port, DfgPort_ADDRFLG) == 0 && cdfg_get_int(g, port, DfgPort_POINTERCNT) == 0 &&
               cdfg_get_int(g, port, DfgPort_CASTVAL) == 0 && cdfg_get_node(g, port, DfgPort_STRSON) == 0 &&
               cdfg_get_int(g, port, DfgPort_DIMCNT) == cdfg_get_int(g, d, CfgDecl_DIMCNT);
    }

    int32_t call_arg(int32_t call, int index) const {
        int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST);
        for (int i = 0; a && i < index; ++i) a = cdfg_next(g, a);
        return a && cdfg_kind(g, a) == DFG_PORT_INFO ? cdfg_get_node(g, a, DfgPortInfo_SIGNAL) : 0;
    }

    // The count of a helper call: its second argument as a decimal literal, or -1.
    int call_count(int32_t call) const {
        int32_t c = call_arg(call, 1);
        while (c && cdfg_kind(g, c) == DFG_EDGE_PRESEDENCE) c = cdfg_next(g, c);
        if (!c || cdfg_kind(g, c) != DFG_INPUT_CONST || cdfg_next(g, c)) return -1;
        return decimal(c);
    }

    int decimal(int32_t c) const {
        const char *text = cdfg_get_string(g, c, DfgInputCnst_STRVALUE);
        char *end = nullptr;
        long v = text ? std::strtol(text, &end, 10) : -1;
        return text && end != text && *end == 0 && v >= 0 && v < 64 ? (int)v : -1;
    }

    // The low zero bits every value of the expression chain at n has.
    int value_zeros(int32_t n) const {
        while (n && cdfg_kind(g, n) == DFG_EDGE_PRESEDENCE) n = cdfg_next(g, n);
        if (!n || cdfg_next(g, n)) return kNone;
        switch (cdfg_kind(g, n)) {
        case DFG_INPUT_CONST:
            return literal_zeros(g, n);
        case DFG_INPUT_VAR: {
            int32_t r = plain_read(n);
            return r ? zeros.at(cdfg_get_node(g, r, DfgPort_DECL)) : kNone;
        }
        case DFG_OPERATION: {
            int32_t l = cdfg_get_node(g, n, DfgOpe_LEFT), r = cdfg_get_node(g, n, DfgOpe_RIGHT);
            switch (cdfg_get_int(g, n, DfgOpe_TYPE)) {
            case CALC_Add:
            case CALC_Sub: {
                int a = value_zeros(l), b = value_zeros(r);
                return a < b ? a : b;
            }
            case CALC_Mul:
                return cap(value_zeros(l) + value_zeros(r));
            case CALC_LeftShift: {
                int32_t c = r;
                while (c && cdfg_kind(g, c) == DFG_EDGE_PRESEDENCE) c = cdfg_next(g, c);
                int s = c && cdfg_kind(g, c) == DFG_INPUT_CONST && !cdfg_next(g, c) ? decimal(c) : -1;
                if (s < 0 || s >= dsp_opt.wordBits) return kNone;
                return cap(value_zeros(l) + s);
            }
            default:
                return kNone;
            }
        }
        case DFG_FUNC_CALL: {
            // x rounded to a multiple of 2^n keeps n low zero bits, or more when x had them.
            if (!int_helper(cdfg_get_string(g, n, DfgFuncCall_NAME), "Mask")) return kNone;
            int count = call_count(n);
            if (count <= 0 || count >= dsp_opt.wordBits - 1) return kNone;
            int x = value_zeros(call_arg(n, 0));
            return x > count ? x : count;
        }
        default:
            return kNone;
        }
    }
};

bool followed_decl(CdfgGraph *g, int32_t d) {
    if (cdfg_kind(g, d) != CFG_DECLARE || cdfg_get_int(g, d, CfgDecl_KIND) != DECL_VAR) return false;
    if (cdfg_get_int(g, d, CfgDecl_VALTYPE) != DECL_VALTYPE_INT || cdfg_get_int(g, d, CfgDecl_SIGNED) == DECL_UNSIGNED)
        return false;
    int cls = cdfg_get_int(g, d, CfgDecl_CLASS);
    return cdfg_get_int(g, d, CfgDecl_POINTERCNT) == 0 && cdfg_get_node(g, d, CfgDecl_STRUCTNODE) == 0 &&
           (cls == 0 || cls == CDFG_CLASS_AUTO || cls == CDFG_CLASS_REGISTER);
}

// Whether the node hangs in a chain: the node before it, or its owner, links to it.
bool in_chain(CdfgGraph *g, int32_t n) {
    int32_t prev = cdfg_prev(g, n);
    if (!prev) return false;
    if (cdfg_next(g, prev) == n) return true;
    for (int32_t i = 0, count = cdfg_attr_count(g, prev); i < count; ++i)
        if (cdfg_attr_kind_at(g, prev, i) == ATTR_NODE && cdfg_get_node(g, prev, cdfg_attr_id_at(g, prev, i)) == n)
            return true;
    return false;
}

} // namespace

void dsp_exact_shifts(CdfgGraph *g) {
    Analysis a{g, {}};
    std::vector<int32_t> calls;
    std::vector<std::pair<int32_t, int32_t>> writes; // (local, the chain of a value it is given)
    // The locals declared at the head of a function: parameters, globals and
    // statics take values the function does not see.
    for (CdfgHolder *h = g->head; h; h = h->next)
        if (h->node && h->node->kind == CFG_FUNCTION)
            for (int32_t d = cdfg_get_node(g, h->node->id, CfgFunc_DECLARE); d; d = cdfg_next(g, d))
                if (followed_decl(g, d)) a.zeros[d] = kAll;
    if (a.zeros.empty()) return;
    for (auto &[d, t] : a.zeros) {
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        if (init) writes.push_back({d, init});
    }
    std::unordered_set<int32_t> lost;
    for (CdfgHolder *h = g->head; h; h = h->next) {
        if (!h->node) continue;
        int32_t n = h->node->id, kind = h->node->kind;
        if (kind == DFG_FUNC_CALL) calls.push_back(n);
        // Compound assignments, increments and decrements write what they name.
        if (kind == DFG_POSTFIX || (kind == DFG_OPERATION && cdfg_get_int(g, n, DfgOpe_TYPE) >= CALC_MulEqu))
            for (int32_t i = 0, count = cdfg_attr_count(g, n); i < count; ++i)
                if (cdfg_attr_kind_at(g, n, i) == ATTR_NODE)
                    for (int32_t m = cdfg_get_node(g, n, cdfg_attr_id_at(g, n, i)); m; m = cdfg_next(g, m))
                        if (cdx_is_input_port_kind(cdfg_kind(g, m)) || cdx_is_output_port_kind(cdfg_kind(g, m)))
                            lost.insert(cdfg_get_node(g, m, DfgPort_DECL));
        bool in = cdx_is_input_port_kind(kind), out = cdx_is_output_port_kind(kind);
        if (!in && !out) continue;
        int32_t d = cdfg_get_node(g, n, DfgPort_DECL);
        if (!a.zeros.count(d)) continue;
        // Any use that could reach the storage other than a whole read or a
        // plain assignment ends the following of the local.
        if (!a.whole_use(n, d) || kind != (in ? DFG_INPUT_VAR : DFG_OUTPUT_VAR)) {
            lost.insert(d);
            continue;
        }
        if (out) {
            int32_t edge = cdfg_next(g, n);
            if (!edge || cdfg_kind(g, edge) != DFG_EDGE_BLOCKING || cdfg_prev(g, edge) != n)
                lost.insert(d);
            else
                writes.push_back({d, cdfg_next(g, edge)});
        }
    }
    for (int32_t d : lost) a.zeros.erase(d);
    // Downward to the fixed point: a local keeps the least its assignments give.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto &[d, chain] : writes) {
            auto it = a.zeros.find(d);
            if (it == a.zeros.end()) continue;
            int t = a.value_zeros(chain);
            if (t < it->second) {
                it->second = t;
                changed = true;
            }
        }
    }
    for (int32_t call : calls) {
        const char *name = cdfg_get_string(g, call, DfgFuncCall_NAME);
        bool lsft = int_helper(name, "Lsft"), mask = int_helper(name, "Mask");
        if (!lsft && !mask) continue;
        int count = a.call_count(call);
        int32_t x = a.call_arg(call, 0);
        int32_t read = x ? a.plain_read(x) : 0;
        if (count <= 0 || count >= dsp_opt.wordBits - 1 || !read) continue;
        if (a.zeros.at(cdfg_get_node(g, read, DfgPort_DECL)) < count || !in_chain(g, call)) continue;
        cdfg_set_prev(g, x, 0);
        dsp_replace_in_chain(g, call, lsft ? dsp_make_rshift(g, x, count, 0) : x);
    }
}
