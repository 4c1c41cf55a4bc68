// The last passes: prototypes rebuilt from the definitions that now stand in
// the graph, extern declarations of shadows, the program's entry, and the
// prototypes of the per-file module functions in every file.
#include <cstdio>
#include <string>

#include "cdfg_edit.h"
#include "messages.h"
#include "pendor.h"

namespace {

// Replaces the prototypes declared inside a function body by ones made from the definitions. A
// name with no definition in the graph, such as a library function, keeps its prototype. Returns
// -1 when a definition's struct return type cannot be resolved.
int fix_local_prototypes(ProfilerContext &ctx, int file, int function) {
    CdfgAccess &c = ctx.cdfg;
    for (int q = c.get_node(function, CfgFunc_DECLARE), next = 0; q; q = next) {
        next = c.next(q);
        if (c.kind(q) != CFG_PROTO_FUNC) continue;
        int found_file = 0, definition = 0;
        if (pfl_find_function(c, file, c.get_string(q, CfgFunc_NAME), &found_file, &definition) != 0) continue;
        int p = pfl_make_prototype(ctx, definition);
        if (!p) return -1;
        // Inserting p before q and then linking p to next drops q from the chain: a, q, b becomes
        // a, p, b. That is why next is fetched before anything is changed.
        c.insert_before(function, CfgFunc_DECLARE, q, p);
        c.link(p, next);
    }
    return 0;
}

// Does two jobs in one walk over a file: file-level prototypes are rebuilt as in
// fix_local_prototypes, and each extern declaration of a variable with a shadow gets an extern
// declaration of that shadow behind it.
int fix_file_prototypes(ProfilerContext &ctx, int file) {
    CdfgAccess &c = ctx.cdfg;
    for (int e = c.get_node(file, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        if (c.kind(e) == CFG_FUNCTION) {
            if (fix_local_prototypes(ctx, file, e) != 0) return -1;
            continue;
        }
        if (c.kind(e) != CFG_DECLARE_DEF) continue;
        for (int n = c.get_node(e, CfgDeclDef_DECL), next = 0; n; n = next) {
            next = c.next(n);
            if (c.kind(n) == CFG_DECLARE) {
                if (c.get_int(n, CfgDecl_CLASS) != CDFG_CLASS_EXTERN || c.is_file_declaration(n)) continue;
                PflVariable *v = pfl_variable_of(ctx, n);
                // Nothing to add when the variable is unknown or has no shadow, or when n is the
                // very declaration the shadow was made from.
                if (!v || !v->shadow || v->original == n) continue;
                int copy = pfl_copy_declaration(ctx, v->shadow, true);
                if (!copy) continue;
                c.insert_after(n, copy);
                // pfl_make_shadow_declaration clears the qualifiers of the original declaration,
                // so the extern has to lose its const as well or the two would disagree.
                c.set_int(n, CfgDecl_QUALITI, 0);
                // The walk resumes behind the new copy, which is itself an extern declaration and
                // must not be examined in turn.
                next = c.next(copy);
            } else if (c.kind(n) == CFG_PROTO_FUNC) {
                int found_file = 0, definition = 0;
                if (pfl_find_function(c, file, c.get_string(n, CfgFunc_NAME), &found_file, &definition) != 0)
                    continue;
                int p = pfl_make_prototype(ctx, definition);
                if (!p) return -1;
                c.insert_before(e, CfgDeclDef_DECL, n, p);
                c.link(p, next);
            }
        }
    }
    return 0;
}

// Builds an unlinked parameter declaration. The pointer count is separate from the value type, so
// 2 with DECL_VALTYPE_CHAR stands for char **.
int new_parameter(CdfgAccess &c, const char *name, int pointers, int value_type) {
    int d = c.create_node(CFG_DECLARE);
    c.set_string(d, CfgDecl_NAME, name);
    c.set_int(d, CfgDecl_KIND, DECL_ARG);
    for (int attr : {CfgDecl_STATE, CfgDecl_SIGNED, CfgDecl_QUALITI, CfgDecl_CLASS, CfgDecl_DIMCNT})
        c.set_int(d, attr, 0);
    c.set_int(d, CfgDecl_POINTERCNT, pointers);
    c.set_int(d, CfgDecl_VALTYPE, value_type);
    return d;
}

// With declaration 0 the reference carries only a name. pfl_wrap_main uses this to pass a
// function, which has no variable declaration to point to.
int plain_ref(CdfgAccess &c, const char *name, int declaration) {
    int r = c.create_node(DFG_INPUT_VAR);
    c.set_string(r, DfgPort_NAME, name);
    if (declaration) c.set_node(r, DfgPort_DECL, declaration);
    c.set_int(r, DfgPort_POINTERCNT, 0);
    c.set_int(r, DfgPort_ADDRFLG, 0);
    return r;
}

} // namespace

// Has to run once the instrumented definitions are in the graph, since each prototype is copied
// from the definition found under its name. It stops at the first failure, with earlier files
// already changed.
int pfl_fix_prototypes(ProfilerContext &ctx) {
    CdfgAccess &c = ctx.cdfg;
    for (int f = c.get_node(c.root(), CfgRoot_ELEMENT); f; f = c.next(f))
        if (c.kind(f) == CFG_FILEINFO && fix_file_prototypes(ctx, f) != 0) return -1;
    return 0;
}

// Makes an unlinked prototype with the return type and parameters of a definition, which may be an
// original or an instrumented function. Returns 0 if a struct return type has no struct node; the
// caller links the result into a chain.
int pfl_make_prototype(ProfilerContext &ctx, int function) {
    CdfgAccess &c = ctx.cdfg;
    int return_type = c.get_int(function, CfgFunc_RETTYPE);
    int structure = 0;
    if (return_type == DECL_VALTYPE_STRUCT) {
        // The struct is resolved before any node is created, so the failure return has nothing to
        // undo. A function declared through a typedef may have no struct node of its own, and then
        // the typedef supplies it.
        structure = c.get_node(function, CfgFunc_RETDECL);
        int t = c.get_node(function, CfgFunc_TYPEDEFLINK);
        if (!structure && c.kind(t) == CFG_TYPEDEF) structure = c.get_node(t, CfgTDef_STRUCTNODE);
        if (!structure) return 0;
    }
    int p = c.create_node(CFG_PROTO_FUNC);
    c.copy_string(p, function, CfgFunc_NAME);
    c.copy_int(p, function, CfgFunc_CLASS);
    c.copy_int(p, function, CfgFunc_QUALITI);
    // The signedness too: `unsigned f(void)` must not become `int f(void)`.
    c.copy_int(p, function, CfgFunc_SIGNED);
    if (return_type == DECL_VALTYPE_STRUCT) {
        c.set_int(p, CfgFunc_RETTYPE, DECL_VALTYPE_STRUCT);
        c.set_node(p, CfgFunc_RETDECL, structure);
        if (int t = c.get_node(function, CfgFunc_TYPEDEFLINK)) c.set_node(p, CfgFunc_TYPEDEFLINK, t);
    } else if (return_type == DECL_VALTYPE_VOID) {
        c.set_int(p, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    } else if (c.get_string(function, CfgFunc_TYPESTR)) {
        c.copy_string(p, function, CfgFunc_TYPESTR);
    } else {
        c.copy_int(p, function, CfgFunc_RETTYPE);
        if (int t = c.get_node(function, CfgFunc_TYPEDEFLINK)) c.set_node(p, CfgFunc_TYPEDEFLINK, t);
    }
    c.copy_int(p, function, CfgFunc_POINTERCNT);
    for (int d = c.get_node(function, CfgFunc_ARGLIST); d; d = c.next(d)) {
        int copy = pfl_copy_declaration(ctx, d, false);
        // The copy fails only for a struct whose definition cannot be found. The parameter is then
        // reported and skipped, and the prototype is still returned.
        if (!copy) {
            const char *name = c.get_string(d, CfgDecl_NAME);
            std::fprintf(stderr, pfl_msg::kParameterLeftOut, name ? name : "",
                         c.get_string(function, CfgFunc_NAME));
            continue;
        }
        c.append_child(p, CfgFunc_ARGLIST, copy);
    }
    return p;
}

// Copies a declaration, plain or shadow, into an unlinked node. as_extern replaces the storage
// class, which is how the shadow of a global is announced in other files; parameters keep their
// own class. Returns 0 only for an unresolved struct, before a node is created.
int pfl_copy_declaration(ProfilerContext &ctx, int declaration, bool as_extern) {
    CdfgAccess &c = ctx.cdfg;
    int value_type = c.get_int(declaration, CfgDecl_VALTYPE);
    int structure = value_type == DECL_VALTYPE_STRUCT ? c.struct_of_declaration(declaration) : 0;
    if (value_type == DECL_VALTYPE_STRUCT && !structure) return 0;
    int d = c.create_node(CFG_DECLARE);
    c.copy_position(d, declaration);
    c.copy_string(d, declaration, CfgDecl_NAME);
    for (int attr : {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_QUALITI}) c.copy_int(d, declaration, attr);
    if (as_extern)
        c.set_int(d, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
    else
        c.copy_int(d, declaration, CfgDecl_CLASS);
    if (int directive = c.get_node(declaration, CfgDecl_DIRECTIVE)) c.set_node(d, CfgDecl_DIRECTIVE, directive);
    pfl_copy_spec(ctx, declaration, d);
    if (value_type == DECL_VALTYPE_STRUCT) {
        c.set_int(d, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        c.set_node(d, CfgDecl_STRUCTORGNODE, structure);
    } else if (c.get_string(declaration, CfgDecl_TYPESTR)) {
        c.copy_string(d, declaration, CfgDecl_TYPESTR);
    } else {
        c.copy_int(d, declaration, CfgDecl_SIGNED);
        c.copy_int(d, declaration, CfgDecl_VALTYPE);
    }
    // A typedef name stays as written (an untagged struct has no other name).
    if (int t = c.get_node(declaration, CfgDecl_TYPEDEFLINK)) c.set_node(d, CfgDecl_TYPEDEFLINK, t);
    // A function pointer keeps its parameter list.
    if (int args = c.get_node(declaration, CfgDecl_ARGLIST)) {
        // The parameter list becomes a child of the new node, so it needs a subtree of its own;
        // the directive and the typedef above are merely referred to.
        int copy = cdx_copy_subtree(c.graph(), args);
        c.set_child(d, CfgDecl_ARGLIST, copy);
    }
    if (c.copy_int(d, declaration, CfgDecl_DIMCNT) > 0)
        pfl_copy_dimensions(ctx, d, c.get_node(declaration, CfgDecl_DIMNODE));
    return d;
}

// Renames the design's main and puts a new one behind it that reads roughly: int main(int argc,
// char **argv) { one bind call per file; return __PFL_START(__bvnpfl_main, argc, argv); }. The
// bind functions must already exist, since files without one are skipped.
int pfl_wrap_main(ProfilerContext &ctx, PflFunction *main_function) {
    CdfgAccess &c = ctx.cdfg;
    int o = main_function->original;
    c.set_string(o, CfgFunc_NAME, "__bvnpfl_main");
    int n = c.create_node(CFG_FUNCTION);
    c.set_string(n, CfgFunc_NAME, "main");
    for (int attr : {CfgFunc_CLASS, CfgFunc_QUALITI, CfgFunc_SIGNED, CfgFunc_POINTERCNT}) c.set_int(n, attr, 0);
    c.set_int(n, CfgFunc_RETTYPE, DECL_VALTYPE_INT);
    c.insert_after(o, n);

    int argc = new_parameter(c, "argc", 0, DECL_VALTYPE_INT);
    int argv = new_parameter(c, "argv", 2, DECL_VALTYPE_CHAR);
    c.set_child(n, CfgFunc_ARGLIST, argc);
    c.link(argc, argv);

    // Every file's globals are bound before the design runs, so code that
    // runs before a module call already reads and updates them.
    for (int f = c.get_node(c.root(), CfgRoot_ELEMENT); f; f = c.next(f)) {
        // The user pointer is read as a PflFile only on file nodes; the kind test has to come
        // before the cast.
        PflFile *file = c.kind(f) == CFG_FILEINFO ? static_cast<PflFile *>(c.user(f)) : nullptr;
        if (file && file->bind_function)
            c.append_child(n, CfgFunc_STARTCFG, pfl_make_call_statement(ctx, file->bind_function->name));
    }
    int start = pfl_new_call(ctx, "__PFL_START",
                             {plain_ref(c, "__bvnpfl_main", 0), plain_ref(c, "argc", argc), plain_ref(c, "argv", argv)});
    for (int attr : {DfgFuncCall_FUNC_SIGNED, DfgFuncCall_FUNC_RETTYPE, DfgFuncCall_FUNC_POINTERCNT})
        c.set_int(start, attr, 0);
    int ret = c.create_node(CFG_RETURN);
    c.set_child(ret, CfgReturn_EXP, c.new_operation(start));
    // Appended after the bind calls, as statements behind the return would never run.
    c.append_child(n, CfgFunc_STARTCFG, ret);
    return 0;
}

// Declares the four module functions of every file that has a bind function in every file, its own
// included. With two such files and no others this makes 2 x 2 x 4 = 16 prototypes. It relies on
// the other three functions being set whenever bind_function is.
int pfl_add_module_function_prototypes(ProfilerContext &ctx) {
    CdfgAccess &c = ctx.cdfg;
    for (int p = c.get_node(c.root(), CfgRoot_ELEMENT); p; p = c.next(p)) {
        PflFile *file = c.kind(p) == CFG_FILEINFO ? static_cast<PflFile *>(c.user(p)) : nullptr;
        if (!file || !file->bind_function) continue;
        for (int g = c.get_node(c.root(), CfgRoot_ELEMENT); g; g = c.next(g)) {
            if (c.kind(g) != CFG_FILEINFO) continue;
            for (PflFunction *f :
                 {file->verify_function, file->recin_function, file->recout_function, file->bind_function}) {
                // Every target file needs nodes of its own, because a node can stand in only one
                // element chain.
                int proto = c.create_node(CFG_PROTO_FUNC);
                c.set_string(proto, CfgFunc_NAME, f->name.c_str());
                c.set_int(proto, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
                int def = c.create_node(CFG_DECLARE_DEF);
                c.set_child(def, CfgDeclDef_DECL, proto);
                // Placed at the head of the file so that the prototype precedes every use,
                // including the bind calls in the new main.
                c.insert_first(g, CfgFileinfo_ELEMENT, def);
            }
        }
    }
    return 0;
}
