// Expressions as graph nodes.
//
// A variable, constant or string used as a value stands behind exactly one
// DFG_EDGE_PRESEDENCE; an operation, call, cast, sizeof or assignment stands
// bare in its slot. An assignment is target -> DFG_EDGE_BLOCKING -> value
// through next links; its target has no prev, and the slot names the edge.
// Source parentheses and implicit conversions leave no trace.
#include "graph_builder.h"

#include <cctype>
#include <cmath>
#include <climits>

namespace tsl {

namespace {

int binary_code(BinOp op) {
    switch (op) {
    case BinOp::Mul: return 11;
    case BinOp::Div: return 12;
    case BinOp::Rem: return 13;
    case BinOp::Add: return 14;
    case BinOp::Sub: return 15;
    case BinOp::Shr: return 16;
    case BinOp::Shl: return 17;
    case BinOp::Lt: return 18;
    case BinOp::Le: return 19;
    case BinOp::Gt: return 20;
    case BinOp::Ge: return 21;
    case BinOp::Eq: return 22;
    case BinOp::Ne: return 23;
    case BinOp::LAnd: return 24;
    case BinOp::LOr: return 25;
    case BinOp::And: return 26;
    case BinOp::Or: return 27;
    case BinOp::Xor: return 28;
    case BinOp::MulAssign: return 50;
    case BinOp::DivAssign: return 51;
    case BinOp::RemAssign: return 52;
    case BinOp::AddAssign: return 53;
    case BinOp::SubAssign: return 54;
    case BinOp::ShrAssign: return 55;
    case BinOp::ShlAssign: return 56;
    case BinOp::AndAssign: return 57;
    case BinOp::OrAssign: return 58;
    case BinOp::XorAssign: return 59;
    default: return 0;
    }
}

int unary_code(UnOp op) {
    switch (op) {
    case UnOp::Plus: return 1;
    case UnOp::Minus: return 2;
    case UnOp::Not: return 3;
    case UnOp::BitNot: return 4;
    case UnOp::PreInc: return 60;
    case UnOp::PostInc: return 61;
    case UnOp::PreDec: return 62;
    case UnOp::PostDec: return 63;
    default: return 0;
    }
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }

// Whether a string piece ends in an escape that the first character of the
// next piece would extend once the two are joined (\x41 then B, \12 then 3).
bool escape_would_grow(const std::string &prev, const std::string &next) {
    if (next.empty()) return false;
    enum { None, Hex, Octal } last = None;
    size_t octal_digits = 0;
    size_t i = 0;
    while (i < prev.size()) {
        if (prev[i] != '\\') {
            last = None;
            ++i;
            continue;
        }
        ++i;
        if (i < prev.size() && prev[i] == 'x') {
            ++i;
            while (i < prev.size() && is_hex(prev[i])) ++i;
            last = Hex;
        } else if (i < prev.size() && is_octal(prev[i])) {
            octal_digits = 0;
            while (i < prev.size() && octal_digits < 3 && is_octal(prev[i])) {
                ++i;
                ++octal_digits;
            }
            last = Octal;
        } else {
            ++i;
            last = None;
        }
    }
    if (last == Hex) return is_hex(next[0]);
    if (last == Octal) return octal_digits < 3 && is_octal(next[0]);
    return false;
}

// One step of an access path, in the order C applies them.
struct AccessOp {
    enum Kind { Index, Deref, Addr, Arrow } kind;
    const Expr *index = nullptr;
};

// One port of an access path: the variable (or function), or a member.
struct Element {
    VarDecl *var = nullptr;
    FunctionDecl *func = nullptr;
    const FieldDecl *field = nullptr;
    const Expr *root = nullptr; // the path starts at an expression that is no variable
    Pos pos;
    std::vector<AccessOp> ops;
};

void collect(const Expr *e, std::vector<Element> &chain) {
    switch (e->kind) {
    case Expr::VarRef: {
        Element el;
        el.var = e->var;
        el.pos = e->pos;
        chain.push_back(el);
        return;
    }
    case Expr::FuncRef: {
        Element el;
        el.func = e->func;
        el.pos = e->pos;
        chain.push_back(el);
        return;
    }
    case Expr::Subscript:
        collect(e->a, chain);
        chain.back().ops.push_back({AccessOp::Index, e->b});
        return;
    case Expr::Unary:
        if (e->un_op == UnOp::Deref || e->un_op == UnOp::AddrOf) {
            collect(e->a, chain);
            chain.back().ops.push_back({e->un_op == UnOp::Deref ? AccessOp::Deref : AccessOp::Addr, nullptr});
            return;
        }
        break;
    case Expr::Member: {
        // (&s)->m: the address taken is the path's start, in brackets
        if (e->arrow && e->a->kind == Expr::Unary && e->a->un_op == UnOp::AddrOf) {
            Element base;
            base.root = e->a;
            base.pos = e->a->pos;
            chain.push_back(base);
        } else {
            collect(e->a, chain);
        }
        if (e->arrow) chain.back().ops.push_back({AccessOp::Arrow, nullptr});
        Element el;
        el.field = e->field;
        el.pos = e->end;
        chain.push_back(el);
        return;
    }
    default: break;
    }
    Element el;
    el.root = e;
    el.pos = e->pos;
    chain.push_back(el);
}

// A port spells indices, then dereferences, then an address: *&a[i]. A
// dereference that C applies before an index becomes the index 0 ((*p)[i] is
// p[0][i]); *&x is x.
struct Normalized {
    std::vector<const Expr *> indices; // null: the constant 0
    int derefs = 0;
    bool addr = false;
    bool arrow = false;
    bool bad = false;
};

Normalized normalize(const std::vector<AccessOp> &ops) {
    Normalized n;
    for (const AccessOp &op : ops) {
        switch (op.kind) {
        case AccessOp::Index:
            if (n.addr) n.bad = true;
            for (; n.derefs > 0; --n.derefs) n.indices.push_back(nullptr);
            n.indices.push_back(op.index);
            break;
        case AccessOp::Deref:
            if (n.addr) n.addr = false;
            else ++n.derefs;
            break;
        case AccessOp::Addr:
            if (n.addr) n.bad = true;
            n.addr = true;
            break;
        case AccessOp::Arrow: n.arrow = true; break;
        }
    }
    return n;
}

bool makes_operation(const Expr *e) {
    if (e->kind == Expr::Cond) return true;
    if (e->kind == Expr::Unary) return e->un_op != UnOp::Deref && e->un_op != UnOp::AddrOf;
    if (e->kind == Expr::Binary) return !is_assign_op(e->bin_op) && e->bin_op != BinOp::Comma;
    return false;
}

const Type *function_of(const Type *t) {
    while (t && (t->kind == Type::Typedef || t->kind == Type::Pointer || t->kind == Type::Array)) t = t->inner;
    return t && t->kind == Type::Function ? t : nullptr;
}

} // namespace

int32_t FileBuilder::reject(const Expr *e, const std::string &what) {
    diag_.unsupported(e->pos, what);
    return wrap(constant("0", 0, 2, e->pos), e->pos);
}

int32_t FileBuilder::wrap(int32_t leaf, const Pos &pos) {
    int32_t w = make(DFG_EDGE_PRESEDENCE, pos);
    cdfg_set_next(g_, w, leaf);
    cdfg_set_prev(g_, leaf, w);
    return w;
}

int32_t FileBuilder::constant(const std::string &text, int64_t value, int base, const Pos &pos) {
    int32_t c = make(DFG_INPUT_CONST, pos);
    set_str(c, DfgInputCnst_STRVALUE, text);
    set_int(c, DfgInputCnst_INTVALUE, static_cast<int32_t>(static_cast<uint32_t>(value)));
    set_int(c, DfgInputCnst_BASE, base);
    set_int(c, DfgInputCnst_WIDTH, 0);
    return c;
}

// The literal keeps its spelling: the later tools read type and value from it.
int32_t FileBuilder::int_literal(const Expr *e) {
    const std::string &t = e->text;
    int base = 3;
    if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) base = 4;
    else if (!t.empty() && t[0] == '0') base = 2;
    return constant(t, static_cast<int64_t>(e->int_value), base, e->pos);
}

int32_t FileBuilder::float_literal(const Expr *e) {
    double v = e->float_value;
    int64_t truncated = 0;
    if (std::isnan(v)) truncated = 0;
    else if (v >= 2147483647.0) truncated = INT32_MAX;
    else if (v <= -2147483648.0) truncated = INT32_MIN;
    else truncated = static_cast<int64_t>(v);
    return constant(e->text, truncated, 3, e->pos);
}

int32_t FileBuilder::string_literal(const Expr *e) {
    std::string text;
    for (size_t i = 0; i < e->pieces.size(); ++i) {
        // Joining must not change what an escape means: where it would, the
        // pieces stay apart (the writer adds the outer quotes).
        if (i > 0 && escape_would_grow(text, e->pieces[i])) text += "\" \"";
        text += e->pieces[i];
    }
    int32_t s = make(DFG_INPUT_STRING, e->pos);
    set_str(s, DfgInputStr_STRING, text);
    return s;
}

int32_t FileBuilder::value(const Expr *e, Slot slot) {
    switch (e->kind) {
    case Expr::IntLit: return wrap(int_literal(e), e->pos);
    case Expr::FloatLit: return wrap(float_literal(e), e->pos);
    case Expr::CharLit: {
        // A character constant is its value: the literal typing of the later
        // tools would read 'e' as a double and 'l' as a long.
        int64_t v = static_cast<int64_t>(e->int_value);
        return wrap(constant(std::to_string(v), v, 3, e->pos), e->pos);
    }
    case Expr::StringLit: return wrap(string_literal(e), e->pos);
    case Expr::EnumRef: {
        enum_node(e->enumerator->owner);
        int32_t p = make(DFG_INPUT_PARA, e->pos);
        set_str(p, DfgPort_NAME, e->enumerator->name);
        cdfg_set_node(g_, p, DfgPort_DECL, enumerator_nodes_[e->enumerator]);
        return wrap(p, e->pos);
    }
    case Expr::Binary:
        if (e->bin_op == BinOp::Comma) return reject(e, "the comma operator here");
        if (is_assign_op(e->bin_op)) return assignment(e, slot);
        return operation(e);
    case Expr::Unary:
        if (e->un_op == UnOp::Deref || e->un_op == UnOp::AddrOf) break;
        return operation(e);
    case Expr::Cond: return operation(e);
    case Expr::Call: return call(e);
    case Expr::Cast: return cast(e, slot);
    case Expr::SizeofType:
    case Expr::SizeofExpr: return sizeof_expr(e);
    case Expr::InitList: return reject(e, "a brace list here");
    default: break;
    }
    bool leaf = false;
    int32_t n = access(e, false, leaf);
    return leaf ? wrap(n, e->pos) : n;
}

// The C writer can only write an assignment back where its result is
// written in brackets or stands alone; elsewhere it is refused.
int32_t FileBuilder::assignment(const Expr *e, Slot slot) {
    bool compound = e->bin_op != BinOp::Assign;
    if (slot == Slot::CastOperand || slot == Slot::SizeofOperand || slot == Slot::Init || slot == Slot::Dim)
        return reject(e, compound ? "a compound assignment used as a value here" : "an assignment used as a value here");
    if (compound && slot == Slot::Operand) return reject(e, "a compound assignment used as an operand");
    if (compound) return operation(e);
    int32_t t = target(e->a);
    int32_t edge = make(DFG_EDGE_BLOCKING, e->pos);
    cdfg_set_next(g_, t, edge);
    cdfg_set_prev(g_, edge, t);
    int32_t v = value(e->b, Slot::AssignValue);
    cdfg_set_next(g_, edge, v);
    // In a = b = c the inner edge keeps its own target as prev.
    if (cdfg_kind(g_, v) != DFG_EDGE_BLOCKING) cdfg_set_prev(g_, v, edge);
    return edge;
}

int32_t FileBuilder::target(const Expr *e) {
    bool leaf = false;
    return access(e, true, leaf);
}

int32_t FileBuilder::operation(const Expr *e) {
    int32_t op = make(DFG_OPERATION, e->pos);
    if (e->kind == Expr::Cond) {
        int32_t c = value(e->a, Slot::CondBranch);
        int32_t l = value(e->b, Slot::CondBranch);
        int32_t r = value(e->c, Slot::CondBranch);
        set_int(op, DfgOpe_TYPE, 30);
        own(op, DfgOpe_LEFT, l);
        own(op, DfgOpe_RIGHT, r);
        own(op, DfgOpe_COND, c);
        return op;
    }
    if (e->kind == Expr::Unary) {
        // ++x and x++ read their operand: marnox makes the write of it.
        int32_t l = value(e->a, Slot::Operand);
        set_int(op, DfgOpe_TYPE, unary_code(e->un_op));
        own(op, DfgOpe_LEFT, l);
        return op;
    }
    int32_t l = value(e->a, Slot::Operand);
    int32_t r;
    if (is_assign_op(e->bin_op)) {
        // The writer writes a compound assignment's value without brackets.
        if (e->b->kind == Expr::Binary && e->b->bin_op == BinOp::Assign)
            r = reject(e->b, "an assignment as the value of a compound assignment");
        else
            r = value(e->b, Slot::AssignValue);
    } else {
        r = value(e->b, Slot::Operand);
    }
    set_int(op, DfgOpe_TYPE, binary_code(e->bin_op));
    own(op, DfgOpe_LEFT, l);
    own(op, DfgOpe_RIGHT, r);
    return op;
}

// The return type a call carries: the callee's declared one, none for a
// function declared only by the call.
void FileBuilder::call_return_attributes(int32_t c, const Type *fn_type, bool known) {
    if (!known || !fn_type || !fn_type->ret) return;
    TypeShape s = shape_of(fn_type->ret);
    if (!s.problem.empty() || !s.dims.empty() || s.function) return;
    set_int(c, DfgFuncCall_FUNC_SIGNED, s.sign);
    set_int(c, DfgFuncCall_FUNC_RETTYPE, s.valtype);
    if (s.pointers > 0) set_int(c, DfgFuncCall_FUNC_POINTERCNT, s.pointers);
    if (s.valtype == 10 && s.record) cdfg_set_node(g_, c, DfgFuncCall_FUNC_RETDECL, struct_node(s.record));
    if (int32_t td = typedef_node(s.tdef)) cdfg_set_node(g_, c, DfgFuncCall_FUNC_TYPEDEFLINK, td);
}

int32_t FileBuilder::call(const Expr *e) {
    const Expr *x = e->a;
    int derefs = 0;
    while (x->kind == Expr::Unary && x->un_op == UnOp::Deref) {
        ++derefs;
        x = x->a;
    }
    std::vector<const Expr *> indices;
    while (x->kind == Expr::Subscript) {
        indices.insert(indices.begin(), x->b);
        x = x->a;
    }
    bool direct = x->kind == Expr::FuncRef && indices.empty();
    if (!direct && x->kind != Expr::VarRef) return reject(e, "a call through this expression");

    int32_t c = make(DFG_FUNC_CALL, e->pos);
    std::string name = direct ? x->func->name : x->var->emit_name;
    set_str(c, DfgFuncCall_NAME, name);
    std::vector<int32_t> args;
    for (const Expr *arg : e->args) {
        int32_t pi = make(DFG_PORT_INFO, arg->pos);
        own(pi, DfgPortInfo_SIGNAL, value(arg, Slot::Argument));
        args.push_back(pi);
    }
    own(c, DfgFuncCall_ARGLIST, chain(args));
    directives(c, DfgFuncCall_DIRECTIVE, DirectiveMap::find(dirs_.calls, e));
    const Type *fn_type = nullptr;
    bool known = true;
    if (direct) {
        fn_type = x->func->type;
        // clang's own builtins are declared by the compiler, not by the call
        known = !x->func->implicit || name.compare(0, 10, "__builtin_") == 0;
        design_.calls.push_back({file_index_, name, c});
    } else {
        // a call through a function pointer
        int32_t spec = make(DFG_SPEC, x->pos);
        set_int(spec, DfgSpec_POINTERCNT, derefs);
        own(c, DfgFuncCall_SPEC, spec);
        if (!indices.empty()) {
            std::vector<int32_t> dims;
            for (const Expr *i : indices) {
                int32_t d = make(DFG_DIMENSION, i->pos);
                own(d, DfgDim_NODE, value(i, Slot::Index));
                dims.push_back(d);
            }
            own(c, DfgFuncCall_DIMNODE, chain(dims));
        }
        fn_type = function_of(x->var->type);
    }
    call_return_attributes(c, fn_type, known);
    return c;
}

int32_t FileBuilder::spec_node(const Type *type, const Pos &pos) {
    TypeShape s = checked_shape(type, pos);
    int32_t n = make(DFG_SPEC, pos);
    if (s.problem.empty() && s.function) diag_.unsupported(pos, "a cast to a function pointer type");
    else if (s.problem.empty() && s.spec) diag_.unsupported(pos, "a cast to a pointer to an array");
    if (s.quality) set_int(n, DfgSpec_QUALITI, s.quality);
    set_int(n, DfgSpec_SIGNED, s.sign);
    set_int(n, DfgSpec_VALTYPE, s.valtype);
    // The cast keeps every pointer, also those hidden in a typedef, and names
    // the typedef only when it hides none (the writer does not subtract them).
    if (s.pointers > 0) set_int(n, DfgSpec_POINTERCNT, s.pointers);
    if (!s.dims.empty()) {
        set_int(n, DfgSpec_DIMCNT, static_cast<int32_t>(s.dims.size()));
        own(n, DfgSpec_DIMNODE, dimensions(s.dims, pos));
    }
    if (s.valtype == 10 && s.record) own(n, DfgSpec_STRUCTNODE, struct_copy(s.record, n));
    if (s.tdef && s.tdef_pointers == 0)
        if (int32_t td = typedef_node(s.tdef)) cdfg_set_node(g_, n, DfgSpec_TYPEDEFLINK, td);
    return n;
}

int32_t FileBuilder::cast(const Expr *e, Slot slot) {
    int32_t s = spec_node(e->written, e->pos);
    int32_t v = value(e->a, Slot::CastOperand);
    cdfg_set_next(g_, s, v);
    cdfg_set_prev(g_, v, s);
    return slot == Slot::Argument ? wrap(s, e->pos) : s;
}

int32_t FileBuilder::sizeof_expr(const Expr *e) {
    int32_t z = make(DFG_SIZEOF, e->pos);
    if (e->kind == Expr::SizeofType) own(z, DfgSizeof_OPE, spec_node(e->written, e->pos));
    else own(z, DfgSizeof_OPE, value(e->a, Slot::SizeofOperand));
    return z;
}

// ---- Access paths -------------------------------------------------------------

// Builds the ports of an access path: variable, then members. Each port has
// its own indices, dereferences and address; the writer chooses '.' or '->'
// from the declarations, so an '->' on an array element becomes an index 0.
struct AccessBuilder {
    FileBuilder &fb;
    const Expr *whole;
    bool output;

    int32_t member_decl(int32_t parent_decl, const FieldDecl *field) {
        CdfgGraph *g = fb.g_;
        int32_t s = parent_decl ? cdfg_get_node(g, parent_decl, CfgDecl_STRUCTNODE) : 0;
        if (!s) s = fb.struct_node(field->owner);
        int i = 0;
        for (int32_t m = cdfg_get_node(g, s, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
            if (cdfg_kind(g, m) != CFG_DECLARE) continue;
            if (i++ == field->index) return m;
        }
        return 0;
    }

    int32_t dims(const std::vector<const Expr *> &indices, const Pos &pos) {
        std::vector<int32_t> nodes;
        for (const Expr *i : indices) {
            int32_t d = fb.make(DFG_DIMENSION, i ? i->pos : pos);
            fb.own(d, DfgDim_NODE, i ? fb.value(i, Slot::Index) : fb.wrap(fb.constant("0", 0, 2, pos), pos));
            nodes.push_back(d);
        }
        return fb.chain(nodes);
    }

    // Ports of chain[from..]; the first hangs under parent (0: it is the root).
    bool ports(std::vector<Element> &chain, size_t from, int32_t parent, int32_t parent_decl, int32_t &first) {
        CdfgGraph *g = fb.g_;
        int kind = output ? DFG_OUTPUT_VAR : DFG_INPUT_VAR;
        first = 0;
        for (size_t i = from; i < chain.size(); ++i) {
            Element &el = chain[i];
            bool last = i + 1 == chain.size();
            int32_t decl = 0;
            const Type *dtype = nullptr;
            std::string name;
            int declared_pointers = 0;
            if (el.var) {
                decl = fb.var_node(el.var);
                dtype = el.var->type;
                name = el.var->emit_name;
            } else if (el.func) {
                decl = fb.designator_decl(el.func);
                name = el.func->name;
                declared_pointers = 1;
            } else {
                decl = member_decl(parent_decl, el.field);
                dtype = el.field->type;
                name = el.field->name;
            }
            Normalized n = normalize(el.ops);
            if (n.bad || (n.addr && !last)) return false;
            if (n.arrow) {
                TypeShape ds = dtype ? shape_of(dtype) : TypeShape();
                int p = dtype ? ds.pointers : declared_pointers;
                bool bare_array = n.derefs == 0 && n.indices.empty() && !ds.dims.empty();
                if (p == 0 && !bare_array) n.indices.push_back(nullptr);
            }
            int32_t port = fb.make(kind, el.pos);
            fb.set_str(port, DfgPort_NAME, name);
            cdfg_set_node(g, port, DfgPort_DECL, decl);
            if (!n.indices.empty()) {
                fb.set_int(port, DfgPort_DIMCNT, static_cast<int32_t>(n.indices.size()));
                fb.own(port, DfgPort_DIMNODE, dims(n.indices, el.pos));
            }
            if (n.derefs) fb.set_int(port, DfgPort_POINTERCNT, n.derefs);
            if (n.addr) fb.set_int(port, DfgPort_ADDRFLG, 1);
            if (parent) {
                int parent_kind = cdfg_kind(g, parent);
                int attr = parent_kind == DFG_FUNC_CALL ? static_cast<int>(DfgFuncCall_STRSON)
                           : parent_kind == DFG_POSTFIX  ? static_cast<int>(DfgPostfix_STRSON)
                                                         : static_cast<int>(DfgPort_STRSON);
                cdfg_set_node(g, parent, attr, port);
                cdfg_set_node(g, port, DfgPort_STRPARENT, parent);
                cdfg_set_prev(g, port, parent);
            } else {
                first = port;
            }
            if (!first) first = port;
            parent = port;
            parent_decl = decl;
        }
        return true;
    }
};

int32_t FileBuilder::access(const Expr *e, bool output, bool &leaf) {
    std::vector<Element> chain;
    collect(e, chain);
    AccessBuilder ab{*this, e, output};
    if (!chain.front().root) {
        int32_t first = 0;
        if (!ab.ports(chain, 0, 0, 0, first)) return reject(e, "this access");
        leaf = true;
        return first;
    }
    const Expr *r = chain.front().root;
    if (r->kind == Expr::Binary && is_assign_op(r->bin_op)) return reject(e, "an assignment used as a value here");
    Normalized head = normalize(chain.front().ops);
    if (head.bad) return reject(e, "this access");

    // *(p + i), *p++ and *f(): the dereferences belong to the operation or
    // the call itself.
    if (chain.size() == 1 && head.indices.empty() && !head.addr && head.derefs > 0 &&
        (makes_operation(r) || r->kind == Expr::Call)) {
        leaf = false;
        int32_t n = r->kind == Expr::Call ? call(r) : operation(r);
        int attr = r->kind == Expr::Call ? static_cast<int>(DfgFuncCall_POINCNT) : static_cast<int>(DfgOpe_POINNUM);
        set_int(n, attr, cdfg_get_int(g_, n, attr) + head.derefs);
        return n;
    }
    // (*x).m is x->m
    if (chain.size() > 1 && !head.arrow && head.derefs > 0 && head.indices.empty()) {
        --head.derefs;
        head.arrow = true;
    }
    if (chain.size() > 1 && (head.derefs > 0 || head.addr)) return reject(e, "this access");
    for (size_t i = 1; i < chain.size(); ++i)
        for (const AccessOp &op : chain[i].ops)
            if (op.kind == AccessOp::Deref || op.kind == AccessOp::Addr) return reject(e, "this access");

    // f().m and f()->m
    if (r->kind == Expr::Call && chain.size() > 1 && head.indices.empty()) {
        leaf = false;
        int32_t c = call(r);
        if (head.arrow) set_int(c, DfgFuncCall_STRSONTYPE, 1);
        int32_t first = 0;
        if (!ab.ports(chain, 1, c, 0, first)) return reject(e, "this access");
        return c;
    }
    // Anything else: the expression in brackets, then indices or members.
    leaf = true;
    int32_t p = make(DFG_POSTFIX, r->pos);
    if (head.derefs) set_int(p, DfgPostfix_POINTERCNT, head.derefs);
    if (head.addr) set_int(p, DfgPostfix_ADRCNT, 1);
    own(p, DfgPostfix_EXP, value(r, Slot::Operand));
    if (!head.indices.empty()) own(p, DfgPostfix_DIMNODE, ab.dims(head.indices, r->pos));
    if (chain.size() > 1) {
        if (head.arrow) set_int(p, DfgPostfix_STRFLG, 1);
        int32_t first = 0;
        if (!ab.ports(chain, 1, p, 0, first)) return reject(e, "this access");
    }
    return p;
}

} // namespace tsl
