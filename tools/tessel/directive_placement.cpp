/*
 * Finds the directive comments of a parsed unit, picks the construct each belongs to and enters it
 * in the DirectiveMap under that node's address, so the nodes must stay in place while the map is
 * in use. Placement::run first turns labels into plain list items and lets AnchorWalk collect the
 * positions that can own a directive, then handles the comments in the order of tu.comments.
 * translate_off and translate_on alone on their lines are held back to the end, when make_regions
 * rewrites the statement lists and wraps the statements between them in new blocks.
 */
#include "directive_placement.h"

#include <algorithm>
#include <map>

namespace tsl {

namespace {

enum class OwnerKind { None, Decl, Call, BlockBegin, BlockEnd, Function, Statement };

struct Owner {
    OwnerKind kind = OwnerKind::None;
    const void *object = nullptr;
};

struct Anchor {
    Pos pos;
    Owner owner;
};

// The stretch from a head to the first thing in its body. It may cover several lines, so a
// directive there finds its owner without sharing a line with it.
struct Area {
    Pos start, end;
    Owner owner;
};

struct Directive {
    std::string text;
    std::string keyword;
    Pos pos;
    bool own_line = false;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Only a blank ends the word: "roll 4" gives "roll", while "roll(4)" stays whole and then matches
// no keyword. Empty text gives an empty word.
std::string first_word(const std::string &text) {
    size_t e = 0;
    while (e < text.size() && !is_blank(text[e])) ++e;
    return text.substr(0, e);
}

bool call_keyword(const std::string &k) {
    return k == "module" || k == "evFunc" || k == "roll" || k == "unmodule" || k == "unroll";
}

bool brace_keyword(const std::string &k) { return k == "translate_off" || k == "translate_on"; }

bool before_or_at(const Pos &a, const Pos &b) { return a.file == b.file && !pos_before(b, a); }

// Collects the anchors and header areas of a translation unit.
class AnchorWalk {
public:
    std::vector<Anchor> decls, calls, braces;
    std::vector<Area> areas;
    std::vector<Stmt *> lists; // compound statements (function bodies included)
    // The calls that are the alternatives of one conditional (`c ? f(a) :
    // f(b)`, nested conditionals included), for each of them.
    std::map<const Expr *, std::vector<const Expr *>> alternatives;

    void unit(TranslationUnit &tu) {
        for (TopItem &item : tu.items) {
            if (item.kind == TopItem::Function) function(item.func);
            else group(item.decls);
        }
    }

private:
    void decl(const void *object, const Pos &anchor) {
        if (anchor.valid()) decls.push_back({anchor, {OwnerKind::Decl, object}});
    }
    void record(RecordDecl *r) {
        if (!r || r->outside) return;
        for (const RecordDecl::Nested &n : r->nested) record(n.record);
        for (FieldDecl *f : r->fields) decl(f, f->anchor);
    }
    void init(const Init *i) {
        if (!i) return;
        if (i->kind == Init::ExprInit) expr(i->expr, false);
        for (const Init *e : i->elems) init(e);
    }
    void group(const DeclGroup &g) {
        for (const DeclItem &item : g.items) {
            switch (item.kind) {
            case DeclItem::Var:
                decl(item.var, item.var->anchor);
                init(item.var->init);
                break;
            case DeclItem::Proto:
                for (VarDecl *p : item.func->params) decl(p, p->anchor);
                break;
            case DeclItem::RecordDef: record(item.record); break;
            default: break;
            }
        }
    }
    // f->body must not be null: a prototype goes through group instead. The body's own braces
    // become no anchors, unlike those of an inner block; the body is entered just as a list for
    // regions.
    void function(FunctionDecl *f) {
        for (VarDecl *p : f->params) decl(p, p->anchor);
        if (f->body_open.valid() && f->body_first.valid())
            areas.push_back({f->body_open, f->body_first, {OwnerKind::Function, f}});
        lists.push_back(f->body);
        for (Stmt *s : f->body->items) stmt(s);
    }
    // Only the outermost call gets an anchor: in f(g(x)) the arguments are walked with in_call
    // set, so a directive after the statement belongs to f. In f(x) + g(y) both get one, and
    // last_on_line picks g.
    void expr(const Expr *e, bool in_call) {
        if (!e) return;
        if (e->kind == Expr::Call) {
            if (!in_call) calls.push_back({e->end, {OwnerKind::Call, e}});
            for (const Expr *a : e->args) expr(a, true);
            return;
        }
        if (e->kind == Expr::Cond && !in_call) {
            std::vector<const Expr *> calls;
            alternative_calls(e, calls);
            // The outermost conditional is met first and keeps its set.
            if (calls.size() > 1)
                for (const Expr *call : calls) alternatives.emplace(call, calls);
        }
        expr(e->a, in_call);
        expr(e->b, in_call);
        expr(e->c, in_call);
        for (const Expr *a : e->args) expr(a, in_call);
    }
    // Only a branch that is itself a call or a conditional counts: c ? f(a) : g(b) + 1 yields f
    // alone, too few for a set, while c1 ? f(a) : c2 ? g(a) : h(a) yields all three.
    static void alternative_calls(const Expr *e, std::vector<const Expr *> &out) {
        for (const Expr *branch : {e->b, e->c}) {
            if (!branch) continue;
            if (branch->kind == Expr::Call) out.push_back(branch);
            else if (branch->kind == Expr::Cond) alternative_calls(branch, out);
        }
    }
    void area(Stmt *s) {
        if (s->head_end.valid() && s->body_first.valid())
            areas.push_back({s->head_end, s->body_first, {OwnerKind::Statement, s}});
    }
    void stmt(Stmt *s) {
        if (!s) return;
        switch (s->kind) {
        case Stmt::Compound:
            braces.push_back({s->lbrace, {OwnerKind::BlockBegin, s}});
            braces.push_back({s->rbrace, {OwnerKind::BlockEnd, s}});
            lists.push_back(s);
            for (Stmt *c : s->items) stmt(c);
            break;
        case Stmt::Decl: group(s->decls); break;
        case Stmt::If:
            area(s);
            expr(s->expr, false);
            stmt(s->body);
            stmt(s->else_body);
            break;
        case Stmt::Switch:
        case Stmt::While:
        case Stmt::Do:
            area(s);
            expr(s->expr, false);
            stmt(s->body);
            break;
        case Stmt::For:
            area(s);
            stmt(s->init);
            expr(s->expr, false);
            expr(s->inc, false);
            stmt(s->body);
            break;
        case Stmt::ExprS:
        case Stmt::Return: expr(s->expr, false); break;
        // After flatten_labels a label in a list has no body left; one that is the direct body of
        // an if or a loop still has it and is followed here.
        case Stmt::Case:
        case Stmt::Default:
        case Stmt::Label: stmt(s->body); break;
        default: break;
        }
    }
};

// A label's statement becomes the label's next sibling, so that regions and
// the switch walk see the labels of a list as points between statements.
void flatten_labels(Stmt *s) {
    if (!s) return;
    if (s->kind == Stmt::Compound) {
        std::vector<Stmt *> items;
        for (Stmt *item : s->items) {
            Stmt *x = item;
            // Peels a chain of labels: case 1: case 2: x = 1; becomes three items. Each label's
            // end is pulled back to its pos, or it would still span its old statement and
            // make_regions would take a directive there as lying inside it.
            while (x && (x->kind == Stmt::Case || x->kind == Stmt::Default || x->kind == Stmt::Label)) {
                Stmt *body = x->body;
                x->body = nullptr;
                x->end = x->pos;
                items.push_back(x);
                x = body;
            }
            if (x) items.push_back(x);
        }
        s->items = std::move(items);
        for (Stmt *item : s->items) flatten_labels(item);
        return;
    }
    flatten_labels(s->body);
    flatten_labels(s->else_body);
}

class Placement {
public:
    Placement(TranslationUnit &tu, DirectiveMap &map, Diagnostics &diag) : tu_(tu), map_(map), diag_(diag) {}

    void run() {
        for (TopItem &item : tu_.items)
            if (item.kind == TopItem::Function) flatten_labels(item.func->body);
        walk_.unit(tu_);
        std::vector<Directive> regions;
        // placed_on_line_ fills as this goes, so the comments must come in source order: a
        // directive alone on its line can only join an owner already entered for the line above.
        for (const Comment &c : tu_.comments) {
            Directive d;
            if (!directive_text(c.text, d.text)) continue;
            d.keyword = first_word(d.text);
            d.pos = c.pos;
            d.own_line = c.own_line;
            // A region directive is no error yet: its partner may still come, so it waits for
            // make_regions. Others without an owner are warned about and dropped.
            if (!place(d)) {
                if (d.own_line && brace_keyword(d.keyword)) regions.push_back(d);
                else diag_.warning(d.pos, format(msg::kUnattached, d.text));
            }
        }
        make_regions(regions);
    }

private:
    TranslationUnit &tu_;
    DirectiveMap &map_;
    Diagnostics &diag_;
    AnchorWalk walk_;
    // The owner last attached on each line. The file is compared as a pointer, so positions in one
    // file must share one string object.
    std::map<std::pair<const std::string *, int>, Owner> placed_on_line_;

    static std::string format(const char *fmt, const std::string &a, const std::string &b = "",
                              const std::string &c = "") {
        std::string out;
        int arg = 0;
        for (const char *p = fmt; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                out += arg == 0 ? a : arg == 1 ? b : c;
                ++arg;
                ++p;
            } else {
                out += *p;
            }
        }
        return out;
    }

    // The rightmost anchor before the directive on its line wins: after int a; int b; it is b. The
    // result points into the vector, which must not grow while it is used.
    static const Anchor *last_on_line(const std::vector<Anchor> &anchors, const Directive &d) {
        const Anchor *best = nullptr;
        for (const Anchor &a : anchors)
            if (a.pos.file == d.pos.file && a.pos.line == d.pos.line && pos_before(a.pos, d.pos) &&
                (!best || pos_before(best->pos, a.pos)))
                best = &a;
        return best;
    }

    const Area *area_of(const Directive &d) const {
        const Area *best = nullptr;
        for (const Area &a : walk_.areas)
            if (pos_before(a.start, d.pos) && before_or_at(d.pos, a.end) && (!best || pos_before(best->start, a.start)))
                best = &a;
        return best;
    }

    void attach(const Owner &o, const Directive &d) {
        DirectiveText t{d.text, d.pos};
        switch (o.kind) {
        case OwnerKind::Decl: map_.decls[o.object].push_back(t); break;
        case OwnerKind::Call: {
            // A call keyword after `c ? f(x) : f(y)` is meant for the call
            // whichever alternative runs.
            const Expr *call = static_cast<const Expr *>(o.object);
            // With c ? f(x) : g(y); followed by roll 2 the directive finds g, the last call on the
            // line, and both f and g receive it. A word that is no call keyword goes to g alone.
            auto alt = walk_.alternatives.find(call);
            if (call_keyword(d.keyword) && alt != walk_.alternatives.end())
                for (const Expr *other : alt->second) map_.calls[other].push_back(t);
            else
                map_.calls[call].push_back(t);
            break;
        }
        case OwnerKind::BlockBegin: map_.block_begin[static_cast<const Stmt *>(o.object)].push_back(t); break;
        case OwnerKind::BlockEnd: map_.block_end[static_cast<const Stmt *>(o.object)].push_back(t); break;
        case OwnerKind::Function: map_.functions[static_cast<const FunctionDecl *>(o.object)].push_back(t); break;
        case OwnerKind::Statement: map_.statements[static_cast<const Stmt *>(o.object)].push_back(t); break;
        case OwnerKind::None: return;
        }
        placed_on_line_[{d.pos.file, d.pos.line}] = o;
    }

    static const char *kind_name(OwnerKind k) {
        switch (k) {
        case OwnerKind::Decl: return "declaration";
        case OwnerKind::Call: return "call";
        case OwnerKind::BlockBegin:
        case OwnerKind::BlockEnd: return "block";
        case OwnerKind::Function: return "function";
        case OwnerKind::Statement: return "statement";
        default: return "";
        }
    }

    // The first candidate that exists; a warning unless it is the first.
    bool choose(const Directive &d, std::initializer_list<Owner> candidates, const char *wanted) {
        bool first = true;
        for (const Owner &o : candidates) {
            if (o.kind == OwnerKind::None) {
                first = false;
                continue;
            }
            if (!first) diag_.warning(d.pos, format(msg::kOtherOwner, d.text, wanted, kind_name(o.kind)));
            attach(o, d);
            return true;
        }
        return false;
    }

    // Returns false when no owner is found, and run then decides between a region and a warning. A
    // directive alone on its line tries the owner of the line above before the header area around
    // it.
    bool place(const Directive &d) {
        const Anchor *decl = last_on_line(walk_.decls, d);
        const Anchor *call = last_on_line(walk_.calls, d);
        const Anchor *brace = last_on_line(walk_.braces, d);
        const Area *area = area_of(d);
        // A header area begins at the ')' of its head: a declarator before it
        // (the last parameter of int f(int n) //brivan ...) is not the owner.
        if (decl && area && pos_before(decl->pos, area->start)) decl = nullptr;
        Owner o_decl = decl ? decl->owner : Owner();
        Owner o_call = call ? call->owner : Owner();
        Owner o_brace = brace ? brace->owner : Owner();
        Owner o_area = area ? area->owner : Owner();
        if (d.own_line) {
            if (brace_keyword(d.keyword)) return false; // a region
            auto prev = placed_on_line_.find({d.pos.file, d.pos.line - 1});
            if (prev != placed_on_line_.end()) {
                attach(prev->second, d);
                return true;
            }
            if (area) {
                attach(o_area, d);
                return true;
            }
            return false;
        }
        if (brace_keyword(d.keyword)) return choose(d, {o_brace, o_decl, o_call, o_area}, "block brace");
        if (call_keyword(d.keyword)) return choose(d, {o_call, o_decl, o_area, o_brace}, "call");
        if (decl) return choose(d, {o_decl}, "declaration");
        // An area counts as a full match for the remaining keywords, so it stands first in the
        // list and no warning comes.
        if (area) return choose(d, {o_area}, "declaration");
        // The empty Owner stands for the missing declaration and forces the warning: after a bare
        // f(x); the directive goes to the call, with "has no declaration on its line".
        return choose(d, {Owner(), o_call, o_brace}, "declaration");
    }

    // translate_off ... translate_on alone on their lines, in one statement
    // list: the statements between them become a block of their own.
    void make_regions(std::vector<Directive> &regions) {
        if (regions.empty()) return;
        std::vector<bool> used(regions.size(), false);
        for (Stmt *list : walk_.lists) {
            // the directives lying between this list's statements
            std::vector<std::pair<size_t, size_t>> marks; // (directive, statements before it)
            for (size_t i = 0; i < regions.size(); ++i) {
                const Directive &d = regions[i];
                if (!(pos_before(list->lbrace, d.pos) && pos_before(d.pos, list->rbrace))) continue;
                // Serves as an index into items, which must therefore be in source order. A
                // directive within a statement's range is skipped for this list, as it may belong
                // to a deeper one; if no list takes it, the last loop reports it.
                size_t before = 0;
                bool inside = false;
                for (Stmt *s : list->items) {
                    if (before_or_at(s->pos, d.pos) && before_or_at(d.pos, s->end)) inside = true;
                    if (pos_before(s->end, d.pos)) ++before;
                }
                if (!inside) marks.emplace_back(i, before);
            }
            std::sort(marks.begin(), marks.end(), [&](const auto &a, const auto &b) {
                return pos_before(regions[a.first].pos, regions[b.first].pos);
            });
            std::vector<Stmt *> items = list->items;
            std::vector<Stmt *> out;
            size_t next = 0;
            for (size_t m = 0; m < marks.size(); ++m) {
                const Directive &off = regions[marks[m].first];
                // Marked before the test, so a directive without a partner gets this one error and
                // not a second from the last loop.
                used[marks[m].first] = true;
                // Partners must be neighbours among the marks: in off, off, on the first off is
                // reported and the second takes the on.
                if (off.keyword != "translate_off" || m + 1 >= marks.size() ||
                    regions[marks[m + 1].first].keyword != "translate_on") {
                    diag_.error(off.pos, "directive '" + off.text + "' has no partner in its statement list");
                    continue;
                }
                const Directive &on = regions[marks[m + 1].first];
                used[marks[m + 1].first] = true;
                while (next < marks[m].second) out.push_back(items[next++]);
                // With five statements, one before the off and three before the on, the first is
                // copied out, the second and third go into the block and the last two follow it.
                // With nothing between the directives the block is empty but still carries their
                // texts.
                Stmt *block = tu_.make(tu_.stmts);
                block->kind = Stmt::Compound;
                block->synthetic = true;
                block->pos = block->lbrace = off.pos;
                block->end = block->rbrace = on.pos;
                while (next < marks[m + 1].second) block->items.push_back(items[next++]);
                // Entered in the maps used for real braces, so a region reads like a block with
                // directives at its braces; synthetic tells the two apart.
                map_.block_begin[block].push_back({off.text, off.pos});
                map_.block_end[block].push_back({on.text, on.pos});
                out.push_back(block);
                ++m;
            }
            while (next < items.size()) out.push_back(items[next++]);
            list->items = std::move(out);
        }
        for (size_t i = 0; i < regions.size(); ++i)
            if (!used[i])
                diag_.error(regions[i].pos, "directive '" + regions[i].text + "' stands outside a statement list");
    }
};

} // namespace

// Both comment forms count if their first word is brivan: a block comment holding " brivan roll 4
// " gives "roll 4". A bare brivan is a directive with empty text, and text is written only on
// success.
bool directive_text(const std::string &comment, std::string &text) {
    std::string body;
    if (comment.compare(0, 2, "//") == 0) body = comment.substr(2);
    else if (comment.compare(0, 2, "/*") == 0 && comment.size() >= 4) body = comment.substr(2, comment.size() - 4);
    else return false;
    size_t b = 0;
    while (b < body.size() && (body[b] == ' ' || body[b] == '\t')) ++b;
    if (body.compare(b, 6, "brivan") != 0) return false;
    b += 6;
    // The name must end here: brivanroll is an ordinary comment.
    if (b < body.size() && !is_blank(body[b])) return false;
    while (b < body.size() && is_blank(body[b])) ++b;
    size_t e = body.size();
    while (e > b && is_blank(body[e - 1])) --e;
    text = body.substr(b, e - b);
    return true;
}

void place_directives(TranslationUnit &tu, DirectiveMap &map, Diagnostics &diag) {
    Placement(tu, map, diag).run();
}

} // namespace tsl
