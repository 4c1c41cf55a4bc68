// Building the module function table: the register pass finds the calls
// under `module` directives, the callee pass collects (and for prefixed
// modules clones) every function a module reaches.
#include <cstring>
#include <string>

#include "cdfg_edit.h"
#include "modtab.h"
#include "toolkit.h"

namespace {

// Process-wide state that the register and callee walks consult on each hooked step, so a
// replacement has to be in place before a walk begins.
ModtabHooks hooks = modtab_default_hooks();

// The next word of a directive text, ended by any of the delimiters (which
// are cut out); null when only delimiters remain. Each call may use other
// delimiters, as the forms `module prefix=p` and `module,prefix:p` need.
char *next_word(char *&cursor, const char *delimiters) {
    // A null cursor marks a text that is used up, so further calls keep returning null.
    if (!cursor) return nullptr;
    cursor += std::strspn(cursor, delimiters);
    if (*cursor == '\0') {
        cursor = nullptr;
        return nullptr;
    }
    // For `module prefix=p`, the first call cuts at the blank and leaves the cursor on `prefix=p`.
    // The second, with `=` among its delimiters, returns `prefix`, and the third returns `p` and
    // sets the cursor to null.
    char *word = cursor;
    cursor += std::strcspn(cursor, delimiters);
    if (*cursor != '\0') *cursor++ = '\0';
    else cursor = nullptr;
    return word;
}

// ---- Register pass: expressions and brace lists --------------------------------

void register_expr(CdfgGraph *g, int32_t first) {
    // Follows the chain through next and descends into operands, indices and arguments. Each call
    // found goes to the scan_call hook, whose result is not used.
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_OPERATION:
            register_expr(g, cdfg_get_node(g, n, DfgOpe_LEFT));
            register_expr(g, cdfg_get_node(g, n, DfgOpe_RIGHT));
            register_expr(g, cdfg_get_node(g, n, DfgOpe_COND));
            break;
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_VAR:
            for (int32_t d = cdfg_get_node(g, n, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                register_expr(g, cdfg_get_node(g, d, DfgDim_NODE));
            break;
        case DFG_FUNC_CALL:
            // The call is visited before its arguments. If f and g are both module calls in
            // `f(g())`, f is registered first, and g ends up nearer the head of the table.
            hooks.scan_call(g, n);
            for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
                register_expr(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
            break;
        default: break;
        }
    }
}

// Brace lists only: a plain initialiser is not searched for module calls.
void register_members(CdfgGraph *g, int32_t first) {
    // A declaration without initialiser arrives as 0 and ends at once. Nested braces recurse, and
    // the first node that is neither a list nor a member ends the walk.
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == CFG_MEMBER_LIST) register_members(g, cdfg_get_node(g, n, CfgMemberList_MEMBER));
        else if (kind == CFG_MEMBER) register_expr(g, cdfg_get_node(g, n, CfgMember_SIGNAL));
        else break;
    }
}

// ---- Callee pass ------------------------------------------------------------------

void callee_oplist(CdfgGraph *g, ModuleEntry *entry, int32_t first) {
    for (int32_t op = first; op; op = cdfg_next(g, op))
        modtab_scan_callee_expr(g, entry, cdfg_get_node(g, op, DfgOpeman_OPE));
}

// The hook is called only for a declaration that has an initialiser, so it does not have to expect
// 0.
void callee_decls(CdfgGraph *g, ModuleEntry *entry, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE)
            if (int32_t init = cdfg_get_node(g, d, CfgDecl_INIT)) hooks.scan_initialiser(g, entry, init);
}

// Covers the same statement kinds as the register walk but carries the module along, so that each
// call found is added to that module. Nested lists recurse directly here and are not handed to a
// hook; what a tool can replace in this pass is the initialiser walker and the cloning.
void callee_statements(CdfgGraph *g, ModuleEntry *entry, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: callee_decls(g, entry, cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
        case CFG_STATE_DATAPATH: callee_oplist(g, entry, cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
        case CFG_RETURN: callee_oplist(g, entry, cdfg_get_node(g, s, CfgReturn_EXP)); break;
        case CFG_STATE_IF:
            callee_oplist(g, entry, cdfg_get_node(g, s, CfgStateIf_CONDOPE));
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) callee_statements(g, entry, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE)
                    callee_statements(g, entry, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            callee_oplist(g, entry, cdfg_get_node(g, s, CfgStateCase_CONDOPE));
            for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                if (cdfg_kind(g, i) == CFG_CASE_ITEM) callee_statements(g, entry, cdfg_get_node(g, i, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            // Loop parts are scanned in chain order, which also sets the order in which new
            // members and clones are made.
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
                switch (cdfg_kind(g, p)) {
                case CFG_LOOP_INIT: callee_oplist(g, entry, cdfg_get_node(g, p, CfgLoopInit_OPELIST)); break;
                case CFG_LOOP_COND: callee_oplist(g, entry, cdfg_get_node(g, p, CfgLoopCond_CONDOPE)); break;
                case CFG_LOOP_STEP: callee_oplist(g, entry, cdfg_get_node(g, p, CfgLoopStep_OPELIST)); break;
                case CFG_LOOP_STAT: callee_statements(g, entry, cdfg_get_node(g, p, CfgLoopStat_CFG)); break;
                default: break;
                }
            }
            break;
        default: break;
        }
    }
}

// The body, then the declarations of a function the module reaches.
void callee_function(CdfgGraph *g, ModuleEntry *entry, int32_t definition) {
    // Closes the recursion of the callee pass: the calls found here go to modtab_add_callee, which
    // comes back to this function for a callee that is new to the module. The walk is therefore
    // depth first.
    callee_statements(g, entry, cdfg_get_node(g, definition, CfgFunc_STARTCFG));
    callee_decls(g, entry, cdfg_get_node(g, definition, CfgFunc_DECLARE));
}

// ---- Prototype pass ---------------------------------------------------------------

// Each clone member whose base function has this prototype's name gives the
// prototype a copy under the clone's name, so the clone is declared wherever
// its base function is.
void duplicate_prototype(CdfgGraph *g, int32_t proto) {
    const char *proto_name = cdfg_get_string(g, proto, CfgFunc_NAME);
    if (!proto_name) return;
    // An own copy, because the loop below adds nodes and sets strings in the graph while the name
    // is still being compared.
    std::string wanted = proto_name;
    for (ModuleEntry *e = modtab_head(); e; e = e->next) {
        for (ModuleMember *m = e->members; m; m = m->next) {
            // A member of a module without prefix is its own base, so its existing prototypes
            // already declare it.
            if (m->used == m->base) continue;
            const char *base_name = cdfg_get_string(g, m->base, CfgFunc_NAME);
            if (!base_name || !cdfg_file_name(g, m->base) || wanted != base_name) continue;
            int32_t after = cdfg_next(g, proto);
            // Cut off for the moment so that the subtree copy takes this prototype alone and not
            // the declarations after it; the link is restored before the copy is inserted.
            cdfg_set_next(g, proto, 0);
            int32_t copy = cdx_copy_subtree(g, proto);
            cdfg_set_next(g, proto, after);
            cdfg_set_string(g, copy, CfgFunc_NAME, m->name);
            // Each matching member yields a copy, so a clone shared by two modules with the same
            // prefix is declared twice, which C allows for equal prototypes. The last copy made
            // stands closest to the prototype.
            cdfg_insert_after(g, proto, copy);
        }
    }
}

void prototype_decls(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d;) {
        // The copies land right behind the prototype; the walk goes on after them.
        int32_t after = cdfg_next(g, d);
        if (cdfg_kind(g, d) == CFG_PROTO_FUNC) duplicate_prototype(g, d);
        d = after;
    }
}

// Looks for prototypes at file level, among a function's declarations and in nested blocks.
// Expressions are not visited, as only declarations matter here.
void prototype_walk(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        // Clones were inserted into this same chain by the callee pass, so prototypes inside their
        // bodies get their copies as well.
        case CFG_FUNCTION:
            prototype_walk(g, cdfg_get_node(g, n, CfgFunc_STARTCFG));
            prototype_decls(g, cdfg_get_node(g, n, CfgFunc_DECLARE));
            break;
        case CFG_DECLARE_DEF: prototype_decls(g, cdfg_get_node(g, n, CfgDeclDef_DECL)); break;
        case CFG_STATE_IF:
            for (int32_t b = cdfg_get_node(g, n, CfgStateIf_STATOPE); b; b = cdfg_next(g, b))
                prototype_walk(g, cdfg_get_node(g, b, CfgIfThen_CFG));
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            for (int32_t i = cdfg_get_node(g, n, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                if (cdfg_kind(g, i) == CFG_CASE_ITEM) prototype_walk(g, cdfg_get_node(g, i, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t p = cdfg_get_node(g, n, CfgLoopBegin_CFG); p; p = cdfg_next(g, p))
                if (cdfg_kind(g, p) == CFG_LOOP_STAT) prototype_walk(g, cdfg_get_node(g, p, CfgLoopStat_CFG));
            break;
        default: break;
        }
    }
}

} // namespace

// Returns nothing but function addresses, so it can initialise the static hooks above before any
// other state exists.
ModtabHooks modtab_default_hooks() {
    return ModtabHooks{modtab_scan_statements, modtab_scan_module_call, modtab_scan_initialiser,
                       modtab_clone_function};
}

// Replaces all the hooks at once. A caller that wants to change one can start from
// modtab_default_hooks and must leave none null, since the walks call them without a test.
void modtab_set_hooks(const ModtabHooks &h) { hooks = h; }

// The order matters: the callee pass starts from the entries the register pass made, and the
// prototype pass needs the clones that the callee pass listed as members. The results of the
// passes are not examined.
int modtab_build(CdfgGraph *g) {
    modtab_register_modules(g);
    modtab_collect_callees(g);
    modtab_dup_prototypes(g);
    return 0;
}

// ---- Register pass ------------------------------------------------------------------

int modtab_register_modules(CdfgGraph *g) {
    // Only the file nodes among the root's elements are entered. Even the top-level list of a file
    // goes through the hook, so a tool's own walker is in charge from the first statement on.
    int32_t root = cdfg_find_root(g);
    for (int32_t f = cdfg_get_node(g, root, CfgRoot_ELEMENT); f; f = cdfg_next(g, f))
        if (cdfg_kind(g, f) == CFG_FILEINFO) hooks.scan_statements(g, cdfg_get_node(g, f, CfgFileinfo_ELEMENT));
    return 0;
}

int modtab_scan_statement(CdfgGraph *g, int32_t s) {
    // Operation lists and declarations are searched directly, while the bodies inside if, case and
    // loop statements return to the scan_statements hook. A tool's walker can thus call this
    // function for a single statement and still see each nested list itself.
    switch (cdfg_kind(g, s)) {
    case CFG_DECLARE_DEF: modtab_scan_decls(g, cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
    case CFG_STATE_DATAPATH: modtab_scan_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
    case CFG_RETURN: modtab_scan_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP)); break;
    case CFG_STATE_IF: modtab_scan_if(g, s); break;
    case CFG_STATE_CASE:
    case CFG_STATE_CASEX:
    case CFG_STATE_CASEZ: modtab_scan_case(g, s); break;
    case CFG_LOOP_BEGIN: modtab_scan_loop(g, s); break;
    default: break;
    }
    return 0;
}

int modtab_scan_statements(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        if (cdfg_kind(g, s) == CFG_FUNCTION) {
            // Declarations first: a module call in a local brace list is met
            // before those of the body.
            modtab_scan_decls(g, cdfg_get_node(g, s, CfgFunc_DECLARE));
            // Goes through the hook although the default hook is this same function: a tool that
            // reuses this walker gets function bodies back in its own.
            hooks.scan_statements(g, cdfg_get_node(g, s, CfgFunc_STARTCFG));
        } else {
            modtab_scan_statement(g, s);
        }
    }
    return 0;
}

int modtab_scan_decls(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE) register_members(g, cdfg_get_node(g, d, CfgDecl_INIT));
    return 0;
}

// Gives other walkers access to the expression search; the calls are reported through the
// scan_call hook, not through the result.
int modtab_scan_expr(CdfgGraph *g, int32_t first) {
    register_expr(g, first);
    return 0;
}

int modtab_scan_oplist(CdfgGraph *g, int32_t first) {
    for (int32_t op = first; op; op = cdfg_next(g, op)) register_expr(g, cdfg_get_node(g, op, DfgOpeman_OPE));
    return 0;
}

int modtab_scan_if(CdfgGraph *g, int32_t statement) {
    // The condition comes before the branches. Visiting order has an effect here, because the
    // first directive met for a function decides its prefix.
    modtab_scan_oplist(g, cdfg_get_node(g, statement, CfgStateIf_CONDOPE));
    for (int32_t b = cdfg_get_node(g, statement, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
        if (cdfg_kind(g, b) == CFG_IF_THEN) hooks.scan_statements(g, cdfg_get_node(g, b, CfgIfThen_CFG));
        else if (cdfg_kind(g, b) == CFG_IF_ELSE) hooks.scan_statements(g, cdfg_get_node(g, b, CfgIfElse_CFG));
    }
    return 0;
}

int modtab_scan_case(CdfgGraph *g, int32_t statement) {
    // The selecting expression is searched once, then the body of each case item goes to the hook
    // as a list of its own.
    modtab_scan_oplist(g, cdfg_get_node(g, statement, CfgStateCase_CONDOPE));
    for (int32_t i = cdfg_get_node(g, statement, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
        if (cdfg_kind(g, i) == CFG_CASE_ITEM) hooks.scan_statements(g, cdfg_get_node(g, i, CfgCaseItem_CFG));
    return 0;
}

int modtab_scan_loop(CdfgGraph *g, int32_t statement) {
    // The header parts hold operation lists and are searched here; the body is a statement list
    // and goes to the hook.
    for (int32_t p = cdfg_get_node(g, statement, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
        switch (cdfg_kind(g, p)) {
        case CFG_LOOP_INIT: modtab_scan_oplist(g, cdfg_get_node(g, p, CfgLoopInit_OPELIST)); break;
        case CFG_LOOP_COND: modtab_scan_oplist(g, cdfg_get_node(g, p, CfgLoopCond_CONDOPE)); break;
        case CFG_LOOP_STEP: modtab_scan_oplist(g, cdfg_get_node(g, p, CfgLoopStep_OPELIST)); break;
        case CFG_LOOP_STAT: hooks.scan_statements(g, cdfg_get_node(g, p, CfgLoopStat_CFG)); break;
        default: break;
        }
    }
    return 0;
}

int modtab_scan_module_call(CdfgGraph *g, int32_t call) {
    // The module is the definition the call jumps to. A call without a definition cannot be
    // registered. The result is 1 only when a new entry was made.
    int32_t definition = cdfg_jump(g, call);
    if (!definition) return 0;
    const char *text = nullptr;
    if (!cdx_find_directive(g, cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE), CDFG_DIRE_BRIVAN, &text) || !text)
        return 0;
    // next_word writes NULs into the text it splits, so it works on a copy and the directive in
    // the graph stays whole. The words below point into this copy.
    std::string copy = text;
    char *cursor = copy.data();
    // `=` and `:` do not end the first word, so `module=x` is read as one word and is not taken as
    // a module directive.
    const char *first = next_word(cursor, " \t,");
    if (!first || std::strcmp(first, "module") != 0) return 0;
    // The first directive met for a function wins, with its prefix.
    if (modtab_find_module(definition)) return 0;
    ModuleEntry *entry = modtab_new_module(definition, cdfg_get_string(g, definition, CfgFunc_NAME),
                                           cdfg_file_name(g, definition));
    // When no entry could be allocated, the call is left unregistered and the walk goes on.
    if (!entry) return 0;
    // Only the word right after `module` is tested: `module prefix=p` and `module,prefix:p` both
    // give the prefix p, while `module x prefix=p` and a bare `module prefix` give none.
    const char *key = next_word(cursor, " =:\t,");
    if (key && std::strcmp(key, "prefix") == 0)
        if (const char *prefix = next_word(cursor, " =:\t,")) entry->prefix = tk_strdup(prefix);
    modtab_add_module(entry);
    return 1;
}

// ---- Callee pass ------------------------------------------------------------------

int modtab_collect_callees(CdfgGraph *g) {
    // Starts from the definition of each module, newest entry first. Neither the module itself is
    // renamed nor the table given new entries; the calls inside the body are what a prefix
    // redirects. The module becomes a member of its own entry only if it is reached again through
    // a call.
    for (ModuleEntry *e = modtab_head(); e; e = e->next) callee_function(g, e, e->definition);
    return 0;
}

int modtab_scan_initialiser(CdfgGraph *g, ModuleEntry *entry, int32_t init) {
    int32_t kind = cdfg_kind(g, init);
    // Anything that does not begin with a brace element is one expression, and the expression
    // walker follows its chain.
    if (kind != CFG_MEMBER_LIST && kind != CFG_MEMBER) return modtab_scan_callee_expr(g, entry, init);
    // For `{f(1), {g(2)}}`, f is found through the signal of the first member and g through the
    // recursion into the nested list.
    for (int32_t n = init; n; n = cdfg_next(g, n)) {
        kind = cdfg_kind(g, n);
        if (kind == CFG_MEMBER_LIST) modtab_scan_initialiser(g, entry, cdfg_get_node(g, n, CfgMemberList_MEMBER));
        else if (kind == CFG_MEMBER) modtab_scan_callee_expr(g, entry, cdfg_get_node(g, n, CfgMember_SIGNAL));
    }
    return 0;
}

int modtab_scan_callee_expr(CdfgGraph *g, ModuleEntry *entry, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        switch (cdfg_kind(g, n)) {
        case DFG_OPERATION:
            modtab_scan_callee_expr(g, entry, cdfg_get_node(g, n, DfgOpe_LEFT));
            modtab_scan_callee_expr(g, entry, cdfg_get_node(g, n, DfgOpe_RIGHT));
            modtab_scan_callee_expr(g, entry, cdfg_get_node(g, n, DfgOpe_COND));
            break;
        case DFG_INPUT_VAR:
        case DFG_OUTPUT_VAR:
            for (int32_t d = cdfg_get_node(g, n, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                modtab_scan_callee_expr(g, entry, cdfg_get_node(g, d, DfgDim_NODE));
            break;
        case DFG_FUNC_CALL:
            // The callee and everything it reaches are collected before the arguments are looked
            // at. In `f(g())`, f therefore joins the module before g does, unless f itself reaches
            // g.
            modtab_add_callee(g, entry, n);
            for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
                modtab_scan_callee_expr(g, entry, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
            break;
        default: break;
        }
    }
    return 0;
}

// Makes the called function a member of the module and, when the module has a prefix, turns the
// call to the clone. Calls without a definition are left alone.
int modtab_add_callee(CdfgGraph *g, ModuleEntry *entry, int32_t call) {
    int32_t definition = cdfg_jump(g, call);
    if (!definition) return 0;
    const char *raw_name = cdfg_get_string(g, definition, CfgFunc_NAME);
    const char *raw_file = cdfg_file_name(g, definition);
    // Own copies: cloning adds nodes, and the texts are needed after it.
    std::string name = raw_name ? raw_name : "";
    std::string file = raw_file ? raw_file : "";
    // A missing file name stays null instead of becoming an empty text, because the member lookup
    // treats a missing text as equal only to another missing one.
    const char *file_arg = raw_file ? file.c_str() : nullptr;

    // Without a prefix the function is converted in place: used and base are the same node, and
    // the call keeps its name and target. A function already listed returns at once, so its body
    // is walked once for each such module.
    if (!entry->prefix) {
        if (modtab_find_member(entry->members, definition, raw_name ? name.c_str() : nullptr, file_arg)) return 0;
        // The member goes in before the walk, so recursion stops here.
        modtab_add_member(entry, modtab_new_member(definition, definition, raw_name ? name.c_str() : nullptr, file_arg));
        callee_function(g, entry, definition);
        return 0;
    }

    // With the prefix p, a function f is looked up and cloned as `p_f`.
    std::string clone_name = std::string(entry->prefix) + "_" + name;
    // The base and file are part of the key, so two functions of the same name from different
    // files do not share a member.
    ModuleMember *member = modtab_find_member(entry->members, definition, clone_name.c_str(), file_arg);
    if (!member) {
        // Modules with the same prefix share clones: if both reach f, the second takes over the
        // existing p_f. The clone's body was handled for the first module, so it is not walked
        // again, and the functions it reaches are not added to this module's list here.
        if (ModuleMember *shared = modtab_find_clone(definition, clone_name.c_str(), file_arg)) {
            member = modtab_new_member(shared->used, definition, clone_name.c_str(), file_arg);
            modtab_add_member(entry, member);
        } else {
            int32_t clone = hooks.clone_function(g, definition, clone_name.c_str());
            member = modtab_new_member(clone, definition, clone_name.c_str(), file_arg);
            // Listed before the body is walked. If f calls itself, the call inside p_f still names
            // f at first; the walk finds this member and redirects the call to p_f instead of
            // cloning without end.
            modtab_add_member(entry, member);
            callee_function(g, entry, clone);
        }
    }
    // Null only when the member could not be allocated; the call then keeps its original name and
    // target.
    if (!member) return 0;
    // Name and jump change together so that they agree. This is done for each call, also when the
    // member already existed, since every call node holds its own reference.
    cdfg_set_string(g, call, DfgFuncCall_NAME, member->name);
    cdfg_set_jump(g, call, member->used);
    return 0;
}

// ---- Prototype pass -----------------------------------------------------------------

int modtab_dup_prototypes(CdfgGraph *g) {
    // Goes straight to prototype_walk, as this pass has no hooks. A table whose modules have no
    // prefix leaves the graph unchanged here.
    int32_t root = cdfg_find_root(g);
    for (int32_t f = cdfg_get_node(g, root, CfgRoot_ELEMENT); f; f = cdfg_next(g, f))
        if (cdfg_kind(g, f) == CFG_FILEINFO) prototype_walk(g, cdfg_get_node(g, f, CfgFileinfo_ELEMENT));
    return 0;
}
