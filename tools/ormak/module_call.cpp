// Module calls: the ports and AlgorithmicC buffers around a call under a
// module directive, the global copy calls, the conversion of the callee, and
// the prototypes of the copy functions in every file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cdfg_edit.h"
#include "cdfg_temps.h"
#include "conversion.h"

namespace {

int last_edge(AcConverter &ctx, int edge) {
    while (ctx.cdfg.kind(ctx.cdfg.next(edge)) == DFG_EDGE_PRESEDENCE) edge = ctx.cdfg.next(edge);
    return edge;
}

// The rounding and overflow letters of a declaration's directives.
void apply_directives(AcConverter &ctx, ProfileVariable *record) {
    if (!record->declNode) return;
    DirectiveFormat d;
    be_parse_declaration_directives(ctx, d, record->declNode);
    if (d.roundingGiven) record->format.rounding = d.rounding;
    if (d.overflowGiven) record->format.overflow = d.overflow;
}

PtrtabRelation *port_relation(AcConverter &ctx, int parameter) {
    if (!ctx.varTables) return nullptr;
    return ptrtab_find_i_by_name_and_decl(ctx.varTables, ctx.cdfg.get_string(parameter, CfgDecl_NAME), parameter);
}

ProfileVariable *parameter_record(AcConverter &ctx, ProfileFunction *callee, int parameter) {
    return be_find_variable_record(ctx, callee->file->name.c_str(), callee->name.c_str(),
                                   ctx.cdfg.get_string(parameter, CfgDecl_NAME));
}

// The record the port's AlgorithmicC variable copies, and its declaration.
ProfileVariable *source_record(AcConverter &ctx, ProfileFunction *callee, int parameter, int *decl) {
    if (PtrtabRelation *r = port_relation(ctx, parameter)) {
        if (!r->target) return nullptr;
        *decl = r->target->decl_id;
        return be_target_record(ctx, r);
    }
    ProfileVariable *record = parameter_record(ctx, callee, parameter);
    *decl = record ? record->declNode : 0;
    return record;
}

// The AlgorithmicC port variable or buffer, modelled on the source's declaration.
int make_ac_port(AcConverter &ctx, ProfileFunction *function, ProfileVariable *record, int source,
                 const std::string &name) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.create_node(CFG_DECLARE);
    c.set_string(decl, CfgDecl_NAME, name.c_str());
    for (int attr : {CfgDecl_KIND, CfgDecl_STATE, CfgDecl_POINTERCNT, CfgDecl_CLASS}) c.copy_int(decl, source, attr);
    c.set_int(decl, CfgDecl_QUALITI, 0);
    if (c.get_int(source, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        c.set_int(decl, CfgDecl_VALTYPE, DECL_VALTYPE_STRUCT);
        StructVariant *v = record->format.structVariant;
        c.set_node(decl, CfgDecl_STRUCTORGNODE, v && v->variantNode ? v->variantNode : c.struct_of_declaration(source));
    } else {
        char text[256];
        c.set_string(decl, CfgDecl_TYPESTR, acb_format_type_text(record->format, text));
    }
    acb_rebuild_dimensions(ctx, decl, source);
    record->newDeclNode = decl;
    c.set_user(decl, record);
    c.append_child(function->functionNode, CfgFunc_DECLARE, decl);
    return decl;
}

// An argument that names the pointer's target array, or another array of
// the same shape (a module called on two arrays), as a whole: the port
// points at its first element and the copies run over the whole array.
bool names_whole_target(AcConverter &ctx, int argument, int target) {
    CdfgAccess &c = ctx.cdfg;
    if (!acb_is_variable_ref(ctx, argument) || c.get_node(argument, DfgPort_STRSON) ||
        c.get_int(argument, DfgPort_DIMCNT) > 0 || c.get_int(argument, DfgPort_ADDRFLG) > 0)
        return false;
    int decl = c.get_node(argument, DfgPort_DECL);
    if (decl == target) return true;
    if (!decl || c.kind(decl) != CFG_DECLARE || c.get_int(decl, CfgDecl_DIMCNT) <= 0 ||
        c.get_int(decl, CfgDecl_POINTERCNT) != c.get_int(target, CfgDecl_POINTERCNT))
        return false;
    std::vector<int> mine, theirs;
    cda_element_count(c, decl, mine);
    cda_element_count(c, target, theirs);
    return !mine.empty() && mine == theirs;
}

// The target array, when the copies through the port must stop at its end
// (the port may point inside it); 0 when they need no bound.
int bounding_target(AcConverter &ctx, int parameter, int argument) {
    PtrtabRelation *r = port_relation(ctx, parameter);
    if (!r || !r->target || r->target->dim_count <= 0) return 0;
    int target = r->target->decl_id;
    return names_whole_target(ctx, argument, target) ? 0 : target;
}

// Whether the caller can name the target: a global of its own file or one
// of its own locals.
bool target_visible(AcConverter &ctx, ProfileFunction *function, int parameter) {
    PtrtabRelation *r = port_relation(ctx, parameter);
    const VartabEntry *t = r ? r->target : nullptr;
    if (!t || !t->file || function->file->name != t->file->name) return false;
    return !t->function || function->name == t->function->name;
}

int argument_expression(AcConverter &ctx, int arg) {
    return ctx.cdfg.skip_precedence(ctx.cdfg.get_node(arg, DfgPortInfo_SIGNAL));
}

// Whether every parameter has the record its port needs, and every port
// into an array can be bounded by its target's end.
bool ports_convertible(AcConverter &ctx, ProfileFunction *function, ProfileFunction *callee, int call) {
    CdfgAccess &c = ctx.cdfg;
    int arg = c.get_node(call, DfgFuncCall_ARGLIST);
    for (int p = c.get_node(callee->functionNode, CfgFunc_ARGLIST); p && arg; p = c.next(p), arg = c.next(arg)) {
        if (c.kind(p) != CFG_DECLARE || c.get_int(p, CfgDecl_VALTYPE) == DECL_VALTYPE_VOID) continue;
        if (cdx_is_text_declaration(c.graph(), p)) continue; // text passes as it is
        int decl = 0;
        if (!source_record(ctx, callee, p, &decl) || !decl) return false;
        if (bounding_target(ctx, p, argument_expression(ctx, arg)) && !target_visible(ctx, function, p))
            return false;
    }
    return true;
}

// The outermost copy loop stops at the target's end: N - (port - T).
void bound_loop(AcConverter &ctx, int loop, int port, int target) {
    CdfgAccess &c = ctx.cdfg;
    if (c.kind(loop) != CFG_LOOP_BEGIN) return;
    for (int part = c.get_node(loop, CfgLoopBegin_CFG); part; part = c.next(part)) {
        if (c.kind(part) != CFG_LOOP_COND) continue;
        int op = c.skip_precedence(c.get_node(c.get_node(part, CfgLoopCond_CONDOPE), DfgOpeman_OPE));
        int edge = c.get_node(op, DfgOpe_RIGHT);
        int size = c.skip_precedence(edge);
        if (c.kind(edge) != DFG_EDGE_PRESEDENCE || c.kind(size) != DFG_INPUT_CONST) return;
        auto operation = [&](int left, int right) {
            int o = c.create_node(DFG_OPERATION);
            c.set_int(o, DfgOpe_TYPE, CALC_Sub);
            c.set_child(o, DfgOpe_LEFT, c.new_precedence_edge(left));
            c.set_child(o, DfgOpe_RIGHT, c.new_precedence_edge(right));
            return o;
        };
        int offset = operation(c.new_variable_ref(port, false), c.new_variable_ref(target, false));
        c.link(edge, operation(size, offset));
        return;
    }
}

// The callee's value goes back to the calling code as a plain number, both
// into an assignment's target and inside an expression (`0.5 * f(x)`); a
// call that is the whole statement leaves its value unused.
void convert_call_value(AcConverter &ctx, ProfileFunction *callee, int statement, int call) {
    CdfgAccess &c = ctx.cdfg;
    ProfileVariable *ret = callee->returnValue;
    if (!ret || ret->format.widthMode == 3 || ret->format.kind == 2) return;
    int op = c.skip_precedence(c.get_node(c.get_node(statement, CfgDatapath_OPELIST), DfgOpeman_OPE));
    if (op == call) return;
    acb_hang_member(ctx, call,
                    ret->format.kind == 1 ? "to_double()" : ret->format.intBits <= 32 ? "to_int()" : "to_int64()");
}

} // namespace

int acb_make_port_declaration(AcConverter &ctx, ProfileFunction *function, int parameter) {
    CdfgAccess &c = ctx.cdfg;
    int decl = c.create_node(CFG_DECLARE);
    c.set_string(decl, CfgDecl_NAME, acb_next_port_name(function).c_str());
    c.set_int(decl, CfgDecl_KIND, DECL_VAR);
    for (int attr : {CfgDecl_STATE, CfgDecl_QUALITI, CfgDecl_CLASS}) c.set_int(decl, attr, 0);
    for (int attr : {CfgDecl_SIGNED, CfgDecl_POINTERCNT, CfgDecl_VALTYPE}) c.copy_int(decl, parameter, attr);
    if (c.get_int(parameter, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
        c.set_node(decl, CfgDecl_STRUCTORGNODE, c.struct_of_declaration(parameter));
    int dims = c.get_int(parameter, CfgDecl_DIMCNT);
    if (dims > 0) {
        // The first dimension of an array parameter is a pointer level.
        c.set_int(decl, CfgDecl_POINTERCNT, c.get_int(parameter, CfgDecl_POINTERCNT) + 1);
        int spec = c.create_node(DFG_SPEC);
        c.set_int(spec, DfgSpec_POINTERCNT, 0);
        c.set_child(decl, CfgDecl_SPEC, spec);
        acb_rebuild_dimensions(ctx, decl, parameter);
        int first = c.get_node(decl, CfgDecl_DIMNODE);
        int rest = first ? c.next(first) : 0;
        c.set_node(decl, CfgDecl_DIMNODE, rest);
        if (rest) c.set_prev(rest, decl);
        c.set_int(decl, CfgDecl_DIMCNT, dims - 1);
    }
    c.append_child(function->functionNode, CfgFunc_DECLARE, decl);
    return decl;
}

ProfileVariable *acb_copy_record(AcConverter &ctx, ProfileFunction *function, ProfileVariable *record,
                                 const std::string &name) {
    auto *made = new ProfileVariable();
    made->file = function->file;
    made->function = function;
    made->name = name;
    made->format = record->format;
    function->variables[name] = made;
    for (auto &[member, sub] : record->members) {
        ProfileVariable *copy = acb_copy_record(ctx, function, sub, name + "." + member);
        copy->name = member;
        copy->parent = made;
        made->members[member] = copy;
    }
    record->copy = made;
    return made;
}

int acb_convert_port_argument(AcConverter &ctx, ProfileFunction *function, ProfileFunction *callee, int parameter,
                              int argument, std::vector<int> &before, std::vector<int> &after) {
    CdfgAccess &c = ctx.cdfg;
    int port = acb_make_port_declaration(ctx, function, parameter);
    before.push_back(acb_new_assignment(ctx, c.new_variable_ref(port, false), argument));
    std::string name = std::string(c.get_string(port, CfgDecl_NAME)) + "_ac_";
    int source = 0;
    ProfileVariable *x = source_record(ctx, callee, parameter, &source);
    if (!x) return 0;
    apply_directives(ctx, x);
    ProfileVariable *copy = acb_copy_record(ctx, function, x, name);
    int buffer = make_ac_port(ctx, function, copy, source, name);
    int ref = c.new_variable_ref(buffer, false);
    int port_ref = c.new_variable_ref(port, false);
    int target = bounding_target(ctx, parameter, argument);
    size_t in_at = before.size(), out_at = after.size();
    acb_make_port_copies(ctx, function, ref, port_ref, true, before);
    if (target && before.size() > in_at) bound_loop(ctx, before[in_at], port, target);
    // Data the callee never names comes back from the call as it went, not
    // through the parameter's format: a parameter it never names not at all,
    // a member it never names as it went in.
    auto converted = ctx.convertedDecls.find(parameter);
    int converted_parameter = converted == ctx.convertedDecls.end() ? 0 : converted->second;
    if (port_relation(ctx, parameter) && cdx_declaration_named(c.graph(), parameter, converted_parameter)) {
        CdxMemberUse named;
        cdx_members_named(c.graph(), callee->functionNode, parameter, converted_parameter, &named);
        acb_make_port_copies(ctx, function, port_ref, ref, false, after, &named);
        if (target && after.size() > out_at) bound_loop(ctx, after[out_at], port, target);
    }
    // The buffer copies the pointer's target, so the callee takes its
    // address, whether or not it ever uses it.
    if (port_relation(ctx, parameter) && c.get_int(parameter, CfgDecl_POINTERCNT) != 0 &&
        !c.get_node(buffer, CfgDecl_DIMNODE))
        c.set_int(ref, DfgPort_ADDRFLG, 1);
    c.delete_node(port_ref);
    return ref;
}

int acb_make_global_copy_calls(AcConverter &ctx, std::vector<int> &before, std::vector<int> &after) {
    CdfgAccess &c = ctx.cdfg;
    for (auto &[name, file] : ctx.files) {
        if (!file->copyInFunction) continue;
        for (auto [f, list] : {std::pair{file->copyInFunction, &before}, std::pair{file->copyOutFunction, &after}}) {
            int call = c.create_node(DFG_FUNC_CALL);
            c.set_string(call, DfgFuncCall_NAME, f->name.c_str());
            c.set_int(call, DfgFuncCall_FUNC_SIGNED, 0);
            c.set_int(call, DfgFuncCall_FUNC_RETTYPE, DECL_VALTYPE_VOID);
            c.set_int(call, DfgFuncCall_FUNC_POINTERCNT, 0);
            list->push_back(c.new_datapath(call));
        }
    }
    return 0;
}

int acb_convert_module_call(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement,
                            int call) {
    CdfgAccess &c = ctx.cdfg;
    const char *name = c.get_string(call, DfgFuncCall_NAME);
    int found_file = 0, definition = 0;
    ProfileFunction *callee = nullptr;
    if (function && function->file &&
        pfl_find_function(c, function->file->fileNode, name, &found_file, &definition) == 0)
        callee = static_cast<ProfileFunction *>(c.user(definition));
    // Without a definition or the records of its ports the callee cannot
    // take AlgorithmicC values: the call stays as it is.
    if (!callee || !callee->functionNode) {
        std::printf("warning: module '%s' has no definition; its call stays unconverted.\n", name ? name : "");
        return 0;
    }
    if (!ports_convertible(ctx, function, callee, call)) {
        std::printf("warning: module '%s': a parameter lacks its record or points into an array the caller "
                    "cannot name; its call stays unconverted.\n",
                    name);
        return 0;
    }
    std::vector<int> before, after, copy_backs;
    int arg = c.get_node(call, DfgFuncCall_ARGLIST);
    for (int p = c.get_node(callee->functionNode, CfgFunc_ARGLIST); p && arg; p = c.next(p), arg = c.next(arg)) {
        if (c.kind(p) != CFG_DECLARE || c.get_int(p, CfgDecl_VALTYPE) == DECL_VALTYPE_VOID) continue;
        if (cdx_is_text_declaration(c.graph(), p)) continue;
        int edge = last_edge(ctx, c.get_node(arg, DfgPortInfo_SIGNAL));
        int expression = c.next(edge);
        int ref = acb_convert_port_argument(ctx, function, callee, p, expression, before, copy_backs);
        if (ref) c.link(edge, ref);
    }
    acb_make_global_copy_calls(ctx, before, after);
    after.insert(after.end(), copy_backs.begin(), copy_backs.end());
    NodePosition position{owner, slot, statement};
    for (int s : before) acb_insert_in_front(ctx, position, s);
    c.insert_nodes_after(statement, after);
    if (acb_convert_function(ctx, callee) == 0) convert_call_value(ctx, callee, statement, call);
    return 0;
}

int acb_add_global_copy_prototypes(AcConverter &ctx, int fileNode) {
    CdfgAccess &c = ctx.cdfg;
    for (auto &[name, file] : ctx.files) {
        if (!file->copyInFunction) continue;
        for (ProfileFunction *f : {file->copyInFunction, file->copyOutFunction}) {
            int proto = c.create_node(CFG_PROTO_FUNC);
            c.set_string(proto, CfgFunc_NAME, f->name.c_str());
            for (int attr : {CfgFunc_CLASS, CfgFunc_QUALITI, CfgFunc_SIGNED, CfgFunc_POINTERCNT}) c.set_int(proto, attr, 0);
            c.set_int(proto, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
            int def = c.create_node(CFG_DECLARE_DEF);
            c.set_child(def, CfgDeclDef_DECL, proto);
            c.insert_first(fileNode, CfgFileinfo_ELEMENT, def);
        }
    }
    return 0;
}
