// The variable table: every definition of the design, each followed by its
// members (per element for a struct array), then one entry per allocation
// call for the heap blocks.
#include <cstring>

#include "cdfg_edit.h"
#include "lumbra.h"
#include "messages.h"

namespace lumbra {

namespace {

// Numbers every variable and heap block that the later analysis can point to. A first pass over
// the files adds the declared variables, each struct directly followed by its members; a second
// pass over the functions finds the allocation calls and adds a block for each. Numbers follow the
// order of adding, so a parent comes before its members and declared variables before heap blocks.
// by_decl and by_call lead from a graph node to its number and keep a node from being entered
// twice.
constexpr int kMaxMemberDepth = 64;

std::string text(CdfgGraph *g, int32_t node, int32_t attr) {
    const char *s = cdfg_get_string(g, node, attr);
    return s ? s : "";
}

// Levels run from the outermost inwards, and array levels are passed over: for "int *a[3]" the
// count is 1 from position 0 and 0 from position 2.
int32_t pointer_levels(const TypeDesc &t, size_t from) {
    int32_t n = 0;
    for (size_t i = from; i < t.levels.size(); ++i) n += t.levels[i].pointer ? 1 : 0;
    return n;
}

// Goes by the called name alone, so a wrapper around malloc is not an allocation itself. An
// unnamed call gives false.
bool is_allocation(const char *name) {
    return name && (std::strcmp(name, "malloc") == 0 || std::strcmp(name, "calloc") == 0 ||
                    std::strcmp(name, "realloc") == 0);
}

// The arguments of a call, in order.
std::vector<int32_t> call_arguments(CdfgGraph *g, int32_t call) {
    // An argument without a signal still takes its place as 0, so args[1] stays the second
    // argument.
    std::vector<int32_t> args;
    for (int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
        if (cdfg_kind(g, a) == DFG_PORT_INFO) args.push_back(cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
    return args;
}

// Every allocation call under an expression, in evaluation order.
void allocation_calls(CdfgGraph *g, int32_t node, std::vector<int32_t> *out, int depth = 0) {
    // The depth limit protects the stack; whatever lies deeper is not searched.
    if (node <= 0 || depth > 10000) return;
    ++depth;
    switch (cdfg_kind(g, node)) {
    case DFG_EDGE_BLOCKING:
    case DFG_EDGE_NONBLOCKING:
        allocation_calls(g, cdfg_prev(g, node), out, depth);
        allocation_calls(g, cdfg_next(g, node), out, depth);
        break;
    // The previous link of these nodes leads back up, which is how heap_element climbs, so only
    // the next link is followed.
    case DFG_EDGE_PRESEDENCE:
    case DFG_SPEC: allocation_calls(g, cdfg_next(g, node), out, depth); break;
    case DFG_OPERATION:
        allocation_calls(g, cdfg_get_node(g, node, DfgOpe_COND), out, depth);
        allocation_calls(g, cdfg_get_node(g, node, DfgOpe_LEFT), out, depth);
        allocation_calls(g, cdfg_get_node(g, node, DfgOpe_RIGHT), out, depth);
        break;
    case DFG_FUNC_CALL:
        // Arguments come before the call itself: "realloc(malloc(4), 8)" lists the malloc first.
        for (int32_t arg : call_arguments(g, node)) allocation_calls(g, arg, out, depth);
        if (is_allocation(cdfg_get_string(g, node, DfgFuncCall_NAME)) && !cdfg_get_node(g, node, DfgFuncCall_SPEC))
            out->push_back(node);
        break;
    case DFG_POSTFIX: allocation_calls(g, cdfg_get_node(g, node, DfgPostfix_EXP), out, depth); break;
    case CFG_MEMBER_LIST:
        for (int32_t m = cdfg_get_node(g, node, CfgMemberList_MEMBER); m; m = cdfg_next(g, m))
            allocation_calls(g, m, out, depth);
        break;
    case CFG_MEMBER: allocation_calls(g, cdfg_get_node(g, node, CfgMember_SIGNAL), out, depth); break;
    default:
        // A port may be a chain from a struct down to the member used; the index expressions of
        // each link can hold calls of their own.
        if (cdx_is_input_port_kind(cdfg_kind(g, node)) || cdx_is_output_port_kind(cdfg_kind(g, node)))
            for (int32_t p = node; p; p = cdfg_get_node(g, p, DfgPort_STRSON))
                for (int32_t d = cdfg_get_node(g, p, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                    allocation_calls(g, cdfg_get_node(g, d, DfgDim_NODE), out, depth);
        break;
    }
}

// The type of the block an allocation call makes: the object the receiving
// pointer points to, or else the type the result is cast to.
bool heap_element(CdfgGraph *g, const CdxGlobalMap *globals, int32_t call, Type *type, size_t *pos) {
    int32_t n = call, cast = 0;
    // Climbs from the call through casts and precedence nodes; the first node of another kind
    // decides and ends the loop. The receiver wins over the cast: with "int *p", "p = (char
    // *)malloc(8)" makes a block of int. The cast nearest to the call is kept for when no receiver
    // is found.
    for (int32_t p = cdfg_prev(g, n); p; n = p, p = cdfg_prev(g, n)) {
        int32_t kind = cdfg_kind(g, p);
        if (kind == DFG_SPEC && !cast) cast = p;
        if (kind == DFG_SPEC || kind == DFG_EDGE_PRESEDENCE) continue;
        // The test on CfgDecl_INIT makes sure that the climb came out of the initialiser. Level 0
        // is then the variable's own pointer and position 1 what it points to.
        if (kind == CFG_DECLARE && cdfg_get_node(g, p, CfgDecl_INIT) == n) {
            Type t = type_of_declaration(g, cdx_global_map_definition(globals, p));
            if (t && !t->levels.empty() && t->levels[0].pointer) {
                *type = t;
                *pos = 1;
                return true;
            }
        } else if (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING) {
            int32_t target = cdfg_prev(g, p);
            // For "s.p = malloc(8)" the type that counts is that of the last member, p.
            int32_t inner = target;
            while (int32_t son = cdfg_get_node(g, inner, DfgPort_STRSON)) inner = son;
            Type t = type_of_declaration(g, cdx_global_map_definition(globals, cdfg_get_node(g, inner, DfgPort_DECL)));
            // Each dereference or index uses up one level. With "int *a[3]", "a[i] = malloc(8)"
            // gives at = 1, which is the pointer level, so the block's type starts at position 2:
            // int.
            size_t at = size_t(cdfg_get_int(g, inner, DfgPort_POINTERCNT));
            for (int32_t d = cdfg_get_node(g, inner, DfgPort_DIMNODE); d; d = cdfg_next(g, d)) ++at;
            if (t && at < t->levels.size() && t->levels[at].pointer && !cdfg_get_int(g, inner, DfgPort_ADDRFLG)) {
                *type = t;
                *pos = at + 1;
                return true;
            }
        }
        break;
    }
    // Reached for a call used as an argument, a return value or the like. On false, type and pos
    // are left as they were.
    Type t = type_of_cast(g, cast);
    if (!t || t->levels.empty() || !t->levels[0].pointer) return false;
    *type = t;
    *pos = 1;
    return true;
}

struct Builder {
    const Design &design;
    Entries *out;
    CdfgGraph *g;

    // Numbers start at 1 and equal the place in the list plus one. Adding may move the entries, so
    // callers keep numbers and look an entry up again afterwards.
    int32_t add(Entry e) {
        e.number = int32_t(out->list.size()) + 1;
        out->list.push_back(std::move(e));
        return out->list.back().number;
    }

    std::string where(const Entry &e) const {
        return e.function >= 0 ? design.functions[size_t(e.function)].name : design.files[size_t(e.file)].name;
    }

    // Dimensions as written; a size that is not known gives none.
    void set_dims(Entry *e, const std::vector<int32_t> &dims) {
        // 64 bits hold the product of two 32-bit sizes, so it can be tested before it is narrowed.
        // {3, 4} gives 12; {100000, 100000} exceeds INT32_MAX and leaves the entry without
        // dimensions, with a warning. The name, file and function must be set beforehand, as the
        // warning uses them.
        int64_t count = 1;
        for (int32_t d : dims) {
            if (d <= 0 || (count *= d) > INT32_MAX) {
                out->warnings.push_back(msg::format(msg::kUnknownSize, e->name.c_str(), where(*e).c_str()));
                return;
            }
        }
        e->dims = dims;
        e->count = int32_t(count);
    }

    // pos is where the object's own type starts within the levels, so depth counts only the
    // pointers still to be followed from there.
    void set_shape(Entry *e, const TypeDesc &t, size_t pos) {
        e->valtype = t.valtype;
        e->depth = pointer_levels(t, pos);
        e->struct_def = t.struct_def ? t.struct_def : t.struct_copy;
    }

    // The member entries of a struct entry: one set per element.
    void add_members(int32_t number, int32_t struct_node, int depth) {
        // The depth limit stops the recursion should struct nodes lead back to themselves.
        if (!struct_node || depth > kMaxMemberDepth) return;
        // A copy, because add() below may move the list while the parent is still being read.
        Entry parent = out->at(number);
        bool per_element = !parent.dims.empty();
        out->at(number).members.resize(size_t(parent.count));
        // For "struct { int a, b; } v[2]" numbered 1, the members are v.a 2, v.b 3, then v.a 4,
        // v.b 5. Names repeat; index tells the elements apart and is -1 when the parent is no
        // array.
        for (int32_t element = 0; element < parent.count; ++element) {
            for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
                Type t = type_of_declaration(g, m);
                std::string name = text(g, m, CfgDecl_NAME);
                if (!t || name.empty()) continue;
                Entry e;
                e.file = parent.file;
                e.function = parent.function;
                e.name = parent.name + "." + name;
                e.decl = m;
                e.storage = parent.storage;
                e.parent = number;
                e.index = per_element ? element : -1;
                e.pointer = cdfg_get_int(g, m, CfgDecl_POINTERCNT) > 0;
                // With CfgDecl_SPEC set the dimensions belong to what the member points to, not to
                // the member.
                if (!cdfg_get_node(g, m, CfgDecl_SPEC)) set_dims(&e, dimension_sizes(m));
                set_shape(&e, *t, 0);
                int32_t member = add(std::move(e));
                out->at(number).members[size_t(element)][name] = member;
                // Pointers to structs are not entered, so a list node holding a pointer to its own
                // type ends here.
                if (t->valtype == DECL_VALTYPE_STRUCT && !out->at(member).pointer)
                    add_members(member, cdfg_get_node(g, m, CfgDecl_STRUCTNODE), depth + 1);
            }
        }
    }

    std::vector<int32_t> dimension_sizes(int32_t decl) {
        std::vector<int32_t> dims;
        for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIMNODE); d; d = cdfg_next(g, d))
            if (cdfg_kind(g, d) == DFG_DIMENSION) dims.push_back(cdfg_get_int(g, d, DfgDim_CNT));
        return dims;
    }

    void declared(int32_t decl, int file, int function, Storage storage, bool parameter) {
        std::string name = text(g, decl, CfgDecl_NAME);
        Type t = type_of_declaration(g, decl);
        if (name.empty() || !t || out->by_decl.count(decl)) return;
        // The void of "f(void)" is no variable; "void *p" has a level and is kept.
        if (parameter && t->levels.empty() && t->valtype == DECL_VALTYPE_VOID) return;
        Entry e;
        e.file = file;
        e.function = function;
        e.name = name;
        e.decl = decl;
        e.storage = storage;
        bool has_dims = cdfg_get_int(g, decl, CfgDecl_DIMCNT) > 0;
        e.pointer = cdfg_get_int(g, decl, CfgDecl_POINTERCNT) > 0 || (parameter && has_dims);
        // A parameter array is a pointer, and so is a pointer to an array.
        bool pointer_to_array = cdfg_get_node(g, decl, CfgDecl_SPEC) && cdfg_get_int(g, decl, CfgDecl_KIND) != DECL_FUNCTION;
        // "int (*p)[4]" is one pointer, so the 4 must not become its element count.
        if (has_dims && !parameter && !pointer_to_array) set_dims(&e, dimension_sizes(decl));
        set_shape(&e, *t, 0);
        int32_t number = add(std::move(e));
        out->by_decl[decl] = number;
        if (t->valtype == DECL_VALTYPE_STRUCT && !out->at(number).pointer)
            add_members(number, cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), 0);
    }

    void local(int32_t decl, int file, int function) {
        int32_t storage = cdfg_get_int(g, decl, CfgDecl_CLASS);
        // The variable is entered where it is defined.
        if (storage == CDFG_CLASS_EXTERN) return;
        declared(decl, file, function, storage == CDFG_CLASS_STATIC ? kStatic : kAuto, false);
    }

    void heap(int32_t call, int function) {
        const Function &f = design.functions[size_t(function)];
        Entry e;
        e.file = f.file;
        e.function = function;
        // The node number keeps the name unique: call node 57 becomes m$57.
        e.name = std::string("m$") + std::to_string(call);
        e.decl = call;
        e.storage = kDynamic;
        Type type;
        size_t pos = 0;
        int32_t struct_node = 0;
        // Without a known type the block still gets its entry, but no dimensions, members or
        // pointer type.
        if (heap_element(g, design.globals, call, &type, &pos)) {
            e.pointer = pos < type->levels.size() && type->levels[pos].pointer;
            set_shape(&e, *type, pos);
            // Members are made only when the block holds the structs themselves, that is, when no
            // level is left after pos.
            if (pos >= type->levels.size() && type->valtype == DECL_VALTYPE_STRUCT)
                struct_node = type->struct_def ? type->struct_def : type->struct_copy;
            std::vector<int32_t> args = call_arguments(g, call);
            const char *name = cdfg_get_string(g, call, DfgFuncCall_NAME);
            int64_t count = 0, bytes = 0, element = size_at(g, *type, pos);
            if (std::strcmp(name, "calloc") == 0) {
                // calloc's first argument is taken as the element count without looking at the
                // second. If it is not constant, count goes back to 0, meaning unknown.
                if (!args.empty() && !constant_value(g, args[0], &count)) count = 0;
            } else {
                // realloc has the old pointer first, so its size is the second argument.
                size_t size_arg = std::strcmp(name, "realloc") == 0 ? 1 : 0;
                // malloc(40) with 4-byte elements gives 10; malloc(42) leaves a remainder and the
                // count stays unknown. The test for element > 0 also guards the division.
                if (size_arg < args.size() && element > 0 && constant_value(g, args[size_arg], &bytes) &&
                    bytes % element == 0)
                    count = bytes / element;
            }
            // Even a single object gets dimensions, {1}: an empty list marks a block of unknown
            // size, which the parameter check passes over.
            if (count > 0 && count <= INT32_MAX) {
                e.dims = {int32_t(count)};
                e.count = int32_t(count);
            }
            out->heap_pointer[call] = pointer_to(type, pos);
        }
        int32_t number = add(std::move(e));
        out->by_call[call] = number;
        // Comes last, since the members need the block's number and its final count.
        add_members(number, struct_node, 0);
    }
};

} // namespace

void build_entries(const Design &design, Entries *entries) {
    CdfgGraph *g = design.g;
    Builder b{design, entries, g};
    for (size_t file = 0; file < design.files.size(); ++file) {
        const SourceFile &sf = design.files[file];
        for (int32_t decl : sf.globals) {
            int32_t storage = cdfg_get_int(g, decl, CfgDecl_CLASS);
            if (storage == CDFG_CLASS_EXTERN) continue;
            b.declared(decl, int(file), -1, storage == CDFG_CLASS_STATIC ? kStatic : kGlobal, false);
        }
        for (int index : sf.functions) {
            const Function &f = design.functions[size_t(index)];
            for (int32_t decl : f.params) b.declared(decl, int(file), index, kAuto, true);
            // A declaration met both here and among the items is entered once, as declared() looks
            // in by_decl first.
            for (int32_t decl : f.locals) b.local(decl, int(file), index);
            for (const Item &item : f.items)
                if (item.kind == Item::kDeclaration) b.local(item.node, int(file), index);
        }
    }
    for (size_t index = 0; index < design.functions.size(); ++index) {
        const Function &f = design.functions[index];
        std::vector<int32_t> calls;
        // Initialisers of locals are searched before the items, which follow in statement order;
        // this fixes the numbering of the blocks.
        for (int32_t decl : f.locals) allocation_calls(g, cdfg_get_node(g, decl, CfgDecl_INIT), &calls);
        for (const Item &item : f.items)
            allocation_calls(g, item.kind == Item::kDeclaration ? cdfg_get_node(g, item.node, CfgDecl_INIT) : item.node,
                             &calls);
        // The same call can be collected twice, through a local and through its declaration item;
        // only the first makes a block.
        for (int32_t call : calls)
            if (!entries->by_call.count(call)) b.heap(call, int(index));
    }
}

} // namespace lumbra
