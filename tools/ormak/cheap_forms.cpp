// Cheaper forms of AlgorithmicC code that give the same bits.
//
// Loop counters that keep a plain int. An ac_int counter is wrapped to its
// width after every step (a pair of shifts the compiler cannot drop), while
// the counter of `for (k = 0; k < 8; k++)` provably stays inside that width:
// there an int gives the same values everywhere the counter is read, at the
// cost of nothing.
//
// A counter qualifies when every write is the start or the step of a for
// loop (a constant start, a step of one toward a constant bound), the loops
// over it are not nested in each other, the values they give fit the
// counter's ac_int type, and every read is an index, a comparison, the
// source of an assignment, a constant added or taken away whose result is
// one of those, or an operand of a sum, difference or product with an AC
// variable that is assigned as it stands to an AC variable. Any other read (a
// division, whose result type follows the divisor's width; a shift, which
// wraps to its operand's width; a call argument; a conversion member; an
// address) keeps the ac_int.
//
// Truncation toward zero in an assignment. The AC headers drop fraction bits
// of a signed value with a generic multi-word shift and a correction from the
// dropped bits (a dozen instructions or more per assignment). When the source
// fits a 64-bit integer, the integer division by the power of two does the
// same rounding in a few; the target's width is then kept by ac_int's wrap.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conversion.h"

namespace {

// The nodes of one function (what the head's chains and their subtrees
// hold), with the holder of each. Nodes the conversion left behind are no
// part of it, though some still point into the function's chains.
struct Links {
    std::vector<int> nodes;   // in the order they were reached
    std::map<int, int> owner; // child in a node-valued attribute -> its holder
    std::map<int, int> pred;  // next target -> the node before it
};

Links collect_links(AcConverter &ctx, int head) {
    CdfgAccess &c = ctx.cdfg;
    CdfgGraph *g = c.graph();
    Links links;
    std::set<int> seen = {head};
    std::vector<int> stack = {head};
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        links.nodes.push_back(n);
        // The head's own next is the function after it.
        if (int following = n != head ? c.next(n) : 0) {
            links.pred[following] = n;
            if (seen.insert(following).second) stack.push_back(following);
        }
        int kind = c.kind(n);
        // An assignment's target stands in front of its edge, reached only
        // backwards.
        if (int target = kind == DFG_EDGE_BLOCKING ? c.prev(n) : 0; target && c.next(target) == n) {
            links.pred[n] = target;
            if (seen.insert(target).second) stack.push_back(target);
        }
        for (int i = 1, count = cdfg_attr_count(g, n); i <= count; ++i) { // positions count from 1
            if (cdfg_attr_kind_at(g, n, i) != ATTR_NODE) continue;
            int attr = cdfg_attr_id_at(g, n, i);
            if (cdfg_kind_attr_is_link(kind, attr)) continue;
            if (int child = c.get_node(n, attr)) {
                links.owner[child] = n;
                if (seen.insert(child).second) stack.push_back(child);
            }
        }
    }
    return links;
}

// Climbs stop after this many steps: a malformed chain must not hang the run.
constexpr int kClimbLimit = 1 << 20;

int up(const Links &links, int node) {
    auto it = links.owner.find(node);
    if (it != links.owner.end()) return it->second;
    auto p = links.pred.find(node);
    return p != links.pred.end() ? p->second : 0;
}

bool transparent(AcConverter &ctx, int node) {
    int kind = ctx.cdfg.kind(node);
    return kind == DFG_EDGE_PRESEDENCE || kind == DFG_SPEC;
}

// The first node above that is no precedence edge and no cast.
int climb(AcConverter &ctx, const Links &links, int node) {
    int p = up(links, node);
    while (p && transparent(ctx, p)) p = up(links, p);
    return p;
}

// Down to an operand through precedence edges only: a cast in front of an
// operand changes its type, and may change its value.
int skip_down(AcConverter &ctx, int node) { return ctx.cdfg.skip_precedence(node); }

// The integer value of a constant operand: a literal, or a variable declared
// with a literal initialiser that nothing writes (the typed constants the
// conversion makes for comparisons).
bool constant_value(AcConverter &ctx, const std::set<int> &written, int node, long long &value) {
    CdfgAccess &c = ctx.cdfg;
    node = skip_down(ctx, node);
    if (c.kind(node) == DFG_INPUT_VAR && !c.get_node(node, DfgPort_STRSON) && !c.get_node(node, DfgPort_DIMNODE)) {
        int decl = c.get_node(node, DfgPort_DECL);
        if (!decl || written.count(decl)) return false;
        node = skip_down(ctx, c.get_node(decl, CfgDecl_INIT));
    }
    if (c.kind(node) != DFG_INPUT_CONST) return false;
    const char *text = c.get_string(node, DfgInputCnst_STRVALUE);
    if (!text) return false;
    char *end = nullptr;
    value = std::strtoll(text, &end, 0);
    return end != text && *end == '\0';
}

bool is_comparison(int op) { return op >= CALC_Les && op <= CALC_NotEq; }

bool refers_to(AcConverter &ctx, int node, const std::set<int> &decls) {
    int kind = ctx.cdfg.kind(node);
    return (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) && decls.count(ctx.cdfg.get_node(node, DfgPort_DECL));
}

// The width and integer bits of an AC type text (ac_fixed or ac_int).
bool ac_type_bits(const char *type, int &width, int &intBits) {
    char sign[8] = {0};
    if (!type) return false;
    if (std::sscanf(type, "ac_int<%d,%7[a-z]>", &width, sign) == 2) {
        intBits = width;
        return width >= 1;
    }
    return std::sscanf(type, "ac_fixed<%d,%d,%7[a-z]", &width, &intBits, sign) == 3 && width >= 1;
}

// The declaration whose type a reference reads: the converted one where the
// reference still names the declaration it replaced.
int typed_declaration(AcConverter &ctx, int ref) {
    int decl = ctx.cdfg.get_node(ref, DfgPort_DECL);
    auto it = ctx.convertedDecls.find(decl);
    return it != ctx.convertedDecls.end() ? it->second : decl;
}

int dimension_count(AcConverter &ctx, int ref) {
    int count = 0;
    for (int d = ctx.cdfg.get_node(ref, DfgPort_DIMNODE); d; d = ctx.cdfg.next(d))
        if (ctx.cdfg.kind(d) == DFG_DIMENSION) ++count;
    return count;
}

// The declared type text of a plain variable or a whole element of an array
// or through a pointer; null for members, addresses and part of an array.
const char *element_type_text(AcConverter &ctx, int ref) {
    CdfgAccess &c = ctx.cdfg;
    if ((c.kind(ref) != DFG_INPUT_VAR && c.kind(ref) != DFG_OUTPUT_VAR) || c.get_node(ref, DfgPort_STRSON) ||
        c.get_node(ref, DfgPort_STRPARENT) || c.get_int(ref, DfgPort_ADDRFLG) || c.get_int(ref, DfgPort_POINTERCNT))
        return nullptr;
    int decl = typed_declaration(ctx, ref);
    if (!decl || c.kind(decl) != CFG_DECLARE || c.get_int(decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) return nullptr;
    if (dimension_count(ctx, ref) != c.get_int(decl, CfgDecl_DIMCNT) + c.get_int(decl, CfgDecl_POINTERCNT))
        return nullptr;
    return c.get_string(decl, CfgDecl_TYPESTR);
}

// counter + v, counter - v or counter * v assigned straight to an AC
// variable, where v is a variable or element of an AC type. The AC operators
// give the exact sum or product whatever the widths, an int counter has no
// fraction bits as its ac_int has none, and the assignment quantises by the
// value alone: the target gets the same bits from an int counter. Only where
// the result with an int operand (32 bits) stays within 64 bits, the width
// the AC types handle in one machine word.
bool exact_into_assignment(AcConverter &ctx, const Links &links, const std::set<int> &decls, int op, int node) {
    CdfgAccess &c = ctx.cdfg;
    int kind = c.get_int(op, DfgOpe_TYPE);
    if (kind != CALC_Add && kind != CALC_Sub && kind != CALC_Mul) return false;
    int left = skip_down(ctx, c.get_node(op, DfgOpe_LEFT)), right = skip_down(ctx, c.get_node(op, DfgOpe_RIGHT));
    int other = left == node ? right : left;
    if (other == node || refers_to(ctx, other, decls)) return false;
    int width = 0, intBits = 0;
    if (!ac_type_bits(element_type_text(ctx, other), width, intBits)) return false;
    int wide = kind == CALC_Mul ? width + 32 : std::max(intBits + 1, 32) + 1 + std::max(width - intBits, 0);
    if (wide > 64) return false;
    // Up through precedence edges only: a cast converts by the operand's type.
    int p = up(links, op);
    while (p && c.kind(p) == DFG_EDGE_PRESEDENCE) p = up(links, p);
    if (!p || c.kind(p) != DFG_EDGE_BLOCKING || skip_down(ctx, c.next(p)) != op) return false;
    int target = c.prev(p);
    if (c.kind(target) != DFG_OUTPUT_VAR || c.next(target) != p) return false;
    return ac_type_bits(element_type_text(ctx, target), width, intBits);
}

// A read of the counter whose type does not matter to the value it gives.
bool plain_read(AcConverter &ctx, const Links &links, const std::set<int> &decls, const std::set<int> &written,
                int node, bool nested) {
    CdfgAccess &c = ctx.cdfg;
    int p = climb(ctx, links, node);
    if (!p) return false;
    if (c.kind(p) == DFG_DIMENSION || c.kind(p) == DFG_EDGE_BLOCKING) return true;
    if (c.kind(p) != DFG_OPERATION) return false;
    int op = c.get_int(p, DfgOpe_TYPE);
    if (is_comparison(op)) return true;
    int holder = up(links, node); // a cast in between converts by the counter's type
    while (holder && c.kind(holder) == DFG_EDGE_PRESEDENCE) holder = up(links, holder);
    if (!nested && holder == p && exact_into_assignment(ctx, links, decls, p, node)) return true;
    if (nested || (op != CALC_Add && op != CALC_Sub)) return false;
    int left = skip_down(ctx, c.get_node(p, DfgOpe_LEFT)), right = skip_down(ctx, c.get_node(p, DfgOpe_RIGHT));
    long long value = 0;
    if (!constant_value(ctx, written, left == node ? right : left, value)) return false;
    return plain_read(ctx, links, decls, written, p, true);
}

struct CounterLoop {
    int init = 0, step = 0; // the write of each
    long long start = 0;
    int direction = 0;
};

// The values a loop gives its counter, its exit value included; false when
// the bound does not hold the counter.
bool loop_range(AcConverter &ctx, const std::set<int> &decls, const std::set<int> &written, int begin,
                const CounterLoop &loop, long long &low, long long &high) {
    CdfgAccess &c = ctx.cdfg;
    int cond = 0;
    for (int part = c.get_node(begin, CfgLoopBegin_CFG); part; part = c.next(part))
        if (c.kind(part) == CFG_LOOP_COND) cond = part;
    int manager = cond ? c.get_node(cond, CfgLoopCond_CONDOPE) : 0;
    if (!manager || c.next(manager) || c.kind(manager) != DFG_MANAGE_OPERATION) return false;
    int operation = c.get_node(manager, DfgOpeman_OPE);
    if (c.kind(operation) != DFG_OPERATION) return false;
    int op = c.get_int(operation, DfgOpe_TYPE);
    int left = skip_down(ctx, c.get_node(operation, DfgOpe_LEFT));
    int right = skip_down(ctx, c.get_node(operation, DfgOpe_RIGHT));
    long long bound = 0;
    if (refers_to(ctx, right, decls) && !refers_to(ctx, left, decls)) {
        std::swap(left, right);
        op = op == CALC_Les ? CALC_Gre : op == CALC_Gre ? CALC_Les : op == CALC_LesEq ? CALC_GreEq
           : op == CALC_GreEq ? CALC_LesEq : op;
    }
    if (!refers_to(ctx, left, decls) || c.get_node(left, DfgPort_STRSON) || !constant_value(ctx, written, right, bound))
        return false;
    long long s = loop.start;
    if (loop.direction > 0) {
        if (op == CALC_Les) high = std::max(s, bound);
        else if (op == CALC_LesEq) high = std::max(s, bound + 1);
        else if (op == CALC_NotEq && s <= bound) high = bound;
        else return false;
        low = s;
    } else {
        if (op == CALC_Gre) low = std::min(s, bound);
        else if (op == CALC_GreEq) low = std::min(s, bound - 1);
        else if (op == CALC_NotEq && s >= bound) low = bound;
        else return false;
        high = s;
    }
    return true;
}

// The loop a write of the counter starts or steps; 0 for any other write.
int loop_of_write(AcConverter &ctx, const Links &links, const std::set<int> &decls, const std::set<int> &written,
                  int ref, std::map<int, CounterLoop> &loops) {
    CdfgAccess &c = ctx.cdfg;
    int edge = c.next(ref);
    if (c.kind(edge) != DFG_EDGE_BLOCKING) return 0;
    auto m = links.owner.find(edge);
    if (m == links.owner.end() || c.kind(m->second) != DFG_MANAGE_OPERATION) return 0;
    int part = up(links, m->second);
    bool init = c.kind(part) == CFG_LOOP_INIT, step = c.kind(part) == CFG_LOOP_STEP;
    if (!init && !step) return 0;
    int begin = part;
    for (int steps = 0; begin && c.kind(begin) != CFG_LOOP_BEGIN && steps < 8; ++steps) begin = up(links, begin);
    if (c.kind(begin) != CFG_LOOP_BEGIN) return 0;
    if (!begin || c.get_int(begin, CfgLoopBegin_LOOPTYPE) != LOOP_FOR) return 0;
    CounterLoop &loop = loops[begin];
    int source = skip_down(ctx, c.next(edge));
    if (init) {
        if (loop.init || !constant_value(ctx, written, source, loop.start)) return 0;
        loop.init = ref;
        return begin;
    }
    if (loop.step || c.kind(source) != DFG_OPERATION) return 0;
    int op = c.get_int(source, DfgOpe_TYPE);
    int left = skip_down(ctx, c.get_node(source, DfgOpe_LEFT));
    long long one = 0;
    if ((op != CALC_Add && op != CALC_Sub) || !refers_to(ctx, left, decls) || c.get_node(left, DfgPort_STRSON) ||
        c.get_node(left, DfgPort_DIMNODE) || !constant_value(ctx, written, c.get_node(source, DfgOpe_RIGHT), one) ||
        one != 1)
        return 0;
    loop.step = ref;
    loop.direction = op == CALC_Add ? 1 : -1;
    return begin;
}

// Whether a loop over the counter encloses this one: the holders above the
// loop, each reached from the head of the chain its statement stands in.
bool nested_in_another(const Links &links, int begin, const std::map<int, CounterLoop> &loops) {
    for (int p = begin, steps = 0; p && steps < kClimbLimit; ++steps) {
        auto o = links.owner.find(p);
        if (o == links.owner.end()) {
            auto q = links.pred.find(p);
            p = q != links.pred.end() ? q->second : 0;
            continue;
        }
        p = o->second;
        if (loops.count(p)) return true;
    }
    return false;
}

// The range an ac_int type text gives; false for any other type.
bool ac_int_range(const char *type, long long &low, long long &high) {
    int width = 0;
    char sign[8] = {0};
    if (!type || std::sscanf(type, "ac_int<%d,%7[a-z]>", &width, sign) != 2 || width < 1 || width > 31) return false;
    bool isSigned = std::string(sign) == "true";
    low = isSigned ? -(1LL << (width - 1)) : 0;
    high = isSigned ? (1LL << (width - 1)) - 1 : (1LL << width) - 1;
    return true;
}

bool qualifies(AcConverter &ctx, const Links &links, const std::vector<int> &refs, const std::set<int> &decls,
               const std::set<int> &written, long long typeLow, long long typeHigh) {
    CdfgAccess &c = ctx.cdfg;
    std::map<int, CounterLoop> loops;
    for (int ref : refs) {
        if (c.get_node(ref, DfgPort_STRSON) || c.get_node(ref, DfgPort_STRPARENT) || c.get_int(ref, DfgPort_ADDRFLG) ||
            c.get_int(ref, DfgPort_POINTERCNT) || c.get_node(ref, DfgPort_DIMNODE))
            return false;
        if (c.kind(ref) == DFG_OUTPUT_VAR) {
            if (!loop_of_write(ctx, links, decls, written, ref, loops)) return false;
        } else if (!plain_read(ctx, links, decls, written, ref, false)) {
            return false;
        }
    }
    if (loops.empty()) return false;
    for (const auto &[begin, loop] : loops) {
        long long low = 0, high = 0;
        if (!loop.init || !loop.step || nested_in_another(links, begin, loops) ||
            !loop_range(ctx, decls, written, begin, loop, low, high) || low < typeLow || high > typeHigh)
            return false;
    }
    return true;
}

} // namespace

namespace {

void plain_loop_counters(AcConverter &ctx, const Links &links, int head) {
    CdfgAccess &c = ctx.cdfg;
    std::map<int, int> sources; // converted declaration -> the declaration it replaced
    for (const auto &[source, made] : ctx.convertedDecls) sources[made] = source;
    std::vector<int> candidates;
    for (int d = c.get_node(head, CfgFunc_DECLARE); d; d = c.next(d)) {
        long long low = 0, high = 0;
        if (c.kind(d) == CFG_DECLARE && c.get_int(d, CfgDecl_CLASS) != CDFG_CLASS_STATIC &&
            c.get_int(d, CfgDecl_CLASS) != CDFG_CLASS_EXTERN && c.get_int(d, CfgDecl_POINTERCNT) == 0 &&
            c.get_int(d, CfgDecl_DIMCNT) == 0 && !c.get_node(d, CfgDecl_INIT) &&
            ac_int_range(c.get_string(d, CfgDecl_TYPESTR), low, high))
            candidates.push_back(d);
    }
    if (candidates.empty()) return;
    std::map<int, std::vector<int>> refs; // declaration -> its references
    std::set<int> written;
    for (int n : links.nodes) {
        if (c.kind(n) != DFG_INPUT_VAR && c.kind(n) != DFG_OUTPUT_VAR) continue;
        int decl = c.get_node(n, DfgPort_DECL);
        if (!decl) continue;
        refs[decl].push_back(n);
        if (c.kind(n) == DFG_OUTPUT_VAR) written.insert(decl);
    }
    for (int d : candidates) {
        std::set<int> decls = {d};
        if (auto s = sources.find(d); s != sources.end()) decls.insert(s->second);
        std::vector<int> all;
        for (int decl : decls) all.insert(all.end(), refs[decl].begin(), refs[decl].end());
        long long low = 0, high = 0;
        ac_int_range(c.get_string(d, CfgDecl_TYPESTR), low, high);
        if (qualifies(ctx, links, all, decls, written, low, high)) c.set_string(d, CfgDecl_TYPESTR, "int");
    }
}

struct AcFixedType {
    int width = 0, intBits = 0;
    bool isSigned = false;
    std::string quantization, overflow;
};

bool parse_ac_fixed(const char *text, AcFixedType &t) {
    char sign[8] = {0}, q[24] = {0}, o[24] = {0};
    if (!text) return false;
    int n = std::sscanf(text, "ac_fixed<%d,%d,%7[a-z],%23[A-Z_],%23[A-Z_]>", &t.width, &t.intBits, sign, q, o);
    if (n < 3 || t.width < 1) return false;
    t.isSigned = std::string(sign) == "true";
    t.quantization = n >= 4 ? q : "AC_TRN";
    t.overflow = n >= 5 ? o : "AC_WRAP";
    return true;
}

// The AC type of a plain variable or a whole element of an array or through
// a pointer; false for members, addresses, part of an array or no AC type.
bool element_type(AcConverter &ctx, int ref, AcFixedType &t) {
    return parse_ac_fixed(element_type_text(ctx, ref), t);
}

int new_text_node(AcConverter &ctx, int kind, int attr, const std::string &text) {
    int node = ctx.cdfg.create_node(kind);
    ctx.cdfg.set_string(node, attr, text.c_str());
    return node;
}

// target = source where the target truncates toward zero and wraps, and the
// source is a signed value of a known AC type (a variable or element, or the
// product of two) with more fraction bits that fits 64 bits: rewritten as
//   target = T().set_slc(0, ac_int<W,S>(bits of source / 2^dropped)).
void truncate_through_integer(AcConverter &ctx, int edge) {
    CdfgAccess &c = ctx.cdfg;
    int target = c.prev(edge);
    if (c.kind(target) != DFG_OUTPUT_VAR || c.next(target) != edge) return;
    AcFixedType to;
    if (!element_type(ctx, target, to) || to.quantization != "AC_TRN_ZERO" || to.overflow != "AC_WRAP") return;
    int source = skip_down(ctx, c.next(edge));
    AcFixedType from;
    int value = source; // the node that carries the bit-slice member
    bool product = false;
    if (c.kind(source) == DFG_OPERATION && c.get_int(source, DfgOpe_TYPE) == CALC_Mul) {
        AcFixedType a, b;
        int left = skip_down(ctx, c.get_node(source, DfgOpe_LEFT));
        int right = skip_down(ctx, c.get_node(source, DfgOpe_RIGHT));
        if (left == right || !element_type(ctx, left, a) || !element_type(ctx, right, b)) return;
        from.width = a.width + b.width;
        from.intBits = a.intBits + b.intBits;
        from.isSigned = a.isSigned || b.isSigned;
        product = true;
    } else if (!element_type(ctx, source, from)) {
        return;
    }
    int dropped = (from.width - from.intBits) - (to.width - to.intBits);
    bool narrow = from.width <= 32 && dropped <= 30;
    if (!from.isSigned || dropped <= 0 || from.width > 64 || dropped > 62) return;
    if (product) {
        int postfix = c.create_node(DFG_POSTFIX);
        c.set_node(postfix, DfgPostfix_EXP, c.new_precedence_edge(source));
        value = postfix;
    }
    char text[64];
    std::snprintf(text, sizeof text, "slc<%d>(0).%s", from.width, narrow ? "to_int()" : "to_int64()");
    if (!product) {
        acb_hang_member(ctx, source, text);
    } else {
        int member = new_text_node(ctx, DFG_INPUT_VAR, DfgPort_NAME, text);
        c.set_node(value, DfgPostfix_STRSON, member);
        c.set_node(member, DfgPort_STRPARENT, value);
    }
    std::snprintf(text, sizeof text, narrow ? "%lld" : "%lldLL", 1LL << dropped);
    int divisor = new_text_node(ctx, DFG_INPUT_CONST, DfgInputCnst_STRVALUE, text);
    int quotient = c.create_node(DFG_OPERATION);
    c.set_int(quotient, DfgOpe_TYPE, CALC_Div);
    c.set_child(quotient, DfgOpe_LEFT, c.new_precedence_edge(value));
    c.set_child(quotient, DfgOpe_RIGHT, c.new_precedence_edge(divisor));
    std::snprintf(text, sizeof text, "ac_int<%d,%s>", to.width, to.isSigned ? "true" : "false");
    int bits = c.new_call(text, {quotient});
    int setter = c.new_call("set_slc", {c.new_int_constant(0), bits});
    std::snprintf(text, sizeof text, "ac_fixed<%d,%d,%s,AC_TRN_ZERO,AC_WRAP>", to.width, to.intBits,
                  to.isSigned ? "true" : "false");
    int type = c.new_call(text, {});
    c.set_node(type, DfgFuncCall_STRSON, setter);
    c.link(edge, c.new_precedence_edge(type));
}

} // namespace

void acb_cheaper_forms(AcConverter &ctx, int head) {
    CdfgAccess &c = ctx.cdfg;
    Links links = collect_links(ctx, head);
    plain_loop_counters(ctx, links, head);
    for (int n : links.nodes)
        if (c.kind(n) == DFG_EDGE_BLOCKING) truncate_through_integer(ctx, n);

}
