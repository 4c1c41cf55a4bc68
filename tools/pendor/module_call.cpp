// Module calls become evaluation points: each argument is copied into a port
// temporary whose bound shadow the instrumented module function receives;
// watch files frame the call; in module evaluation mode the ports and the
// globals are verified, bound and recorded under a guard.
#include <cstdio>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "messages.h"
#include "pendor.h"

namespace {

// The port temporary of a parameter: static, of the parameter's type, an
// array parameter's first dimension made a pointer.
int make_port_declaration(ProfilerContext &ctx, PflFunction *callee, int parameter, const std::string &name) {
    CdfgAccess &c = ctx.cdfg;
    int d = c.create_node(CFG_DECLARE);
    c.copy_position(d, parameter);
    c.set_string(d, CfgDecl_NAME, name.c_str());
    c.set_int(d, CfgDecl_KIND, DECL_VAR);
    c.set_int(d, CfgDecl_STATE, 0);
    c.set_int(d, CfgDecl_QUALITI, 0);
    c.set_int(d, CfgDecl_CLASS, CDFG_CLASS_STATIC);
    c.copy_int(d, parameter, CfgDecl_SIGNED);
    int value_type = c.copy_int(d, parameter, CfgDecl_VALTYPE);
    int pointers = c.get_int(parameter, CfgDecl_POINTERCNT);
    if (value_type == DECL_VALTYPE_STRUCT) {
        // The struct is looked up by tag among those of the callee's file. Without a tag or a
        // match the temporary gets no struct node.
        const char *tag = c.get_string(c.get_node(parameter, CfgDecl_STRUCTORGNODE), CfgStruct_TAGNAME);
        auto found = tag ? callee->file->structs.find(tag) : callee->file->structs.end();
        if (found != callee->file->structs.end()) c.set_node(d, CfgDecl_STRUCTORGNODE, found->second->original);
    }
    if (int t = c.get_node(parameter, CfgDecl_TYPEDEFLINK)) c.set_node(d, CfgDecl_TYPEDEFLINK, t);
    int dims = c.get_int(parameter, CfgDecl_DIMCNT);
    // int a[4][8] becomes a pointer to arrays of 8: one pointer level more, one dimension fewer
    // and a bracketed declarator. For int a[4] no dimension is left and the result is a plain
    // pointer.
    if (dims > 0) {
        int spec = c.create_node(DFG_SPEC);
        // The added level is counted in the declaration itself below; counting it here as well
        // would give the temporary one level too many.
        c.set_int(spec, DfgSpec_POINTERCNT, 0);
        c.set_child(d, CfgDecl_SPEC, spec);
        ++pointers;
        if (int rest = c.next(c.get_node(parameter, CfgDecl_DIMNODE))) pfl_copy_dimensions(ctx, d, rest);
    }
    c.set_int(d, CfgDecl_POINTERCNT, pointers);
    c.set_int(d, CfgDecl_DIMCNT, dims > 0 ? dims - 1 : 0);
    return d;
}

// Reports and marks the run as failed, but does not stop anything: the caller must still return.
// The format must take exactly two strings, port and then call.
void fail(ProfilerContext &ctx, const char *format, const std::string &port, const std::string &call) {
    std::fprintf(stderr, format, port.c_str(), call.c_str());
    ctx.failed = true;
}

// The port temporary and its shadow for one argument; the reference to the
// shadow that the call passes instead, or 0 when the port cannot be bound.
int make_port_temporary(ProfilerContext &ctx, PflFunction *caller, PflFunction *callee, int parameter, int shape,
                        int argument, const std::string &instance) {
    CdfgAccess &c = ctx.cdfg;
    const char *pname = c.get_string(parameter, CfgDecl_NAME);
    std::string port = pname ? pname : "";
    // Parameter x of module f gives f__x_P, the key under which the caller remembers the pair.
    std::string name = callee->name + "__" + port + "_P";
    // Declared once per caller: two calls of a module from one function
    // share the temporaries.
    auto known = caller->port_temporaries.find(name);
    int p = 0, ps = 0;
    if (known != caller->port_temporaries.end()) {
        p = known->second.first;
        ps = known->second.second;
    } else {
        p = make_port_declaration(ctx, callee, shape, name);
        ps = pfl_make_shadow_declaration(ctx, p, pfl_shadow_name(ctx, p).c_str());
        // Tested before anything is added to the caller, so a port without a shadow leaves no
        // declaration behind.
        if (!ps) {
            fail(ctx, pfl_msg::kPortNoShadowStruct, port, instance);
            return 0;
        }
        c.append_child(caller->original, CfgFunc_DECLARE, p);
        c.append_child(caller->original, CfgFunc_DECLARE, ps);
        caller->port_temporaries[name] = {p, ps};
    }
    // Builds the statement "temporary = argument" as target, blocking edge and value. It goes into
    // the list placed ahead of the evaluation, so the port has its value before it is verified or
    // bound.
    int rp = c.new_variable_ref(p, false);
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(rp, edge);
    c.link(edge, c.new_precedence_edge(argument));
    caller->before_evaluation.push_back(c.new_datapath(edge));
    int rs = c.new_variable_ref(ps, false);

    PtrtabRelation *relation = ptrtab_find_i_by_name_and_decl(ctx.tables, pname, parameter);
    if (relation) {
        // The caller's own data the argument names or takes the address of
        // ("y", "&w", "&s[k]"): the port reads it before the module runs.
        int named = c.kind(argument) == DFG_INPUT_VAR ? c.get_node(argument, DfgPort_DECL) : 0;
        if (named && c.get_int(named, CfgDecl_POINTERCNT) == 0 && cdx_starts_unwritten(c.graph(), named))
            ctx.unwritten_targets.insert({caller->original, named});
        if (pfl_follow_pointer_port(ctx, caller, callee, port, rs, rp, relation) != 0) return 0;
    } else if (c.get_int(p, CfgDecl_POINTERCNT) > 0) {
        // Its shadow pointer would stay null in the module function.
        fail(ctx, pfl_msg::kPortNoRelation, port, instance);
        return 0;
    } else {
        // A struct passed by value may still carry pointers: its shadow's
        // pointer members must reach shadows of their targets, or the module
        // function dereferences null.
        int followed = pfl_follow_struct_port(ctx, caller, callee, port, rs, rp, parameter);
        if (followed < 0) return 0;
        // A positive result means that no pointer in the parameter has a relation and nothing was
        // emitted, so the port's statements are made here. At 0 they exist already and would be
        // doubled. Passed by value, the argument is recorded going in only.
        if (followed > 0) pfl_emit_port_kinds(ctx, caller, callee, callee, port, port, rs, rp, PFL_REC_IN);
    }
    // The call gets a reference of its own, as rs was handed on for building the port statements.
    return c.new_variable_ref(ps, false);
}

void call_file_functions(ProfilerContext &ctx, PflFunction *caller, PflFunction *callee, bool first) {
    CdfgAccess &c = ctx.cdfg;
    for (int f = c.get_node(c.root(), CfgRoot_ELEMENT); f; f = c.next(f)) {
        PflFile *file = c.kind(f) == CFG_FILEINFO ? static_cast<PflFile *>(c.user(f)) : nullptr;
        // Elements that are no files, and files without a bind function, are passed over. In
        // module evaluation mode a file with a bind function must have the other three as well.
        if (!file || !file->bind_function) continue;
        caller->before_call.push_back(pfl_make_call_statement(ctx, file->bind_function->name));
        if (!ctx.module_eval) continue;
        caller->before_call.push_back(pfl_make_call_statement(ctx, file->recin_function->name));
        caller->after_call.push_back(pfl_make_call_statement(ctx, file->recout_function->name));
        caller->before_evaluation.push_back(pfl_make_call_statement(ctx, file->verify_function->name));
        // Entered for the first call only, so the list names each file once however many sites
        // call the module.
        if (first) callee->reached_files.push_back(file);
    }
}

// Null when the first call recorded no port of that name.
PflModulePorts *first_call_ports(PflFunction *callee, const std::string &name) {
    for (PflModulePorts *p : callee->ports)
        if (p->name == name) return p;
    return nullptr;
}

} // namespace

int pfl_emit_port_kinds(ProfilerContext &ctx, PflFunction *caller, PflFunction *bind_record,
                        PflFunction *record_record, const std::string &bind_name, const std::string &record_name,
                        int shadow_ref, int plain_ref, int flags) {
    // Pairs each kind of statement with the place where it must run: verification ahead of the
    // evaluation, bind and input record just before the call, output record after it. The steps
    // are worked through in this order, so a port is bound before its input is recorded. Outside
    // module evaluation mode only the bind remains.
    struct Step {
        int kind;
        std::vector<int> *list;
        bool module_eval_only;
    } steps[] = {{PFL_KIND_VERIFY, &caller->before_evaluation, true},
                 {PFL_KIND_BIND, &caller->before_call, false},
                 {PFL_KIND_REC_IN, &caller->before_call, true},
                 {PFL_KIND_REC_OUT, &caller->after_call, true}};
    for (const Step &s : steps) {
        if (s.module_eval_only && !ctx.module_eval) continue;
        pfl_emit_port_kind(ctx, caller, bind_record, record_record, s.kind, flags, shadow_ref, plain_ref, bind_name,
                           record_name, *s.list);
    }
    return 0;
}

// Gathers statements in three lists of the caller while the arguments are redirected to shadows,
// instruments the callee, then puts the lists around the call. Returns 0 also for a call without a
// definition, which stays as it is, and -1 when a port cannot be bound.
int pfl_instrument_module_call(ProfilerContext &ctx, PflFunction *caller, const NodePosition &at, int call) {
    CdfgAccess &c = ctx.cdfg;
    const char *cname = c.get_string(call, DfgFuncCall_NAME);
    std::string name = cname ? cname : "";
    int found_file = 0, definition = 0;
    PflFunction *callee = nullptr;
    // A result of 0 means that the function was found.
    if (pfl_find_function(c, caller->file->node, cname, &found_file, &definition) == 0)
        callee = pfl_function_of(ctx, definition);
    if (!callee || !callee->original) {
        std::fprintf(stderr, pfl_msg::kNoDefinition, name.c_str());
        return 0;
    }

    // The two places differ only under a guard: outer is then the guard and position the call
    // statement inside it.
    NodePosition outer = at, position = at;
    if (ctx.module_eval) {
        // The follower is read before the chain changes. With guard and end inserted ahead of the
        // statement, linking the end to the follower takes the old statement out of the chain, so
        // the call remains only in the guarded block.
        int s = at.node, follower = c.next(s);
        int guard = c.create_node(CFG_STATE_IF), end_if = c.create_node(CFG_STATE_ENDIF);
        c.insert_before(at.owner, at.slot, s, guard);
        c.insert_before(at.owner, at.slot, s, end_if);
        c.link(end_if, follower);
        c.set_jump(guard, end_if);
        c.set_child(guard, CfgStateIf_CONDOPE, c.new_operation(pfl_new_call(ctx, "__PFL_ISNOT_OVERFLOWED", {})));
        // The statement's operation moves into the guarded block.
        int d = c.create_node(CFG_STATE_DATAPATH);
        c.copy_position(d, s);
        c.set_child(d, CfgDatapath_OPELIST, c.get_node(s, CfgDatapath_OPELIST));
        // Cleared so that the operation list hangs on one statement only.
        c.set_node(s, CfgDatapath_OPELIST, 0);
        int then_part = c.create_node(CFG_IF_THEN);
        c.set_child(guard, CfgStateIf_STATOPE, then_part);
        int begin = c.create_node(CFG_STATE_BEGIN), end = c.create_node(CFG_STATE_END);
        c.set_int(begin, CfgStateBegin_TYPE, 1);
        c.set_child(then_part, CfgIfThen_CFG, begin);
        c.link(begin, d);
        c.set_jump(begin, end);
        c.link(d, end);
        outer = {at.owner, at.slot, guard};
        position = {then_part, CfgIfThen_CFG, d};
    }
    // The lists belong to one call. Left over from an earlier call in the same function, their
    // statements would be inserted a second time.
    caller->before_evaluation.clear();
    caller->before_call.clear();
    caller->after_call.clear();

    std::string instance;
    // The call's node number tells the sites apart: node 812 calling f gives f_812, used for both
    // data files.
    cda_format(instance, "%s_%d", name.c_str(), call);
    // Has to be read before the instance is added, or no call would ever count as the first.
    bool first = callee->instances.empty();
    callee->instances.push_back(instance);
    // First in its list, with the matching watch-off added last, so that the binds and records
    // made in between fall inside the watch. The list after the call is framed in the same way.
    caller->before_call.push_back(pfl_make_watch_on(ctx, 1, instance + ".in.dat"));
    caller->after_call.push_back(pfl_make_watch_on(ctx, 2, instance + ".out.dat"));
    if (first) {
        callee->kind = PFL_FN_MODULE;
        ctx.module_functions.push_back(callee);
    }

    pfl_function_parameters(ctx, callee);
    int argument = c.get_node(call, DfgFuncCall_ARGLIST);
    // Arguments and parameters advance together and the shorter list ends the loop, so surplus
    // arguments are passed on unchanged.
    for (size_t n = 0; argument && n < callee->parameters.size(); argument = c.next(argument), ++n) {
        int parameter = callee->parameters[n];
        const char *pname = c.get_string(parameter, CfgDecl_NAME);
        std::string port = pname ? pname : "";
        int comment = c.create_node(CFG_COMMENT);
        c.set_int(comment, CfgComment_TYPE, 1);
        c.set_string(comment, CfgComment_STR, ("Port: " + name + "." + port).c_str());
        caller->before_call.push_back(comment);
        PflModulePorts *ports = nullptr;
        if (ctx.module_eval) {
            if (first) {
                ports = ctx.new_ports();
                ports->name = port;
                pfl_collect_port_specs(ctx, parameter, ports);
            } else {
                // Later calls record their ports as the first call did.
                ports = first_call_ports(callee, port);
            }
            // Port statements find the current port through the callee. The flags are cleared for
            // each port, so what is read back below comes from this port alone.
            callee->current_ports = ports;
            callee->rec_flags = 0;
        }
        int signal = c.get_node(argument, DfgPortInfo_SIGNAL);
        // The temporary is shaped after the copy of the parameter, because instrumenting the
        // callee turns the parameter itself into a local. The original still serves to look up its
        // relation.
        int passed = make_port_temporary(ctx, caller, callee, parameter, callee->parameter_templates[n],
                                         c.skip_precedence(signal), instance);
        if (!passed) return -1;
        if (ctx.module_eval && first) {
            if (callee->rec_flags & PFL_REC_IN) ports->flags |= PFL_REC_IN;
            if (callee->rec_flags & PFL_REC_OUT) ports->flags |= PFL_REC_OUT;
            callee->ports.push_back(ports);
        }
        callee->current_ports = nullptr;
        // An argument already behind a precedence edge keeps the edge and only its target changes;
        // a bare one gets a new edge.
        if (c.kind(signal) == DFG_EDGE_PRESEDENCE)
            c.link(signal, passed);
        else
            c.set_child(argument, DfgPortInfo_SIGNAL, c.new_precedence_edge(passed));
    }
    // Every site calls the files' functions, so every instance records the
    // globals the model reads back for it.
    call_file_functions(ctx, caller, callee, first);
    caller->before_call.push_back(pfl_make_watch_off(ctx));
    caller->after_call.push_back(pfl_make_watch_off(ctx));

    // Comes after the ports are built, while the parameters still have the form the definition
    // gave them.
    pfl_instrument_function(ctx, callee);
    // Building the port statements may have taken new counters from the caller, and they need
    // declarations.
    pfl_declare_loop_counters(ctx, caller, caller->original);

    // Inserting each statement before the same node keeps the list's order. This list goes ahead
    // of the guard, so the guard's test sees the results of verification; the next one goes
    // inside.
    for (int s : caller->before_evaluation) c.insert_before(outer.owner, outer.slot, outer.node, s);
    for (int s : caller->before_call) c.insert_before(position.owner, position.slot, position.node, s);
    // The statements are strung behind the call one by one, and the remembered follower is joined
    // on at the end. With an empty list the chain is as before.
    int last = position.node, follower = c.next(position.node);
    for (int s : caller->after_call) {
        c.link(last, s);
        last = s;
    }
    c.link(last, follower);
    return 0;
}
