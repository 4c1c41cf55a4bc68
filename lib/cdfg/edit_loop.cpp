// Trip count of a simple counted loop: `for (v = c0; v OP c1; step)` where
// the step adds, subtracts, multiplies or divides by a constant.
#include <cstdint>
#include <cstring>
#include <limits>

#include "cdfg_edit.h"
#include "toolkit.h"

namespace {

// The edge kinds that stand for a plain assignment; the init, condition and step parsers all test
// for them here.
bool is_assignment_edge(int32_t kind) { return kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING; }

// Ports are matched by declaration, not by name, so cdx_loop_init must have filled info->loop_var
// before this is asked. A zero node is no loop variable.
bool is_loop_var(CdfgGraph *g, const LoopTripInfo *info, int32_t node) {
    return node && cdx_is_port_kind(cdfg_kind(g, node)) && cdfg_get_node(g, node, DfgPort_DECL) == info->loop_var;
}

bool is_const(CdfgGraph *g, int32_t node) { return node && cdfg_kind(g, node) == DFG_INPUT_CONST; }

int32_t const_value(CdfgGraph *g, int32_t node) { return cdfg_get_int(g, node, DfgInputCnst_INTVALUE); }

// The second word of a directive text (words separated by blanks, tabs or
// colons), or null.
const char *second_word(const char *text, size_t *length) {
    // The result points into the text itself and is not terminated at the word's end: the caller
    // must use *length, which is set only when a word is found. "a: 12 b" gives "12 b" with length
    // 2.
    const char *separators = " \t:";
    const char *p = text + std::strspn(text, separators);
    p += std::strcspn(p, separators);
    p += std::strspn(p, separators);
    if (!*p) return nullptr;
    *length = std::strcspn(p, separators);
    return p;
}

// Swaps the sides of a comparison, so 10 > v becomes v < 10. The default stands for CALC_GreEq and
// relies on cdx_loop_cond having refused operators outside the range.
int32_t mirrored(int32_t compare) {
    switch (compare) {
    case CALC_Les: return CALC_Gre;
    case CALC_Gre: return CALC_Les;
    case CALC_LesEq: return CALC_GreEq;
    default: return CALC_LesEq;
    }
}

// Number of values v, v+step, ... that satisfy v < bound (or v <= bound),
// in 64-bit arithmetic so no intermediate can overflow.
int64_t arithmetic_count(int64_t distance, int64_t step, bool inclusive) {
    // Needs distance >= 0 and step > 0. From 0 by 2, v <= 8 gives 8 / 2 + 1 = 5 and v < 9 gives (9
    // + 1) / 2 = 5, both for 0, 2, 4, 6, 8.
    return inclusive ? distance / step + 1 : (distance + step - 1) / step;
}

} // namespace

void cdx_loop_info_reset(LoopTripInfo *info) {
    std::memset(info, 0, sizeof *info);
    // Zero is a real count (a loop that never enters), so -1 marks an unknown one.
    info->trip_count = -1;
}

// Side 1 asks for something that can be written; any other side asks for something that can be
// read, which includes constants and strings.
int cdx_is_operand(CdfgGraph *g, int32_t node, int side) {
    if (!node) return 0;
    int32_t kind = cdfg_kind(g, node);
    if (side == 1) return cdx_is_output_port_kind(kind);
    return cdx_is_input_port_kind(kind) || kind == DFG_INPUT_CONST || kind == DFG_INPUT_STRING;
}

// Gives 0 unless the list holds exactly one operation, so a step such as v++, w++ is refused
// rather than half understood.
int32_t cdx_single_operation(CdfgGraph *g, int32_t list) {
    if (!list || cdfg_kind(g, list) != DFG_MANAGE_OPERATION || cdfg_next(g, list) != 0) return 0;
    return cdfg_get_node(g, list, DfgOpeman_OPE);
}

// The operand is the edge's next link. A node that is no precedence edge gives 0, not the node
// itself, so callers need no separate kind check.
int32_t cdx_unwrap_precedence(CdfgGraph *g, int32_t node) {
    return node && cdfg_kind(g, node) == DFG_EDGE_PRESEDENCE ? cdfg_next(g, node) : 0;
}

// Expects the part fields zeroed by cdx_loop_info_reset, since a field left at 0 is how a lacking
// part is noticed. The body is required too, though the count is worked out without looking into
// it.
int cdx_loop_parts(CdfgGraph *g, LoopTripInfo *info) {
    for (int32_t part = cdfg_get_node(g, info->loop, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
        switch (cdfg_kind(g, part)) {
        case CFG_LOOP_INIT: info->init_part = part; break;
        case CFG_LOOP_COND: info->cond_part = part; break;
        case CFG_LOOP_STEP: info->step_part = part; break;
        case CFG_LOOP_STAT: info->body_part = part; break;
        default: break;
        }
    }
    return info->init_part && info->cond_part && info->step_part && info->body_part ? 0 : -1;
}

int cdx_loop_init(CdfgGraph *g, LoopTripInfo *info) {
    int32_t edge = cdx_single_operation(g, cdfg_get_node(g, info->init_part, CfgLoopInit_OPELIST));
    if (!edge || !is_assignment_edge(cdfg_kind(g, edge))) return -1;
    // The assigned port sits at the head of the chain that leads to the edge, while the assigned
    // value follows the edge.
    int32_t target = cdx_chain_head(g, edge);
    if (!cdx_is_operand(g, target, 1) || cdfg_kind(g, target) == DFG_OUTPUT_MEM) return -1;
    int32_t value = cdx_unwrap_precedence(g, cdfg_next(g, edge));
    if (!is_const(g, value)) return -1;
    info->start = const_value(g, value);
    info->loop_var = cdfg_get_node(g, target, DfgPort_DECL);
    return 0;
}

int cdx_loop_cond(CdfgGraph *g, LoopTripInfo *info) {
    int32_t op = cdx_single_operation(g, cdfg_get_node(g, info->cond_part, CfgLoopCond_CONDOPE));
    // The comparison may hang behind an assignment edge; step over it to reach the operation.
    if (op && is_assignment_edge(cdfg_kind(g, op))) op = cdfg_next(g, op);
    if (!op || cdfg_kind(g, op) != DFG_OPERATION) return -1;
    int32_t compare = cdfg_get_int(g, op, DfgOpe_TYPE);
    // A range test, so it depends on the four ordering operators lying between CALC_Les and
    // CALC_GreEq in the enum.
    if (compare < CALC_Les || compare > CALC_GreEq) return -1;
    int32_t left = cdx_unwrap_precedence(g, cdfg_get_node(g, op, DfgOpe_LEFT));
    int32_t right = cdx_unwrap_precedence(g, cdfg_get_node(g, op, DfgOpe_RIGHT));
    if (!cdx_is_operand(g, left, 0) || !cdx_is_operand(g, right, 0)) return -1;
    // Exactly one side must be constant: two constants involve no loop variable, and none gives no
    // known bound.
    if (is_const(g, left) == is_const(g, right)) return -1;
    if (is_const(g, left)) {
        if (!is_loop_var(g, info, right)) return -1;
        // Stored as if the variable stood on the left, so count_trips needs to handle one
        // orientation only.
        info->compare = mirrored(compare);
        info->bound = const_value(g, left);
    } else {
        if (!is_loop_var(g, info, left)) return -1;
        info->compare = compare;
        info->bound = const_value(g, right);
    }
    return 0;
}

int cdx_loop_step(CdfgGraph *g, LoopTripInfo *info) {
    int32_t op = cdx_single_operation(g, cdfg_get_node(g, info->step_part, CfgLoopStep_OPELIST));
    if (!op) return -1;
    // Two shapes are accepted: an operation that changes the variable itself (v++, v += c) and,
    // further down, an assignment v = v OP c. Both end as one of four operators plus a constant.
    if (cdfg_kind(g, op) == DFG_OPERATION) {
        int32_t type = cdfg_get_int(g, op, DfgOpe_TYPE);
        int32_t left = cdx_unwrap_precedence(g, cdfg_get_node(g, op, DfgOpe_LEFT));
        if (!is_loop_var(g, info, left)) return -1;
        switch (type) {
        // Prefix and postfix forms count alike, as the value of the step expression is not used.
        case CALC_PInc:
        case CALC_IncP:
            info->step_value = 1;
            info->step_op = CALC_Add;
            return 0;
        case CALC_PDec:
        case CALC_DeclP:
            info->step_value = 1;
            info->step_op = CALC_Sub;
            return 0;
        case CALC_MulEqu: info->step_op = CALC_Mul; break;
        case CALC_DivEqu: info->step_op = CALC_Div; break;
        case CALC_AddEqu: info->step_op = CALC_Add; break;
        case CALC_SubEqu: info->step_op = CALC_Sub; break;
        default: return -1;
        }
        int32_t right = cdx_unwrap_precedence(g, cdfg_get_node(g, op, DfgOpe_RIGHT));
        if (!is_const(g, right)) return -1;
        info->step_value = const_value(g, right);
        return 0;
    }
    // The target must be the variable the init part set; stepping another one says nothing about
    // this loop's end.
    if (!is_assignment_edge(cdfg_kind(g, op)) || !is_loop_var(g, info, cdx_chain_head(g, op))) return -1;
    int32_t value = cdfg_next(g, op);
    if (!value || cdfg_kind(g, value) != DFG_OPERATION) return -1;
    int32_t type = cdfg_get_int(g, value, DfgOpe_TYPE);
    if (type != CALC_Mul && type != CALC_Div && type != CALC_Add && type != CALC_Sub) return -1;
    int32_t left = cdx_unwrap_precedence(g, cdfg_get_node(g, value, DfgOpe_LEFT));
    int32_t right = cdx_unwrap_precedence(g, cdfg_get_node(g, value, DfgOpe_RIGHT));
    int32_t constant;
    if (is_loop_var(g, info, left) && is_const(g, right)) {
        constant = right;
    } else if (is_const(g, left) && is_loop_var(g, info, right) && (type == CALC_Add || type == CALC_Mul)) {
        // Only the commutative steps may name the constant first: v = 10 - v
        // does not count down by 10.
        constant = left;
    } else {
        return -1;
    }
    info->step_value = const_value(g, constant);
    info->step_op = type;
    return 0;
}

namespace {

// The count of a recognised loop, or -1 when the loop's shape gives none
// (it would not end, or does not start inside its bound).
int64_t count_trips(const LoopTripInfo *info) {
    // Widened before subtracting: the distance between two 32-bit values can reach 4294967295.
    int64_t start = info->start, bound = info->bound, step = info->step_value;
    bool up = info->compare == CALC_Les || info->compare == CALC_LesEq;
    bool inclusive = info->compare == CALC_LesEq || info->compare == CALC_GreEq;
    switch (info->step_op) {
    case CALC_Add:
        // Start equal to bound passes and gives 0 trips for < and 1 for <=. A step of 0 or less
        // would never reach an upper bound by adding.
        if (!up || start > bound || step <= 0) return -1;
        return arithmetic_count(bound - start, step, inclusive);
    case CALC_Sub:
        if (up || start < bound || step <= 0) return -1;
        return arithmetic_count(start - bound, step, inclusive);
    case CALC_Mul: {
        // From 0 a product stays 0, and a factor of 1 never moves. Start 1, factor 3, v < 100
        // visits 1, 3, 9, 27, 81: 5 trips.
        if (!up || start > bound || start <= 0 || step <= 1) return -1;
        int64_t n = 0;
        // At most 31 rounds: the value at least doubles and stays below 2^31.
        for (int64_t v = start; inclusive ? v <= bound : v < bound; v *= step) ++n;
        return n;
    }
    case CALC_Div: {
        if (up || start < bound || start <= 0 || step <= 1) return -1;
        // The value sinks to 0 and stays there: a bound below 0 (or 0 with
        // >=) is never passed.
        if (inclusive ? bound <= 0 : bound < 0) return -1;
        int64_t n = 0;
        // Integer division as in the loop itself: start 100, divisor 10, v > 0 visits 100, 10, 1
        // and stops at 0, so 3 trips.
        for (int64_t v = start; inclusive ? v >= bound : v > bound; v /= step) ++n;
        return n;
    }
    default: return -1;
    }
}

} // namespace

// Returns 0 with trip_count set, or -1 with trip_count still -1. The directive fields are filled
// either way, so a caller can use them when the count is unknown.
int cdx_loop_trip_count(CdfgGraph *g, int32_t loop, LoopTripInfo *info) {
    cdx_loop_info_reset(info);
    info->loop = loop;
    int32_t directives = cdfg_get_node(g, loop, CfgLoopBegin_DIRECTIVE);
    const char *text = nullptr;
    // Directive 29 takes precedence; 30 is looked for only when 29 is absent.
    if (cdx_find_directive(g, directives, 29, &text)) {
        info->directive_mode = 1;
        size_t length = 0;
        if (const char *word = text ? second_word(text, &length) : nullptr) {
            char buffer[32] = {};
            // Copies at most 31 bytes into the zeroed buffer, which keeps the text terminated for
            // tk_parse_int.
            std::memcpy(buffer, word, length < sizeof buffer - 1 ? length : sizeof buffer - 1);
            info->directive_count = tk_parse_int(buffer);
        }
    } else if (cdx_find_directive(g, directives, 30, nullptr)) {
        info->directive_mode = 2;
    }
    // The order matters: the parts must be found first, and the init must name the loop variable
    // before the condition and step are matched against it.
    if (cdx_loop_parts(g, info) != 0 || cdx_loop_init(g, info) != 0 || cdx_loop_cond(g, info) != 0 ||
        cdx_loop_step(g, info) != 0)
        return -1;
    int64_t count = count_trips(info);
    // The 64-bit count may exceed the 32-bit field: stepping by 1 over the whole int32_t range
    // with <= gives 4294967296.
    if (count < 0 || count > std::numeric_limits<int32_t>::max()) return -1;
    info->trip_count = static_cast<int32_t>(count);
    return 0;
}
