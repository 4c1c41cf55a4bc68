// Returned values aligned to the function's return format, and initialisers
// rescaled to the format of what they initialise.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "calls.h"
#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "mev_builders.h"
#include "rewrite.h"
#include "sim_walk_util.h"

namespace {

// Rescales returned values and initialisers in the graph so that their stored integers carry the
// fraction bits of the function's or declaration's record. dsp_convert_returns walks the body and
// picks a treatment by the kind of the last node in each returned chain; current_operation holds
// the operation whose operand link is replaced when a shift or mask wraps the value. Initialisers
// descend through lists and struct members to one routine for single values. Separately, computed
// initialisers are turned into assignments, and calls pulled out on the way are noted in
// pulled_calls; dsp_format_pulled_calls empties that list, so it must run after the move and once
// the callees' records hold their formats.
int32_t current_operation = 0;

// A is the last node of the returned chain. The format is read from its last member, since in
// a.b.c it is c that holds the value. New nodes wrap A, and the result is hung under
// current_operation only when something changed.
void align_return_value(CdfgGraph *g, DspVarRecord *R, int32_t A) {
    int32_t L = dsp_last_member(g, A);
    OperandFormat V{}, RF{};
    dsp_format_of_operand(g, L, &V);
    dsp_format_of_return(g, dsp_current_function, &RF);
    // A width mode on either side means a plain shift by the difference of fraction bits does not
    // apply, so the whole conversion is delegated and the arithmetic below is skipped.
    if (V.widthMode || RF.widthMode) {
        int32_t X = dsp_convert_assigned_value(g, A, &RF, &V);
        if (X != A && current_operation) dsp_set_child(g, current_operation, DfgOpeman_OPE, X);
        return;
    }
    int32_t X = 0;
    // The double word is used if the operand already needs it or the return format is wider than a
    // word: with wordBits 32, 20 integer and 16 fraction bits make 36 and set dw to 1.
    int dw = dsp_needs_dword(&V, nullptr) || dsp_opt.wordBits < R->intBits + R->fracBits ? 1 : 0;
    if (R->isFloat) {
        // The shift count is the difference of fraction bits. A value with 8 going into a return
        // with 12 is shifted left by 4; 12 into 8 goes through dsp_emit_lsft with 4. Equal counts
        // leave X at 0.
        if (V.fracBits < R->fracBits) X = dsp_make_lshift(g, A, R->fracBits - V.fracBits, dw);
        else if (R->fracBits < V.fracBits) X = dsp_emit_lsft(g, &V, A, V.fracBits - R->fracBits, dw);
    } else if (R->intBits > 0) {
        X = dsp_make_lshift(g, A, R->fracBits, dw);
    }
    // A builder may hand back its argument unchanged; treating that as no change avoids linking A
    // again under its own operation.
    if (X == A) X = 0;
    // The value is at the return's scale by now, so the mask must follow the shift. With
    // RF.fracBits 12, RF.ownFracBits 8 and a value holding 10 bits of its own, the count passed is
    // 12 - 8 = 4.
    if (RF.ownFracBits < V.ownFracBits) {
        // RF describes the target but the bits being masked are the value's, so its sign is taken
        // over before RF is passed on.
        RF.sign = V.sign;
        int32_t m = dsp_emit_mask(g, &RF, X ? X : A, RF.fracBits - RF.ownFracBits, dsp_needs_dword(&V, nullptr));
        if (m != (X ? X : A)) X = m;
    }
    if (X && current_operation) dsp_set_child(g, current_operation, DfgOpeman_OPE, X);
}

// The literal K is rewritten in place, so unlike align_return_value nothing has to be relinked and
// current_operation is not touched.
void scale_return_constant(CdfgGraph *g, DspVarRecord *R, int32_t K) {
    if (R->valtype == DECL_VALTYPE_STRUCT) return;
    OperandFormat C{};
    dsp_format_of_constant(g, K, &C);
    // A literal without a fixed format is an integer and needs only the return's scale: 3 with 8
    // fraction bits becomes 768.
    if (!C.fixed) {
        dsp_scale_int_up(g, K, R->fracBits);
    } else if (C.roundMode == 0 || (C.record && C.record->noConstFormat)) {
        // With no rounding mode of its own, or a record that opts out of constant formats, the
        // literal goes to the return format in one step and is rounded once, by the return's mode.
        dsp_scale_constant(g, K, R->fracBits, R->ownFracBits, R->roundMode);
    } else {
        // A literal with its own format is first rounded at its own precision and mode, then
        // brought to the return's. Going straight to the return format could round differently.
        // With C.ownFracBits 6, R->ownFracBits 4 and R->fracBits 8 it is scaled to 6 bits, taken
        // down by 2, then up by 4.
        dsp_scale_constant(g, K, C.ownFracBits, C.ownFracBits, C.roundMode);
        // p is the number of fraction bits K carries at the moment; each step below must keep it
        // in line with the scaling just done.
        int p = C.ownFracBits;
        if (R->ownFracBits > p) {
            dsp_scale_int_up(g, K, R->ownFracBits - p);
            p = R->ownFracBits;
        } else if (R->ownFracBits < p) {
            dsp_scale_int_down(g, K, p - R->ownFracBits, R->roundMode);
            p = R->ownFracBits;
        }
        // The last step only adds scale, not precision: the bits between ownFracBits and fracBits
        // stay zero.
        if (R->fracBits > p) dsp_scale_int_up(g, K, R->fracBits - p);
    }
}

// A returned struct whose member formats differ from the return format:
// "_bvntmp_ret_" + name takes its members converted to the return format
// in front of the return statement s, and is returned instead.
void return_struct_temp(CdfgGraph *g, DspVarRecord *R, int32_t A, int32_t s) {
    // E is the declaration of the struct being returned, D the one that carries the return format;
    // the owner is preferred to the record's own node.
    int32_t E = cdfg_get_node(g, dsp_last_member(g, A), DfgPort_DECL);
    int32_t D = R->owner ? R->owner : R->declNode;
    // Only a whole struct variable is handled. If A has a member access behind it, a declaration
    // is absent, or the formats do not differ, the return statement stays as it is.
    if (!E || !D || A != dsp_last_member(g, A) || dsp_struct_formats_differ(g, E, D, 0) <= 0) return;
    int32_t Q = dsp_struct_temp(g, dsp_current_function, "ret_", E, E, true);
    const char *name = cdfg_get_string(g, Q, CfgDecl_NAME);
    // Both copies are taken while A still names the original variable. One becomes the written
    // temporary, the other stays the source, and A itself remains in the return statement.
    int32_t dst = cdx_copy_port(g, A), src = cdx_copy_port(g, A);
    cdx_rekind_members(g, dst, DFG_INPUT_VAR, DFG_OUTPUT_VAR);
    cdfg_set_string(g, dst, DfgPort_NAME, name);
    cdfg_set_node(g, dst, DfgPort_DECL, Q);
    for (int32_t c : {dst, src}) cdfg_set_int(g, c, DfgPort_ADDRFLG, 0);
    argumentCopyActive = 0;
    int32_t chain = dsp_copy_struct_elements(g, 2, dsp_current_function, dst, src, cdfg_get_node(g, D, CfgDecl_STRUCTNODE),
                                             cdfg_get_node(g, E, CfgDecl_STRUCTNODE), 0);
    // A is renamed only at the end, so when no element copies are produced the statement still
    // returns the original variable.
    if (!chain) return;
    // The previous link of s is either its left sibling or, when s opens a body, the parent. Only
    // a sibling points back to s with its next link, and that test decides how the copies are
    // attached.
    int32_t before = cdfg_prev(g, s);
    if (before && cdfg_next(g, before) == s) dsp_set_next(g, before, chain);
    else cdx_attach_child(g, before, chain);
    // The tail is looked up while the chain still ends with the last copy; only then is s joined
    // on. The walk in retwalk_stmts goes on from s and so does not visit the copies.
    dsp_set_next(g, cdx_chain_last(g, chain), s);
    cdfg_set_string(g, A, DfgPort_NAME, name);
    cdfg_set_node(g, A, DfgPort_DECL, Q);
}

// Branches, case items and loop bodies are entered recursively with the same record, so each
// return found there is aligned to the one format of the function.
void retwalk_stmts(CdfgGraph *g, DspVarRecord *R, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_IF:
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) retwalk_stmts(g, R, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) retwalk_stmts(g, R, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM) retwalk_stmts(g, R, cdfg_get_node(g, item, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part))
                if (cdfg_kind(g, part) == CFG_LOOP_STAT) retwalk_stmts(g, R, cdfg_get_node(g, part, CfgLoopStat_CFG));
            break;
        case CFG_RETURN:
            for (int32_t m = cdfg_get_node(g, s, CfgReturn_EXP); m; m = cdfg_next(g, m)) {
                if (cdfg_kind(g, m) != DFG_MANAGE_OPERATION) continue;
                // Must be set before the calls below, because align_return_value replaces the
                // operand through it.
                current_operation = m;
                // Casts stand in front of what they cast, so the last node of the chain is the
                // value itself. If it is neither a variable nor a literal, for example an
                // operation, it is left alone here.
                int32_t last = cdx_chain_last(g, cdfg_get_node(g, m, DfgOpeman_OPE));
                int32_t k = cdfg_kind(g, last);
                if ((k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR) && R->valtype == DECL_VALTYPE_STRUCT)
                    return_struct_temp(g, R, last, s);
                else if (k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR)
                    align_return_value(g, R, last);
                else if (k == DFG_INPUT_CONST)
                    scale_return_constant(g, R, last);
            }
            // Cleared so that no later call can relink an operand under an operation of a
            // statement already finished.
            current_operation = 0;
            break;
        default: break;
        }
    }
}

// ---- Initialisers -------------------------------------------------------------------------

void convert_init_value(CdfgGraph *g, int32_t holder, int32_t chain, DspVarRecord *R) {
    // holder is the declaration or list member that owns the chain. A literal is changed in place,
    // while a variable gets a shift around it that must be linked back into the holder.
    int32_t C = cdx_chain_last(g, chain);
    int32_t k = cdfg_kind(g, C);
    // A signed literal (-0.75f) is a literal under a unary sign: the literal
    // is rescaled in place and the sign stays.
    if (k == DFG_OPERATION && !cdfg_get_node(g, C, DfgOpe_RIGHT)) {
        int type = cdfg_get_int(g, C, DfgOpe_TYPE);
        int32_t operand = cdx_chain_last(g, cdfg_get_node(g, C, DfgOpe_LEFT));
        // With 8 fraction bits, -0.75 has its literal 0.75 scaled to 192 and the minus kept in
        // front, which gives -192.
        if ((type == CALC_Minus || type == CALC_Plus) && cdfg_kind(g, operand) == DFG_INPUT_CONST) {
            C = operand;
            k = DFG_INPUT_CONST;
        }
    }
    // A literal that initialises a non-floating target matches neither branch and keeps its value.
    if (k == DFG_INPUT_CONST && R->isFloat) {
        OperandFormat K{};
        dsp_format_of_constant(g, C, &K);
        // A run-wide switch that gives the scaling calls the width of the target. It is reset to 0
        // right after them so that other literals are not scaled under this width.
        constTargetWidth = R->intBits + R->fracBits;
        // Formats in the shift forms: the float/fixed conversion pass.
        if (R->widthMode == 0) {
            if (K.fixed) dsp_scale_constant(g, C, R->fracBits, R->ownFracBits, R->roundMode);
            else dsp_scale_int_up(g, C, R->fracBits);
        }
        constTargetWidth = 0;
    } else if (k == DFG_INPUT_VAR || k == DFG_OUTPUT_VAR) {
        OperandFormat S{};
        dsp_format_of_operand(g, C, &S);
        // Integer to integer needs no scaling. A fixed-point source is still handled for an
        // integer target, whose fraction bits then decide the shift.
        if (!R->isFloat && !S.fixed) return;
        int dw = dsp_needs_dword(&S, nullptr) || dsp_opt.wordBits < R->intBits + R->fracBits ? 1 : 0;
        int32_t X = 0;
        if (S.fixed && S.fracBits < R->fracBits) X = dsp_make_lshift(g, C, R->fracBits - S.fracBits, dsp_needs_dword(&S, nullptr));
        else if (S.fixed && S.fracBits > R->fracBits) X = dsp_emit_lsft(g, &S, C, S.fracBits - R->fracBits, dw);
        else if (!S.fixed && R->fracBits > 0) X = dsp_make_lshift(g, C, R->fracBits, dw);
        if (!X || X == C) return;
        // The attribute that holds the value depends on the holder's kind. For any other kind the
        // message is printed and the initialiser keeps its old value.
        if (cdfg_kind(g, holder) == CFG_DECLARE) dsp_set_child(g, holder, CfgDecl_INIT, X);
        else if (cdfg_kind(g, holder) == CFG_MEMBER) dsp_set_child(g, holder, CfgMember_SIGNAL, X);
        else std::printf("chg_initData NG parent\n");
    }
}

// Every value of an array list, at any depth, with the array's one record.
void convert_init_list(CdfgGraph *g, DspVarRecord *R, int32_t first) {
    // A nested list uses the same record again, and a member without a signal is skipped.
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        if (cdfg_kind(g, n) == CFG_MEMBER_LIST) convert_init_list(g, R, cdfg_get_node(g, n, CfgMemberList_MEMBER));
        else if (cdfg_kind(g, n) == CFG_MEMBER)
            if (int32_t v = cdfg_get_node(g, n, CfgMember_SIGNAL)) convert_init_value(g, n, v, R);
    }
}

// Declared ahead because the two routines call each other: a member that is itself a struct leads
// back to the pairing of its own members.
void convert_struct_members(CdfgGraph *g, int32_t struct_node, int32_t first_value);

// A value that initialises a member: a nested struct, an array member, or a scalar.
void convert_member_value(CdfgGraph *g, int32_t m, int32_t v) {
    // m is the member's declaration and v the value paired with it. A struct member held by value
    // is entered only when v is a braced list; the remaining branches need a record marked
    // floating, so integer members keep their values.
    DspVarRecord *mr = dsp_record_of(g, m);
    if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT && cdfg_get_int(g, m, CfgDecl_POINTERCNT) <= 0) {
        if (cdfg_kind(g, v) == CFG_MEMBER_LIST) {
            int32_t sn = cdfg_get_node(g, m, CfgDecl_STRUCTNODE);
            // Every element of an array of structs, every row.
            if (cdfg_get_int(g, m, CfgDecl_DIMCNT) > 0) {
                std::vector<int32_t> rows{cdfg_get_node(g, v, CfgMemberList_MEMBER)};
                // rows grows while it is being scanned, so it is read by index; an iterator could
                // be invalidated by push_back.
                for (size_t i = 0; i < rows.size(); ++i)
                    for (int32_t e = rows[i]; e; e = cdfg_next(g, e)) {
                        int32_t inner = cdfg_get_node(g, e, CfgMemberList_MEMBER);
                        if (cdfg_kind(g, e) != CFG_MEMBER_LIST) continue;
                        if (cdfg_kind(g, inner) == CFG_MEMBER_LIST) rows.push_back(inner);
                        else convert_struct_members(g, sn, inner);
                    }
            } else {
                convert_struct_members(g, sn, cdfg_get_node(g, v, CfgMemberList_MEMBER));
            }
        }
    } else if (cdfg_get_int(g, m, CfgDecl_DIMCNT) != 0 && mr && mr->isFloat) {
        if (cdfg_kind(g, v) == CFG_MEMBER_LIST) convert_init_list(g, mr, cdfg_get_node(g, v, CfgMemberList_MEMBER));
        else convert_init_list(g, mr, v);
    } else if (cdfg_kind(g, v) == CFG_MEMBER && mr && mr->isFloat) {
        // v is passed as the holder, so a shift built around the value is linked into this list
        // member and not into the declaration.
        if (int32_t s = cdfg_get_node(g, v, CfgMember_SIGNAL)) convert_init_value(g, v, s, mr);
    }
}

// Members and values paired in order; each value is rescaled once with the
// record of the member it initialises.
void convert_struct_members(CdfgGraph *g, int32_t struct_node, int32_t first_value) {
    int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER);
    // Nodes that are not declarations are stepped over without using up a value: with a, a
    // non-declaration and b against 1 and 2, a gets 1 and b gets 2. When the values run out, the
    // remaining members are left untouched.
    for (int32_t v = first_value; m && v; m = cdfg_next(g, m), v = cdfg_next(g, v)) {
        while (m && cdfg_kind(g, m) != CFG_DECLARE) m = cdfg_next(g, m);
        // The skip can run off the end of the members, which leaves a value with nothing to pair
        // with.
        if (!m) break;
        convert_member_value(g, m, v);
    }
}

// An array of structs of any number of dimensions: every struct value.
void convert_struct_array(CdfgGraph *g, int32_t struct_node, int32_t list, int levels) {
    // levels counts the list layers still above the struct values. A two-dimensional array starts
    // with 1: the outer pass opens the rows, and the pass at 0 hands each inner list to the member
    // pairing.
    for (int32_t e = list; e; e = cdfg_next(g, e)) {
        if (cdfg_kind(g, e) != CFG_MEMBER_LIST) continue;
        int32_t inner = cdfg_get_node(g, e, CfgMemberList_MEMBER);
        if (levels > 0) convert_struct_array(g, struct_node, inner, levels - 1);
        else convert_struct_members(g, struct_node, inner);
    }
}

} // namespace

// The return value is 0 on each path and reports nothing. A function returning a pointer is
// skipped, since the pointer itself has no fraction to align.
int dsp_convert_returns(CdfgGraph *g, int32_t function) {
    DspVarRecord *R = dsp_record_of(g, function);
    if (cdfg_get_int(g, function, CfgFunc_POINTERCNT) > 0 || !R) return 0;
    // A scalar return qualifies by its own record, a struct return only if its owner is known and
    // contains a floating member.
    if ((R->valtype != DECL_VALTYPE_STRUCT && R->isFloat) ||
        (R->valtype == DECL_VALTYPE_STRUCT && R->owner && dsp_struct_has_float(g, R->owner)))
        retwalk_stmts(g, R, cdfg_get_node(g, function, CfgFunc_STARTCFG));
    return 0;
}

// Chooses the route by the declaration's shape: single value, array, struct or array of structs.
// Pointers and declarations without an initialiser are left alone.
int dsp_convert_initialiser(CdfgGraph *g, int32_t D) {
    int32_t I = cdfg_get_node(g, D, CfgDecl_INIT);
    if (!I || cdfg_get_int(g, D, CfgDecl_POINTERCNT) != 0) return 0;
    if (cdfg_get_int(g, D, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
        DspVarRecord *R = dsp_record_of(g, D);
        if (!R) return 0;
        // For an array the list node itself is passed, and convert_init_list opens it.
        if (cdfg_get_int(g, D, CfgDecl_DIMCNT) > 0) convert_init_list(g, R, I);
        else convert_init_value(g, D, I, R);
        return 0;
    }
    int32_t sn = cdfg_get_node(g, D, CfgDecl_STRUCTNODE);
    // The struct's members may hang on the other link when the declaration has no struct node of
    // its own.
    if (!sn) sn = cdfg_get_node(g, D, CfgDecl_STRUCTORGNODE);
    // A struct initialised by anything but a braced list, such as another variable, has no member
    // values to pair here.
    if (!dsp_struct_node_has_float(g, sn) || cdfg_kind(g, I) != CFG_MEMBER_LIST) return 0;
    int dims = cdfg_get_int(g, D, CfgDecl_DIMCNT);
    // One dimension is used up by the outer list opened in this call, hence dims - 1.
    if (dims > 0) convert_struct_array(g, sn, cdfg_get_node(g, I, CfgMemberList_MEMBER), dims - 1);
    else convert_struct_members(g, sn, cdfg_get_node(g, I, CfgMemberList_MEMBER));
    return 0;
}

int dsp_convert_initialisers(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE) dsp_convert_initialiser(g, d);
    return 0;
}

// ---- Initialisers computed from other values ------------------------------------------------

namespace {

// Literals, casts and operations on them: what C evaluates once, before the body.
bool constant_value(CdfgGraph *g, int32_t first) {
    // An empty chain counts as constant, which lets a unary operation pass although its right
    // operand and condition are absent. A variable or a call reaches the default case and makes
    // the whole expression non-constant.
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_INPUT_CONST:
        case DFG_EDGE_PRESEDENCE:
        case DFG_SPEC: break;
        case DFG_OPERATION:
            if (!constant_value(g, cdfg_get_node(g, n, DfgOpe_LEFT)) ||
                !constant_value(g, cdfg_get_node(g, n, DfgOpe_RIGHT)) ||
                !constant_value(g, cdfg_get_node(g, n, DfgOpe_COND)))
                return false;
            break;
        default: return false;
        }
    }
    return true;
}

// A static is excluded because its initialiser takes effect once, whereas an assignment would run
// at each call. Braced lists, arrays and structs stay because such an initialiser cannot simply
// become one scalar assignment.
bool moves(CdfgGraph *g, int32_t d) {
    int32_t init = cdfg_kind(g, d) == CFG_DECLARE ? cdfg_get_node(g, d, CfgDecl_INIT) : 0;
    return init && cdfg_kind(g, init) != CFG_MEMBER_LIST && cdfg_get_int(g, d, CfgDecl_DIMCNT) <= 0 &&
           cdfg_get_int(g, d, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT &&
           cdfg_get_int(g, d, CfgDecl_CLASS) != CDFG_CLASS_STATIC && !constant_value(g, init);
}

// (temporary, design function) of the calls pulled out of moved initialisers.
std::vector<std::pair<int32_t, int32_t>> pulled_calls;
// The function whose scope receives the temporaries made by pull_calls; it is set for each
// function before its initialisers are moved.
int32_t moving_function = 0;

// head and tail belong to the caller and start at 0; the first statement sets both, later ones are
// joined behind tail.
void append_statement(CdfgGraph *g, int32_t &head, int32_t &tail, int32_t statement) {
    if (tail) dsp_set_next(g, tail, statement);
    else head = statement;
    tail = statement;
}

// Builds target, blocking edge and value as one chain and wraps it in a datapath. The value is
// relinked behind the edge, so its former owner must already have let go of it.
int32_t assignment(CdfgGraph *g, int32_t decl, int32_t value) {
    int32_t target = cdx_create_node_like(g, DFG_OUTPUT_VAR, decl);
    cdfg_set_string(g, target, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
    cdfg_set_node(g, target, DfgPort_DECL, decl);
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, decl);
    cdfg_set_next(g, target, edge);
    cdfg_set_prev(g, edge, target);
    dsp_set_next(g, edge, value);
    return mev_make_datapath(g, target, edge);
}

// A floating design function's value used inside an operation is taken
// into a temporary of its own first, as the other calls in statements are:
// the operation then meets a variable in the function's return format.
void pull_calls(CdfgGraph *g, int32_t first, int32_t &head, int32_t &tail) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        // Only operands of an operation are searched. In y = f(x) the call stays where it is,
        // while y = f(x) * 2 becomes tmp = f(x) followed by y = tmp * 2.
        if (cdfg_kind(g, n) != DFG_OPERATION) continue;
        for (int32_t side : {DfgOpe_LEFT, DfgOpe_RIGHT}) {
            int32_t chain = cdfg_get_node(g, n, side);
            int32_t call = cdx_chain_last(g, chain);
            int32_t callee = call && cdfg_kind(g, call) == DFG_FUNC_CALL ? cdfg_jump(g, call) : 0;
            if (!callee || cdfg_kind(g, callee) != CFG_FUNCTION ||
                !sim_valtype_is_float(cdfg_get_int(g, callee, CfgFunc_RETTYPE)) ||
                cdfg_get_int(g, callee, CfgFunc_POINTERCNT) > 0) {
                // An operand that is not such a call may still contain one deeper down. A call
                // that does qualify is moved with its arguments as they stand; they are not
                // searched.
                pull_calls(g, chain, head, tail);
                continue;
            }
            ExprType type{};
            cdx_call_type(g, call, &type);
            // The temporary must be declared in the function being processed, so the scope is
            // switched for this one declaration and then restored.
            int32_t saved = cdx_set_decl_scope(moving_function);
            int32_t tmp = cdx_make_tmp_var(g, call, &type);
            cdx_set_decl_scope(saved);
            int32_t ref = cdx_create_node_like(g, DFG_INPUT_VAR, call);
            cdfg_set_string(g, ref, DfgPort_NAME, cdfg_get_string(g, tmp, CfgDecl_NAME));
            cdfg_set_node(g, ref, DfgPort_DECL, tmp);
            // The call may stand behind a cast in the chain or be the operand's first node. Either
            // way the reference takes exactly its place, before assignment relinks the call
            // elsewhere.
            int32_t before = cdfg_prev(g, call);
            if (before && cdfg_next(g, before) == call) dsp_set_next(g, before, ref);
            else dsp_set_child(g, n, side, ref);
            append_statement(g, head, tail, assignment(g, tmp, call));
            // Remembered because the temporary's record does not yet have the callee's format;
            // dsp_format_pulled_calls fills it in.
            pulled_calls.emplace_back(tmp, callee);
        }
    }
}

// The assignments of the chain's computed initialisers, in declaration
// order; a const declaration loses its qualifier to take the assignment.
int32_t move_chain(CdfgGraph *g, int32_t first) {
    int32_t head = 0, tail = 0;
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (!moves(g, d)) continue;
        int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
        // Detached first, so that the expression has one owner and is not evaluated both as
        // initialiser and as assignment.
        cdfg_set_node(g, d, CfgDecl_INIT, 0);
        if (cdfg_get_int(g, d, CfgDecl_QUALITI) == CDFG_QUAL_CONST) cdfg_set_int(g, d, CfgDecl_QUALITI, 0);
        // Pulled calls go in ahead of the assignment that reads them. For a = x and b = f(a) * 2
        // the order is a = x, tmp = f(a), b = tmp * 2, so f sees the new a. The result is 0 when
        // nothing moved.
        pull_calls(g, init, head, tail);
        append_statement(g, head, tail, assignment(g, d, init));
    }
    return head;
}

void move_in_statements(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_DECLARE_DEF) {
            if (int32_t moved = move_chain(g, cdfg_get_node(g, s, CfgDeclDef_DECL))) {
                // Saved before the next link of the declaration statement is overwritten by the
                // moved assignments.
                int32_t behind = cdfg_next(g, s);
                dsp_set_next(g, s, moved);
                dsp_set_next(g, cdx_chain_last(g, moved), behind);
                s = cdx_chain_last(g, moved);
            }
            continue;
        }
        // Other statements are only opened: each nested body they contain is searched for
        // declaration blocks in turn.
        sim_statement_parts(g, s, false, [](int32_t) {}, [&](int32_t body) { move_in_statements(g, body); });
    }
}

} // namespace

int dsp_move_computed_initialisers(CdfgGraph *g, InfoTable *info) {
    sim_for_converted_functions(g, info, [g](int32_t f, const char *) {
        moving_function = f;
        move_in_statements(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        if (int32_t moved = move_chain(g, cdfg_get_node(g, f, CfgFunc_DECLARE))) {
            // The old start of the body is kept before the assignments replace it, then joined
            // behind them, so function-level variables have their values before the first original
            // statement runs.
            int32_t body = cdfg_get_node(g, f, CfgFunc_STARTCFG);
            dsp_set_child(g, f, CfgFunc_STARTCFG, moved);
            dsp_set_next(g, cdx_chain_last(g, moved), body);
        }
    });
    moving_function = 0;
    return 0;
}

// Copies the callee's return format into the record of each temporary, so the operation that reads
// the temporary scales it as the callee scaled its result. Pairs lacking either record are passed
// over.
void dsp_format_pulled_calls(CdfgGraph *g) {
    for (const auto &[tmp, callee] : pulled_calls) {
        DspVarRecord *t = dsp_record_of(g, tmp);
        const DspVarRecord *f = dsp_record_of(g, callee);
        if (!t || !f) continue;
        t->intBits = f->intBits;
        t->fracBits = f->fracBits;
        t->ownFracBits = f->ownFracBits;
        t->widthMode = f->widthMode;
        t->shift = f->shift;
        t->sign = f->sign;
        t->roundMode = f->roundMode;
        t->overflowMode = f->overflowMode;
    }
    // The node numbers are of no use after this, and a second call finds nothing to do.
    pulled_calls.clear();
}

namespace {

// The record of the first variable a return statement of the body returns.
const DspVarRecord *returned_record(CdfgGraph *g, int32_t first) {
    // Searches in statement order and enters nested bodies. Returned literals, operations and
    // non-floating variables are passed over in favour of a later return; the result is null if
    // none qualifies.
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_RETURN) {
            for (int32_t m = cdfg_get_node(g, s, CfgReturn_EXP); m; m = cdfg_next(g, m)) {
                if (cdfg_kind(g, m) != DFG_MANAGE_OPERATION) continue;
                int32_t last = cdx_chain_last(g, cdfg_get_node(g, m, DfgOpeman_OPE));
                int k = cdfg_kind(g, last);
                if (k != DFG_INPUT_VAR && k != DFG_OUTPUT_VAR) continue;
                if (const DspVarRecord *r = dsp_decl_record(g, cdfg_get_node(g, dsp_last_member(g, last), DfgPort_DECL)))
                    if (r->isFloat) return r;
            }
            continue;
        }
        const DspVarRecord *found = nullptr;
        sim_statement_parts(g, s, false, [](int32_t) {}, [&](int32_t body) {
            // The callback runs for each body of the statement, so the test keeps the first hit
            // from being replaced by one in a later branch.
            if (!found) found = returned_record(g, body);
        });
        if (found) return found;
    }
    return nullptr;
}

} // namespace

void dsp_format_unseen_returns(CdfgGraph *g, InfoTable *info) {
    sim_for_converted_functions(g, info, [g](int32_t f, const char *) {
        DspVarRecord *R = dsp_record_of(g, f);
        if (!R || !R->isReturn || !R->isFloat || R->valtype == DECL_VALTYPE_STRUCT || R->widthMode != 0) return;
        // One nonzero bound shows that values were recorded, and the format derived from them must
        // stand.
        for (long double b : R->floatBounds)
            if (b != 0) return;
        const DspVarRecord *V = returned_record(g, cdfg_get_node(g, f, CfgFunc_STARTCFG));
        // Bits can be copied directly only between plain formats. Without a suitable returned
        // variable the record stays as it was.
        if (!V || V->widthMode != 0) return;
        R->intBits = V->intBits;
        R->fracBits = V->fracBits;
        R->ownFracBits = V->ownFracBits;
        R->sign = V->sign;
    });
}
