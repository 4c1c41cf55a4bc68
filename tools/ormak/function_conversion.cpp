// Converting one function: its new head, its parameters and locals in their
// AlgorithmicC types, and the walk over its statements. Blocks the profile
// shows never ran stay in floating point between "#if 0" markers.
#include <cstdio>
#include <cstring>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "conversion.h"

// ---- Small graph helpers ---------------------------------------------------------------

bool acb_is_variable_ref(AcConverter &ctx, int node) {
    // A node number of 0 stands for no node and gives false, so callers can pass the result of a
    // failed lookup straight in.
    int kind = ctx.cdfg.kind(node);
    return node && (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR);
}

// Builds the chain target, blocking edge, precedence edge, expression, and wraps it in a datapath
// statement. The caller still has to insert the returned statement into a chain.
int acb_new_assignment(AcConverter &ctx, int dstRef, int expression) {
    CdfgAccess &c = ctx.cdfg;
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(dstRef, edge);
    c.link(edge, c.new_precedence_edge(expression));
    // The datapath is created from the target reference and then has its operand slot pointed at
    // the edge, because acb_convert_operation recognises an assignment by finding a blocking edge
    // there.
    int statement = c.new_datapath(dstRef);
    // The edge keeps the target as its prev: the writer finds the assigned place there.
    c.set_node(c.get_node(statement, CfgDatapath_OPELIST), DfgOpeman_OPE, edge);
    return statement;
}

// Repeated calls with one position keep their order: inserting a and then b gives a, b, statement.
// The walk goes on from the statement itself, so it does not visit what is inserted here.
void acb_insert_in_front(AcConverter &ctx, const NodePosition &position, int statement) {
    ctx.cdfg.insert_before(position.owner, position.slot, position.statement, statement);
}

// Appends member text to a reference or a call. The text, parentheses included, becomes the name
// of an input variable node, so "to_double()" hung on s.gain reads as s.gain.to_double().
void acb_hang_member(AcConverter &ctx, int refOrCall, const char *member) {
    CdfgAccess &c = ctx.cdfg;
    int node = c.create_node(DFG_INPUT_VAR);
    c.set_string(node, DfgPort_NAME, member);
    // A call holds its member through a pair of links, son and parent, and both must be set. A
    // variable reference takes it at the end of its member chain instead.
    if (c.kind(refOrCall) == DFG_FUNC_CALL) {
        c.set_node(refOrCall, DfgFuncCall_STRSON, node);
        c.set_node(node, DfgPort_STRPARENT, refOrCall);
        return;
    }
    c.link_member(cda_innermost_member_ref(c, refOrCall), node);
}

namespace {

// Temporaries belong to the new head as soon as there is one, since the old node leaves the file's
// chain during conversion.
int declarations_owner(ProfileFunction *function) {
    return function->newFunctionNode ? function->newFunctionNode : function->functionNode;
}

// The counter lives in the converter and not in the function, so names stay distinct over all
// functions. With the counter at 7 the name is __brivan_cast_ac_000007 and the counter moves to 8.
// The array copies for outside calls draw on the same counter.
std::string next_cast_name(AcConverter &ctx) {
    char name[40];
    std::snprintf(name, sizeof name, "__brivan_cast_ac_%06d", ctx.castCounter++);
    return name;
}

// Registers the temporary twice: by name with the function, so find_local sees it like a source
// variable, and by declaration node in createdVariables. Only newDeclNode is set, as no source
// declaration exists.
ProfileVariable *record_temporary(AcConverter &ctx, ProfileFunction *function, const std::string &name,
                                  const FixedFormat &format, int decl) {
    auto *v = new ProfileVariable();
    v->file = function->file;
    v->function = function;
    v->name = name;
    v->format = format;
    v->newDeclNode = decl;
    function->variables[name] = v;
    ctx.createdVariables[decl] = v;
    return v;
}

// Gives a scalar, non-pointer variable with no type yet. The caller must add either a type text or
// a struct node, and must hang the declaration into a function.
int bare_declaration(AcConverter &ctx, const std::string &name) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.create_node(CFG_DECLARE);
    c.set_string(decl, CfgDecl_NAME, name.c_str());
    c.set_int(decl, CfgDecl_KIND, DECL_VAR);
    for (int attr : {CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_QUALITI, CfgDecl_CLASS, CfgDecl_DIMCNT})
        c.set_int(decl, attr, 0);
    return decl;
}

} // namespace

// The type is carried as text made from the format. The declaration is appended behind the
// function's others, and its node is returned so that the caller can build references to it.
int acb_make_cast_temporary(AcConverter &ctx, ProfileFunction *function, const FixedFormat &format) {
    CdfgAccess &c = ctx.cdfg;
    std::string name = next_cast_name(ctx);
    int decl = bare_declaration(ctx, name);
    char text[256];
    c.set_string(decl, CfgDecl_TYPESTR, acb_format_type_text(format, text));
    c.append_child(declarations_owner(function), CfgFunc_DECLARE, decl);
    record_temporary(ctx, function, name, format, decl);
    return decl;
}

// Differs from the cast temporary in how the type is held: the declaration is marked as a struct
// and points to the variant's node, with no type text.
int acb_make_struct_temporary(AcConverter &ctx, ProfileFunction *function, const FixedFormat &format,
                              int variantNode) {
    CdfgAccess &c = ctx.cdfg;
    std::string name = next_cast_name(ctx);
    int decl = bare_declaration(ctx, name);
    c.set_int(decl, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
    c.set_node(decl, CfgDecl_STRUCTORGNODE, variantNode);
    c.append_child(declarations_owner(function), CfgFunc_DECLARE, decl);
    record_temporary(ctx, function, name, format, decl);
    return decl;
}

// The mark is compared by identity. It sits on statements that were built already converted and
// lie ahead of the walk, such as the copies that bring an array back after an outside call.
bool acb_is_skipped(AcConverter &ctx, int statement) { return ctx.cdfg.user(statement) == acb_skip_mark(); }


// ---- Functions ---------------------------------------------------------------------------

namespace {

// Only a recorded count of zero qualifies. A statement without a count is treated as one that ran
// and is converted, and so is node 0.
bool never_ran(AcConverter &ctx, int statement) {
    auto it = ctx.blockCounts.find(statement);
    return statement && it != ctx.blockCounts.end() && it->second == 0;
}

// Overrides only the modes the declaration's directives give: with a rounding and no overflow,
// each record keeps its own overflow. A record's copy is changed along with it so that the two do
// not drift apart. Null records are passed over.
void apply_modes(AcConverter &ctx, int decl, std::initializer_list<ProfileVariable *> records) {
    DirectiveFormat d;
    be_parse_declaration_directives(ctx, d, decl);
    for (ProfileVariable *r : records) {
        for (ProfileVariable *x : {r, r ? r->copy : nullptr}) {
            if (!x) continue;
            if (d.roundingGiven) x->format.rounding = d.rounding;
            if (d.overflowGiven) x->format.overflow = d.overflow;
        }
    }
}

// The record is entered under the declaration's name and replaces any entry there, so callers try
// find_local first.
ProfileVariable *new_local_record(AcConverter &ctx, ProfileFunction *function, int decl) {
    auto *v = new ProfileVariable();
    v->file = function->file;
    v->function = function;
    v->name = ctx.cdfg.get_string(decl, CfgDecl_NAME);
    function->variables[v->name] = v;
    ctx.declVariables[decl] = v;
    return v;
}

// Records are found by name alone, so locals of the same name in different blocks of one function
// share a record.
ProfileVariable *find_local(ProfileFunction *function, const char *name) {
    auto it = name ? function->variables.find(name) : function->variables.end();
    return it == function->variables.end() ? nullptr : it->second;
}

// A pointer takes the format of the variable it points to.
int take_target_format(AcConverter &ctx, ProfileVariable *record, ProfileVariable *target, int decl) {
    if (!target) return -1;
    // The format is copied before the modes are applied, and the modes then go to both records. A
    // directive on the pointer's declaration therefore reaches the target too, and their formats
    // stay equal.
    record->format = target->format;
    record->declNode = decl;
    apply_modes(ctx, decl, {record, target});
    return 0;
}

ProfileVariable *source_decl_target(AcConverter &ctx, int decl) {
    // Without variable tables, or when the tables hold no target for the pointer, the result is
    // null and the callers give up with -1.
    PtrtabRelation *r = ctx.varTables ? ptrtab_find_by_source_decl(ctx.varTables, decl) : nullptr;
    return r && r->target ? be_target_record(ctx, r) : nullptr;
}

// A converted local whose initialiser is computed from other values
// (g = buf[2] + 1.0f, a call of a design function) takes its value from an
// assignment put where the declaration stands, which the walk converts like
// any other assignment. Constants and lists of constants stay initialisers,
// and so does a static's (C allows only constants there). The assignment
// statement, or 0 when the initialiser stays.
int initialiser_assignment(AcConverter &ctx, int decl) {
    CdfgAccess &c = ctx.cdfg;
    int init = c.get_node(decl, CfgDecl_INIT);
    if (!init || c.kind(init) == CFG_MEMBER_LIST || c.get_int(decl, CfgDecl_CLASS) == CDFG_CLASS_STATIC) return 0;
    // Precedence edges are looked through first, so a constant wrapped in them still counts as a
    // constant and stays an initialiser.
    int value = c.skip_precedence(init);
    if (!value || c.kind(value) == DFG_INPUT_CONST) return 0;
    // The initialiser is cleared here, so this has to run before the AC declaration is made from
    // decl. For float g = buf[2] + 1.0f, the declaration is left as a bare g and the returned
    // statement assigns buf[2] + 1.0f to it.
    c.set_node(decl, CfgDecl_INIT, 0);
    return acb_new_assignment(ctx, c.new_variable_ref(decl, true), value);
}

// Statements of a chain, from the first one, each converted in place.
int convert_chain(AcConverter &ctx, ProfileFunction *function, int owner, int slot) {
    NodePosition p{owner, slot, 0};
    // The next statement is read from p.statement and not from s, since a conversion may move the
    // position on: after a struct definition it stands on the last variant inserted, which must
    // not be walked again. Assignments inserted behind a declaration are reached this way and
    // converted.
    for (int s = ctx.cdfg.get_node(owner, slot); s; s = ctx.cdfg.next(p.statement)) {
        p.statement = s;
        if (acb_convert_statement(ctx, function, p) != 0) return -1;
    }
    return 0;
}

// An empty chain, with first equal to 0, gives 0.
int last_of_chain(AcConverter &ctx, int first) {
    int last = first;
    while (last && ctx.cdfg.next(last)) last = ctx.cdfg.next(last);
    return last;
}

// The search starts behind the given node, which is not tested itself. The result is 0 when the
// chain ends without a match.
int first_after(AcConverter &ctx, int from, int kind) {
    for (int s = ctx.cdfg.next(from); s; s = ctx.cdfg.next(s))
        if (ctx.cdfg.kind(s) == kind) return s;
    return 0;
}

// Puts the markers around a block that never ran: from a block begin to its
// block end, else around the whole chain.
void compile_out_chain(AcConverter &ctx, int owner, int slot) {
    CdfgAccess &c = ctx.cdfg;
    int first = c.get_node(owner, slot);
    // With a block, the markers go inside the braces, so { a; b; } keeps its braces around the
    // disabled statements and the branch still has a body for the compiler.
    if (c.kind(first) == CFG_STATE_BEGIN) {
        int end = first_after(ctx, first, CFG_STATE_END);
        // The begin marker goes in before the end of the chain is looked up, so even a chain made
        // of the block begin alone gets its markers in the right order.
        c.insert_after(first, be_make_never_run_begin(ctx));
        if (end)
            c.insert_before(owner, slot, end, be_make_never_run_end(ctx));
        else
            c.insert_after(last_of_chain(ctx, first), be_make_never_run_end(ctx));
        return;
    }
    int last = last_of_chain(ctx, first);
    c.insert_before(owner, slot, first, be_make_never_run_begin(ctx));
    c.insert_after(last, be_make_never_run_end(ctx));
}

// A static local of an AC type is built by a constructor, so C++ guards its
// first use: a test on every call and, on the first one, calls into the C++
// run-time library. At file scope, under a name of its own, the same constant
// initialiser gives the same values without either. Such a local is noted
// here and moved when its function is done.
void note_static_local(AcConverter &ctx, int owner, int slot, int made, int source) {
    CdfgAccess &c = ctx.cdfg;
    const char *type = c.get_string(made, CfgDecl_TYPESTR);
    // Only AC types have the constructor that makes the move worthwhile: a static ac_fixed is
    // noted, while a static int or a static pointer stays where it is.
    if (c.get_int(made, CfgDecl_CLASS) != CDFG_CLASS_STATIC || c.get_int(made, CfgDecl_POINTERCNT) > 0 || !type ||
        std::strncmp(type, "ac_", 3) != 0)
        return;
    // Only noted for now: the calling loops carry on from this declaration to its next, so taking
    // it out of the chain at once would end their walk. Owner and slot are kept for unlinking it
    // later.
    ctx.staticLocals.push_back({owner, slot, made, source});
}

// Moves the static locals noted from `first` on (those of the function whose
// node is head) in front of the function, renamed after it, and renames the
// references to them.
void hoist_static_locals(AcConverter &ctx, ProfileFunction *function, int head, size_t first) {
    // Converting a call can convert the callee in the middle of the caller, so the list works as a
    // stack. Entries below first belong to callers still in progress and must be left alone.
    if (ctx.staticLocals.size() <= first) return;
    CdfgAccess &c = ctx.cdfg;
    std::map<int, std::string> names; // declaration, the source's and the converted one -> new name
    for (size_t i = first; i < ctx.staticLocals.size(); ++i) {
        const AcConverter::StaticLocal &s = ctx.staticLocals[i];
        const char *old = c.get_string(s.made, CfgDecl_NAME);
        // The function name keeps equally named statics of different functions apart: taps in
        // filter becomes __brivan_static_filter_taps.
        std::string name = "__brivan_static_" + function->name + "_" + (old ? old : "");
        // References may point to either the source's declaration or the converted one, so both
        // lead to the new name.
        names[s.made] = names[s.source] = name;
        acb_unlink_statement(ctx, NodePosition{s.owner, s.slot, s.made});
        // Its old successor is cut off before the declaration gets a new parent, otherwise the
        // rest of the old chain would come along to file scope.
        c.set_next(s.made, 0);
        c.set_string_copy(s.made, CfgDecl_NAME, name.c_str());
        int def = c.create_node(CFG_DECLARE_DEF);
        c.set_child(def, CfgDeclDef_DECL, s.made);
        // Placed directly before the new head, so the name is declared ahead of its uses in the
        // function.
        c.insert_before(function->file->fileNode, CfgFileinfo_ELEMENT, head, def);
    }
    // Drops this function's entries, so that the caller's conversion finds the list as it left it.
    ctx.staticLocals.resize(first);
    // Goes over the nodes of the whole graph but matches on the declaration a reference points to,
    // not on its name, so a variable that merely has the same name keeps it.
    for (int n : c.node_ids()) {
        if (c.kind(n) != DFG_INPUT_VAR && c.kind(n) != DFG_OUTPUT_VAR) continue;
        auto it = names.find(c.get_node(n, DfgPort_DECL));
        if (it != names.end()) c.set_string_copy(n, DfgPort_NAME, it->second.c_str());
    }
}

} // namespace

namespace {

// Every call in the statements from `first` on (nested operations and the
// blocks of loops, ifs and cases included).
void collect_calls(CdfgGraph *g, int first, std::vector<int> &calls) {
    for (int n = first; n; n = cdfg_next(g, n)) {
        CdfgNode *node = cdfg_node(g, n);
        if (!node) return;
        // A call is listed before the calls nested in its arguments, because its own attributes
        // are searched afterwards.
        if (node->kind == DFG_FUNC_CALL) calls.push_back(n);
        // Attributes that are links and not owned parts are left out, as following them would lead
        // away from the statements being searched.
        for (CdfgAttr *a = node->attrs; a; a = a->next)
            if (a->kind == ATTR_NODE && a->value.i && !cdx_copy_is_link(node->kind, a->id))
                collect_calls(g, a->value.i, calls);
    }
}

} // namespace

// Functions that never ran stay floating point, yet may call converted ones whose results are now
// AC types. Such a call gets a conversion member: y = gain(x) becomes y = gain(x).to_double() when
// the format's kind is 1. It relies on convertCount, so it has to run after the conversions.
void acb_return_to_floating_callers(AcConverter &ctx, int fileNode) {
    CdfgAccess &c = ctx.cdfg;
    for (int f = c.get_node(fileNode, CfgFileinfo_ELEMENT); f; f = c.next(f)) {
        if (c.kind(f) != CFG_FUNCTION || !never_ran(ctx, c.get_node(f, CfgFunc_STARTCFG))) continue;
        auto *caller = static_cast<ProfileFunction *>(c.user(f));
        // A converted caller had its calls handled by the statement walk.
        if (caller && caller->convertCount >= 1) continue;
        std::vector<int> calls;
        // Initialisers in the declarations can hold calls too, so both the declarations and the
        // statements are searched.
        collect_calls(c.graph(), c.get_node(f, CfgFunc_DECLARE), calls);
        collect_calls(c.graph(), c.get_node(f, CfgFunc_STARTCFG), calls);
        for (int call : calls) {
            int found_file = 0, definition = 0;
            if (pfl_find_function(c, fileNode, c.get_string(call, DfgFuncCall_NAME), &found_file, &definition) != 0)
                continue;
            auto *callee = static_cast<ProfileFunction *>(c.user(definition));
            ProfileVariable *ret = callee && callee->convertCount >= 1 ? callee->returnValue : nullptr;
            // Struct results (kind 2) have no single number to convert, and a widthMode of 3 is
            // left as it is.
            if (!ret || ret->format.widthMode == 3 || ret->format.kind == 2) continue;
            acb_hang_member(ctx, call, ret->format.kind == 1 ? "to_double()" : "to_int()");
        }
    }
}

// Settles pointer formats, puts a new head in the old one's place, then converts parameters,
// locals and statements in that order, so references meet declarations already converted. It
// returns 0 with nothing done for a function already converted, without a node or never run, and
// -1 when a needed record or target is absent.
int acb_convert_function(AcConverter &ctx, ProfileFunction *function) {
    if (!function || function->convertCount >= 1 || !function->functionNode) return 0;
    CdfgAccess &c = ctx.cdfg;
    int old = function->functionNode;
    if (never_ran(ctx, c.get_node(old, CfgFunc_STARTCFG))) return 0;
    // A floating local that nothing reads has no format: it leaves the
    // converted function rather than stay floating point in it.
    for (int d : cdx_drop_unread_float_locals(c.graph(), old)) {
        const char *name = c.get_string(d, CfgDecl_NAME);
        std::printf("warning: unused variable '%s'.\n", name ? name : "");
    }

    // Pointer and array parameters carry their target's format.
    for (int p = c.get_node(old, CfgFunc_ARGLIST); p; p = c.next(p)) {
        if (c.kind(p) != CFG_DECLARE || cdx_is_text_declaration(c.graph(), p)) continue;
        // Plain scalars carry their own format and need no target.
        if (c.get_int(p, CfgDecl_POINTERCNT) <= 0 && c.get_int(p, CfgDecl_DIMCNT) <= 0) continue;
        const char *name = c.get_string(p, CfgDecl_NAME);
        PtrtabRelation *r = ctx.varTables ? ptrtab_find_by_name_and_decl(ctx.varTables, name, p) : nullptr;
        ProfileVariable *target = r && r->target ? be_target_record(ctx, r) : nullptr;
        // This pass runs on the old function, before a new head exists, so a pointer without a
        // known target is refused while the file's chain is still untouched.
        if (!target) return -1;
        ProfileVariable *record = find_local(function, name);
        // A record that came from elsewhere is only tied to this declaration, and emplace keeps a
        // tie that already exists.
        if (!record) record = new_local_record(ctx, function, p);
        else ctx.declVariables.emplace(p, record);
        take_target_format(ctx, record, target, p);
    }

    int head = acb_make_function_node(ctx, function);
    if (!head) return -1;
    size_t first_static = ctx.staticLocals.size();
    // Later lookups of the function find the new head, and acb_convert_call reads the record from
    // there.
    c.set_user(head, function);
    // Set before the statements are walked, so a function that calls itself, directly or through
    // others, returns at the first test instead of being converted without end.
    function->convertCount = 1;
    // The lists are handed over, not copied, so the conversions below work on the source's own
    // nodes.
    for (int slot : {CfgFunc_ARGLIST, CfgFunc_DECLARE, CfgFunc_STARTCFG})
        if (int first = c.get_node(old, slot)) c.set_child(head, slot, first);
    // The first element of a file has the file node as its prev, and the file's child slot must
    // then be changed. Any other element has its predecessor there, and linking the two is enough.
    int before = c.prev(old);
    if (c.kind(before) == CFG_FILEINFO && c.get_node(before, CfgFileinfo_ELEMENT) == old)
        c.set_child(before, CfgFileinfo_ELEMENT, head);
    else
        c.link(before, head);
    c.link(head, c.next(old));

    for (int p = c.get_node(head, CfgFunc_ARGLIST); p; p = c.next(p)) {
        // Text is no number: it keeps its type.
        if (c.kind(p) != CFG_DECLARE || c.get_int(p, CfgDecl_CLASS) == CDFG_CLASS_EXTERN ||
            c.get_int(p, CfgDecl_VALTYPE) == DECL_VALTYPE_VOID || cdx_is_text_declaration(c.graph(), p))
            continue;
        ProfileVariable *record = find_local(function, c.get_string(p, CfgDecl_NAME));
        if (!record) return -1;
        int made = acb_make_ac_declaration(ctx, p, record, nullptr);
        // Remembers which converted declaration stands for the source's one, for references that
        // still point to the latter.
        ctx.convertedDecls[p] = made;
        ctx.cdfg.replace_in_chain(head, CfgFunc_ARGLIST, p, made);
        // The source declaration has left the chain, so the loop must go on from its replacement.
        // The loops over locals do the same.
        p = made;
    }

    int last_assignment = 0;
    for (int d = c.get_node(head, CfgFunc_DECLARE); d; d = c.next(d)) {
        if (c.kind(d) != CFG_DECLARE) continue;
        const char *name = c.get_string(d, CfgDecl_NAME);
        ProfileVariable *record = find_local(function, name);
        // A local without a record is reported and keeps its declaration unchanged.
        if (!record) {
            std::printf("warning: unused variable '%s'.\n", name ? name : "");
            continue;
        }
        if (c.get_int(d, CfgDecl_POINTERCNT) > 0 &&
            take_target_format(ctx, record, source_decl_target(ctx, d), d) != 0)
            return -1;
        // In declaration order, in front of the function's statements.
        if (int assignment = initialiser_assignment(ctx, d)) {
            if (last_assignment)
                c.insert_after(last_assignment, assignment);
            else
                c.insert_first(head, CfgFunc_STARTCFG, assignment);
            last_assignment = assignment;
        }
        int made = acb_make_ac_declaration(ctx, d, record, nullptr);
        ctx.convertedDecls[d] = made;
        ctx.cdfg.replace_in_chain(head, CfgFunc_DECLARE, d, made);
        note_static_local(ctx, head, CfgFunc_DECLARE, made, d);
        d = made;
    }
    // The walk starts after the locals are done, so it also meets the assignments made from their
    // initialisers.
    if (convert_chain(ctx, function, head, CfgFunc_STARTCFG) != 0) return -1;
    acb_cheaper_forms(ctx, head);
    // Last, because renaming has to catch the references the walk created as well.
    hoist_static_locals(ctx, function, head, first_static);
    return 0;
}

// ---- Statements ----------------------------------------------------------------------------

namespace {

// Does for a block what acb_convert_function does for its locals, with two differences: a pointer
// without a record gets one from its target, and a plain variable without a record is passed over
// silently.
int convert_block_declarations(AcConverter &ctx, ProfileFunction *function, int statement) {
    CdfgAccess &c = ctx.cdfg;
    int anchor = statement; // initialiser assignments follow the declarations in order
    for (int d = c.get_node(statement, CfgDeclDef_DECL); d; d = c.next(d)) {
        if (c.kind(d) != CFG_DECLARE) continue;
        const char *name = c.get_string(d, CfgDecl_NAME);
        ProfileVariable *record = find_local(function, name);
        if (c.get_int(d, CfgDecl_POINTERCNT) > 0) {
            ProfileVariable *target = source_decl_target(ctx, d);
            if (!target) return -1;
            if (!record) record = new_local_record(ctx, function, d);
            take_target_format(ctx, record, target, d);
        } else if (!record) {
            continue;
        } else {
            // Blocks may share a record by name, so it is pointed at the declaration being
            // converted now.
            record->declNode = d;
        }
        if (int assignment = initialiser_assignment(ctx, d)) {
            // Put behind the declaration statement and not at the start of the function, since the
            // values it reads may only exist at this point. The walk reaches it next.
            c.insert_after(anchor, assignment);
            anchor = assignment;
        }
        int made = acb_make_ac_declaration(ctx, d, record, nullptr);
        ctx.declVariables.emplace(d, record);
        ctx.convertedDecls[d] = made;
        ctx.cdfg.replace_in_chain(statement, CfgDeclDef_DECL, d, made);
        note_static_local(ctx, statement, CfgDeclDef_DECL, made, d);
        d = made;
    }
    return 0;
}

// The source's struct stays, and each of its variants gets a definition of its own behind it.
// Moving the position along keeps the variants in list order and the walk past them.
void convert_block_structs(AcConverter &ctx, NodePosition &position) {
    CdfgAccess &c = ctx.cdfg;
    for (int s = c.get_node(position.statement, CfgStructDef_STRUCT); s; s = c.next(s)) {
        if (c.kind(s) != CFG_STRUCT) continue;
        for (StructVariant *v : ctx.structVariants) {
            if (v->structNode != s) continue;
            int def = c.create_node(CFG_STRUCT_DEF);
            c.set_child(def, CfgStructDef_STRUCT, acb_make_struct_definition(ctx, v));
            c.insert_after(position.statement, def);
            position.statement = def;
        }
    }
}

} // namespace

// The position is passed by reference because a conversion may insert statements around it or
// advance it. Kinds not listed, such as block begins and ends, need no change and count as
// success.
int acb_convert_statement(AcConverter &ctx, ProfileFunction *function, NodePosition &position) {
    if (acb_is_skipped(ctx, position.statement)) return 0;
    switch (ctx.cdfg.kind(position.statement)) {
    case CFG_DECLARE_DEF: return convert_block_declarations(ctx, function, position.statement);
    case CFG_STRUCT_DEF: convert_block_structs(ctx, position); return 0;
    case CFG_STATE_DATAPATH: return acb_convert_datapath(ctx, function, position);
    case CFG_STATE_IF: return acb_convert_if(ctx, function, position);
    case CFG_STATE_CASE: return acb_convert_case(ctx, function, position);
    case CFG_LOOP_BEGIN: return acb_convert_loop(ctx, function, position);
    case CFG_RETURN: return acb_convert_return(ctx, function, position);
    default: return 0;
    }
}

int acb_convert_datapath(AcConverter &ctx, ProfileFunction *function, NodePosition &position) {
    int operation = ctx.cdfg.get_node(position.statement, CfgDatapath_OPELIST);
    // A datapath holding anything else in its operand slot is left as it is.
    if (ctx.cdfg.kind(operation) == DFG_MANAGE_OPERATION) acb_convert_operation(ctx, function, position, operation);
    return 0;
}

// The init, condition and step expressions are converted with the position of the loop statement
// itself, as they do not stand in a statement chain. The body has its own position, so what its
// conversion inserts stays inside the loop.
int acb_convert_loop(AcConverter &ctx, ProfileFunction *function, NodePosition &position) {
    CdfgAccess &c = ctx.cdfg;
    for (int part = c.get_node(position.statement, CfgLoopBegin_CFG); part; part = c.next(part)) {
        int chain_slot = 0;
        switch (c.kind(part)) {
        case CFG_LOOP_INIT: chain_slot = CfgLoopInit_OPELIST; break;
        case CFG_LOOP_COND: chain_slot = CfgLoopCond_CONDOPE; break;
        case CFG_LOOP_STEP: chain_slot = CfgLoopStep_OPELIST; break;
        case CFG_LOOP_STAT: {
            NodePosition p{part, CfgLoopStat_CFG, 0};
            for (int s = c.get_node(part, CfgLoopStat_CFG); s; s = c.next(p.statement)) {
                p.statement = s;
                // A body that never ran stays floating point. The markers go between its braces,
                // so the loop keeps a body, though an empty one.
                if (c.kind(s) == CFG_STATE_BEGIN && never_ran(ctx, s)) {
                    int end = first_after(ctx, s, CFG_STATE_END);
                    c.insert_after(s, be_make_never_run_begin(ctx));
                    if (end) c.insert_before(part, CfgLoopStat_CFG, end, be_make_never_run_end(ctx));
                    else c.insert_after(last_of_chain(ctx, s), be_make_never_run_end(ctx));
                    return 0;
                }
                if (acb_convert_statement(ctx, function, p) != 0) return -1;
            }
            continue;
        }
        default: continue;
        }
        for (int op = c.get_node(part, chain_slot); op; op = c.next(op))
            if (acb_convert_operation(ctx, function, position, op) != 0) return -1;
    }
    return 0;
}

int acb_convert_case(AcConverter &ctx, ProfileFunction *function, NodePosition &position) {
    CdfgAccess &c = ctx.cdfg;
    if (int cond = c.get_node(position.statement, CfgStateCase_CONDOPE))
        if (acb_convert_operation(ctx, function, position, cond) != 0) return -1;
    for (int item = c.get_node(position.statement, CfgStateCase_STATOPE); item; item = c.next(item)) {
        // Entries that are not case items are ordinary statements, and conversion may advance
        // their position, so the loop continues from there.
        if (c.kind(item) != CFG_CASE_ITEM) {
            NodePosition p{position.statement, CfgStateCase_STATOPE, item};
            if (acb_convert_statement(ctx, function, p) != 0) return -1;
            item = p.statement;
            continue;
        }
        int first = c.get_node(item, CfgCaseItem_CFG);
        if (never_ran(ctx, first)) {
            int last = last_of_chain(ctx, first);
            c.insert_before(item, CfgCaseItem_CFG, first, be_make_never_run_begin(ctx));
            // The closing break stays outside the markers: case 2: a; break; keeps its break when
            // a is compiled out. Inside them it would vanish, and control would fall through into
            // the next case.
            if (c.kind(last) == CFG_BREAK) {
                c.insert_before(item, CfgCaseItem_CFG, last, be_make_never_run_end(ctx));
            } else {
                // C++ wants a statement behind a label that closes the switch
                int end = be_make_never_run_end(ctx);
                c.insert_after(last, end);
                c.insert_after(end, be_make_empty_statement(ctx));
            }
            continue;
        }
        if (convert_chain(ctx, function, item, CfgCaseItem_CFG) != 0) return -1;
    }
    return 0;
}

int acb_convert_if(AcConverter &ctx, ProfileFunction *function, NodePosition &position) {
    CdfgAccess &c = ctx.cdfg;
    if (int cond = c.get_node(position.statement, CfgStateIf_CONDOPE))
        if (acb_convert_operation(ctx, function, position, cond) != 0) return -1;
    int then_part = c.get_node(position.statement, CfgStateIf_STATOPE);
    if (!then_part) return 0;
    // The else part, if there is one, is the sibling of the then part. Without it the owner is 0
    // and the loop below passes over it.
    int else_part = c.next(then_part);
    for (auto [owner, slot] : {std::pair{then_part, int(CfgIfThen_CFG)}, std::pair{else_part, int(CfgIfElse_CFG)}}) {
        if (!owner) continue;
        int first = c.get_node(owner, slot);
        if (!first) continue;
        // The count of a branch is that of its first statement, so each branch is judged
        // separately: one can be converted while the other is compiled out.
        if (never_ran(ctx, first)) {
            compile_out_chain(ctx, owner, slot);
            continue;
        }
        if (convert_chain(ctx, function, owner, slot) != 0) return -1;
    }
    return 0;
}

int acb_convert_return(AcConverter &ctx, ProfileFunction *function, NodePosition &position) {
    CdfgAccess &c = ctx.cdfg;
    int exp = c.get_node(position.statement, CfgReturn_EXP);
    if (!exp) return 0;
    int first_edge = c.get_node(exp, DfgOpeman_OPE);
    int value = c.skip_precedence(first_edge);
    // Only a returned variable is treated here. Other expressions are left as they are.
    if (!acb_is_variable_ref(ctx, value)) return 0;
    FixedFormat format;
    int inner = 0;
    if (acb_reference_format(ctx, value, &inner, format) != 0) return -1;
    if (format.kind != 2) {
        acb_rename_reference(ctx, value);
        // A C return type takes a plain number: ac_fixed has no conversion to double.
        ProfileVariable *ret = function->returnValue;
        if ((!ret || ret->format.widthMode == 3) && format.widthMode != 3 && !be_ref_is_address(ctx, value))
            acb_append_value_conversion(ctx, format, value);
        return 0;
    }
    ProfileVariable *ret = function->returnValue;
    // A struct value can only be returned through a struct return type, so anything else is an
    // error.
    if (!ret || ret->format.kind != 2) return -1;
    // With equal variants the types match already and the variable is returned directly. Otherwise
    // its members are copied one by one into a temporary of the return variant, and that is
    // returned.
    if (format.structVariant == ret->format.structVariant) {
        acb_rename_reference(ctx, value);
        return 0;
    }
    if (!ret->format.structVariant) return -1;
    int temp = acb_make_struct_temporary(ctx, function, ret->format, ret->format.structVariant->variantNode);
    int ref = c.new_variable_ref(temp, true);
    // An existing precedence edge is kept and pointed at the temporary, which frees the old
    // reference to serve as the source of the copies.
    int edge = c.kind(first_edge) == DFG_EDGE_PRESEDENCE ? first_edge : 0;
    if (edge)
        c.link(edge, ref);
    else
        c.set_child(exp, DfgOpeman_OPE, c.new_precedence_edge(ref));
    std::vector<int> copies;
    int dst = c.new_variable_ref(temp, false);
    if (acb_make_member_copies(ctx, function, dst, dst, value, inner, copies) != 0) return -1;
    // The copies must run before the return, and inserting them one after another in front of it
    // keeps their order.
    for (int s : copies) acb_insert_in_front(ctx, position, s);
    return 0;
}

int acb_convert_operation(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int operation) {
    CdfgAccess &c = ctx.cdfg;
    // Callers may pass the wrapping node or the operation itself, so the wrapper and its
    // precedence edges are removed first.
    if (c.kind(operation) == DFG_MANAGE_OPERATION) operation = c.skip_precedence(c.get_node(operation, DfgOpeman_OPE));
    if (!operation) return 0;
    switch (c.kind(operation)) {
    case DFG_OPERATION:
        if (acb_convert_constant_operand(ctx, function, position, operation) != 0) return -1;
        if (c.get_int(operation, DfgOpe_TYPE) == CALC_LogCond &&
            acb_join_alternatives(ctx, function, position, operation) != 0)
            return -1;
        return acb_cast_pointer_comparison(ctx, function, position, operation);
    // A blocking edge is an assignment, in the form acb_new_assignment builds.
    case DFG_EDGE_BLOCKING: return acb_convert_expression(ctx, function, position, operation);
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR: acb_rename_reference(ctx, operation); return 0;
    case DFG_FUNC_CALL: acb_convert_call(ctx, function, position, operation); return 0;
    default: return 0;
    }
}

// Returns the callee when the call was matched to a design function, and null for an outside
// function or a failure. The callee is converted first, because the arguments are fitted to its
// parameters, whose formats are settled only then.
ProfileFunction *acb_convert_call(AcConverter &ctx, ProfileFunction *function, NodePosition &position, int call) {
    CdfgAccess &c = ctx.cdfg;
    int found_file = 0, definition = 0;
    int file = function->file ? function->file->fileNode : 0;
    // A helper kept floating point takes plain numbers, as a function outside
    // the design does; its double result converts as theirs does.
    if (cdx_has_unmodule_float(c.graph(), c.get_node(call, DfgFuncCall_DIRECTIVE))) {
        acb_convert_outside_call_arguments(ctx, function, position, call);
        return nullptr;
    }
    if (pfl_find_function(c, file, c.get_string(call, DfgFuncCall_NAME), &found_file, &definition) == 0) {
        auto *callee = static_cast<ProfileFunction *>(c.user(definition));
        if (!callee || acb_convert_function(ctx, callee) != 0) return nullptr;
        if (acb_convert_call_arguments(ctx, function, callee, position, call) != 0) return nullptr;
        return callee;
    }
    acb_convert_outside_call_arguments(ctx, function, position, call);
    return nullptr;
}

// Prepares arguments for a function that knows only plain numbers. Single values get a conversion
// appended, arrays go through a C-typed copy, and other references are only renamed. Arguments
// that are not variable references, and standard streams, are passed over.
int acb_convert_outside_call_arguments(AcConverter &ctx, ProfileFunction *function, NodePosition &position,
                                       int call) {
    CdfgAccess &c = ctx.cdfg;
    for (int arg = c.get_node(call, DfgFuncCall_ARGLIST); arg; arg = c.next(arg)) {
        int edge = c.get_node(arg, DfgPortInfo_SIGNAL);
        int value = c.skip_precedence(edge);
        if (!acb_is_variable_ref(ctx, value) || be_is_std_stream(ctx, value)) continue;
        FixedFormat format;
        int inner = 0;
        if (acb_reference_format(ctx, value, &inner, format) != 0) return -1;
        if (format.widthMode == 3) continue;
        // An address or a struct cannot be turned into a number by a member call, so neither takes
        // this way.
        if (!be_ref_is_address(ctx, value) && format.kind != 2) {
            acb_append_value_conversion(ctx, format, value);
        } else if (be_ref_is_array(ctx, inner)) {
            // The outside function sees plain numbers: a C-typed copy goes in
            // before the call and comes back after it.
            std::string name;
            cda_format(name, "__brivan_cast_ac_%06d", ctx.castCounter++);
            int temp = acb_make_plain_declaration(ctx, c.get_node(inner, DfgPort_DECL), name.c_str());
            c.append_child(declarations_owner(function), CfgFunc_DECLARE, temp);
            // Renamed here because this path skips the renaming at the end of the loop, and the
            // copies below use the reference.
            acb_rename_reference(ctx, value);
            // One reference serves as target of the copy in, source of the copy out and, at the
            // end, as the argument itself. For fill(buf) the result is: copy buf to the temporary,
            // fill(temporary), copy the temporary to buf.
            int tin = c.new_variable_ref(temp, false);
            std::vector<int> in, out;
            if (acb_make_variable_copies(ctx, function, tin, tin, value, inner, in, &format.kind) != 0) return -1;
            for (int s : in) acb_insert_in_front(ctx, position, s);
            if (acb_make_variable_copies(ctx, function, value, inner, tin, tin, out, nullptr) != 0) return -1;
            int anchor = position.statement;
            for (int s : out) {
                // The copies back lie ahead of the walk and are already in their final form, so
                // they are marked for acb_convert_statement to leave alone. Those in front are
                // behind the walk and need no mark.
                c.set_user(s, acb_skip_mark());
                c.insert_after(anchor, s);
                anchor = s;
            }
            int last_edge = edge;
            while (c.kind(c.next(last_edge)) == DFG_EDGE_PRESEDENCE) last_edge = c.next(last_edge);
            // Only the last precedence edge pointed at the old reference, so relinking that one
            // swaps the argument and keeps the edges before it.
            c.link(last_edge, tin);
            continue;
        }
        acb_rename_reference(ctx, value);
    }
    return 0;
}
