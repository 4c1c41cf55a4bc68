// File records, the shadows of file-scope variables and struct definitions,
// their bind (and record and verify) statements, and the function records.
#include <cstdio>
#include <string>
#include <vector>

#include "pendor.h"

namespace {

// Puts the statements of a list into the function's body, one after another.
void fill_body(ProfilerContext &ctx, PflFunction *function, const std::vector<int> &statements) {
    CdfgAccess &c = ctx.cdfg;
    // With an empty list the body slot stays unset, but the loop counters are still declared
    // below.
    int node = function->instrumented, last = 0;
    for (int s : statements) {
        if (last)
            c.link(last, s);
        else
            c.set_child(node, CfgFunc_STARTCFG, s);
        last = s;
    }
    // Cuts off whatever followed the last statement, so the body ends where the list ends.
    if (last) c.set_next(last, 0);
    pfl_declare_loop_counters(ctx, function, node);
}

// Links the shadow right behind the original in their chain.
void link_behind(CdfgAccess &c, int original, int shadow) {
    // Must be read before the first link, which makes the shadow the original's successor and
    // would lose the way to the rest of the chain.
    int after = c.next(original);
    c.link(original, shadow);
    c.link(shadow, after);
}

// A pointer global initialised with an address (float *p = &t[0]): its
// shadow pointer is set to the same place among the shadows when the globals
// are bound, or instrumented code reading through it dereferences null.
// 0 when there is nothing to set.
int pointer_initialiser(ProfilerContext &ctx, PflVariable *v, std::vector<int> &binds) {
    CdfgAccess &c = ctx.cdfg;
    int d = v->original;
    // Only a plain pointer qualifies; an array of pointers is left alone.
    if (c.get_int(d, CfgDecl_POINTERCNT) == 0 || c.get_int(d, CfgDecl_DIMCNT) > 0) return 0;
    int init = c.skip_precedence(c.get_node(d, CfgDecl_INIT));
    // The initialiser must be a variable reference once precedence nodes are skipped; a constant
    // or a calculation gives 0.
    if (!init || (c.kind(init) != DFG_INPUT_VAR && c.kind(init) != DFG_OUTPUT_VAR)) return 0;
    PflVariable *target = pfl_variable_of(ctx, c.get_node(init, DfgPort_DECL));
    if (!target || !target->shadow) return 0;
    // Converted code reaches the target only through the pointer: it is
    // bound here, or its shadow would hold zeros of its own.
    auto count = ctx.use_counts.find(target->original);
    // This is the counterpart of the test in shadow_declaration, which binds non-pointer globals
    // with a use count other than 0. A target with no counted uses is skipped there, so its bind
    // goes into the list here, ahead of the assignment that the caller pushes afterwards.
    if ((count == ctx.use_counts.end() || count->second == 0) && c.get_int(target->original, CfgDecl_POINTERCNT) == 0)
        pfl_bind_variable(ctx, target, 1, nullptr, binds);
    int first = 0, last = 0;
    // Only the copy is redirected; the declaration keeps its own initialiser, so the plain pointer
    // still gets the plain address.
    pfl_copy_reference(ctx, init, &first, &last, nullptr);
    pfl_redirect_to_shadow(ctx, first);
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(c.new_variable_ref(v->shadow, true), edge);
    c.link(edge, c.new_precedence_edge(first));
    return c.new_datapath(edge);
}

// The walk continues at *next. It starts as the declaration's old successor, which serves the
// early returns, and moves past the shadow once that is linked in, so a shadow is not taken for
// another global and shadowed again.
void shadow_declaration(ProfilerContext &ctx, PflFile *file, int d, std::vector<int> lists[4], int *next) {
    CdfgAccess &c = ctx.cdfg;
    *next = c.next(d);
    auto count = ctx.use_counts.find(d);
    int uses = count == ctx.use_counts.end() ? 0 : count->second;
    if (c.kind(d) != CFG_DECLARE || c.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_EXTERN || c.is_file_declaration(d))
        return;
    // Made at the first declaration that gets this far, so a file without one keeps a null
    // bind_function, which the caller tests.
    if (!file->bind_function) pfl_make_file_functions(ctx, file);
    PflVariable *v = ctx.new_variable();
    v->file = file;
    v->function = file->bind_function;
    const char *name = c.get_string(d, CfgDecl_NAME);
    v->name = name ? name : "";
    v->original = d;
    file->variables[v->name] = v;
    v->shadow = pfl_make_shadow_declaration(ctx, d, (v->name + "$pfl_").c_str());
    // Recorded even when there is no shadow, so a lookup by node still finds the plain variable.
    ctx.variables[d] = v;
    if (!v->shadow) return;
    if (int set = pointer_initialiser(ctx, v, lists[0])) lists[0].push_back(set);
    if (uses != 0 && c.get_int(d, CfgDecl_POINTERCNT) == 0) {
        pfl_bind_variable(ctx, v, 1, nullptr, lists[0]);
        if (ctx.module_eval) {
            PflFunction *bind = file->bind_function;
            PflModulePorts *ports = ctx.new_ports();
            ports->name = v->name;
            // Has to be set before the port statements are emitted:
            // pfl_emit_global_port_statements copies it from the bind function into the record and
            // verify functions.
            bind->current_ports = ports;
            pfl_collect_port_specs(ctx, d, ports);
            bind->ports.push_back(ports);
            // The record functions are shared by the file's globals. Without this reset, a flag
            // left by an earlier global would also be counted for this one.
            file->recin_function->rec_flags = 0;
            file->recout_function->rec_flags = 0;
            pfl_emit_global_port_statements(ctx, v, lists[1], lists[2], lists[3]);
            if (file->recin_function->rec_flags & PFL_REC_IN) ports->flags |= PFL_REC_IN;
            if (file->recout_function->rec_flags & PFL_REC_OUT) ports->flags |= PFL_REC_OUT;
            bind->current_ports = nullptr;
        }
    }
    link_behind(c, d, v->shadow);
    *next = c.next(v->shadow);
}

} // namespace

// Collects statements over the whole file before filling any body, because globals from different
// declarations share the same four functions. Returns the record of main, or null if the file has
// none.
PflFunction *pfl_shadow_file_globals(ProfilerContext &ctx, PflFile *file) {
    CdfgAccess &c = ctx.cdfg;
    std::vector<int> lists[4]; // bind, recin, recout, verify
    for (int e = c.get_node(file->node, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        if (c.kind(e) == CFG_DECLARE_DEF) {
            for (int d = c.get_node(e, CfgDeclDef_DECL), next = 0; d; d = next)
                shadow_declaration(ctx, file, d, lists, &next);
        } else if (c.kind(e) == CFG_STRUCT_DEF) {
            for (int s = c.get_node(e, CfgStructDef_STRUCT), next = 0; s; s = next) {
                next = c.next(s);
                if (c.kind(s) != CFG_STRUCT) continue;
                PflStructPair *pair = pfl_shadow_struct_definition(ctx, s);
                file->structs[pair->name] = pair;
                // Continues behind the new shadow struct, which would otherwise be shadowed in
                // turn.
                next = c.next(pair->shadow);
            }
        }
    }
    if (file->bind_function) {
        fill_body(ctx, file->bind_function, lists[0]);
        if (ctx.module_eval) {
            fill_body(ctx, file->recin_function, lists[1]);
            fill_body(ctx, file->recout_function, lists[2]);
            fill_body(ctx, file->verify_function, lists[3]);
        }
    }
    PflFunction *main_function = nullptr;
    for (int e = c.get_node(file->node, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        if (c.kind(e) != CFG_FUNCTION) continue;
        PflFunction *f = ctx.new_function();
        f->file = file;
        const char *name = c.get_string(e, CfgFunc_NAME);
        f->name = name ? name : "";
        f->original = e;
        c.set_user(e, f);
        if (f->name == "main") main_function = f;
    }
    // Appended only after the loop above; otherwise that loop would meet the generated functions
    // and replace the records make_function attached to them.
    if (file->bind_function) {
        c.append_child(file->node, CfgFileinfo_ELEMENT, file->bind_function->instrumented);
        // The record and verify functions exist whenever the bind function does, but without
        // module evaluation they stay empty and out of the tree.
        if (ctx.module_eval)
            for (PflFunction *f : {file->recin_function, file->recout_function, file->verify_function})
                c.append_child(file->node, CfgFileinfo_ELEMENT, f->instrumented);
    }
    return main_function;
}

// Returns the main found last if several files define one, and null if none does.
PflFunction *pfl_register_files(ProfilerContext &ctx) {
    CdfgAccess &c = ctx.cdfg;
    PflFunction *main_function = nullptr;
    for (int f = c.get_node(c.root(), CfgRoot_ELEMENT); f; f = c.next(f)) {
        if (c.kind(f) != CFG_FILEINFO) continue;
        PflFile *file = ctx.new_file();
        const char *name = c.get_string(f, CfgFileinfo_NAME);
        file->name = name ? name : "";
        file->node = f;
        ctx.files[file->name] = file;
        c.set_user(f, file);
        if (PflFunction *m = pfl_shadow_file_globals(ctx, file)) main_function = m;
    }
    return main_function;
}
