/*
 * Makes the emitted names of a function's parameters and function-level variables distinct. For
 * each function, one walk gathers the variable names at every depth and another lists the
 * declarations that may be renamed; a repeated name then gets a numbered suffix that neither the
 * function nor the file level uses. Only emit_name changes, so name keeps the source's spelling.
 */
#include "local_names.h"

#include <cstdio>
#include <set>
#include <unordered_set>

namespace tsl {

namespace {

// Goes into branches and loop bodies too, so that a generated name can't collide with a variable
// declared deeper down.
void declared_in(const Stmt *s, std::unordered_set<std::string> &names) {
    if (!s) return;
    for (const DeclItem &item : s->decls.items)
        if (item.kind == DeclItem::Var) names.insert(item.var->name);
    for (const Stmt *c : s->items) declared_in(c, names);
    declared_in(s->body, names);
    declared_in(s->else_body, names);
    declared_in(s->init, names);
}

// The declarations at function level, in source order.
void function_level(Stmt *s, std::vector<VarDecl *> &out) {
    if (!s) return;
    switch (s->kind) {
    case Stmt::Compound:
        for (Stmt *c : s->items) function_level(c, out);
        break;
    case Stmt::Decl:
        for (const DeclItem &item : s->decls.items)
            if (item.kind == DeclItem::Var) out.push_back(item.var);
        break;
    // Only the init part counts as function level; the loop body is not entered.
    case Stmt::For: function_level(s->init, out); break;
    case Stmt::Label: function_level(s->body, out); break;
    default: break;
    }
}

} // namespace

void rename_function_locals(TranslationUnit &tu, Diagnostics &diag) {
    // The file-level names are gathered once and looked up beside each
    // function's own, never copied per function.
    std::unordered_set<std::string> file_names;
    for (const auto &v : tu.vars)
        if (v->file_scope) file_names.insert(v->name);
    for (const auto &f : tu.funcs) file_names.insert(f->name);
    for (const auto &t : tu.typedefs) file_names.insert(t->name);
    for (const auto &e : tu.enumerators) file_names.insert(e->name);
    for (TopItem &item : tu.items) {
        if (item.kind != TopItem::Function) continue;
        FunctionDecl *f = item.func;
        std::unordered_set<std::string> taken;
        for (VarDecl *p : f->params) taken.insert(p->name);
        declared_in(f->body, taken);
        // Parameters come first, so a parameter keeps its name and a body variable that repeats it
        // is renamed.
        std::vector<VarDecl *> locals(f->params.begin(), f->params.end());
        function_level(f->body, locals);
        std::set<std::string> seen;
        for (VarDecl *v : locals) {
            if (seen.insert(v->emit_name).second) continue;
            char name[512];
            for (int counter = 0;; ++counter) {
                std::snprintf(name, sizeof name, "%s%03d", v->name.c_str(), counter);
                // A second i becomes i000, or i001 if i000 is in use.
                if (!file_names.count(name) && !taken.count(name)) break;
            }
            diag.note_renamed(v->pos, v->name, name);
            v->emit_name = name;
            // Without this entry a third i would also be given i000.
            taken.insert(name);
            seen.insert(name);
        }
    }
}

} // namespace tsl
