// Function definitions and statements as graph nodes.
//
// A statement list is a next chain whose first node points back to its owner.
// Blocks are CFG_STATE_BEGIN ... CFG_STATE_END in the same chain, jumping to
// each other; an if, a switch and a loop are followed by their end node
// (CFG_STATE_ENDIF, CFG_STATE_ENDCASE, CFG_LOOP_END), to which they jump.
// Expressions hang under holders (DFG_MANAGE_OPERATION), one per expression.
#include "graph_builder.h"

namespace tsl {

namespace {

void comma_operands(const Expr *e, std::vector<const Expr *> &out) {
    if (e->kind == Expr::Binary && e->bin_op == BinOp::Comma) {
        comma_operands(e->a, out);
        comma_operands(e->b, out);
    } else {
        out.push_back(e);
    }
}

bool only_declarators(const DeclGroup &g) {
    for (const DeclItem &item : g.items)
        if (item.kind != DeclItem::Var && item.kind != DeclItem::Proto) return false;
    return !g.items.empty();
}

} // namespace

int32_t FileBuilder::function_definition(FunctionDecl *f) {
    int32_t fn = function_node(f, CFG_FUNCTION);
    directives(fn, CfgFunc_DIRECTIVE, DirectiveMap::find(dirs_.functions, static_cast<const FunctionDecl *>(f)));
    design_.definitions.push_back({file_index_, f->name, f->storage == Storage::Static, fn});
    labels_.clear();
    gotos_.clear();
    const std::vector<Stmt *> &items = f->body->items;
    // The declarations that open the body, up to the first statement or the
    // first local type definition, are the function's own declaration list.
    size_t first = 0;
    std::vector<int32_t> decls;
    for (; first < items.size(); ++first) {
        const Stmt *s = items[first];
        if (s->kind != Stmt::Decl || !only_declarators(s->decls)) break;
        for (const DeclItem &item : s->decls.items)
            decls.push_back(item.kind == DeclItem::Var ? var_node(item.var) : function_node(item.func, CFG_PROTO_FUNC));
    }
    own(fn, CfgFunc_DECLARE, chain(decls));
    std::vector<int32_t> body;
    statements(std::vector<Stmt *>(items.begin() + static_cast<long>(first), items.end()), body);
    finish_list(body, f->body->rbrace);
    own(fn, CfgFunc_STARTCFG, chain(body));
    for (const auto &[node, label] : gotos_) {
        auto it = labels_.find(label);
        if (it != labels_.end()) cdfg_set_jump(g_, node, it->second);
    }
    return fn;
}

// A label at the very end of a list would be written just before a closing
// brace, which C does not allow: an empty statement follows it.
void FileBuilder::finish_list(std::vector<int32_t> &nodes, const Pos &pos) {
    if (!nodes.empty() && cdfg_kind(g_, nodes.back()) == CFG_STATE_LABEL) nodes.push_back(comment(";", pos));
}

void FileBuilder::statements(const std::vector<Stmt *> &items, std::vector<int32_t> &out) {
    for (Stmt *s : items) statement(s, out);
}

int32_t FileBuilder::holder(const Expr *e, Slot slot) {
    int32_t h = make(DFG_MANAGE_OPERATION, e->pos);
    int32_t v = value(e, slot);
    cdfg_set_node(g_, h, DfgOpeman_OPE, v);
    // An assignment's edge keeps its target as prev.
    if (cdfg_kind(g_, v) != DFG_EDGE_BLOCKING) cdfg_set_prev(g_, v, h);
    return h;
}

int32_t FileBuilder::holders(const std::vector<const Expr *> &exprs, Slot slot, int32_t owner, int attr) {
    std::vector<int32_t> nodes;
    for (const Expr *e : exprs) nodes.push_back(holder(e, slot));
    int32_t first = chain(nodes);
    own(owner, attr, first);
    return first;
}

void FileBuilder::statement(Stmt *s, std::vector<int32_t> &out) {
    switch (s->kind) {
    case Stmt::Compound: block(s, out); break;
    case Stmt::Decl: decl_group(s->decls, out); break;
    case Stmt::ExprS: {
        int32_t n = make(CFG_STATE_DATAPATH, s->pos);
        std::vector<const Expr *> exprs;
        comma_operands(s->expr, exprs);
        holders(exprs, Slot::Top, n, CfgDatapath_OPELIST);
        out.push_back(n);
        break;
    }
    case Stmt::Null: break;
    case Stmt::If: if_statement(s, out); break;
    case Stmt::Switch: switch_statement(s, out); break;
    case Stmt::Case:
    case Stmt::Default:
        diag_.unsupported(s->pos, "a case label inside another statement of its switch");
        break;
    case Stmt::While:
    case Stmt::Do: loop(s, out); break;
    case Stmt::For:
        if (s->init && s->init->kind == Stmt::Decl) for_with_declaration(s, out);
        else loop(s, out);
        break;
    case Stmt::Break: out.push_back(make(CFG_BREAK, s->pos)); break;
    case Stmt::Continue: out.push_back(make(CFG_CONTINUE, s->pos)); break;
    case Stmt::Return: {
        int32_t n = make(CFG_RETURN, s->pos);
        if (s->expr) own(n, CfgReturn_EXP, holder(s->expr, Slot::Return));
        out.push_back(n);
        break;
    }
    case Stmt::Goto: {
        int32_t n = make(CFG_GOTO, s->pos);
        set_str(n, CfgGoto_LABEL, s->label);
        gotos_.emplace_back(n, s->label);
        out.push_back(n);
        break;
    }
    case Stmt::Label: {
        int32_t n = make(CFG_STATE_LABEL, s->pos);
        set_str(n, CfgStateLabel_NAME, s->label);
        labels_[s->label] = n;
        out.push_back(n);
        if (s->body) statement(s->body, out);
        break;
    }
    }
}

void FileBuilder::block(Stmt *s, std::vector<int32_t> &out) {
    int32_t b = make(CFG_STATE_BEGIN, s->lbrace.valid() ? s->lbrace : s->pos);
    set_int(b, CfgStateBegin_TYPE, 1);
    directives(b, CfgStateBegin_DIRECTIVE, DirectiveMap::find(dirs_.block_begin, static_cast<const Stmt *>(s)));
    out.push_back(b);
    std::vector<int32_t> inner;
    statements(s->items, inner);
    finish_list(inner, s->rbrace);
    out.insert(out.end(), inner.begin(), inner.end());
    int32_t e = make(CFG_STATE_END, s->rbrace.valid() ? s->rbrace : s->end);
    directives(e, CfgStateBegin_DIRECTIVE, DirectiveMap::find(dirs_.block_end, static_cast<const Stmt *>(s)));
    cdfg_set_jump(g_, b, e);
    cdfg_set_jump(g_, e, b);
    out.push_back(e);
}

// The body of a branch or a loop. The C writer leaves out the begin node of a
// block that is such a body (it writes the braces itself) and with it the
// block's directives: a block carrying directives gets a plain block around it.
int32_t FileBuilder::body_chain(Stmt *body, int32_t owner, int attr) {
    std::vector<int32_t> nodes;
    if (body) {
        bool marked = body->kind == Stmt::Compound &&
                      (DirectiveMap::find(dirs_.block_begin, static_cast<const Stmt *>(body)) ||
                       DirectiveMap::find(dirs_.block_end, static_cast<const Stmt *>(body)));
        if (marked) {
            int32_t b = make(CFG_STATE_BEGIN, body->pos);
            set_int(b, CfgStateBegin_TYPE, 1);
            nodes.push_back(b);
            block(body, nodes);
            int32_t e = make(CFG_STATE_END, body->end);
            cdfg_set_jump(g_, b, e);
            cdfg_set_jump(g_, e, b);
            nodes.push_back(e);
        } else {
            statement(body, nodes);
        }
        finish_list(nodes, body->end);
    }
    int32_t first = chain(nodes);
    own(owner, attr, first);
    return first;
}

void FileBuilder::if_statement(Stmt *s, std::vector<int32_t> &out) {
    int32_t n = make(CFG_STATE_IF, s->pos);
    own(n, CfgStateIf_CONDOPE, holder(s->expr, Slot::Condition));
    std::vector<int32_t> branches;
    int32_t then_node = make(CFG_IF_THEN, s->body ? s->body->pos : s->pos);
    body_chain(s->body, then_node, CfgIfThen_CFG);
    branches.push_back(then_node);
    if (s->else_body) {
        int32_t else_node = make(CFG_IF_ELSE, s->else_kw.valid() ? s->else_kw : s->else_body->pos);
        body_chain(s->else_body, else_node, CfgIfElse_CFG);
        branches.push_back(else_node);
    }
    own(n, CfgStateIf_STATOPE, chain(branches));
    directives(n, CfgStateIf_DIRECTIVE, DirectiveMap::find(dirs_.statements, static_cast<const Stmt *>(s)));
    int32_t end = make(CFG_STATE_ENDIF, s->end);
    cdfg_set_jump(g_, n, end);
    out.push_back(n);
    out.push_back(end);
}

// A case label's value: the literal as written, an enumerator, or else the
// label's value as a decimal constant.
int32_t FileBuilder::case_label(Stmt *c) {
    const Expr *e = c->expr;
    int32_t h = make(DFG_MANAGE_OPERATION, e->pos);
    int32_t v;
    if (e->kind == Expr::IntLit || e->kind == Expr::EnumRef) v = value(e, Slot::Condition);
    else v = wrap(constant(std::to_string(c->case_value), c->case_value, 3, e->pos), e->pos);
    cdfg_set_node(g_, h, DfgOpeman_OPE, v);
    cdfg_set_prev(g_, v, h);
    return h;
}

void FileBuilder::switch_statement(Stmt *s, std::vector<int32_t> &out) {
    int32_t n = make(CFG_STATE_CASE, s->pos);
    own(n, CfgStateCase_CONDOPE, holder(s->expr, Slot::Condition));
    std::vector<Stmt *> items;
    if (s->body->kind == Stmt::Compound) items = s->body->items;
    else items.push_back(s->body);
    std::vector<int32_t> statop;
    int32_t item = 0;
    std::vector<int32_t> body;
    Pos body_end = s->body->end;
    auto close = [&]() {
        if (!item) return;
        finish_list(body, body_end);
        own(item, CfgCaseItem_CFG, chain(body));
        body.clear();
    };
    for (Stmt *x : items) {
        while (x && (x->kind == Stmt::Case || x->kind == Stmt::Default)) {
            close();
            item = make(CFG_CASE_ITEM, x->pos);
            if (x->kind == Stmt::Case) own(item, CfgCaseItem_EXP, case_label(x));
            statop.push_back(item);
            x = x->body;
        }
        if (!x) continue;
        if (item) {
            statement(x, body);
        } else if (x->kind == Stmt::ExprS) {
            // before the first label: kept for the checker, which reports it
            statement(x, statop);
        } else if (x->kind != Stmt::Null) {
            diag_.unsupported(x->pos, "a statement before the first case label");
        }
    }
    close();
    own(n, CfgStateCase_STATOPE, chain(statop));
    directives(n, CfgStateCase_DIRECTIVE, DirectiveMap::find(dirs_.statements, static_cast<const Stmt *>(s)));
    int32_t end = make(CFG_STATE_ENDCASE, s->end);
    cdfg_set_jump(g_, n, end);
    out.push_back(n);
    out.push_back(end);
}

void FileBuilder::loop(Stmt *s, std::vector<int32_t> &out, int32_t init_part) {
    int32_t b = make(CFG_LOOP_BEGIN, s->pos);
    int type = s->kind == Stmt::While ? 3 : s->kind == Stmt::Do ? 4 : 5;
    set_int(b, CfgLoopBegin_LOOPKIND, 0);
    set_int(b, CfgLoopBegin_LOOPTYPE, type);
    // The parts in the order the system's own loop builders use: init,
    // condition, step, body; only the body is always there.
    std::vector<int32_t> parts;
    if (init_part) {
        parts.push_back(init_part);
    } else if (s->kind == Stmt::For && s->init && s->init->kind == Stmt::ExprS) {
        int32_t init = make(CFG_LOOP_INIT, s->init->pos);
        std::vector<const Expr *> exprs;
        comma_operands(s->init->expr, exprs);
        holders(exprs, Slot::Top, init, CfgLoopInit_OPELIST);
        parts.push_back(init);
    }
    if (s->expr) {
        int32_t cond = make(CFG_LOOP_COND, s->expr->pos);
        own(cond, CfgLoopCond_CONDOPE, holder(s->expr, Slot::Condition));
        parts.push_back(cond);
    }
    if (s->inc) {
        int32_t step = make(CFG_LOOP_STEP, s->inc->pos);
        std::vector<const Expr *> exprs;
        comma_operands(s->inc, exprs);
        holders(exprs, Slot::Top, step, CfgLoopStep_OPELIST);
        parts.push_back(step);
    }
    int32_t stat = make(CFG_LOOP_STAT, s->body->pos);
    body_chain(s->body, stat, CfgLoopStat_CFG);
    parts.push_back(stat);
    own(b, CfgLoopBegin_CFG, chain(parts));
    directives(b, CfgLoopBegin_DIRECTIVE, DirectiveMap::find(dirs_.statements, static_cast<const Stmt *>(s)));
    int32_t end = make(CFG_LOOP_END, s->end);
    cdfg_set_jump(g_, b, end);
    out.push_back(b);
    out.push_back(end);
}

// for (int i = 0; ...) has no graph form of its own: a block holds the
// declaration, and the initialisers become the loop's init part.
void FileBuilder::for_with_declaration(Stmt *s, std::vector<int32_t> &out) {
    int32_t begin = make(CFG_STATE_BEGIN, s->pos);
    set_int(begin, CfgStateBegin_TYPE, 1);
    out.push_back(begin);
    std::vector<std::pair<VarDecl *, const Expr *>> inits;
    for (const DeclItem &item : s->init->decls.items) {
        if (item.kind != DeclItem::Var || !item.var->init) continue;
        if (item.var->init->kind != Init::ExprInit) {
            diag_.unsupported(item.var->init->pos, "a brace-list initialiser in a for statement");
            continue;
        }
        inits.emplace_back(item.var, item.var->init->expr);
        item.var->init = nullptr;
    }
    decl_group(s->init->decls, out);
    int32_t init = 0;
    if (!inits.empty()) {
        init = make(CFG_LOOP_INIT, s->init->pos);
        std::vector<int32_t> hs;
        for (const auto &[var, e] : inits) {
            int32_t h = make(DFG_MANAGE_OPERATION, e->pos);
            int32_t t = make(DFG_OUTPUT_VAR, var->pos);
            set_str(t, DfgPort_NAME, var->emit_name);
            cdfg_set_node(g_, t, DfgPort_DECL, var_node(var));
            int32_t edge = make(DFG_EDGE_BLOCKING, e->pos);
            cdfg_set_next(g_, t, edge);
            cdfg_set_prev(g_, edge, t);
            int32_t v = value(e, Slot::AssignValue);
            cdfg_set_next(g_, edge, v);
            if (cdfg_kind(g_, v) != DFG_EDGE_BLOCKING) cdfg_set_prev(g_, v, edge);
            cdfg_set_node(g_, h, DfgOpeman_OPE, edge);
            hs.push_back(h);
        }
        own(init, CfgLoopInit_OPELIST, chain(hs));
    }
    loop(s, out, init);
    int32_t end = make(CFG_STATE_END, s->end);
    cdfg_set_jump(g_, begin, end);
    cdfg_set_jump(g_, end, begin);
    out.push_back(end);
}

} // namespace tsl
