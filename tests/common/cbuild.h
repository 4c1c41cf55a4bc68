// Builds graphs in the shapes the C front end writes, one C construct per
// call, so pass tests read like the C they stand for:
//
//   CBuild c;
//   int32_t a = c.file("a.c");
//   int32_t g = c.function(a, "g");
//   int32_t top = c.function(a, "top");
//   c.body(top, {c.expr_stmt(c.call(g, {}))});
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cdfg.h"
#include "cdfg_edit.h"

// Owns one graph and fills it from the inside out: leaves and expressions first, then the
// statements that hold them, then the function body that holds those. Builder calls return node
// ids, with 0 standing for none, and an expression or statement is passed on by the id described
// at its builder. Links live in the nodes themselves, so a node belongs in one chain only and must
// be built anew to be used twice. The reading methods at the end turn the graph back into short
// texts for comparison.
class CBuild {
public:
    // Public so that tests can hand it to the functions they check. The builder keeps ownership
    // and frees it in the destructor.
    CdfgGraph *g;

    CBuild() : g(cdfg_new()) {
        // node() works on g, so the root can only be made in the body, once the initialiser has
        // created the graph.
        root_ = cdfg_create_node(g, CFG_ROOT);
        cdfg_set_root(g, root_);
    }
    ~CBuild() { cdfg_free(g); }
    // A copy would hold the same graph pointer and free it a second time.
    CBuild(const CBuild &) = delete;
    CBuild &operator=(const CBuild &) = delete;

    // The position argument is the id of a node whose source position is copied, not a line
    // number. With 0 the new node gets none.
    int32_t node(int32_t kind, int32_t position = 0) {
        int32_t n = cdfg_create_node(g, kind);
        if (position) cdx_copy_position(g, n, position);
        return n;
    }

    // ---- Files and top-level elements ------------------------------------------------
    int32_t file(const std::string &name) {
        int32_t f = node(CFG_FILEINFO);
        cdfg_set_string(g, f, CfgFileinfo_NAME, name.c_str());
        // Files hang under the root in the order of these calls, the first in the slot itself and
        // later ones behind it.
        append_child(root_, CfgRoot_ELEMENT, f);
        return f;
    }

    // Elements keep call order as well, so functions made first stand first in the file.
    void top(int32_t file, int32_t element) { append_child(file, CfgFileinfo_ELEMENT, element); }

    // The function is placed in its file at once but has no body until body() is called. File name
    // and line are set because a bare node has neither.
    int32_t function(int32_t file, const std::string &name, int32_t rettype = DECL_VALTYPE_VOID) {
        int32_t fn = node(CFG_FUNCTION);
        cdfg_set_string(g, fn, CfgFunc_NAME, name.c_str());
        cdfg_set_int(g, fn, CfgFunc_RETTYPE, rettype);
        cdfg_set_file_name(g, fn, cdfg_get_string(g, file, CfgFileinfo_NAME));
        cdfg_set_line(g, fn, ++line_);
        top(file, fn);
        return fn;
    }

    // A prototype in a declaration group at file level; returns the prototype.
    int32_t proto(int32_t file, const std::string &name) {
        int32_t def = node(CFG_DECLARE_DEF);
        int32_t p = node(CFG_PROTO_FUNC);
        cdfg_set_string(g, p, CfgFunc_NAME, name.c_str());
        append_child(def, CfgDeclDef_DECL, p);
        top(file, def);
        return p;
    }

    // The declaration is not attached to anything yet. param(), local(), decl_def() or structure()
    // gives it its place, and only one of them should.
    int32_t decl(const std::string &name, int32_t valtype = DECL_VALTYPE_FLOAT, int32_t kind = DECL_VAR) {
        int32_t d = node(CFG_DECLARE);
        cdfg_set_int(g, d, CfgDecl_KIND, kind);
        cdfg_set_string(g, d, CfgDecl_NAME, name.c_str());
        cdfg_set_int(g, d, CfgDecl_VALTYPE, valtype);
        cdfg_set_int(g, d, CfgDecl_SIGNED, 1);
        return d;
    }
    // Differs from a plain variable in its kind, 256 instead of DECL_VAR. The order of the calls
    // is the order of the parameters.
    int32_t param(int32_t fn, const std::string &name, int32_t valtype = DECL_VALTYPE_FLOAT) {
        int32_t d = decl(name, valtype, 256);
        append_child(fn, CfgFunc_ARGLIST, d);
        return d;
    }
    // Goes straight into the function's declaration slot without a CFG_DECLARE_DEF around it, so
    // body_of() shows no "decl" line for it. Put a decl_def() among the statements to get one.
    // init is the head of an expression chain, or 0.
    int32_t local(int32_t fn, const std::string &name, int32_t valtype = DECL_VALTYPE_FLOAT, int32_t init = 0) {
        int32_t d = decl(name, valtype);
        if (init) append_child(d, CfgDecl_INIT, init);
        append_child(fn, CfgFunc_DECLARE, d);
        return d;
    }
    // A declaration group (statement or file level) holding the declarations.
    int32_t decl_def(const std::vector<int32_t> &decls) {
        int32_t def = node(CFG_DECLARE_DEF);
        for (int32_t d : decls) append_child(def, CfgDeclDef_DECL, d);
        return def;
    }
    // The file element is the group around the declaration, but the declaration itself is
    // returned, since references are built from it.
    int32_t global(int32_t file, const std::string &name, int32_t valtype = DECL_VALTYPE_FLOAT) {
        int32_t d = decl(name, valtype);
        top(file, decl_def({d}));
        return d;
    }
    // Makes the declaration an array; each size is a chain (a wrapped constant
    // for a fixed size).
    int32_t dims(int32_t decl, const std::vector<int32_t> &sizes) {
        // The count has to match the length of the chain built below. Sizes 3 and 4 give a count
        // of 2 and two DFG_DIMENSION nodes in that order. A second call would overwrite the count
        // but lengthen the chain, so call this once per declaration.
        cdfg_set_int(g, decl, CfgDecl_DIMCNT, static_cast<int32_t>(sizes.size()));
        for (int32_t size : sizes) {
            int32_t dim = node(DFG_DIMENSION);
            append_child(dim, DfgDim_NODE, size);
            append_child(decl, CfgDecl_DIMNODE, dim);
        }
        return decl;
    }
    // ---- Structs ---------------------------------------------------------------------
    // A CFG_STRUCT with the tag ("" for none) and the member declarations.
    int32_t structure(const std::string &tag, const std::vector<int32_t> &members, const std::string &file = "a.c") {
        int32_t s = node(CFG_STRUCT);
        // Without a tag the attribute stays unset, which is not the same as storing an empty text.
        if (!tag.empty()) cdfg_set_string(g, s, CfgStruct_TAGNAME, tag.c_str());
        cdfg_set_file_name(g, s, file.c_str());
        // Members are linked into this struct's chain, so a struct_decl() that needs its own
        // member copy must be given freshly made declarations.
        for (int32_t m : members) append_child(s, CfgStruct_MEMBER, m);
        return s;
    }
    int32_t struct_def(int32_t structure_node, const std::string &file = "a.c") {
        int32_t d = node(CFG_STRUCT_DEF);
        cdfg_set_file_name(g, d, file.c_str());
        append_child(d, CfgStructDef_STRUCT, structure_node);
        return d;
    }
    // A declaration of struct type: its type defined at `origin` (a CFG_STRUCT,
    // or a CFG_STRUCT_DEF written inline), its own member copy `members`.
    int32_t struct_decl(const std::string &name, int32_t origin, int32_t members = 0) {
        int32_t d = decl(name, DECL_VALTYPE_STRUCT);
        // The origin is only referred to and keeps its own place in the graph, while the member
        // copy is attached as a child and gets this declaration as its prev.
        if (origin) cdfg_set_node(g, d, CfgDecl_STRUCTORGNODE, origin);
        if (members) append_child(d, CfgDecl_STRUCTNODE, members);
        return d;
    }
    void add_directive(int32_t decl, const std::string &text, int32_t type = CDFG_DIRE_BRIVAN) {
        append_child(decl, CfgDecl_DIRECTIVE, directive(text, type));
    }
    // The texts of a declaration's directives ("55:float").
    std::vector<std::string> directives_of(int32_t decl) const {
        std::vector<std::string> out;
        for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d))
            out.push_back(std::to_string(cdfg_get_int(g, d, DfgDirective_TYPE)) + ":" +
                          cdfg_get_string(g, d, DfgDirective_STR));
        return out;
    }

    // main() { top(); } with the call under `module`: top becomes a module.
    int32_t main_calls(int32_t file, int32_t top, const std::string &directive = "module") {
        // main is added behind the functions the file already has. The callee must exist by now,
        // because the call reads its name and file.
        int32_t main_fn = function(file, "main");
        body(main_fn, {expr_stmt(call(top, {}, {directive}))});
        return main_fn;
    }
    void init(int32_t decl, int32_t value) { append_child(decl, CfgDecl_INIT, value); }
    // A brace list of expressions and nested lists (lists given by their node).
    int32_t brace(const std::vector<int32_t> &items) {
        int32_t list = node(CFG_MEMBER_LIST);
        for (int32_t item : items) {
            int32_t element = item;
            // A nested list is itself an element and goes in as it is; an expression first needs a
            // CFG_MEMBER around it. For {a, {b}} the outer chain is a member followed by a list.
            if (cdfg_kind(g, item) != CFG_MEMBER_LIST) {
                element = node(CFG_MEMBER);
                append_child(element, CfgMember_SIGNAL, item);
            }
            append_child(list, CfgMemberList_MEMBER, element);
        }
        return list;
    }

    // ---- Expressions (each returns the head of its chain) ------------------------------
    int32_t wrap(int32_t leaf) {
        // The edge goes in front of the leaf and becomes the head of the chain. Its own prev stays
        // open until an owner takes it, which oplist() relies on.
        int32_t w = node(DFG_EDGE_PRESEDENCE, leaf);
        cdfg_set_next(g, w, leaf);
        cdfg_set_prev(g, leaf, w);
        return w;
    }
    // Name and declaration are filled in, but the port is not linked to a neighbour. ref() puts an
    // edge in front of it, assign() an edge behind it.
    int32_t port(int32_t kind, int32_t decl) {
        int32_t p = node(kind);
        cdfg_set_string(g, p, DfgPort_NAME, cdfg_get_string(g, decl, CfgDecl_NAME));
        cdfg_set_node(g, p, DfgPort_DECL, decl);
        return p;
    }
    int32_t ref(int32_t decl) { return wrap(port(DFG_INPUT_VAR, decl)); }
    // a[i]... as a read (index expressions given as chains).
    int32_t index(int32_t decl, const std::vector<int32_t> &indexes, int32_t kind = DFG_INPUT_VAR) {
        int32_t p = port(kind, decl);
        // As in dims(), the count and the chain of index nodes must agree.
        cdfg_set_int(g, p, DfgPort_DIMCNT, static_cast<int32_t>(indexes.size()));
        for (int32_t i : indexes) {
            int32_t dim = node(DFG_DIMENSION);
            append_child(dim, DfgDim_NODE, i);
            append_child(p, DfgPort_DIMNODE, dim);
        }
        // A read is an operand and needs its edge in front. A port of another kind is returned
        // bare, because assign() links its edge directly behind the port it is given.
        return kind == DFG_INPUT_VAR ? wrap(p) : p;
    }
    int32_t num(const std::string &text) {
        // The text is kept as written and only the integer value goes through atoi, so "1.5" is
        // stored with the integer 1.
        return cdx_create_const(g, text.c_str(), std::atoi(text.c_str()), 3, 0, 0, 1);
    }
    // Without a right side the node is unary and DfgOpe_RIGHT stays unset, which text() uses to
    // pick the form: "(a + b)" for two operands, "(a++)" for one.
    int32_t op(int32_t type, int32_t left, int32_t right = 0) {
        int32_t o = node(DFG_OPERATION);
        cdfg_set_int(g, o, DfgOpe_TYPE, type);
        if (left) append_child(o, DfgOpe_LEFT, left);
        if (right) append_child(o, DfgOpe_RIGHT, right);
        return o;
    }
    int32_t directive(const std::string &text, int32_t type = CDFG_DIRE_BRIVAN) {
        int32_t d = node(INFO_DIRECTIVE);
        cdfg_set_int(g, d, DfgDirective_TYPE, type);
        cdfg_set_string(g, d, DfgDirective_STR, text.c_str());
        return d;
    }
    // A call of a defined function (or, with def 0, of an outside one named `name`).
    int32_t call(int32_t def, const std::vector<int32_t> &args, const std::vector<std::string> &directives = {},
                 const std::string &name = "") {
        int32_t c = node(DFG_FUNC_CALL);
        cdfg_set_string(g, c, DfgFuncCall_NAME, def ? cdfg_get_string(g, def, CfgFunc_NAME) : name.c_str());
        // The jump leads from the call to the definition. It is 0 for an outside function, which
        // then carries the name argument and the file x.c. With a definition the name argument is
        // ignored.
        cdfg_set_jump(g, c, def);
        cdfg_set_file_name(g, c, def ? cdfg_file_name(g, def) : "x.c");
        for (int32_t a : args) {
            // Each argument gets its own DFG_PORT_INFO. The infos form the argument chain, while
            // the expressions hang below them and stay separate chains.
            int32_t info = node(DFG_PORT_INFO);
            append_child(info, DfgPortInfo_SIGNAL, a);
            append_child(c, DfgFuncCall_ARGLIST, info);
        }
        for (const std::string &d : directives) append_child(c, DfgFuncCall_DIRECTIVE, directive(d));
        return c;
    }
    // target = value; returns the edge (what an operation list names).
    int32_t assign(int32_t target_port, int32_t value) {
        int32_t e = node(DFG_EDGE_BLOCKING);
        cdfg_set_next(g, target_port, e);
        cdfg_set_prev(g, e, target_port);
        cdfg_set_next(g, e, value);
        // A value that is itself an assignment is passed by its edge, whose prev already names its
        // own target. In a = b = 1 the inner edge must keep b as prev; setting it to the outer
        // edge would cut b off.
        if (cdfg_kind(g, value) != DFG_EDGE_BLOCKING) cdfg_set_prev(g, value, e);
        return e;
    }
    int32_t assign_var(int32_t decl, int32_t value) { return assign(port(DFG_OUTPUT_VAR, decl), value); }

    // ---- Statements ------------------------------------------------------------------------
    int32_t oplist(int32_t expr) {
        int32_t h = node(DFG_MANAGE_OPERATION);
        cdfg_set_node(g, h, DfgOpeman_OPE, expr);
        // Only a free head takes the holder as prev. An assignment edge needs its prev to find the
        // target, and an expression that is already linked keeps its link.
        if (cdfg_kind(g, expr) != DFG_EDGE_BLOCKING && !cdfg_prev(g, expr)) cdfg_set_prev(g, expr, h);
        return h;
    }
    int32_t expr_stmt(int32_t expr) { return holder_stmt(CFG_STATE_DATAPATH, CfgDatapath_OPELIST, expr); }
    int32_t ret(int32_t expr) { return holder_stmt(CFG_RETURN, CfgReturn_EXP, expr); }
    // { stmts } as a begin/end pair in the chain; returns the begin node.
    int32_t block(const std::vector<int32_t> &stmts) {
        int32_t b = node(CFG_STATE_BEGIN), e = node(CFG_STATE_END);
        cdfg_set_int(g, b, CfgStateBegin_TYPE, 1);
        cdfg_set_jump(g, b, e);
        cdfg_set_jump(g, e, b);
        // The statements are linked before the end node is appended, so the end closes the chain:
        // two statements give begin, first, second, end. An empty list gives begin and end next to
        // each other.
        link(b, stmts);
        cdfg_append(g, cdx_chain_last(g, b), e);
        return b;
    }
    int32_t if_(int32_t cond, const std::vector<int32_t> &then_stmts, const std::vector<int32_t> &else_stmts = {},
                bool has_else = false) {
        int32_t s = node(CFG_STATE_IF), end = node(CFG_STATE_ENDIF);
        append_child(s, CfgStateIf_CONDOPE, oplist(cond));
        int32_t t = node(CFG_IF_THEN);
        append_child(s, CfgStateIf_STATOPE, t);
        set_list(t, CfgIfThen_CFG, then_stmts);
        // has_else separates an empty else branch from a missing one: with it set and no
        // statements, a CFG_IF_ELSE without a body is still created.
        if (has_else || !else_stmts.empty()) {
            int32_t e = node(CFG_IF_ELSE);
            append_child(s, CfgStateIf_STATOPE, e);
            set_list(e, CfgIfElse_CFG, else_stmts);
        }
        // The end node is both the jump target and the next node in the chain. The branches hang
        // below the if, so whatever follows the statement has to go behind the end node.
        cdfg_set_jump(g, s, end);
        cdfg_append(g, s, end);
        return s;
    }
    // switch (cond) { case labels[i]: items[i] ... }; a label 0 is default.
    int32_t switch_(int32_t cond, const std::vector<int32_t> &labels, const std::vector<std::vector<int32_t>> &items) {
        int32_t s = node(CFG_STATE_CASE), end = node(CFG_STATE_ENDCASE);
        append_child(s, CfgStateCase_CONDOPE, oplist(cond));
        // labels and items are paired by index, so there must be at least as many labels as items.
        // A label of 0 leaves CfgCaseItem_EXP unset.
        for (size_t i = 0; i < items.size(); ++i) {
            int32_t item = node(CFG_CASE_ITEM);
            if (labels[i]) append_child(item, CfgCaseItem_EXP, oplist(labels[i]));
            set_list(item, CfgCaseItem_CFG, items[i]);
            append_child(s, CfgStateCase_STATOPE, item);
        }
        cdfg_set_jump(g, s, end);
        cdfg_append(g, s, end);
        return s;
    }
    // for (init; cond; step) body — any of the three may be 0 (while: only cond).
    int32_t loop(int32_t init, int32_t cond, int32_t step, const std::vector<int32_t> &body, int32_t looptype = 5) {
        int32_t s = node(CFG_LOOP_BEGIN), end = node(CFG_LOOP_END);
        cdfg_set_int(g, s, CfgLoopBegin_LOOPTYPE, looptype);
        // A missing part gets no node at all, so the chain of parts is shorter for a while loop
        // than for a full for loop.
        if (init) part(s, CFG_LOOP_INIT, CfgLoopInit_OPELIST, oplist(init));
        if (cond) part(s, CFG_LOOP_COND, CfgLoopCond_CONDOPE, oplist(cond));
        if (step) part(s, CFG_LOOP_STEP, CfgLoopStep_OPELIST, oplist(step));
        // The body part is made even for an empty body and is appended last. loop_body() finds it
        // by that place.
        int32_t stat = node(CFG_LOOP_STAT);
        set_list(stat, CfgLoopStat_CFG, body);
        append_child(s, CfgLoopBegin_CFG, stat);
        cdfg_set_jump(g, s, end);
        cdfg_append(g, s, end);
        return s;
    }
    // Sets the whole body in one go. A second call with statements would overwrite the start of
    // the first body, not add to it, and an empty list changes nothing.
    void body(int32_t fn, const std::vector<int32_t> &stmts) { set_list(fn, CfgFunc_STARTCFG, stmts); }

    // ---- Reading results ---------------------------------------------------------------------
    std::string name_of(int32_t n) const {
        // "?" means a kind that this method does not handle, an empty result a handled kind whose
        // name is not set.
        const char *s = nullptr;
        switch (cdfg_kind(g, n)) {
        case CFG_FUNCTION:
        case CFG_PROTO_FUNC: s = cdfg_get_string(g, n, CfgFunc_NAME); break;
        case CFG_DECLARE: s = cdfg_get_string(g, n, CfgDecl_NAME); break;
        case DFG_FUNC_CALL: s = cdfg_get_string(g, n, DfgFuncCall_NAME); break;
        default: return "?";
        }
        return s ? s : "";
    }
    // Names of the functions (and of prototypes, as "proto NAME") in a chain.
    std::vector<std::string> element_names(int32_t first) const {
        std::vector<std::string> out;
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            // A declaration group is opened up, so each of its declarations gives an entry.
            // Variables appear with their bare name like functions, and other elements such as
            // struct definitions give none.
            if (cdfg_kind(g, n) == CFG_FUNCTION) out.push_back(name_of(n));
            else if (cdfg_kind(g, n) == CFG_DECLARE_DEF)
                for (int32_t d = cdfg_get_node(g, n, CfgDeclDef_DECL); d; d = cdfg_next(g, d))
                    out.push_back((cdfg_kind(g, d) == CFG_PROTO_FUNC ? "proto " : "") + name_of(d));
        }
        return out;
    }
    std::vector<std::string> file_elements(int32_t file) const {
        return element_names(cdfg_get_node(g, file, CfgFileinfo_ELEMENT));
    }
    // Every node of a kind reachable from the function's body, in id order.
    std::vector<int32_t> nodes_of_kind(int32_t kind, int32_t from, int32_t to = 0) const {
        std::vector<int32_t> out;
        // This is a scan over the ids from `from` to `to`, both included, and follows no links.
        // Nodes in that range are found even if nothing refers to them, and a `to` of 0 means up
        // to the last id.
        if (to == 0) to = g->last_id;
        for (int32_t id = from; id <= to; ++id)
            if (cdfg_node(g, id) && cdfg_kind(g, id) == kind) out.push_back(id);
        return out;
    }

    // A compact C-like text of an expression chain (enough for tests).
    std::string text(int32_t n) const {
        std::string out;
        for (; n; n = cdfg_next(g, n)) {
            switch (cdfg_kind(g, n)) {
            // The edge in front of an operand prints nothing, so a ref() reads as the bare
            // variable name.
            case DFG_EDGE_PRESEDENCE: break;
            case DFG_EDGE_BLOCKING: out += " = "; break;
            case DFG_INPUT_CONST: out += cdfg_get_string(g, n, DfgInputCnst_STRVALUE); break;
            case DFG_OPERATION: {
                // The symbols for the operation types that tests print. A type not listed here
                // comes out as "?", so add it here before comparing texts that use it.
                static const std::pair<int, const char *> ops[] = {{11, "*"}, {12, "/"}, {14, "+"}, {15, "-"},
                                                                   {18, "<"}, {61, "++"}, {63, "--"}};
                std::string sym = "?";
                for (auto &o : ops)
                    if (o.first == cdfg_get_int(g, n, DfgOpe_TYPE)) sym = o.second;
                int32_t r = cdfg_get_node(g, n, DfgOpe_RIGHT);
                // Operations are put in parentheses, which makes the nesting of the graph visible:
                // a + b * c reads "(a + (b * c))".
                out += "(" + text(cdfg_get_node(g, n, DfgOpe_LEFT)) + (r ? " " + sym + " " + text(r) : sym) + ")";
                break;
            }
            case DFG_FUNC_CALL: {
                out += name_of(n) + "(";
                for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
                    out += (a == cdfg_get_node(g, n, DfgFuncCall_ARGLIST) ? "" : ", ") +
                           text(cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
                out += ")";
                break;
            }
            default:
                if (cdx_is_input_port_kind(cdfg_kind(g, n)) || cdx_is_output_port_kind(cdfg_kind(g, n))) {
                    // Follows a member reference from the outer port inwards and prints the
                    // indexes of each level right after its name, as in s.arr[i].v.
                    for (int32_t p = n; p; p = cdfg_get_node(g, p, DfgPort_STRSON)) {
                        out += (p == n ? "" : ".") + std::string(cdfg_get_string(g, p, DfgPort_NAME));
                        for (int32_t d = cdfg_get_node(g, p, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                            out += "[" + text(cdfg_get_node(g, d, DfgDim_NODE)) + "]";
                    }
                } else {
                    out += "?";
                }
            }
        }
        return out;
    }
    // One line per statement of a chain: "x = 1;", "decl a b", "{", "}", "if", "loop".
    std::vector<std::string> statements(int32_t first) const {
        std::vector<std::string> out;
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            switch (cdfg_kind(g, s)) {
            case CFG_STATE_DATAPATH:
                for (int32_t op = cdfg_get_node(g, s, CfgDatapath_OPELIST); op; op = cdfg_next(g, op)) {
                    int32_t ope = cdfg_get_node(g, op, DfgOpeman_OPE);
                    // An assignment is held by its edge, in the middle of its chain. Printing has
                    // to start from the top of the operation, or the text would lack the target
                    // and read " = 1".
                    out.push_back(text(cdx_top_operation(g, ope)) + ";");
                }
                break;
            case CFG_DECLARE_DEF: {
                std::string line = "decl";
                for (int32_t d = cdfg_get_node(g, s, CfgDeclDef_DECL); d; d = cdfg_next(g, d)) {
                    line += " " + name_of(d);
                    // An initialiser is printed in full, except that a brace list is shortened:
                    // "decl a=1 b={..}".
                    if (int32_t init = cdfg_get_node(g, d, CfgDecl_INIT))
                        line += cdfg_kind(g, init) == CFG_MEMBER_LIST ? "={..}" : "=" + text(init);
                }
                out.push_back(line);
                break;
            }
            case CFG_STATE_BEGIN: out.push_back("{"); break;
            case CFG_STATE_END: out.push_back("}"); break;
            case CFG_STATE_IF: out.push_back("if"); break;
            case CFG_LOOP_BEGIN: out.push_back("loop"); break;
            case CFG_RETURN: out.push_back("return"); break;
            // End nodes of ifs and loops, switches and other kinds give no line. The contents of
            // an if or loop are not listed either; read a loop's with loop_body().
            default: break;
            }
        }
        return out;
    }
    std::vector<std::string> body_of(int32_t fn) const { return statements(cdfg_get_node(g, fn, CfgFunc_STARTCFG)); }
    // The statements of a loop's body part.
    std::vector<std::string> loop_body(int32_t loop) const {
        // The body is the last part of the loop, behind those of init, condition and step that
        // exist.
        int32_t stat = cdx_chain_last(g, cdfg_get_node(g, loop, CfgLoopBegin_CFG));
        return statements(cdfg_get_node(g, stat, CfgLoopStat_CFG));
    }

private:
    // Owner of the file chain that file() extends.
    int32_t root_;
    // Raised before use, so numbering starts at 1.
    int32_t line_ = 0;

    // Keeps the chain convention for a slot: the first child has the owner as prev, a later one is
    // put behind the last node of the chain.
    void append_child(int32_t owner, int32_t attr, int32_t child) {
        int32_t first = cdfg_get_node(g, owner, attr);
        if (!first) {
            cdfg_set_node(g, owner, attr, child);
            // An assignment edge in the slot keeps its target as prev, as in assign() and
            // oplist().
            if (cdfg_kind(g, child) != DFG_EDGE_BLOCKING) cdfg_set_prev(g, child, owner);
        } else {
            cdfg_append(g, cdx_chain_last(g, first), child);
        }
    }
    // Links statements (each possibly a chain of its own, like a block) in order.
    void link(int32_t after, const std::vector<int32_t> &stmts) {
        for (int32_t s : stmts) {
            // A statement can bring its own tail, such as a block with its end node, so the next
            // one goes behind the last node of that chain. Linking directly behind the head would
            // put it inside the block.
            cdfg_append(g, cdx_chain_last(g, after), s);
            after = s;
        }
    }
    void set_list(int32_t owner, int32_t attr, const std::vector<int32_t> &stmts) {
        // The slot is left as it is, so an empty body has no attribute instead of one set to 0.
        if (stmts.empty()) return;
        cdfg_set_node(g, owner, attr, stmts[0]);
        cdfg_set_prev(g, stmts[0], owner);
        int32_t after = stmts[0];
        for (size_t i = 1; i < stmts.size(); ++i) {
            // The same step to the end of the previous statement as in link(): after an if it
            // lands on the CFG_STATE_ENDIF node and not on the if itself.
            cdfg_append(g, cdx_chain_last(g, after), stmts[i]);
            after = stmts[i];
        }
    }
    // Statement, operation holder and expression form three levels. The expression is reached
    // through DfgOpeman_OPE of the holder, which is how statements() reads it back.
    int32_t holder_stmt(int32_t kind, int32_t attr, int32_t expr) {
        int32_t s = node(kind);
        append_child(s, attr, oplist(expr));
        return s;
    }
    // Parts are chained in the order of the calls, so loop() has to add them as init, condition
    // and step before it appends the body.
    void part(int32_t loop, int32_t kind, int32_t attr, int32_t list) {
        int32_t p = node(kind);
        append_child(p, attr, list);
        append_child(loop, CfgLoopBegin_CFG, p);
    }
};
