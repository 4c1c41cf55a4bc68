// The points-to analysis: inclusion-based, flow- and context-insensitive,
// field-sensitive through the member entries and element-sensitive where
// indices are constants. Every expression of the design is evaluated against
// the current sets, and the assignments, initialisers, call arguments and
// return values it meets add to them; the passes repeat until no set grows.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "cdfg_edit.h"
#include "lumbra.h"

namespace lumbra {

// A location is held once, and where_ gives its position in items_. The approx flag only ever goes
// from false to true, and that change counts as growth because other sets may have taken the
// target over as exact and need another pass.
bool TargetSet::add(const Target &t) {
    auto found = where_.find(t.loc);
    if (found == where_.end()) {
        where_.emplace(t.loc, items_.size());
        items_.push_back(t);
        return true;
    }
    Target &had = items_[found->second];
    if (t.approx && !had.approx) {
        had.approx = true;
        return true;
    }
    return false;
}

namespace {

// One object an lvalue denotes. `any`: an element chosen by a non-constant
// index, taken as the index given when an address is formed and as every
// element when a pointer is read or written through it.
struct Ref {
    // The index is -1 for an entry without dimensions, else the linear element index.
    Loc loc;
    bool approx;
    bool any;
};

// An lvalue: the objects it can denote and their static type (the object is
// at level `pos` of `type`). No type: nothing is known.
struct Place {
    // Can be empty although the type is known, as for a variable that has no entry; loads and
    // stores through such a place do nothing.
    std::vector<Ref> refs;
    Type type;
    size_t pos = 0;

    // For `float *a[4]`, pos 0 is the array level, pos 1 the pointer level, and pos 2, equal to
    // levels.size(), the float itself.
    bool at_pointer() const { return type && pos < type->levels.size() && type->levels[pos].pointer; }
    bool at_array() const { return type && pos < type->levels.size() && !type->levels[pos].pointer; }
    bool at_struct() const {
        return type && pos == type->levels.size() && !type->function && type->valtype == DECL_VALTYPE_STRUCT;
    }
};

// A value. For a pointer, what it can point to and the type of what it
// points to (level `pos` of `type`); for a struct, the object it is read from.
struct Value {
    // True with no targets means a pointer for which nothing is known, at least so far; a later
    // pass may fill it.
    bool pointer = false;
    TargetSet targets;
    Type type;
    // The level after the pointer's own: a value read from a `float *` at level 0 has pos 1.
    size_t pos = 0;
    Place object;
};

// True when the directive's first word is exactly "module". The length test is what rejects longer
// words such as "modules", which strncmp alone would accept.
bool is_module_call(CdfgGraph *g, int32_t call) {
    const char *text = nullptr;
    cdx_find_directive(g, cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE), CDFG_DIRE_BRIVAN, &text);
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = 0;
    while (text[n] && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_')) ++n;
    return n == 6 && std::strncmp(text, "module", 6) == 0;
}

// eval() gives the value of an expression and lvalue() the place it denotes; both also carry out
// the stores nested inside. Evaluating a node again is harmless to the sets, since they only grow,
// and this is what lets whole passes be repeated. Each growth of a set in the analysis must reach
// changed_, or the passes would stop too early.
class Evaluator {
public:
    Evaluator(const Design &design, const Entries &entries, Analysis *analysis)
        : d_(design), e_(entries), a_(analysis), g_(design.g) {}

    // One pass over the whole design; true when any set grew.
    bool pass(bool record_module_calls) {
        changed_ = false;
        record_ = record_module_calls;
        for (size_t file = 0; file < d_.files.size(); ++file) {
            // call() looks a callee up from this file, so file_ has to be set before anything is
            // evaluated, here and for each function below.
            file_ = int(file);
            // Extern declarations are passed over; variable() leads a use of one to its
            // definition.
            for (int32_t decl : d_.files[file].globals)
                if (cdfg_get_int(g_, decl, CfgDecl_CLASS) != CDFG_CLASS_EXTERN) declaration(decl);
        }
        for (size_t index = 0; index < d_.functions.size(); ++index) {
            const Function &f = d_.functions[index];
            file_ = f.file;
            for (int32_t decl : f.locals) declaration(decl);
            for (const Item &item : f.items) {
                switch (item.kind) {
                case Item::kExpression: eval(item.node); break;
                case Item::kDeclaration: declaration(item.node); break;
                // The result is kept per function and not per call. A caller evaluated earlier in
                // this pass has read the old set, and growth here brings on the next pass, in
                // which it sees the new one.
                case Item::kReturn: {
                    Value v = eval(item.node);
                    for (const Target &t : v.targets.items()) changed_ |= a_->ret[index].add(t);
                    break;
                }
                }
            }
        }
        return changed_;
    }

private:
    const Design &d_;
    const Entries &e_;
    Analysis *a_;
    CdfgGraph *g_;
    int file_ = 0;
    bool record_ = false;
    bool changed_ = false;
    // Types by declaration, kept for the evaluator's whole life, because each pass asks for the
    // same ones again.
    std::unordered_map<int32_t, Type> types_;

    Type decl_type(int32_t decl) {
        auto found = types_.find(decl);
        if (found != types_.end()) return found->second;
        Type t = type_of_declaration(g_, decl);
        types_.emplace(decl, t);
        return t;
    }

    // The place of a whole variable.
    Place variable(int32_t decl) {
        Place p;
        // Extern declarations in several files must end at one entry, or a store made in one file
        // would not be seen in another.
        int32_t definition = cdx_global_map_definition(d_.globals, decl);
        p.type = decl_type(definition);
        auto found = e_.by_decl.find(definition);
        // An array starts at element 0, and later subscripts move from there; an entry without
        // dimensions has no element index.
        if (found != e_.by_decl.end())
            p.refs.push_back({Loc{found->second, e_.at(found->second).dims.empty() ? -1 : 0}, false, false});
        return p;
    }

    // The locations a read or write has to cover: with `any` set on an entry of 3 elements,
    // indices 0, 1 and 2; otherwise just the one given.
    std::vector<Loc> expand(const Ref &r) const {
        const Entry &entry = e_.at(r.loc.entry);
        if (!r.any || entry.dims.empty()) return {r.loc};
        std::vector<Loc> all;
        for (int32_t i = 0; i < entry.count; ++i) all.push_back(Loc{r.loc.entry, i});
        return all;
    }

    // The way into pts for every store. It creates the location's set on first use.
    void add(const Loc &l, const Target &t) { changed_ |= a_->pts[l].add(t); }

    // Uses find() and not [], so that merely reading a location leaves no empty set behind in the
    // result.
    const TargetSet *points_to(const Loc &l) const {
        auto found = a_->pts.find(l);
        return found == a_->pts.end() ? nullptr : &found->second;
    }

    // An element index moved by `steps` elements of `stride`; unchanged when
    // the result would leave the object.
    int32_t moved(const Loc &l, int64_t steps, int64_t stride) const {
        // In an entry of 12 elements, index 5 moved by 1 step of stride 4 becomes 9; moved by 2
        // steps it would be 13, so it stays 5. One past the end, 12, also counts as outside. The
        // bound keeps the possible locations finite, and with them the number of passes.
        const Entry &entry = e_.at(l.entry);
        int64_t delta = 0, index = 0;
        if (entry.dims.empty() || l.index < 0 || __builtin_mul_overflow(steps, stride, &delta) ||
            __builtin_add_overflow(int64_t(l.index), delta, &index) || index < 0 || index >= entry.count)
            return l.index;
        return int32_t(index);
    }

    // Without a type a step is taken as one element.
    int64_t stride(const Type &type, size_t pos) const { return type ? stride_at(*type, pos) : 1; }

    // ---- Places and values ------------------------------------------------

    Value rvalue(const Place &p) {
        // Reading a pointer joins the sets of all locations the place may denote. The type moves
        // on one level, from the pointer to what it points to.
        Value v;
        if (p.at_pointer()) {
            v.pointer = true;
            v.type = p.type;
            v.pos = p.pos + 1;
            for (const Ref &r : p.refs)
                for (const Loc &l : expand(r))
                    if (const TargetSet *s = points_to(l))
                        for (const Target &t : s->items()) v.targets.add(t);
        } else if (p.at_array()) {
            // An array used as a value becomes a pointer to its element, so the target is the
            // location itself and not something stored there. An unknown index survives only as
            // the approx mark.
            v.pointer = true;
            v.type = p.type;
            v.pos = p.pos + 1;
            for (const Ref &r : p.refs) v.targets.add({r.loc, r.approx || r.any});
        } else if (p.at_struct()) {
            // A struct has no targets of its own; its place is kept so that store() can copy the
            // members from it.
            v.object = p;
        }
        return v;
    }

    // The position in the type stays as it is, since the new pointer points to this very object;
    // rvalue() moves on by one instead.
    Value address(const Place &p) {
        Value v;
        v.pointer = true;
        v.type = p.type;
        v.pos = p.pos;
        for (const Ref &r : p.refs) v.targets.add({r.loc, r.approx || r.any});
        return v;
    }

    // What the pointer value points to after moving it `steps` elements.
    Place deref(const Value &v, int64_t steps, bool known) {
        Place p;
        p.type = v.type;
        p.pos = v.pos;
        int64_t step = stride(v.type, v.pos);
        // With an unknown step the target keeps its index, but `any` makes later reads and writes
        // cover the entry's every element.
        for (const Target &t : v.targets.items())
            p.refs.push_back({known ? Loc{t.loc.entry, moved(t.loc, steps, step)} : t.loc, t.approx || !known, !known});
        return p;
    }

    // A pointer level is loaded first and then moved, which can lead to other entries; an array
    // level stays within its entry. For `a[1][2]` of `int a[3][4]`, the first subscript moves
    // index 0 by 1 * 4 to 4, the second by 2 * 1 to 6.
    Place subscript(const Place &p, int64_t steps, bool known) {
        if (p.at_pointer()) return deref(rvalue(p), steps, known);
        if (!p.at_array()) return Place{};
        Place out = p;
        out.pos = p.pos + 1;
        int64_t step = stride(p.type, p.pos + 1);
        for (Ref &r : out.refs) {
            // The mark stays set through later constant subscripts, so `a[i][2]` still stands for
            // all elements of the entry.
            if (!known) {
                r.any = r.approx = true;
            } else {
                r.loc.index = moved(r.loc, steps, step);
            }
        }
        return out;
    }

    Place member(Place p, const std::string &name, const Type &member_type) {
        // Member entries hang on the object, so a pointer or an array is first followed to the
        // element it stands at.
        if (p.at_pointer() || p.at_array()) p = subscript(p, 0, true);
        Place out;
        out.type = member_type;
        for (const Ref &r : p.refs) {
            const Entry &entry = e_.at(r.loc.entry);
            if (entry.members.empty()) continue;
            // Picks the member maps to search: the single one at 0 without dimensions, all of them
            // for an unknown index, else that of the element. For `s[i].m` with 3 elements of s
            // this gives up to three places.
            std::vector<int32_t> elements;
            if (entry.dims.empty())
                elements.push_back(0);
            else if (r.any)
                for (int32_t i = 0; i < entry.count; ++i) elements.push_back(i);
            else
                elements.push_back(r.loc.index < 0 ? 0 : r.loc.index);
            for (int32_t element : elements) {
                if (size_t(element) >= entry.members.size()) continue;
                auto found = entry.members[size_t(element)].find(name);
                if (found == entry.members[size_t(element)].end()) continue;
                const Entry &m = e_.at(found->second);
                // Each struct element now has a reference of its own, so `any` is dropped; approx
                // stays, because the choice of element was still a guess.
                out.refs.push_back({Loc{m.number, m.dims.empty() ? -1 : 0}, r.approx, false});
            }
        }
        return out;
    }

    // The subscripts, dereferences and address flag of one element of a
    // variable reference (the variable or one of its members).
    Place access(Place p, int32_t port, bool *address) {
        // Subscripts are applied before dereferences, so a port with both denotes `*a[i]` and not
        // `(*a)[i]`.
        for (int32_t dim = cdfg_get_node(g_, port, DfgPort_DIMNODE); dim; dim = cdfg_next(g_, dim)) {
            int32_t index = cdfg_get_node(g_, dim, DfgDim_NODE);
            // Evaluated for the stores and calls inside the index; its number comes from
            // constant_value().
            eval(index);
            int64_t k = 0;
            bool known = constant_value(g_, index, &k);
            p = subscript(p, k, known);
        }
        for (int32_t i = cdfg_get_int(g_, port, DfgPort_POINTERCNT); i > 0; --i) p = subscript(p, 0, true);
        *address = cdfg_get_int(g_, port, DfgPort_ADDRFLG) != 0;
        return p;
    }

    // Follows the links of `s.a.b` from left to right. Each step overwrites the address flag, so
    // the one that counts is that of the last member.
    Place member_chain(Place p, int32_t first, bool *address) {
        for (int32_t m = first; m; m = cdfg_get_node(g_, m, DfgPort_STRSON)) {
            const char *name = cdfg_get_string(g_, m, DfgPort_NAME);
            p = member(p, name ? name : "", decl_type(cdfg_get_node(g_, m, DfgPort_DECL)));
            p = access(p, m, address);
        }
        return p;
    }

    Place port_place(int32_t port, bool *address) {
        Place p = access(variable(cdfg_get_node(g_, port, DfgPort_DECL)), port, address);
        if (int32_t son = cdfg_get_node(g_, port, DfgPort_STRSON)) p = member_chain(p, son, address);
        return p;
    }

    // The subscripts, dereferences and members written after a pointer
    // value: f()[i], *f(), f()->m, (p + 1)->m. False when there are none.
    bool value_access(const Value &v, int32_t dims, int32_t derefs, bool arrow, int32_t son, Place *out,
                      bool *address) {
        // Tells whether a place exists yet. The first step has to go through deref(), as a value
        // is no place; the following ones are ordinary subscripts.
        bool have = false;
        Place p;
        auto step = [&](int64_t k, bool known) {
            p = have ? subscript(p, k, known) : deref(v, k, known);
            have = true;
        };
        for (int32_t dim = dims; dim; dim = cdfg_next(g_, dim)) {
            int32_t index = cdfg_get_node(g_, dim, DfgDim_NODE);
            eval(index);
            int64_t k = 0;
            bool known = constant_value(g_, index, &k);
            step(k, known);
        }
        for (int32_t i = derefs; i > 0; --i) step(0, true);
        // An arrow is itself one dereference, but only when no subscript or star has already made
        // the step.
        if (son && !have && arrow) step(0, true);
        *address = false;
        if (son && have) p = member_chain(p, son, address);
        *out = p;
        return have;
    }

    // ---- Stores --------------------------------------------------------------

    void store(const Place &dst, const Value &v) {
        // Targets are added and old ones stay, as the order of statements is not considered. A
        // destination that is neither pointer nor struct holds nothing to track and is ignored.
        if (dst.at_pointer()) {
            for (const Ref &r : dst.refs)
                for (const Loc &l : expand(r))
                    for (const Target &t : v.targets.items()) add(l, t);
        } else if (dst.at_struct() && v.object.at_struct()) {
            for (const Ref &to : dst.refs)
                for (const Loc &d : expand(to))
                    for (const Ref &from : v.object.refs)
                        for (const Loc &s : expand(from)) copy_members(d, s, 0);
        }
    }

    // A struct copied as a whole: every pointer inside it, member by member.
    void copy_members(const Loc &dst, const Loc &src, int depth) {
        const Entry &de = e_.at(dst.entry), &se = e_.at(src.entry);
        // Scalars end the recursion here, having no members; the depth limit bounds it for nested
        // structs.
        if (de.members.empty() || se.members.empty() || depth > 64) return;
        // Selects the member map of the element copied; a missing index counts as element 0.
        size_t di = de.dims.empty() ? 0 : size_t(dst.index < 0 ? 0 : dst.index);
        size_t si = se.dims.empty() ? 0 : size_t(src.index < 0 ? 0 : src.index);
        if (di >= de.members.size() || si >= se.members.size()) return;
        // Members are paired by name, so two structs of different layout exchange just the names
        // they share.
        for (const auto &[name, dm] : de.members[di]) {
            auto found = se.members[si].find(name);
            if (found == se.members[si].end()) continue;
            const Entry &dme = e_.at(dm), &sme = e_.at(found->second);
            // Arrays of 3 and 2 elements copy the first 2, which keeps both indices in range.
            int32_t elements = std::min(dme.count, sme.count);
            for (int32_t i = 0; i < elements; ++i) {
                Loc dl{dm, dme.dims.empty() ? -1 : i}, sl{sme.number, sme.dims.empty() ? -1 : i};
                if (dme.pointer) {
                    if (const TargetSet *s = points_to(sl)) {
                        // Copied first because source and destination can be the same set, and
                        // add() would then work on the vector being read.
                        std::vector<Target> copy = s->items();
                        for (const Target &t : copy) add(dl, t);
                    }
                } else {
                    copy_members(dl, sl, depth + 1);
                }
            }
        }
    }

    void initialise(const Place &dst, int32_t init) {
        // A plain initialiser is an ordinary store; a braced list is handed out item by item,
        // calling this method again for nested lists.
        if (cdfg_kind(g_, init) != CFG_MEMBER_LIST) {
            store(dst, eval(init));
            return;
        }
        std::vector<int32_t> members;
        if (dst.at_struct()) {
            // Items have no names here, so they are matched to the member declarations by
            // position.
            int32_t s = dst.type->struct_copy ? dst.type->struct_copy : dst.type->struct_def;
            for (int32_t m = cdfg_get_node(g_, s, CfgStruct_MEMBER); m; m = cdfg_next(g_, m))
                if (cdfg_kind(g_, m) == CFG_DECLARE) members.push_back(m);
        }
        int64_t i = 0;
        for (int32_t item = cdfg_get_node(g_, init, CfgMemberList_MEMBER); item; item = cdfg_next(g_, item), ++i) {
            Place sub;
            if (dst.at_array()) {
                // For `int *a[2][2]`, the outer item 1 moves to index 2 and the inner item 1 from
                // there to index 3.
                sub = subscript(dst, i, true);
            } else if (dst.at_struct()) {
                // Surplus items have no member to go to.
                if (size_t(i) >= members.size()) break;
                const char *name = cdfg_get_string(g_, members[size_t(i)], CfgDecl_NAME);
                sub = member(dst, name ? name : "", decl_type(members[size_t(i)]));
            } else {
                // Braces around a single value, as in `int *p = {&x}`, leave the destination
                // unchanged.
                sub = dst;
            }
            if (cdfg_kind(g_, item) == CFG_MEMBER_LIST)
                initialise(sub, item);
            else if (cdfg_kind(g_, item) == CFG_MEMBER)
                initialise(sub, cdfg_get_node(g_, item, CfgMember_SIGNAL));
        }
    }

    void declaration(int32_t decl) {
        int32_t init = cdfg_get_node(g_, decl, CfgDecl_INIT);
        if (!init) return;
        // Without an entry there is nowhere to store, but the initialiser may still contain calls
        // and assignments.
        if (e_.by_decl.count(decl))
            initialise(variable(decl), init);
        else
            eval(init);
    }

    // ---- Expressions -----------------------------------------------------------

    Value merge(Value a, const Value &b) {
        // The union of both values. The type of the first wins when it has one, so later steps use
        // its stride.
        for (const Target &t : b.targets.items()) a.targets.add(t);
        if (!a.type) {
            a.type = b.type;
            a.pos = b.pos;
        }
        a.pointer = a.pointer || b.pointer;
        // Both structs are kept as sources, so a copy from `c ? s : t` takes the pointers of s and
        // of t.
        if (a.object.at_struct() && b.object.at_struct())
            a.object.refs.insert(a.object.refs.end(), b.object.refs.begin(), b.object.refs.end());
        else if (!a.object.at_struct())
            a.object = b.object;
        return a;
    }

    // The pointer moved by the constant count (sign -1 for subtraction); a
    // count that is not constant leaves the targets, marked approximate.
    Value offset(Value v, int32_t count, int sign) {
        int64_t k = 0, steps = 0;
        // The product is checked because negating the smallest 64-bit value overflows; the count
        // is then treated as unknown. With sign -1 and count 2, a `float *` at index 5 moves to 3.
        // The caller has already evaluated the count's side effects.
        bool known = constant_value(g_, count, &k) && !__builtin_mul_overflow(k, int64_t(sign), &steps);
        Value out;
        out.pointer = true;
        out.type = v.type;
        out.pos = v.pos;
        int64_t step = stride(v.type, v.pos);
        for (const Target &t : v.targets.items())
            out.targets.add({known ? Loc{t.loc.entry, moved(t.loc, steps, step)} : t.loc, t.approx || !known});
        return out;
    }

    Value operation(int32_t node) {
        int32_t op = cdfg_get_int(g_, node, DfgOpe_TYPE);
        int32_t left = cdfg_get_node(g_, node, DfgOpe_LEFT), right = cdfg_get_node(g_, node, DfgOpe_RIGHT);
        switch (op) {
        case CALC_LogCond: {
            // The condition is evaluated for its effects only; either arm may be the result.
            eval(cdfg_get_node(g_, node, DfgOpe_COND));
            Value l = eval(left);
            return merge(std::move(l), eval(right));
        }
        case CALC_Add:
        case CALC_Sub: {
            Value l = eval(left), r = eval(right);
            // Exactly one side may be a pointer: the difference of two pointers is a number, and a
            // number minus a pointer is no pointer.
            if (l.pointer && !r.pointer) return offset(std::move(l), right, op == CALC_Sub ? -1 : 1);
            if (r.pointer && !l.pointer && op == CALC_Add) return offset(std::move(r), left, 1);
            return Value{};
        }
        case CALC_PInc:
        case CALC_IncP:
        case CALC_PDec:
        case CALC_DeclP: {
            Place dst = lvalue(left);
            Value v = rvalue(dst);
            if (!v.pointer) return Value{};
            int64_t k = op == CALC_PInc || op == CALC_IncP ? 1 : -1;
            Value moved_v;
            moved_v.pointer = true;
            moved_v.type = v.type;
            moved_v.pos = v.pos;
            // Each pass moves every known target by one: from index 0 in an entry of 4 elements
            // the set becomes 0 and 1, then 0 to 2, then 0 to 3, where moved() stops at the end
            // and the set no longer grows.
            for (const Target &t : v.targets.items())
                moved_v.targets.add({Loc{t.loc.entry, moved(t.loc, k, stride(v.type, v.pos))}, t.approx});
            store(dst, moved_v);
            // Old and new targets are both returned, so prefix and postfix forms need no
            // distinction.
            return merge(std::move(v), moved_v);
        }
        case CALC_AddEqu:
        case CALC_SubEqu: {
            Place dst = lvalue(left);
            // Evaluated before the destination is read, so that stores made inside the right side
            // are already seen.
            eval(right);
            Value v = rvalue(dst);
            if (!v.pointer) return Value{};
            Value moved_v = offset(v, right, op == CALC_SubEqu ? -1 : 1);
            store(dst, moved_v);
            return moved_v;
        }
        default:
            // Relies on the order of the CALC_ constants. These operators leave no pointer to
            // follow, but both sides can contain stores.
            if (op >= CALC_MulEqu && op <= CALC_XorEqu) {
                lvalue(left);
                eval(right);
                return Value{};
            }
            // Any operand may be absent; eval() returns an empty value for node 0.
            eval(cdfg_get_node(g_, node, DfgOpe_COND));
            eval(left);
            eval(right);
            return Value{};
        }
    }

    // *(p + i): the place the value of an operation points to.
    Place operation_place(int32_t node, const Value &v) {
        // This makes the first dereference, so the loop runs while more than 1 is left: `**(p +
        // i)` takes one step here and one in the loop.
        Place p = deref(v, 0, true);
        for (int32_t i = cdfg_get_int(g_, node, DfgOpe_POINNUM); i > 1; --i) p = subscript(p, 0, true);
        return p;
    }

    Value call(int32_t node) {
        // Arguments are evaluated before the kind of call is known, because their side effects
        // count in each case.
        std::vector<Value> args;
        for (int32_t a = cdfg_get_node(g_, node, DfgFuncCall_ARGLIST); a; a = cdfg_next(g_, a))
            if (cdfg_kind(g_, a) == DFG_PORT_INFO) args.push_back(eval(cdfg_get_node(g_, a, DfgPortInfo_SIGNAL)));
        Value result;
        if (cdfg_get_node(g_, node, DfgFuncCall_SPEC)) return result; // through a function pointer
        const char *name_text = cdfg_get_string(g_, node, DfgFuncCall_NAME);
        std::string name = name_text ? name_text : "";
        // Tested before the callee, so an allocation call yields its own block even if the design
        // defines a function of that name.
        auto heap = e_.by_call.find(node);
        int callee = d_.callee(file_, name);
        if (heap != e_.by_call.end()) {
            const Entry &block = e_.at(heap->second);
            result.pointer = true;
            result.targets.add({Loc{block.number, block.dims.empty() ? -1 : 0}, false});
            auto type = e_.heap_pointer.find(node);
            if (type != e_.heap_pointer.end()) {
                result.type = type->second;
                // Level 0 of the stored type is the pointer itself, so the block begins at level
                // 1.
                result.pos = 1;
            }
            // The result may still be the old block, so its targets are kept next to the new one.
            if (name == "realloc" && !args.empty() && args[0].pointer) result = merge(std::move(result), args[0]);
        } else if (callee >= 0) {
            const Function &f = d_.functions[size_t(callee)];
            // Recorded in the first pass only; the repeated passes would list the same calls
            // again.
            if (record_ && is_module_call(g_, node)) a_->module_calls.push_back({node, callee});
            // Arguments and parameters pair up by position; extra ones on either side are left
            // out.
            for (size_t i = 0; i < args.size() && i < f.params.size(); ++i) {
                auto param = e_.by_decl.find(f.params[i]);
                if (param == e_.by_decl.end()) continue;
                Place p;
                p.type = decl_type(f.params[i]);
                p.refs.push_back({Loc{param->second, -1}, false, false});
                // A store like any other: pointer targets are added to the parameter, and a struct
                // passed by value is copied member by member. All callers add to the same
                // parameter entry.
                store(p, args[i]);
            }
            Type rt = type_of_return(g_, f.node);
            if (rt && !rt->levels.empty()) {
                result.pointer = true;
                result.type = rt;
                result.pos = 1;
                for (const Target &t : a_->ret[size_t(callee)].items()) result.targets.add(t);
            }
        } else if (int32_t pointers = cdfg_get_int(g_, node, DfgFuncCall_FUNC_POINTERCNT); pointers > 0) {
            // A library function returning a pointer points into one of its arguments.
            auto t = std::make_shared<TypeDesc>();
            t->levels.assign(size_t(pointers), Level{true, 0});
            t->valtype = cdfg_get_int(g_, node, DfgFuncCall_FUNC_RETTYPE);
            result.pointer = true;
            result.type = t;
            result.pos = 1;
            // Which argument is meant is not known, so all pointer arguments count: the result of
            // `memcpy(d, s, n)` gets the targets of d and of s.
            for (const Value &a : args)
                if (a.pointer)
                    for (const Target &target : a.targets.items()) result.targets.add(target);
        }
        Place p;
        // This flag hides the method address(), hence the `this->` further down.
        bool address = false;
        if (value_access(result, cdfg_get_node(g_, node, DfgFuncCall_DIMNODE),
                         cdfg_get_int(g_, node, DfgFuncCall_POINCNT), cdfg_get_int(g_, node, DfgFuncCall_STRSONTYPE) != 0,
                         cdfg_get_node(g_, node, DfgFuncCall_STRSON), &p, &address))
            return address ? this->address(p) : rvalue(p);
        return result;
    }

    bool postfix_place(int32_t node, Place *p, bool *address) {
        Value v = eval(cdfg_get_node(g_, node, DfgPostfix_EXP));
        if (!value_access(v, cdfg_get_node(g_, node, DfgPostfix_DIMNODE), cdfg_get_int(g_, node, DfgPostfix_POINTERCNT),
                          cdfg_get_int(g_, node, DfgPostfix_STRFLG) != 0, cdfg_get_node(g_, node, DfgPostfix_STRSON), p,
                          address))
            return false;
        // An address operator around the whole postfix expression applies whatever the members
        // inside reported.
        if (cdfg_get_int(g_, node, DfgPostfix_ADRCNT) > 0) *address = true;
        return true;
    }

    Place lvalue(int32_t node) {
        int32_t kind = cdfg_kind(g_, node);
        bool address = false;
        if (kind == DFG_EDGE_PRESEDENCE) return lvalue(cdfg_next(g_, node));
        if (cdx_is_port_kind(kind)) return port_place(node, &address);
        // An operation denotes a place only when it is dereferenced, as in `*(p + 1) = q`.
        if (kind == DFG_OPERATION && cdfg_get_int(g_, node, DfgOpe_POINNUM) > 0)
            return operation_place(node, operation(node));
        if (kind == DFG_POSTFIX) {
            Place p;
            if (postfix_place(node, &p, &address)) return p;
        }
        // Not a place that can be followed: it is evaluated for its effects, and the empty place
        // turns the store into nothing.
        eval(node);
        return Place{};
    }

    Value eval(int32_t node) {
        if (node <= 0) return Value{};
        int32_t kind = cdfg_kind(g_, node);
        switch (kind) {
        case DFG_EDGE_PRESEDENCE: return eval(cdfg_next(g_, node));
        case DFG_EDGE_BLOCKING:
        case DFG_EDGE_NONBLOCKING: {
            // The right side follows the assignment node and the left side precedes it. The value
            // is returned so that `a = b = &x` reaches both.
            Value v = eval(cdfg_next(g_, node));
            store(lvalue(cdfg_prev(g_, node)), v);
            return v;
        }
        case DFG_SPEC: {
            Value v = eval(cdfg_next(g_, node));
            Type cast = type_of_cast(g_, node);
            // A pointer cast changes the type, and so the stride of later steps, but not the
            // targets. Any other cast returns the value as it is, so a pointer cast to an integer
            // and back keeps its targets.
            if (cast && !cast->levels.empty() && cast->levels[0].pointer) {
                v.pointer = true;
                v.type = cast;
                v.pos = 1;
            }
            return v;
        }
        case DFG_OPERATION: {
            Value v = operation(node);
            if (cdfg_get_int(g_, node, DfgOpe_POINNUM) > 0) return rvalue(operation_place(node, v));
            return v;
        }
        case DFG_FUNC_CALL: return call(node);
        case DFG_POSTFIX: {
            Place p;
            bool address = false;
            if (!postfix_place(node, &p, &address)) return Value{};
            return address ? this->address(p) : rvalue(p);
        }
        default:
            if (cdx_is_port_kind(kind)) {
                bool address = false;
                Place p = port_place(node, &address);
                return address ? this->address(p) : rvalue(p);
            }
            // Literals and other kinds of node point to nothing.
            return Value{};
        }
    }
};

} // namespace

void analyse(const Design &design, const Entries &entries, Analysis *analysis) {
    // Must be sized before the first pass, which indexes it by function without a check.
    analysis->ret.assign(design.functions.size(), TargetSet{});
    Evaluator evaluator(design, entries, analysis);
    // The loop ends because entries and their elements are finite in number, and each target can
    // be added once and become approximate once.
    bool changed = evaluator.pass(true);
    while (changed) changed = evaluator.pass(false);
}

} // namespace lumbra
