// Calls of the C math library in converted code become calls of the integer
// software implementations qel_<f>_sw, with the fraction of every argument
// and of the result passed along; the implementations that were called are
// assembled into qel_math_sw.h from the simulation's definition files and
// the installed templates.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "calls.h"
#include "rewrite.h"
#include "text_file.h"

namespace {

// The last field is the used mark: dsp_convert_math_call sets it, and dsp_make_math_header emits a
// section for each marked row in table order. Keep cos ahead of sin and acos ahead of asin, so
// that the section a table-driven sin or asin pulls in comes before its own.
MathTableRow math_table[] = {
    {"fabs", "qel_fabs_sw", 0},   {"pow", "qel_pow_sw", 0},     {"ldexp", "qel_ldexp_sw", 0},
    {"modf", "qel_modf_sw", 0},   {"frexp", "qel_frexp_sw", 0}, {"fmod", "qel_fmod_sw", 0},
    {"sqrt", "qel_sqrt_sw", 0},   {"exp", "qel_exp_sw", 0},     {"log10", "qel_log10_sw", 0},
    {"log", "qel_log_sw", 0},     {"cos", "qel_cos_sw", 0},     {"sin", "qel_sin_sw", 0},
    {"tan", "qel_tan_sw", 0},     {"acos", "qel_acos_sw", 0},   {"asin", "qel_asin_sw", 0},
    {"atan", "qel_atan_sw", 0},   {"atan2", "qel_atan2_sw", 0}, {"sinh", "qel_sinh_sw", 0},
    {"cosh", "qel_cosh_sw", 0},   {"tanh", "qel_tanh_sw", 0},   {"floor", "qel_floor_sw", 0},
    {"ceil", "qel_ceil_sw", 0},
};

// Both globals are set by dsp_convert_math_call before the arguments are rewritten, because
// make_long_temp reads them to place its declaration and its copy-back operation.
int32_t math_function = 0;  // the function that holds the call being rewritten
int32_t math_operation = 0; // the operation that holds it

bool is(const char *a, const char *b) { return a && b && !std::strcmp(a, b); }

int32_t const_arg(CdfgGraph *g, int value, int32_t position) {
    return dsp_make_arg(g, cdx_create_const(g, nullptr, value, 3, 32, position, 1), position);
}

// Puts the chain behind `after` in front of what followed it.
void insert_after(CdfgGraph *g, int32_t after, int32_t node) {
    // The old successor has to be read before the next link is overwritten, or the tail of the
    // list would be lost. The node may itself head a chain, so the tail is hung on its last
    // member.
    int32_t rest = cdfg_next(g, after);
    dsp_set_next(g, after, node);
    dsp_set_next(g, cdx_chain_last(g, node), rest);
}

void set_signal(CdfgGraph *g, int32_t arg, int32_t value) { dsp_set_child(g, arg, DfgPortInfo_SIGNAL, value); }

// The long long temporary that receives the integer result of modf or frexp
// above -max 32, copied back into the variable after the call.
void make_long_temp(CdfgGraph *g, int32_t arg, int32_t decl) {
    const char *base = cdfg_get_string(g, decl, CfgDecl_NAME);
    char *unique = dsp_unique_name("__mTmp_", base ? base : "");
    std::string name = unique;
    // The name now lives in the std::string, so the allocated buffer can go.
    std::free(unique);
    int32_t t = cdx_copy_declaration(g, decl, name.c_str());
    cdfg_set_int(g, t, CfgDecl_VALTYPE, DECL_VALTYPE_LONGLONG);
    // The copied declaration may be a pointer or an array; clearing pointer count and dimensions
    // leaves one scalar long long whose address the call can take.
    cdfg_set_int(g, t, CfgDecl_POINTERCNT, 0);
    cdfg_set_int(g, t, CfgDecl_DIMCNT, 0);
    cdfg_set_node(g, t, CfgDecl_DIMNODE, 0);
    dsp_add_function_decl(g, math_function, t);

    // The original operand is kept before the argument is redirected to the temporary: it is the
    // pattern for the new nodes and the source of the assignment target below.
    int32_t former = cdfg_get_node(g, arg, DfgPortInfo_SIGNAL);
    int32_t address = cdx_create_node_like(g, DFG_INPUT_VAR, former);
    cdfg_set_string(g, address, DfgPort_NAME, name.c_str());
    cdfg_set_node(g, address, DfgPort_DECL, t);
    cdfg_set_int(g, address, DfgPort_ADDRFLG, 1);
    set_signal(g, arg, address);

    // The variable = the temporary, as a value: &x becomes x and p becomes *p.
    int32_t target = cdx_copy_operand(g, cdx_chain_last(g, former));
    // The copy was read as an input of the call; as the left side of an assignment its members
    // have to be outputs.
    cdx_rekind_members(g, target, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
    int32_t last = dsp_last_member(g, target);
    if (cdfg_get_int(g, last, DfgPort_ADDRFLG)) cdfg_set_int(g, last, DfgPort_ADDRFLG, 0);
    else cdfg_set_int(g, last, DfgPort_POINTERCNT, cdfg_get_int(g, last, DfgPort_POINTERCNT) + 1);
    int32_t source = cdx_create_node_like(g, DFG_INPUT_VAR, former);
    cdfg_set_string(g, source, DfgPort_NAME, name.c_str());
    cdfg_set_node(g, source, DfgPort_DECL, t);
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, former);
    dsp_set_next(g, target, edge);
    dsp_set_next(g, edge, source);
    int32_t op = cdx_wrap_operation(g, target, former);
    dsp_mark_generated(g, op);
    // The copy-back is linked behind the operation that holds the call, since the temporary has
    // its value only once the call has run.
    dsp_set_next(g, cdx_chain_last(g, math_operation), op);
}

// The argument rewrite of one call.
void convert_math_args(CdfgGraph *g, MathTableRow *row, int32_t call, int32_t target) {
    // Builds the new argument list: each variable or constant is followed by its fraction, and the
    // fraction of the result comes last. So pow(x, y) becomes qel_pow_sw(x, Fx, y, Fy, R). With
    // sqrtMode on, sqrt also passes integer bits, ahead of the fraction: (x, I, F, R).
    cdfg_set_string(g, call, DfgFuncCall_NAME, row->replacement);
    const bool sqrt_rule = dsp_opt.sqrtMode != 0 && is(row->name, "sqrt");
    const bool pointer_function = is(row->name, "modf") || is(row->name, "frexp");
    const int W = dsp_opt.wordBits;
    int counted = 0, lastF = 0, lastI = 0;
    int32_t last_arg = 0;
    for (int32_t arg = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); arg; arg = cdfg_next(g, arg)) {
        int32_t operand = cdx_chain_last(g, cdfg_get_node(g, arg, DfgPortInfo_SIGNAL));
        int32_t kind = cdfg_kind(g, operand);
        int F = 0, I = 0;
        bool counts = false;
        if (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) {
            counts = true;
            int32_t decl = cdfg_get_node(g, dsp_last_member(g, operand), DfgPort_DECL);
            DspVarRecord *r = decl ? dsp_decl_record(g, decl) : nullptr;
            if (r) {
                I = r->intBits;
                if (r->widthMode != 0) {
                    OperandFormat f{};
                    dsp_format_of_operand(g, operand, &f);
                    // The flag asks for the long form once the value outgrows the word: 20 integer
                    // and 16 fraction bits make 36, which exceeds a wordBits of 32.
                    int lng = r->intBits + r->fracBits > W ? 1 : 0;
                    // A shift form holds an integer: read its value first.
                    set_signal(g, arg, r->widthMode == 3 ? dsp_to_fixed_value(g, operand, &f, lng)
                                                         : dsp_shift_form_to_plain(g, operand, &f, lng));
                    F = r->fracBits;
                } else if (sqrt_rule) {
                    // Under the sqrt rule the argument is passed at its own precision. With
                    // fracBits 12 and ownFracBits 8 the operand is shifted right by 4 and F is 8,
                    // so value and fraction still agree.
                    F = r->ownFracBits;
                    if (r->fracBits != r->ownFracBits)
                        set_signal(g, arg, dsp_make_rshift(g, operand, r->fracBits - r->ownFracBits, 0));
                } else {
                    F = r->fracBits;
                }
                int type = cdfg_get_int(g, decl, CfgDecl_VALTYPE);
                // A count of 1 means one argument has already received its fraction, so this is
                // the second one, the pointer through which modf and frexp return a result.
                if (pointer_function && counted == 1 && dsp_opt.maxBits > 32 && type >= 2 && type <= 5)
                    make_long_temp(g, arg, decl);
            }
        } else if (kind == DFG_INPUT_CONST) {
            counts = true;
            OperandFormat c{};
            dsp_format_of_constant(g, operand, &c);
            if (c.fixed) {
                F = sqrt_rule ? c.ownFracBits : c.fracBits;
                // The constant is scaled to the same F that is passed behind it; the two must stay
                // equal. A constant that is not fixed keeps its value and passes F = 0.
                dsp_scale_constant(g, operand, F, c.ownFracBits, c.roundMode);
                I = c.intBits;
            }
        }
        // Marks the insertion point and moves along with every constant added, which gives the
        // order argument, integer bits, fraction.
        int32_t after = arg;
        if (sqrt_rule) {
            int32_t ib = const_arg(g, I, arg);
            insert_after(g, after, ib);
            after = ib;
        }
        if (counts) {
            int32_t fb = const_arg(g, F, arg);
            insert_after(g, after, fb);
            after = fb;
            ++counted;
        }
        lastF = F;
        lastI = I;
        last_arg = arg;
        // Continues from the last inserted constant; otherwise the loop would take the added
        // constants for arguments of the original call and extend them too.
        arg = after;
    }
    (void)last_arg;
    // sqrt has a single argument, so the last formats are those of its operand: 20 integer plus 16
    // fraction bits give 36 and select the long function. Only the called name changes; the header
    // still looks up the row's replacement.
    if (dsp_opt.sqrtMode == 1 && is(row->name, "sqrt") && dsp_opt.maxBits > 32 && lastF + lastI > 32)
        cdfg_set_string(g, call, DfgFuncCall_NAME, "qel_sqrt_sw_long");
    // R stays 0 if there is no target, or if it is no variable or has no record. It is passed even
    // then, so the argument count does not depend on the target.
    int R = 0;
    if (target && (cdfg_kind(g, target) == DFG_INPUT_VAR || cdfg_kind(g, target) == DFG_OUTPUT_VAR)) {
        int32_t decl = cdfg_get_node(g, dsp_last_member(g, target), DfgPort_DECL);
        // A plain target gets the result at its own precision, rounded there
        // as the simulation rounds it; the assignment shifts it up to the
        // stored width.
        if (DspVarRecord *r = decl ? dsp_decl_record(g, decl) : nullptr) R = r->widthMode ? r->fracBits : r->ownFracBits;
    }
    dsp_append_arg(g, call, const_arg(g, R, call));
}

// Compares whole names and returns null for an unknown one. The lookups of "cos" and "acos" in
// dsp_convert_math_call use the result unchecked, so those rows must stay in the table.
MathTableRow *row_named(const char *name) {
    for (MathTableRow &r : math_table)
        if (is(r.name, name)) return &r;
    return nullptr;
}

bool any_used() {
    for (const MathTableRow &r : math_table)
        if (r.used) return true;
    return false;
}

void raise_mul_flags() {
    DspHeaderFlags &h = dsp_header_flags;
    const bool wide = dsp_opt.maxBits > 32;
    // Mode 0 takes precedence over maxtDword. A mode other than 0 and 2 raises nothing unless
    // maxtDword is set. Flags are only ever raised here, so calling this for several rows is
    // harmless.
    if (dsp_opt.mulMode == 0) {
        h.mul_func = 1;
        if (wide) h.mul_func_longlong = 1;
    } else if (dsp_opt.mulMode == 2 || dsp_opt.maxtDword) {
        h.dword_mul = h.mul_dword = 1;
        if (wide) h.dword_mul_longlong = 1;
    }
}

void raise_div_flags() {
    if (!dsp_opt.divFunc) return;
    dsp_header_flags.div_func = 1;
    if (dsp_opt.maxBits > 32) dsp_header_flags.div_func_longlong = 1;
}

// The template of one row under the switches ("" for the plain one), with
// the header flags the variant raises.
std::string template_suffix(const MathTableRow &row) {
    // Choosing the suffix also raises header flags, so this is more than a lookup and is called
    // only for rows that go into the header. The table variants of tan and atan2 raise the
    // division flags besides those for multiplication.
    const char *n = row.name;
    if (((is(n, "cos") || is(n, "sin")) && dsp_opt.cosTable) || ((is(n, "acos") || is(n, "asin")) && dsp_opt.acosTable) ||
        (is(n, "atan") && dsp_opt.atanTable)) {
        raise_mul_flags();
        return "_n";
    }
    if ((is(n, "tan") && dsp_opt.tanTable) || (is(n, "atan2") && dsp_opt.atan2Table)) {
        raise_div_flags();
        raise_mul_flags();
        return "_n";
    }
    if (is(n, "sqrt") && dsp_opt.sqrtMode == 1) {
        dsp_header_flags.mul_dword = 1;
        return "_n2";
    }
    if (is(n, "sqrt") && dsp_opt.sqrtMode == 2) return "_n";
    return "";
}

bool read_whole(const std::string &path, std::string *text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    // An empty file gives an empty text and still counts as read; only a failed open returns
    // false.
    s << in.rdbuf();
    *text = s.str();
    return true;
}

} // namespace

MathTableRow *dsp_math_table_find(const char *name) {
    if (!name) return nullptr;
    // A float spelling (sinf) is converted like its double function.
    if (const char *base = cdx_math_double_name(name)) name = base;
    MathTableRow *r = row_named(name);
    return r && r->replacement ? r : nullptr;
}

void dsp_math_table_reset() {
    // The marks are global and pile up over all converted calls, so they have to be cleared before
    // an unrelated conversion starts.
    for (MathTableRow &r : math_table) r.used = 0;
}

int dsp_convert_math_call(CdfgGraph *g, int32_t target, int32_t call, int32_t function, int32_t operation,
                          MathTableRow *row) {
    math_function = function;
    math_operation = operation;
    convert_math_args(g, row, call, target);
    row->used = 1;
    // The table variant of sin brings the cos section into the header even if the program never
    // calls cos; asin does the same with acos.
    if (dsp_opt.cosTable && is(row->name, "sin")) row_named("cos")->used = 1;
    if (dsp_opt.acosTable && is(row->name, "asin")) row_named("acos")->used = 1;

    OperandFormat T{};
    if (target) dsp_format_of_operand(g, target, &T);
    const int W = dsp_opt.wordBits;
    if (!target) return 0;
    if (T.widthMode != 0) {
        T.widthMode = 0;
        // The predecessor is fetched before the call is wrapped, because the wrapper must take the
        // place the call had in the list.
        const int32_t before = cdfg_prev(g, call);
        dsp_replace_after(g, before, call, dsp_to_double_call(g, call, &T, T.intBits + T.fracBits > W ? 1 : 0));
    } else if (T.fracBits - T.ownFracBits > 0 && cdfg_prev(g, call)) {
        int32_t prev = cdfg_prev(g, call);
        int32_t up = dsp_make_lshift(g, call, T.fracBits - T.ownFracBits, T.intBits + T.fracBits > W ? 1 : 0);
        dsp_replace_after(g, prev, call, up);
    }
    return 0;
}

// The header is written whole or not at all; any section that cannot be
// made fails the run with the file's name.
int dsp_make_math_header(const char *install_root) {
    // Tested ahead of the install root, so a program without converted math calls needs no root
    // and gets no header.
    if (!any_used()) return 0;
    std::string path = std::string("qel_work/c/") + (dsp_opt.outputPrefix ? dsp_opt.outputPrefix : "") + "qel_math_sw.h";
    if (!install_root) {
        std::printf("dasvik : Error : BRIVAN is not set; can't write '%s'\n", path.c_str());
        return -1;
    }
    std::string text = "\n#ifndef __QEL_MATH_HEAD\n#define __QEL_MATH_HEAD\n\n";
    if (dsp_opt.wordBits == 16 && dsp_opt.tg) text += "\n#ifndef __BVN_MAX_16BIT\n#define __BVN_MAX_16BIT\n#endif\n\n";
    for (const MathTableRow &row : math_table) {
        if (!row.replacement || !row.used) continue;
        // The suffix applies to the template alone. For sqrt in mode 1 the pair is qel_sqrt_sw.def
        // and qel_sqrt_sw_n2.tmpl.
        std::string def = std::string("qel_work/sim/") + row.replacement + ".def";
        std::string tmpl = std::string(install_root) + "/libbrivan/template/" + row.replacement + template_suffix(row) +
                           ".tmpl";
        std::string d, t;
        // Returning here leaves an earlier header untouched, as the text is only collected in
        // memory until all sections have been read.
        if (!read_whole(def, &d)) {
            std::printf("dasvik : Error : Can't open '%s'\n", def.c_str());
            return -1;
        }
        if (!read_whole(tmpl, &t)) {
            std::printf("dasvik : Error : Can't open '%s'\n", tmpl.c_str());
            return -1;
        }
        // The definitions go in front of the template, so that its code can use them.
        text += d + t + "\n";
    }
    text += "\n#endif\n";
    if (!text_file_replace(path, text)) {
        std::printf("dasvik : Error : Can't open '%s'\n", path.c_str());
        return -1;
    }
    return 0;
}
