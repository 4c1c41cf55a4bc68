// The evaluation of the test bench: a user evaluation function named by the
// module directive is called with every output's recorded and simulated
// value; the default evaluation includes the installed template and is also
// written as a stand-alone function per target into _evfunc__.c, which the
// output phase ships beside the fixed-point C.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cdfg_edit.h"
#include "model.h"
#include "sim_options.h"
#include "sim_retype.h"

namespace {

const char kTemplate[] = "bvn_evfunc.tmpl";
const char kWorkDir[] = "qel_work/brivaner_work";
const char kIncludeFile[] = "qel_work/brivaner_work/_bvn_evfunc___.c";

// A name from the evaluation text; entry stays null when no port entry bears that name, and
// evaluated() then rejects it.
struct EvalArgName {
    std::string name;
    const PortEntry *entry = nullptr;
};

struct EvalRename {
    int32_t decl;  // a D or R copy
    int32_t param; // the parameter that replaces it
};
// Shared state of one sim_eval_function call: filled while the parameters are made, read by
// renamed_param during the rewrite, and emptied at the end.
std::vector<EvalRename> renames;

// The user pointer of a declaration passed here must be a SimDeclRecord or null. Declaration 0
// gives null, so callers need to test only the result.
SimDeclRecord *record(CdfgGraph *g, int32_t decl) { return decl ? static_cast<SimDeclRecord *>(cdfg_user(g, decl)) : nullptr; }

// Runs of separators count as one and empty words are dropped: "a, b" split at commas and blanks
// gives "a" and "b".
std::vector<std::string> split(const std::string &text, const char *separators) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// When the text holds nothing but separators, it is returned unchanged instead of an empty word.
std::string first_word(const char *text, const char *separators) {
    std::vector<std::string> w = split(text ? text : "", separators);
    return w.empty() ? std::string(text ? text : "") : w[0];
}

// The two separator sets differ only in the colon: "ns::f(a)" gives the function name "ns::f" but
// the header "ns.h".
std::string function_name(const char *evfunc) { return first_word(evfunc, " \t\r\n(),"); }
std::string header_name(const char *evfunc) { return first_word(evfunc, " \t\r\n(),:") + ".h"; }

// The port names of an evaluation text, each matched with a port entry.
std::vector<EvalArgName> arg_names(const TargetModule *t) {
    std::vector<EvalArgName> list;
    std::string text = t->evfunc ? t->evfunc : "";
    size_t open = text.find('(');
    // Without a parenthesis the text names the function alone, and the port entries are all taken,
    // in their own order.
    if (open == std::string::npos) {
        for (const PortEntry *e : t->entries) list.push_back({e->name, e});
        return list;
    }
    size_t close = text.rfind(')');
    // For "check(a, b)" open is 5 and close is 10, so four characters from position 6 are taken,
    // "a, b". With no closing parenthesis after the opening one, the rest of the text is used.
    std::string inside = text.substr(open + 1, close == std::string::npos || close < open ? std::string::npos : close - open - 1);
    for (const std::string &w : split(inside, " \t\r\n(),")) list.push_back({w, nullptr});
    for (const PortEntry *e : t->entries)
        for (EvalArgName &a : list)
            if (!a.entry && a.name == e->name) {
                // An entry fills the first free name that matches and then stops, so a name
                // written twice can take two entries of that name, in order.
                a.entry = e;
                break;
            }
    return list;
}

// Accepts a null entry, which arg_names leaves for unknown names. A port takes part only when it
// was matched, has copies or element ports, and has direction 1 or 2.
bool evaluated(const PortEntry *e) {
    const TargetPort *p = e ? e->matched : nullptr;
    return p && (!p->copies.empty() || !p->element_ports.empty()) && (p->direction == 1 || p->direction == 2);
}

// The data, simulation and reference copies of a port, 0 where there is none. own tells that they
// come from the port's own_ fields, in which case they are passed by plain reference, without a
// cast.
struct CopyTriple {
    int32_t d, f, r;
    bool own;
};

CopyTriple copies_of(const TargetPort *p) {
    // The port's own declarations win over a copy set. Either of the first two is enough, so d or
    // r may still be 0; both callers skip the port then.
    if (p->own_data || p->own_sim) return {p->own_data, p->own_sim, p->own_ref, true};
    const PortCopySet *c = nullptr;
    sim_model_port_sim_copy(p, &c);
    if (!c) return {0, 0, 0, false};
    return {c->data_copy, c->sim_copy, c->ref_copy, false};
}

// Refers to the copy, with a cast in front when the simulation copy has fewer dimensions than the
// variable it stands for. A flattened copy would otherwise not fit a parameter declared with the
// full dimensions.
int32_t ref_with_cast(CdfgGraph *g, int32_t copy, int32_t sim) {
    int32_t ref = sim_model_ref(g, copy);
    const SimDeclRecord *r = record(g, sim);
    int32_t stands_for = r ? (r->partner_decl ? r->partner_decl : r->decl) : 0;
    if (!r || cdfg_get_int(g, sim, CfgDecl_POINTERCNT) > 0 || !stands_for) return ref;
    int own_dims = cdfg_get_int(g, sim, CfgDecl_DIMCNT), dims = cdfg_get_int(g, stands_for, CfgDecl_DIMCNT);
    if (dims <= 1 || own_dims >= dims) return ref;
    std::string rows;
    // The first dimension is left out, as in the pointer type an array parameter turns into. For a
    // variable a[4][8] of type int with a one-dimensional copy, the cast is "int (*)[8]".
    for (int32_t d = cdfg_next(g, cdfg_get_node(g, stands_for, CfgDecl_DIMNODE)); d; d = cdfg_next(g, d)) {
        int n = cdfg_get_int(g, d, DfgDim_CNT);
        rows += '[';
        if (n > 0) rows += std::to_string(n);
        rows += ']';
    }
    int32_t spec = cdx_create_node_like(g, DFG_SPEC, 0);
    cdfg_set_int(g, spec, DfgSpec_VALTYPE, DECL_VALTYPE_INT);
    cdfg_set_string(g, spec, DfgSpec_TYPESTR, (sim_model_c_type(g, sim) + " (*)" + rows).c_str());
    cdfg_insert_after(g, spec, ref);
    // The cast is the head of the chain and the reference follows it, which is why rewrite_node
    // looks at the last node of an argument.
    return spec;
}

int32_t arg_of(CdfgGraph *g, int32_t first) {
    int32_t a = cdx_create_node_like(g, DFG_PORT_INFO, 0);
    sim_model_hang(g, a, DfgPortInfo_SIGNAL, first);
    return a;
}

// Makes a parameter from an existing declaration. The typedef link is set explicitly so that the
// parameter refers to the same typedef as x.
int32_t param_copy(CdfgGraph *g, int32_t x, const std::string &name) {
    int32_t c = cdx_copy_declaration(g, x, name.c_str());
    cdfg_set_node(g, c, CfgDecl_TYPEDEFLINK, cdfg_get_node(g, x, CfgDecl_TYPEDEFLINK));
    cdfg_set_int(g, c, CfgDecl_KIND, DECL_ARG);
    return c;
}

// An empty declaration list has no head to append to, so the first declaration is hung on the
// function instead.
void append_local(CdfgGraph *g, int32_t function, int32_t decl) {
    int32_t first = cdfg_get_node(g, function, CfgFunc_DECLARE);
    if (first) cdfg_append(g, first, decl);
    else sim_model_hang(g, function, CfgFunc_DECLARE, decl);
}

// Only definitions match; a prototype has another node kind. The result 0 means that the graph
// does not contain the function.
int32_t find_function(CdfgGraph *g, const std::string &name) {
    for (int32_t file = cdfg_get_node(g, cdfg_find_root(g), CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            const char *n = cdfg_kind(g, e) == CFG_FUNCTION ? cdfg_get_string(g, e, CfgFunc_NAME) : nullptr;
            if (n && name == n) return e;
        }
    }
    return 0;
}

// ---- The generated evaluation function ---------------------------------------------------

int32_t comment(CdfgGraph *g, int type, const std::string &text) {
    int32_t c = cdx_create_node_like(g, CFG_COMMENT, 0);
    cdfg_set_int(g, c, CfgComment_TYPE, type);
    cdfg_set_string(g, c, CfgComment_STR, text.c_str());
    return c;
}

// Creates the file node on the first call and keeps it in sim_model, so that the functions of all
// targets go into one file. Its element list starts with the include line, so sim_eval_function
// has a head to append to.
int32_t eval_file(CdfgGraph *g) {
    if (sim_model.eval_file) return sim_model.eval_file;
    int32_t file = cdx_create_node_like(g, CFG_FILEINFO, 0);
    cdfg_set_string(g, file, CfgFileinfo_NAME, "_evfunc__.c");
    sim_model_hang(g, file, CfgFileinfo_ELEMENT, comment(g, 2, "#include \"bvn_evfunc.tmpl\"\n"));
    int32_t root = cdfg_find_root(g);
    int32_t first = cdfg_get_node(g, root, CfgRoot_ELEMENT);
    if (first) cdfg_append(g, first, file);
    else sim_model_hang(g, root, CfgRoot_ELEMENT, file);
    sim_model.eval_file = file;
    return file;
}

int32_t renamed_param(CdfgGraph *g, int32_t port) {
    int32_t decl = cdfg_get_node(g, port, DfgPort_DECL);
    // A reference to exactly the renamed declaration is settled first; names are compared only
    // when that fails.
    for (const EvalRename &r : renames)
        if (r.decl == decl) return r.param;
    const char *name = cdfg_get_string(g, port, DfgPort_NAME);
    if (!name) return 0;
    // Any copy of the same variable for the same callee stands for the parameter.
    std::string stem = name;
    // The stem ends before the first underscore after the dollar sign, so "x$1_a" becomes "x$1". A
    // name without a dollar sign is compared whole.
    size_t dollar = stem.find('$');
    if (dollar != std::string::npos) {
        size_t cut = stem.find('_', dollar);
        if (cut != std::string::npos) stem = stem.substr(0, cut);
    }
    for (const EvalRename &r : renames) {
        const char *n = cdfg_get_string(g, r.decl, CfgDecl_NAME);
        if (n && !std::strncmp(n, stem.c_str(), stem.size())) return r.param;
    }
    return 0;
}

void rewrite_operations(CdfgGraph *g, int32_t function, int32_t first_holder);

void rewrite_node(CdfgGraph *g, int32_t function, int32_t n) {
    int32_t kind = cdfg_kind(g, n);
    if (kind == DFG_FUNC_CALL) {
        for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a)) {
            // A cast may stand before the variable, so the reference to rename is the last node of
            // the argument's chain.
            int32_t last = cdx_chain_last(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
            if (!cdx_is_input_port_kind(cdfg_kind(g, last)) && !cdx_is_output_port_kind(cdfg_kind(g, last))) continue;
            if (int32_t p = renamed_param(g, last)) cdfg_set_string(g, last, DfgPort_NAME, cdfg_get_string(g, p, CfgDecl_NAME));
        }
        return;
    }
    if (!cdx_is_input_port_kind(kind) && !cdx_is_output_port_kind(kind)) return;
    const char *name = cdfg_get_string(g, n, DfgPort_NAME);
    if (!name) return;
    // Statements can be raw C text kept in a port name. "int c1 = 0" is divided: c1 is declared
    // among the function's locals and the statement becomes "c1 = 0".
    if (!std::strncmp(name, "int c", 5)) {
        std::vector<std::string> w = split(name, " ");
        if (w.size() < 2) return;
        append_local(g, function, sim_model_decl(g, DECL_VALTYPE_INT, w[1].c_str()));
        cdfg_set_string(g, n, DfgPort_NAME, (w[1] + " = 0").c_str());
    } else if (!std::strncmp(name, "if( evRet", 9)) {
        // Such a check may also close fp1 and fp2, as the one built in sim_eval_user_call does.
        // The generated function declares neither, so only the return is kept.
        cdfg_set_string(g, n, DfgPort_NAME, "if( evRet != 0 ) return -1");
    }
}

void rewrite_operations(CdfgGraph *g, int32_t function, int32_t first_holder) {
    for (int32_t h = first_holder; h; h = cdfg_next(g, h))
        for (int32_t n = cdfg_get_node(g, h, DfgOpeman_OPE); n; n = cdfg_next(g, n)) rewrite_node(g, function, n);
}

int32_t first_operation(CdfgGraph *g, int32_t statement) {
    return cdfg_get_node(g, cdfg_get_node(g, statement, CfgDatapath_OPELIST), DfgOpeman_OPE);
}

// Walks a statement list and the loop bodies in it, changing names and texts in place. It must be
// given a copy, because the statements it meets are altered.
void rewrite_statements(CdfgGraph *g, int32_t function, int32_t first) {
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        int32_t kind = cdfg_kind(g, s);
        if (kind == CFG_LOOP_BEGIN) {
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
                if (cdfg_kind(g, part) == CFG_LOOP_INIT) rewrite_operations(g, function, cdfg_get_node(g, part, CfgLoopInit_OPELIST));
                if (cdfg_kind(g, part) == CFG_LOOP_STAT) rewrite_statements(g, function, cdfg_get_node(g, part, CfgLoopStat_CFG));
            }
            continue;
        }
        if (kind != CFG_STATE_DATAPATH) continue;
        int32_t op = first_operation(g, s);
        const char *name = cdfg_kind(g, op) == DFG_FUNC_CALL ? cdfg_get_string(g, op, DfgFuncCall_NAME) : nullptr;
        // The 26 characters compared are the whole literal, so whatever follows the prefix in the
        // name is accepted. Without a jump to the called function there is no body to inline, and
        // the statement is rewritten like others.
        if (name && !std::strncmp(name, "evRet = _BVN_GLOBAL_EVFUNC", 26) && cdfg_jump(g, op)) {
            // The global's evaluation function is inlined without its final return.
            int32_t body = cdfg_get_node(g, cdfg_jump(g, op), CfgFunc_STARTCFG);
            // The statement is emptied but stays in the list, so the head held by the caller
            // remains valid and the body can be linked in behind it.
            cdfg_set_node(g, s, CfgDatapath_OPELIST, 0);
            int32_t next = cdfg_next(g, s);
            int32_t after = next;
            if (next && cdfg_kind(g, next) == CFG_STATE_DATAPATH) {
                int32_t t = first_operation(g, next);
                const char *tn = t ? cdfg_get_string(g, t, DfgPort_NAME) : nullptr;
                // The check of evRet right behind the call belongs to it and is dropped with it;
                // another statement in that place is kept.
                if (tn && !std::strncmp(tn, "if( evRet", 9)) after = cdfg_next(g, next);
            }
            // Linking past the check in both directions takes it out, and also leaves a sound list
            // when the called function has no body.
            cdfg_set_next(g, s, after);
            if (after) cdfg_set_prev(g, after, s);
            if (!body) continue;
            int32_t copy = cdx_copy_subtree(g, body);
            // The last copied statement, the final return, is emptied rather than unlinked; left
            // in, it would end the generated function before the remaining outputs are compared.
            cdfg_set_node(g, cdx_chain_last(g, copy), CfgDatapath_OPELIST, 0);
            int32_t last = cdx_chain_last(g, copy);
            cdfg_set_next(g, s, copy);
            cdfg_set_prev(g, copy, s);
            cdfg_set_next(g, last, after);
            if (after) cdfg_set_prev(g, after, last);
            continue; // the copied statements come next in this walk
        }
        rewrite_operations(g, function, cdfg_get_node(g, s, CfgDatapath_OPELIST));
    }
}

} // namespace

// Gives the base type only; ref_with_cast adds the pointer and the dimensions. Value types not
// listed come out as "int".
std::string sim_model_c_type(CdfgGraph *g, int32_t decl) {
    switch (cdfg_get_int(g, decl, CfgDecl_VALTYPE)) {
    case DECL_VALTYPE_VOID: return "void";
    case DECL_VALTYPE_CHAR: return "char";
    case 3: return "short";
    case DECL_VALTYPE_LONG: return "long";
    case DECL_VALTYPE_LONGLONG: return "long long";
    case DECL_VALTYPE_BOOL: return "bool";
    case DECL_VALTYPE_FLOAT: return "float";
    case DECL_VALTYPE_DOUBLE: return "double";
    case 11: return "long double";
    case DECL_VALTYPE_STRUCT: {
        // A typedef name is preferred over the tag, which also serves structures that have no tag
        // of their own.
        if (int32_t t = cdfg_get_node(g, decl, CfgDecl_TYPEDEFLINK)) {
            const char *n = cdfg_get_string(g, t, CfgTDef_NAME);
            return n ? n : "";
        }
        int32_t s = cdfg_get_node(g, decl, CfgDecl_STRUCTNODE);
        if (!s) s = cdfg_get_node(g, decl, CfgDecl_STRUCTORGNODE);
        const char *tag = cdfg_get_string(g, s, CfgStruct_TAGNAME);
        return std::string("struct ") + (tag ? tag : "");
    }
    default: return "int";
    }
}

int sim_copy_text_file(const char *destination, const char *source) {
    // The source is opened first, so a missing source leaves the destination as it was, neither
    // created nor emptied.
    FILE *in = std::fopen(source, "r");
    if (!in) {
        std::printf("selvik:Error:Not found '%s'\n", source);
        return -1;
    }
    FILE *out = std::fopen(destination, "w");
    if (!out) {
        std::printf("selvik:Error:Can't open '%s'\n", destination);
        std::fclose(in);
        return -1;
    }
    char line[4096];
    bool ok = true;
    // A line longer than 4095 characters is copied in several pieces, which join up again in the
    // output.
    while (std::fgets(line, sizeof line, in))
        if (std::fputs(line, out) < 0) ok = false;
    std::fclose(in);
    // The close comes first in the condition so that it happens even after a failed write, and so
    // that a failure to flush is noticed.
    if (std::fclose(out) != 0 || !ok) {
        std::printf("selvik:Error:Can't open '%s'\n", destination);
        return -1;
    }
    return 0;
}

// Builds the statement "evRet = f(...)" with its check and returns it for the caller to place. The
// extern prototype goes among the locals of model_main, and t->evfunc_def records whether the
// graph defines the function.
int32_t sim_eval_user_call(CdfgGraph *g, int32_t model_main, TargetModule *t) {
    std::string fname = function_name(t->evfunc);
    int32_t call = cdx_create_node_like(g, DFG_FUNC_CALL, 0);
    cdfg_set_string(g, call, DfgFuncCall_NAME, fname.c_str());
    int32_t proto = cdx_create_node_like(g, CFG_PROTO_FUNC, 0);
    cdfg_set_string(g, proto, CfgFunc_NAME, fname.c_str());
    cdfg_set_int(g, proto, CfgFunc_RETTYPE, DECL_VALTYPE_INT);
    cdfg_set_int(g, proto, CfgFunc_CLASS, CDFG_CLASS_EXTERN);
    int32_t args = 0, params = 0;
    for (const EvalArgName &a : arg_names(t)) {
        if (!evaluated(a.entry)) continue;
        const TargetPort *p = a.entry->matched;
        CopyTriple c = copies_of(p);
        if (!c.d || !c.r) continue;
        int32_t r_arg = arg_of(g, c.own ? sim_model_ref(g, c.r) : ref_with_cast(g, c.r, c.f));
        int32_t d_arg = arg_of(g, c.own                                    ? sim_model_ref(g, c.d)
                                  : a.entry->kind == 1 && p->global_member ? sim_model_global_ref(g, p, c.d, false)
                                                                          : ref_with_cast(g, c.d, c.f));
        // The reference value goes before the data value. args holds the head of the chain and is
        // 0 until the first pair, so only the first of the two calls has to store its result.
        args = sim_model_chain(g, args, r_arg);
        sim_model_chain(g, args, d_arg);
        // For an entry of kind 1 the reference copy is declared extern inside model_main, so that
        // the call can name it there.
        if (a.entry->kind == 1) {
            int32_t ext = cdx_copy_declaration(g, c.r, nullptr);
            cdfg_set_node(g, ext, CfgDecl_TYPEDEFLINK, cdfg_get_node(g, c.r, CfgDecl_TYPEDEFLINK));
            cdfg_set_int(g, ext, CfgDecl_CLASS, CDFG_CLASS_EXTERN);
            append_local(g, model_main, ext);
        }
        // The parameter takes the type of the original variable, looked up in the same order as in
        // ref_with_cast, so that a cast argument agrees with the prototype.
        int32_t x = p->own_data;
        if (!x) {
            const SimDeclRecord *r = record(g, c.f);
            x = r ? (r->partner_decl ? r->partner_decl : r->decl) : p->decl;
        }
        const char *xn = cdfg_get_string(g, x, CfgDecl_NAME);
        // Both parameters have the same type and need different names: a variable x gives "x$1"
        // for the reference value and "x" for the data, in the order of the arguments.
        params = sim_model_chain(g, params, param_copy(g, x, std::string(xn ? xn : "") + "$1"));
        sim_model_chain(g, params, param_copy(g, x, xn ? xn : ""));
    }
    sim_model_hang(g, call, DfgFuncCall_ARGLIST, args);
    sim_model_hang(g, proto, CfgFunc_ARGLIST, params);
    // sim_eval_include_file reads this result: 0 makes it copy and include the user's header. The
    // call must therefore be built before the include file is written.
    t->evfunc_def = find_function(g, fname);
    append_local(g, model_main, proto);

    int32_t target = cdx_create_node_like(g, DFG_OUTPUT_PORT, 0);
    cdfg_set_string(g, target, DfgPort_NAME, "evRet");
    int32_t edge = cdx_create_node_like(g, DFG_EDGE_BLOCKING, 0);
    cdfg_set_next(g, target, edge);
    cdfg_set_prev(g, edge, target);
    cdfg_set_next(g, edge, call);
    cdfg_set_prev(g, call, edge);
    int32_t h = cdx_create_node_like(g, DFG_MANAGE_OPERATION, 0);
    // The holder points at the edge in the middle of the chain; the target lies before it and the
    // call after it.
    cdfg_set_node(g, h, DfgOpeman_OPE, edge);
    int32_t fail = cdx_create_node_like(g, DFG_INPUT_PORT, 0);
    // The check is raw C text, so evRet, __bvnsim_error, fp1 and fp2 must be visible where the
    // caller places the statement.
    cdfg_set_string(g, fail, DfgPort_NAME,
                    "if( evRet != 0 ){ __bvnsim_error = -1; fclose(fp1); fclose(fp2); return -1; }");
    int32_t h2 = cdx_create_node_like(g, DFG_MANAGE_OPERATION, 0);
    sim_model_hang(g, h2, DfgOpeman_OPE, fail);
    cdfg_insert_after(g, h, h2);
    int32_t d = cdx_create_node_like(g, CFG_STATE_DATAPATH, 0);
    sim_model_hang(g, d, CfgDatapath_OPELIST, h);
    return d;
}

// Returns 0 in every case; failures are reported through sim_set_error, and the include line is
// added even then.
int sim_eval_template(CdfgGraph *g, int32_t main_file) {
    if (!sim_model.default_eval) return 0;
    // A template already in the current directory is kept, so a version edited by the user is not
    // overwritten by the installed one.
    if (access(kTemplate, F_OK) != 0) {
        const char *home = std::getenv("BRIVAN");
        // Without an installation there is nothing to copy; the file system's root is no stand-in.
        if (!home || !*home) {
            std::printf("selvik:Error:Not found '$BRIVAN/evfunc/%s'\n", kTemplate);
            sim_set_error();
        } else {
            std::string source = std::string(home) + "/evfunc/" + kTemplate;
            if (sim_copy_text_file(kTemplate, source.c_str()) == 0)
                std::printf("'%s' was copied to the current directory.\n", kTemplate);
            else
                sim_set_error();
        }
    }
    std::string work = std::string(kWorkDir) + "/" + kTemplate;
    // The second test avoids another message when the template could not be fetched above.
    if (access(kTemplate, F_OK) == 0 && sim_copy_text_file(work.c_str(), kTemplate) != 0) sim_set_error();
    int32_t include = comment(g, 2, std::string("#include \"") + kTemplate + "\"");
    // The old head must be read before the include is hung in its place; it is then linked behind
    // the include, which has to precede the code that uses the template.
    int32_t first = cdfg_get_node(g, main_file, CfgFileinfo_ELEMENT);
    sim_model_hang(g, main_file, CfgFileinfo_ELEMENT, include);
    cdfg_set_next(g, include, first);
    if (first) cdfg_set_prev(g, first, include);
    return 0;
}

int sim_eval_include_file() {
    FILE *out = nullptr;
    for (const TargetModule *t : sim_target_modules) {
        // Modules without a user evaluation, or whose function is already defined in the graph,
        // need no header.
        if (!t->evfunc || t->evfunc_def) continue;
        std::string header = header_name(t->evfunc);
        std::string copy = std::string(kWorkDir) + "/" + header;
        // The include would not compile without the header.
        if (sim_copy_text_file(copy.c_str(), header.c_str()) != 0) sim_set_error();
        // The file is opened at the first header needed. When no module needs one, it is not
        // created and the result is 0.
        if (!out) {
            out = std::fopen(kIncludeFile, "wt");
            if (!out) {
                std::printf("selvik:Error:Can't open '%s'\n", kIncludeFile);
                sim_set_error();
                return -1;
            }
            std::fputs("#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#include <math.h>\n\n", out);
        }
        std::fprintf(out, "#include \"%s\"\n", header.c_str());
    }
    if (!out) return 0;
    std::fputs("\n", out);
    if (std::fclose(out) != 0) {
        std::printf("selvik:Error:Can't open '%s'\n", kIncludeFile);
        sim_set_error();
        return -1;
    }
    return 0;
}

// Turns the evaluation statements of one target into a function of its own, with an expected and
// an output parameter per port. The statements are copied and their references renamed to these
// parameters.
int sim_eval_function(CdfgGraph *g, const TargetModule *t, int32_t statements) {
    int32_t file = eval_file(g);
    const char *callee = cdfg_get_string(g, t->call, DfgFuncCall_NAME);
    const char *module = t->port_module ? t->port_module : "";
    int32_t chain = comment(g, 1, " Fixed target call evaluation function");
    sim_model_chain(g, chain, comment(g, 1, std::string("  Fixed target : ") + (callee ? callee : "")));
    sim_model_chain(g, chain, comment(g, 1, std::string("  Source file  : ") + (t->file_name ? t->file_name : "")));
    sim_model_chain(g, chain, comment(g, 1, "  Source line  : " + std::to_string(cdfg_line(g, t->call))));
    sim_model_chain(g, chain, comment(g, 1, std::string("  Input data file  : qel_work/") + module + ".in.dat"));
    sim_model_chain(g, chain, comment(g, 1, std::string("  Output data file : qel_work/") + module + ".out.dat"));

    int32_t f = cdx_create_node_like(g, CFG_FUNCTION, 0);
    cdfg_set_string(g, f, CfgFunc_NAME, module);
    cdfg_set_int(g, f, CfgFunc_RETTYPE, DECL_VALTYPE_INT);
    int32_t params = 0;
    int nn = 0;
    for (const PortEntry *e : t->entries) {
        if (!evaluated(e)) continue;
        const TargetPort *p = e->matched;
        CopyTriple c = copies_of(p);
        if (!c.d || !c.r) continue;
        const char *s = e->kind == 1 ? cdfg_get_string(g, p->decl, CfgDecl_NAME)
                                     : (p->arg_ref ? cdfg_get_string(g, p->arg_ref, DfgPort_NAME) : nullptr);
        char suffix[32];
        // The number advances only for ports that get parameters, and a pair shares it: the first
        // port x gives x_exp00 and x_out00. Two ports of the same name thus stay distinct.
        std::snprintf(suffix, sizeof suffix, "_exp%02d", nn);
        int32_t exp = param_copy(g, c.r, std::string(s ? s : "") + suffix);
        std::snprintf(suffix, sizeof suffix, "_out%02d", nn);
        int32_t out = param_copy(g, c.d, std::string(s ? s : "") + suffix);
        params = sim_model_chain(g, params, exp);
        sim_model_chain(g, params, out);
        // New pairs go to the front, so renamed_param tries the latest port first.
        renames.insert(renames.begin(), {c.r, exp});
        renames.insert(renames.begin(), {c.d, out});
        ++nn;
    }
    sim_model_hang(g, f, CfgFunc_ARGLIST, params);
    // This makes evRet the first local; counters found during the rewrite are appended behind it.
    sim_model_hang(g, f, CfgFunc_DECLARE, sim_model_decl(g, DECL_VALTYPE_INT, "evRet"));
    sim_model_chain(g, chain, f);
    cdfg_append(g, cdfg_get_node(g, file, CfgFileinfo_ELEMENT), chain);

    // The test bench goes on using the original statements, so the renaming works on a copy.
    int32_t body = statements ? cdx_copy_subtree(g, statements) : 0;
    if (body) {
        // The return is added before the rewrite, which leaves it alone because its text matches
        // none of the patterns there.
        body = sim_model_chain(g, body, sim_model_text_stmt(g, "return 0"));
        sim_model_body_append(g, f, body);
        rewrite_statements(g, f, body);
    }
    // Left in place, these entries could match references in the next target's statements and give
    // them parameters of this function.
    renames.clear();
    return 0;
}
