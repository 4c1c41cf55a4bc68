// Function instrumentation: an instrumented function takes the place of the
// user's function, with shadow parameters; its parameters and locals become
// declarations at the start of the body, each with its shadow and binds; the
// statements are walked, loops and blocks get their hooks, and returned
// values pass through the shadow of a return variable.
#include <cstdio>
#include <string>
#include <vector>

#include "messages.h"
#include "pendor.h"

namespace {

bool can_shadow(ProfilerContext &ctx, int decl) {
    CdfgAccess &c = ctx.cdfg;
    int kind = c.get_int(decl, CfgDecl_KIND);
    if (kind != DECL_VAR && kind != DECL_ARG) return false;
    int value_type = c.get_int(decl, CfgDecl_VALTYPE);
    if (value_type == DECL_VALTYPE_STRUCT) return ctx.shadow_structs.count(c.struct_of_declaration(decl)) != 0;
    return value_type == DECL_VALTYPE_VOID || pfl_type_string(ctx, decl) != nullptr;
}

PflVariable *new_local(ProfilerContext &ctx, PflFunction *f, int decl) {
    PflVariable *v = ctx.new_variable();
    v->file = f->file;
    v->function = f;
    const char *name = ctx.cdfg.get_string(decl, CfgDecl_NAME);
    v->name = name ? name : "";
    v->original = decl;
    return v;
}

int bind_mode(CdfgAccess &c, int decl) { return c.get_node(decl, CfgDecl_INIT) ? 1 : 0; }

// An extern declaration inside a function stands for a global of the
// design: its uses are the global's; the global's shadow is declared beside.
int extern_shadow(ProfilerContext &ctx, int decl) {
    CdfgAccess &c = ctx.cdfg;
    if (c.get_int(decl, CfgDecl_CLASS) != CDFG_CLASS_EXTERN) return 0;
    PflVariable *v = pfl_variable_of(ctx, decl);
    return v && v->shadow && v->original != decl ? pfl_copy_declaration(ctx, v->shadow, true) : 0;
}

bool is_extern(CdfgAccess &c, int decl) { return c.get_int(decl, CfgDecl_CLASS) == CDFG_CLASS_EXTERN; }

// `v = v$pfl_ ? v$pfl_->c_addr() : 0`: the plain local of a number array or
// pointer parameter points at the caller's plain data, so element addresses
// handed to library calls are right.
int plain_pointer_from_shadow(ProfilerContext &ctx, int parameter, int shadow) {
    CdfgAccess &c = ctx.cdfg;
    int dims = c.get_int(shadow, CfgDecl_DIMCNT);
    int address = c.new_variable_ref(shadow, false);
    if (dims > 0) {
        std::vector<int> zeros(size_t(dims), 0);
        c.set_child(address, DfgPort_DIMNODE, pfl_make_constant_index_chain(ctx, dims, zeros.data(), nullptr));
        c.set_int(address, DfgPort_DIMCNT, dims);
    }
    pfl_hang_call(ctx, address, pfl_new_call(ctx, "c_addr", {}));
    int value = address;
    if (dims > 1) {
        // A row pointer: the element address cast to the local's own type.
        int spec = c.create_node(DFG_SPEC);
        std::string type = std::string("decltype(") + c.get_string(parameter, CfgDecl_NAME) + ")";
        c.set_string(spec, DfgSpec_TYPESTR, type.c_str());
        c.link(spec, address);
        value = spec;
    }
    int choice = c.create_node(DFG_OPERATION);
    c.set_int(choice, DfgOpe_TYPE, CALC_LogCond);
    c.set_child(choice, DfgOpe_COND, c.new_precedence_edge(c.new_variable_ref(shadow, false)));
    c.set_child(choice, DfgOpe_LEFT, c.new_precedence_edge(value));
    c.set_child(choice, DfgOpe_RIGHT, c.new_precedence_edge(c.new_int_constant(0)));
    int target = c.new_variable_ref(parameter, true);
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(target, edge);
    c.link(edge, c.new_precedence_edge(choice));
    return c.new_datapath(edge);
}

bool is_number_pointer(ProfilerContext &ctx, int parameter) {
    CdfgAccess &c = ctx.cdfg;
    int pointers = c.get_int(parameter, CfgDecl_POINTERCNT), dims = c.get_int(parameter, CfgDecl_DIMCNT);
    bool pointer = (pointers == 1 && dims == 0) || (pointers == 0 && dims > 0);
    return pointer && pfl_type_string(ctx, parameter) != nullptr;
}

// The elements of an initialiser, through brace lists.
void walk_initialiser_chain(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, int first) {
    CdfgAccess &c = ctx.cdfg;
    for (int n = first; n; n = c.next(n)) {
        if (c.kind(n) == CFG_MEMBER_LIST) {
            walk_initialiser_chain(ctx, f, at, c.get_node(n, CfgMemberList_MEMBER));
        } else if (c.kind(n) == CFG_MEMBER) {
            walk_initialiser_chain(ctx, f, at, c.get_node(n, CfgMember_SIGNAL));
        } else {
            int e = c.skip_precedence(n);
            if (c.kind(e) == DFG_INPUT_VAR || c.kind(e) == DFG_OUTPUT_VAR)
                pfl_redirect_to_shadow(ctx, e);
            else
                pfl_instrument_expression(ctx, f, at, e);
            return;
        }
    }
}

// A kept initialiser computes through the shadows like an assignment: it
// runs before the body, where the plain locals of pointer parameters are
// not set (reading through them crashed), and design functions it calls
// are profiled. A number variable's stays in place (the shadow's value
// converts to the number). A struct variable cannot take a shadow struct's
// value, and the body reads a pointer through its shadow pointer, which a
// plain initialiser leaves unset (reading the plain pointer parameters it
// reads crashed): their initialiser becomes the assignment "v$pfl_ = ..."
// returned here, to follow the binds (0 when nothing moves).
int walk_initialiser(ProfilerContext &ctx, PflFunction *f, const NodePosition &at, PflVariable *v) {
    CdfgAccess &c = ctx.cdfg;
    int d = v->original;
    int init = c.get_node(d, CfgDecl_INIT);
    if (!init || !v->shadow) return 0;
    if (c.get_int(d, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT && c.get_int(d, CfgDecl_POINTERCNT) == 0) {
        walk_initialiser_chain(ctx, f, at, init);
        return 0;
    }
    // A static one runs once and is constant; a brace list cannot be assigned,
    // nor a string to a shadow pointer.
    if (c.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_STATIC || c.kind(init) == CFG_MEMBER_LIST ||
        c.get_int(d, CfgDecl_DIMCNT) > 0)
        return 0;
    for (int n = init; n; n = c.next(n))
        if (c.kind(c.skip_precedence(n)) == DFG_INPUT_STRING) return 0;
    c.set_node(d, CfgDecl_INIT, 0);
    c.set_int(d, CfgDecl_QUALITI, 0);
    int target = c.new_variable_ref(d, true);
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(target, edge);
    c.link(edge, init);
    int statement = c.new_datapath(edge);
    pfl_instrument_expression(ctx, f, at, edge);
    return statement;
}

void walk_chain(ProfilerContext &ctx, PflFunction *f, int owner, int slot, int first) {
    for (int s = first; s;) {
        int last = pfl_instrument_statements(ctx, f, owner, slot, s);
        s = last ? ctx.cdfg.next(last) : 0;
    }
}

int walk_declarations(ProfilerContext &ctx, PflFunction *f, const NodePosition &at) {
    CdfgAccess &c = ctx.cdfg;
    int s = at.node;
    int last = s;
    std::vector<int> binds, moved;
    for (int d = c.get_node(s, CfgDeclDef_DECL); d; d = c.next(d)) {
        if (c.kind(d) != CFG_DECLARE) continue;
        if (is_extern(c, d)) {
            if (int copy = extern_shadow(ctx, d)) last = c.insert_after(last, pfl_declaration_statement(ctx, copy));
            continue;
        }
        PflVariable *v = new_local(ctx, f, d);
        f->locals[v->name] = v;
        v->shadow = pfl_make_shadow_declaration(ctx, d, (v->name + "$pfl_").c_str());
        ctx.variables[d] = v;
        // A declaration without shadow (a FILE pointer, a boolean) stays plain.
        if (!v->shadow) continue;
        if (int assignment = walk_initialiser(ctx, f, at, v)) moved.push_back(assignment);
        last = c.insert_after(last, pfl_declaration_statement(ctx, v->shadow));
        pfl_bind_variable(ctx, v, bind_mode(c, d), nullptr, binds);
    }
    for (int b : binds) last = c.insert_after(last, b);
    for (int m : moved) last = c.insert_after(last, m);
    return last;
}

int walk_struct_definitions(ProfilerContext &ctx, int s) {
    CdfgAccess &c = ctx.cdfg;
    for (int t = c.get_node(s, CfgStructDef_STRUCT), next = 0; t; t = next) {
        next = c.next(t);
        if (c.kind(t) == CFG_STRUCT) next = c.next(pfl_shadow_struct_definition(ctx, t)->shadow);
    }
    return s;
}

void walk_if(ProfilerContext &ctx, PflFunction *f, const NodePosition &at) {
    CdfgAccess &c = ctx.cdfg;
    if (int cond = c.get_node(at.node, CfgStateIf_CONDOPE)) pfl_instrument_expression(ctx, f, at, cond);
    int then_part = c.get_node(at.node, CfgStateIf_STATOPE);
    for (int branch = then_part; branch; branch = branch == then_part ? c.next(then_part) : 0) {
        int slot = c.kind(branch) == CFG_IF_ELSE ? int(CfgIfElse_CFG) : int(CfgIfThen_CFG);
        int first = c.get_node(branch, slot);
        walk_chain(ctx, f, branch, slot, first);
        if (!first) continue;
        int hook = pfl_make_block_hook(ctx, first);
        if (c.kind(first) == CFG_STATE_BEGIN)
            c.insert_after(first, hook);
        else
            c.insert_before(branch, slot, first, hook);
    }
}

void walk_case(ProfilerContext &ctx, PflFunction *f, const NodePosition &at) {
    CdfgAccess &c = ctx.cdfg;
    pfl_instrument_expression(ctx, f, at, c.get_node(at.node, CfgStateCase_CONDOPE));
    for (int item = c.get_node(at.node, CfgStateCase_STATOPE), next = 0; item; item = next) {
        next = c.next(item);
        if (c.kind(item) != CFG_CASE_ITEM) {
            int last = pfl_instrument_statements(ctx, f, at.node, CfgStateCase_STATOPE, item);
            if (last) next = c.next(last);
            continue;
        }
        int first = c.get_node(item, CfgCaseItem_CFG);
        walk_chain(ctx, f, item, CfgCaseItem_CFG, first);
        if (first) c.insert_before(item, CfgCaseItem_CFG, first, pfl_make_block_hook(ctx, first));
    }
}

void walk_loop(ProfilerContext &ctx, PflFunction *f, const NodePosition &at) {
    CdfgAccess &c = ctx.cdfg;
    c.insert_before(at.owner, at.slot, at.node, pfl_make_loop_hook(ctx, at.node));
    int block = 0;
    for (int part = c.get_node(at.node, CfgLoopBegin_CFG); part; part = c.next(part)) {
        switch (c.kind(part)) {
        case CFG_LOOP_INIT:
        case CFG_LOOP_COND:
        case CFG_LOOP_STEP:
            for (int e = c.get_node(part, 2); e; e = c.next(e)) pfl_instrument_expression(ctx, f, at, e);
            break;
        case CFG_LOOP_STAT:
            for (int s = c.get_node(part, CfgLoopStat_CFG); s;) {
                if (!block && c.kind(s) == CFG_STATE_BEGIN) block = s;
                int last = pfl_instrument_statements(ctx, f, part, CfgLoopStat_CFG, s);
                s = last ? c.next(last) : 0;
            }
            break;
        default: break;
        }
    }
    // A body without a block gets no hooks: there is no place inside it.
    if (!block) return;
    int count = c.insert_after(block, pfl_make_loop_count_hook(ctx, at.node));
    c.insert_after(count, pfl_make_block_hook(ctx, block));
}

void walk_return(ProfilerContext &ctx, PflFunction *f, const NodePosition &at) {
    CdfgAccess &c = ctx.cdfg;
    int e = c.get_node(at.node, CfgReturn_EXP);
    if (!f->return_variable) {
        pfl_instrument_expression(ctx, f, at, e);
        return;
    }
    if (!e) return;
    int x = c.get_node(e, DfgOpeman_OPE);
    int head = c.skip_precedence(x);
    if (c.kind(head) == DFG_INPUT_VAR || c.kind(head) == DFG_OUTPUT_VAR) pfl_redirect_to_shadow(ctx, head);
    int shadow = f->return_variable->shadow;
    auto target_ref = [&]() {
        int t = c.new_variable_ref(shadow, true);
        c.set_int(t, DfgPort_POINTERCNT, 0);
        c.set_int(t, DfgPort_ADDRFLG, 0);
        return t;
    };
    int target = target_ref();
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(target, edge);
    c.link(edge, x);
    int datapath = c.new_datapath(edge);
    c.set_child(e, DfgOpeman_OPE, c.new_precedence_edge(target_ref()));
    c.insert_before(at.owner, at.slot, at.node, datapath);
}

} // namespace

int pfl_param_to_local(ProfilerContext &ctx, int parameter) {
    CdfgAccess &c = ctx.cdfg;
    c.set_int(parameter, CfgDecl_QUALITI, 0);
    int n = c.get_int(parameter, CfgDecl_DIMCNT);
    if (n <= 0) return 0;
    int first = c.get_node(parameter, CfgDecl_DIMNODE);
    int second = c.next(first);
    c.set_node(parameter, CfgDecl_DIMNODE, second);
    if (second) c.set_prev(second, parameter);
    // The dropped dimension becomes the declaration's own pointer inside the
    // parentheses: double m[10][4] becomes double (*m)[4], a pointer to rows
    // (pointers of the specifier would be written outside them, an array of
    // pointers).
    int spec = c.create_node(DFG_SPEC);
    c.set_int(spec, DfgSpec_POINTERCNT, 0);
    c.set_child(parameter, CfgDecl_SPEC, spec);
    c.set_int(parameter, CfgDecl_POINTERCNT, c.get_int(parameter, CfgDecl_POINTERCNT) + 1);
    c.set_int(parameter, CfgDecl_DIMCNT, n - 1);
    return 0;
}

void pfl_function_parameters(ProfilerContext &ctx, PflFunction *f) {
    CdfgAccess &c = ctx.cdfg;
    if (f->parameters_known || !f->original) return;
    f->parameters_known = true;
    for (int p = c.get_node(f->original, CfgFunc_ARGLIST); p; p = c.next(p)) {
        if (c.kind(p) != CFG_DECLARE) continue;
        int copy = pfl_copy_declaration(ctx, p, false);
        f->parameters.push_back(p);
        f->parameter_templates.push_back(copy ? copy : p);
    }
}

int pfl_instrument_function(ProfilerContext &ctx, PflFunction *f) {
    CdfgAccess &c = ctx.cdfg;
    if (f->instrumented_count > 0 || f->left_plain || !f->original) return 0;
    int o = f->original;
    pfl_function_parameters(ctx, f);
    std::vector<int> params, locals, prototypes;
    for (int p : f->parameters) {
        const char *name = c.get_string(p, CfgDecl_NAME);
        if (name && *name) params.push_back(p);
    }
    for (int d = c.get_node(o, CfgFunc_DECLARE); d; d = c.next(d)) {
        if (c.kind(d) == CFG_DECLARE) locals.push_back(d);
        if (c.kind(d) == CFG_PROTO_FUNC) prototypes.push_back(d);
    }
    int body = c.get_node(o, CfgFunc_STARTCFG);

    bool feasible = true;
    for (int p : params) feasible = feasible && can_shadow(ctx, p);
    int h = feasible ? pfl_make_function_head(ctx, f) : 0;
    if (!h) {
        // Called like a library function from converted code.
        f->left_plain = true;
        std::fprintf(stderr, pfl_msg::kLeftPlain, f->name.c_str());
        return 0;
    }
    f->instrumented_count++;
    c.set_user(h, f);

    int before = c.prev(o), after = c.next(o);
    if (c.kind(before) == CFG_FILEINFO && c.get_node(before, CfgFileinfo_ELEMENT) == o)
        c.set_child(before, CfgFileinfo_ELEMENT, h);
    else
        c.link(before, h);
    if (after) c.link(h, after);

    for (int p : params) {
        PflVariable *v = new_local(ctx, f, p);
        f->locals[v->name] = v;
        v->shadow = pfl_make_shadow_declaration(ctx, p, (v->name + "$pfl_").c_str());
        ctx.variables[p] = v;
        std::vector<int> binds;
        if (c.get_int(p, CfgDecl_POINTERCNT) == 0 && c.get_int(p, CfgDecl_DIMCNT) == 0)
            pfl_bind_variable(ctx, v, 2, nullptr, binds);
        bool number_pointer = is_number_pointer(ctx, p);
        c.append_child(h, CfgFunc_ARGLIST, v->shadow);
        pfl_param_to_local(ctx, p);
        c.append_child(h, CfgFunc_STARTCFG, pfl_declaration_statement(ctx, p));
        for (int b : binds) c.append_child(h, CfgFunc_STARTCFG, b);
        if (number_pointer) c.append_child(h, CfgFunc_STARTCFG, plain_pointer_from_shadow(ctx, p, v->shadow));
    }
    for (int l : locals) {
        if (is_extern(c, l)) {
            c.append_child(h, CfgFunc_STARTCFG, pfl_declaration_statement(ctx, l));
            if (int copy = extern_shadow(ctx, l)) c.append_child(h, CfgFunc_STARTCFG, pfl_declaration_statement(ctx, copy));
            continue;
        }
        PflVariable *v = new_local(ctx, f, l);
        if (f->locals.count(v->name)) return -1;
        f->locals[v->name] = v;
        v->shadow = pfl_make_shadow_declaration(ctx, l, (v->name + "$pfl_").c_str());
        ctx.variables[l] = v;
        int statement = pfl_declaration_statement(ctx, l);
        c.append_child(h, CfgFunc_STARTCFG, statement);
        if (!v->shadow) continue;
        int moved = walk_initialiser(ctx, f, NodePosition{h, CfgFunc_STARTCFG, statement}, v);
        std::vector<int> binds;
        pfl_bind_variable(ctx, v, bind_mode(c, l), nullptr, binds);
        c.append_child(h, CfgFunc_STARTCFG, pfl_declaration_statement(ctx, v->shadow));
        for (int b : binds) c.append_child(h, CfgFunc_STARTCFG, b);
        if (moved) c.append_child(h, CfgFunc_STARTCFG, moved);
    }
    if (PflVariable *r = f->return_variable) {
        std::vector<int> binds;
        pfl_bind_variable(ctx, r, 0, f->name.c_str(), binds);
        c.append_child(h, CfgFunc_STARTCFG, pfl_declaration_statement(ctx, r->original));
        c.append_child(h, CfgFunc_STARTCFG, pfl_declaration_statement(ctx, r->shadow));
        for (int b : binds) c.append_child(h, CfgFunc_STARTCFG, b);
    }
    // Local prototypes stay declared; the prototype pass rebuilds them.
    for (int p : prototypes) c.append_child(h, CfgFunc_DECLARE, p);
    if (body) c.append_chain(h, CfgFunc_STARTCFG, body);
    walk_chain(ctx, f, h, CfgFunc_STARTCFG, body);
    pfl_declare_loop_counters(ctx, f, h);
    if (body) c.insert_before(h, CfgFunc_STARTCFG, body, pfl_make_block_hook(ctx, body));
    return 0;
}

int pfl_instrument_statements(ProfilerContext &ctx, PflFunction *f, int owner, int slot, int s) {
    CdfgAccess &c = ctx.cdfg;
    if (c.user(s)) return s;
    NodePosition at{owner, slot, s};
    switch (c.kind(s)) {
    case CFG_DECLARE_DEF: return walk_declarations(ctx, f, at);
    case CFG_STRUCT_DEF: return walk_struct_definitions(ctx, s);
    case CFG_STATE_DATAPATH:
        for (int m = c.get_node(s, CfgDatapath_OPELIST); m && c.kind(m) == DFG_MANAGE_OPERATION; m = c.next(m))
            pfl_instrument_expression(ctx, f, at, m);
        return s;
    case CFG_STATE_IF: walk_if(ctx, f, at); return s;
    case CFG_STATE_CASE: walk_case(ctx, f, at); return s;
    case CFG_LOOP_BEGIN: walk_loop(ctx, f, at); return s;
    case CFG_RETURN: walk_return(ctx, f, at); return s;
    default: return s;
    }
}
