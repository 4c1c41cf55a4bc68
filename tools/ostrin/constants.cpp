// Constants as operands of converted code: fix_* calls take variables, so a
// literal becomes a variable of the converted function that holds it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages.h"
#include "ostrin.h"

namespace {

// A point or an exponent letter makes the text floating. In a hexadecimal literal e and E are
// digits, so it needs a point or a p: 1e3 and 0x1p4 count as floating, 0x1E does not. Null text
// counts as not floating.
bool is_floating_text(const char *text) {
    return text && (std::strpbrk(text, ".eEpP") != nullptr) && !(text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
                                                                   !std::strpbrk(text, ".pP"));
}

// Declares a machine integer initialised with the constant, ties it to the record in both
// directions and appends it to the function's declarations.
int make_constant_declaration(AnsiConverter &context, ProfileFunction *function, ProfileVariable *record,
                              int constant) {
    CdfgAccess &g = context.cdfg;
    int d = g.create_node(CFG_DECLARE);
    g.set_string(d, CfgDecl_NAME, record->name.c_str());
    g.set_int(d, CfgDecl_KIND, DECL_VAR);
    for (int attr : {CfgDecl_STATE, CfgDecl_SIGNED, CfgDecl_POINTERCNT, CfgDecl_QUALITI, CfgDecl_DIMCNT})
        g.set_int(d, attr, 0);
    g.set_int(d, CfgDecl_VALTYPE, ansi_integer_type(context));
    // The variable has an integer type, so a fixed-point record needs the constant quantized to
    // its format first. Other records keep the literal's own text and value.
    int value = record->format.kind == FIX_KIND_FIXED ? ansi_quantized_constant(context, constant, record->format)
                                                      : ansi_copy_constant(context, constant);
    g.set_child(d, CfgDecl_INIT, g.new_precedence_edge(value));
    g.set_user(d, record);
    // A literal has no earlier declaration of its own, so one node serves as both the original and
    // the converted one. The replacement entry below maps it to itself for the same reason.
    record->declaration = record->converted_declaration = d;
    context.declarations[d] = record;
    context.replacements[d] = d;
    // Once ansi_make_function_head has set the converted head, the declaration goes there; before
    // that it goes to the original function.
    int owner = function->converted_definition ? function->converted_definition : function->functionNode;
    g.append_child(owner, CfgFunc_DECLARE, d);
    ansi_attach_records(context, record, RecordSide::converted);
    return d;
}

} // namespace

// Carries over only the text and the integer value, so the copy can hang in an initialiser while
// the source stays in its expression.
int ansi_copy_constant(AnsiConverter &context, int constant) {
    CdfgAccess &g = context.cdfg;
    int c = g.create_node(DFG_INPUT_CONST);
    g.copy_string(c, constant, DfgInputCnst_STRVALUE);
    g.copy_int(c, constant, DfgInputCnst_INTVALUE);
    return c;
}

// Starts with a signed integer of the context's width. For floating text the integer and fraction
// bits together fill that same width.
int ansi_default_constant_format(AnsiConverter &context, int constant, FixedFormat &format) {
    format = FixedFormat();
    format.kind = FIX_KIND_INTEGER;
    format.isSigned = true;
    format.integer_bits = context.wide() ? 64 : 32;
    const char *text = context.cdfg.get_string(constant, DfgInputCnst_STRVALUE);
    if (is_floating_text(text)) {
        // An integer format would turn 0.5 into 0: a fraction-carrying
        // format of the full width with just enough integer bits instead.
        double v = std::fabs(std::strtod(text, nullptr));
        // One integer bit holds the sign and is enough below 1.0: at 32 bits, 0.5 gets 1 integer
        // and 31 fraction bits.
        int integer_bits = 1;
        // ilogb gives the position of the leading bit, and the 2 adds that bit itself and the
        // sign: 5.5 gives 2 + 2 = 4 integer bits, leaving 28 of 32 for the fraction. Infinity and
        // NaN keep the single bit.
        if (v >= 1.0 && std::isfinite(v)) integer_bits = std::ilogb(v) + 2;
        // Without this limit the fraction width would go negative: 1e12 asks for 39 + 2 = 41
        // integer bits and is held to 32 in the narrow mode.
        if (integer_bits > format.integer_bits) integer_bits = format.integer_bits;
        format.kind = FIX_KIND_FIXED;
        format.fraction_bits = format.integer_bits - integer_bits;
        format.integer_bits = integer_bits;
        format.rounding = FIX_ROUND_HALF_EVEN;
    }
    return 0;
}

// Returns a new reference to the variable that holds the constant. The variable is the one
// simConsts names, else the one cached for the same spelling, else a new one. The result is 0 when
// simConsts names a variable this function has no record for.
int ansi_constant_argument(AnsiConverter &context, ProfileFunction *function, int constant) {
    CdfgAccess &g = context.cdfg;
    ProfileVariable *record = nullptr;
    auto listed = context.simConsts.find(constant);
    const char *text = g.get_string(constant, DfgInputCnst_STRVALUE);
    // The key is the spelling, so two uses of 0.5 in a function share a variable while 1.0 and
    // 1.00 do not. A constant without text is keyed by its integer value.
    std::string key = text ? text : std::to_string(g.get_int(constant, DfgInputCnst_INTVALUE));
    if (listed != context.simConsts.end()) {
        auto it = function->variables.find(listed->second);
        if (it == function->variables.end()) return 0;
        record = it->second;
    } else if (auto cached = function->constant_map.find(key); cached != function->constant_map.end()) {
        record = static_cast<ProfileVariable *>(g.user(cached->second));
    } else {
        char name[40];
        std::snprintf(name, sizeof name, "__brivan_cnst_%06d_c_", function->constant_counter++);
        record = context.new_variable();
        record->file = function->file;
        record->function = function;
        record->name = name;
        ansi_default_constant_format(context, constant, record->format);
        // Printed once per function and spelling, because later uses find the cached variable.
        if (record->format.kind == FIX_KIND_FIXED) std::printf(msg::kUnlistedConstant, key.c_str());
        function->variables[name] = record;
        function->constant_map[key] = make_constant_declaration(context, function, record, constant);
    }
    // Only a record found through simConsts can still lack a declaration here; the other two paths
    // have already made one.
    if (!record->declaration) make_constant_declaration(context, function, record, constant);
    int ref = g.create_node(DFG_INPUT_VAR);
    g.set_string(ref, DfgPort_NAME, record->name.c_str());
    g.set_node(ref, DfgPort_DECL, record->converted_declaration ? record->converted_declaration : record->declaration);
    return ref;
}
