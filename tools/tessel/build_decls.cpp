// Types, declarations and top-level definitions as graph nodes.
//
// A declaration spells its type as a base type (value type and sign), a total
// pointer depth, array dimensions and links: to the struct definition
// (CfgDecl_STRUCTORGNODE, with a private deep copy in CfgDecl_STRUCTNODE) and to
// the typedef it was named by (CfgDecl_TYPEDEFLINK). Enum types are int.
#include "graph_builder.h"

namespace tsl {

namespace {

int qualifiers(const Type *t) { return (t->is_const ? 1 : 0) | (t->is_volatile ? 2 : 0); }

// A typedef the graph can hold as a CFG_TYPEDEF: pointers to a scalar, a
// struct or an enum. Array and function typedefs are resolved at every use.
bool carried(const Type *t) {
    for (; t; t = t->inner) {
        switch (t->kind) {
        case Type::Typedef:
        case Type::Pointer: continue;
        case Type::BuiltinT: return t->builtin != Builtin::Unsupported;
        case Type::Record:
        case Type::Enum: return true;
        default: return false;
        }
    }
    return false;
}

int pointer_count(const Type *t) {
    int n = 0;
    for (; t; t = t->inner) {
        if (t->kind == Type::Pointer) ++n;
        else if (t->kind != Type::Typedef) break;
    }
    return n;
}

void base_type(const Type *t, TypeShape &s) {
    switch (t->kind) {
    case Type::BuiltinT:
        switch (t->builtin) {
        case Builtin::Void: s.valtype = 1; s.sign = 0; break;
        case Builtin::Bool: s.valtype = 7; s.sign = 1; break;
        case Builtin::Char:
        case Builtin::SChar: s.valtype = 2; s.sign = 1; break;
        case Builtin::UChar: s.valtype = 2; s.sign = 2; break;
        case Builtin::Short: s.valtype = 3; s.sign = 1; break;
        case Builtin::UShort: s.valtype = 3; s.sign = 2; break;
        case Builtin::Int: s.valtype = 4; s.sign = 1; break;
        case Builtin::UInt: s.valtype = 4; s.sign = 2; break;
        case Builtin::Long: s.valtype = 5; s.sign = 1; break;
        case Builtin::ULong: s.valtype = 5; s.sign = 2; break;
        case Builtin::LongLong: s.valtype = 6; s.sign = 1; break;
        case Builtin::ULongLong: s.valtype = 6; s.sign = 2; break;
        case Builtin::Float: s.valtype = 8; s.sign = 1; break;
        case Builtin::Double: s.valtype = 9; s.sign = 1; break;
        case Builtin::LongDouble: s.valtype = 11; s.sign = 1; break;
        case Builtin::Unsupported: s.problem = "the type " + t->other_name; break;
        }
        break;
    case Type::Record:
        s.valtype = 10;
        s.sign = 0;
        s.record = t->record;
        break;
    case Type::Enum:
        s.valtype = 4;
        s.sign = 1;
        break;
    default: s.problem = "the type " + t->other_name; break;
    }
}

} // namespace

// Walks a type from the outside in: pointers, then array dimensions, then the
// pointers of the element, then the base. A pointer to an array keeps the
// element's pointers apart (CfgDecl_SPEC); a pointer to a function is a
// function-pointer declaration whose own type is the return type.
TypeShape shape_of(const Type *t) {
    TypeShape s;
    int outer = 0, inner = 0, phase = 0, pending = 0;
    while (t) {
        switch (t->kind) {
        case Type::Typedef:
            if (!s.tdef && carried(t->inner)) {
                s.tdef = t->tdef;
                s.tdef_pointers = pointer_count(t->inner);
            }
            pending |= qualifiers(t);
            t = t->inner;
            continue;
        case Type::Pointer: {
            // A qualifier of the pointer itself cannot be written in front of
            // the type without changing its meaning: it is left out.
            pending = 0;
            if (phase == 0) ++outer;
            else {
                phase = 2;
                ++inner;
            }
            const Type *p = t->inner;
            while (p && p->kind == Type::Typedef) p = p->inner;
            if (p && p->kind == Type::Function) {
                s.function = p;
                t = nullptr;
            } else {
                t = t->inner;
            }
            continue;
        }
        case Type::Array: {
            if (phase == 2) {
                s.problem = "an array of pointers to arrays";
                return s;
            }
            phase = 1;
            Dim d;
            d.known = t->size_known;
            d.size = t->size;
            d.expr = t->size_expr;
            s.dims.push_back(d);
            pending |= qualifiers(t);
            t = t->inner;
            continue;
        }
        case Type::Function:
            s.function = t;
            t = nullptr;
            continue;
        default:
            base_type(t, s);
            pending |= qualifiers(t);
            t = nullptr;
            continue;
        }
    }
    s.quality = (pending & 2) ? 2 : (pending & 1) ? 1 : 0;
    if (s.function) {
        if (!s.dims.empty() && outer > 0) s.problem = "a pointer to an array of function pointers";
        s.pointers = s.dims.empty() ? outer : inner;
        TypeShape r = shape_of(s.function->ret);
        if (!r.problem.empty()) s.problem = r.problem;
        else if (!r.dims.empty() || r.function) s.problem = "a function pointer returning this type";
        s.valtype = r.valtype;
        s.sign = r.sign;
        s.record = r.record;
        s.tdef = r.tdef;
        s.tdef_pointers = r.tdef_pointers;
        s.quality = r.quality;
        s.spec = r.pointers > 0;
        s.spec_pointers = r.pointers;
        return s;
    }
    if (s.dims.empty()) {
        s.pointers = outer;
    } else if (outer == 0) {
        s.pointers = inner;
    } else {
        s.spec = true;
        s.spec_pointers = inner;
        s.pointers = outer;
    }
    return s;
}

TypeShape FileBuilder::checked_shape(const Type *type, const Pos &pos) {
    TypeShape s = shape_of(type);
    if (!s.problem.empty() && reported_types_.insert(type).second) diag_.unsupported(pos, s.problem);
    return s;
}

// The CFG_STRUCT of a struct or union, made once per file: members with their
// directives, struct-typed members with their own copies. Outside structs
// (the restored headers' FILE, struct tm, ...) are made too but hang in no
// chain; they are reached through the links of the declarations using them.
int32_t FileBuilder::struct_node(RecordDecl *record) {
    auto it = struct_nodes_.find(record);
    if (it != struct_nodes_.end()) return it->second;
    int32_t n = make(CFG_STRUCT, record->pos);
    struct_nodes_[record] = n;
    if (!record->tag.empty()) {
        set_str(n, CfgStruct_TAGNAME, record->tag);
    } else if (!record->outside) {
        // The C writer cannot write an untagged struct: it gets a tag of its own.
        if (record->gen_tag.empty()) record->gen_tag = design_.generated_tag(record->pos);
        set_str(n, CfgStruct_TAGNAME, record->gen_tag);
    }
    if (!record->complete) return n;
    std::vector<int32_t> members;
    for (FieldDecl *f : record->fields) members.push_back(field_node(f));
    own(n, CfgStruct_MEMBER, chain(members));
    if (record->is_union) set_int(n, CfgStruct_UNION, 1);
    return n;
}

int32_t FileBuilder::struct_copy(RecordDecl *record, int32_t owner) {
    if (!record || !record->complete) return 0;
    return copy_tree(struct_node(record), owner);
}

int32_t FileBuilder::field_node(FieldDecl *f) {
    int32_t n = declaration(f->name, f->type, 257, Storage::None, f->pos, f, true);
    if (f->bit_field)
        own(n, CfgDecl_BITEXP, wrap(constant(std::to_string(f->bit_width), f->bit_width, 3, f->pos), f->pos));
    return n;
}

int32_t FileBuilder::enum_node(EnumDecl *e) {
    auto it = enum_nodes_.find(e);
    if (it != enum_nodes_.end()) return it->second;
    int32_t n = e->outside ? make(CFG_ENUM, e->pos) : make_definition(CFG_ENUM, e->pos);
    enum_nodes_[e] = n;
    std::vector<int32_t> params;
    for (Enumerator *en : e->enumerators) {
        int32_t d = make(CFG_DECLARE, en->pos);
        set_int(d, CfgDecl_KIND, 1);
        set_int(d, CfgDecl_STATE, 0);
        set_str(d, CfgDecl_NAME, en->name);
        set_int(d, CfgDecl_VALTYPE, 0);
        enumerator_nodes_[en] = d;
        if (en->init) own(d, CfgDecl_INIT, value(en->init, Slot::Init));
        params.push_back(d);
    }
    own(n, CfgEnum_PARAMETER, chain(params));
    if (!e->tag.empty()) set_str(n, CfgEnum_TAG, e->tag);
    return n;
}

int32_t FileBuilder::typedef_node(TypedefDecl *t) {
    if (!t || merged_typedefs_.count(t)) return 0;
    auto it = typedef_nodes_.find(t);
    if (it != typedef_nodes_.end()) return it->second;
    if (!carried(t->underlying)) {
        typedef_nodes_[t] = 0;
        return 0;
    }
    TypeShape s = shape_of(t->underlying);
    int32_t n = make(CFG_TYPEDEF, t->pos);
    typedef_nodes_[t] = n;
    set_str(n, CfgTDef_NAME, t->name);
    set_int(n, CfgTDef_SIGNED, s.sign);
    if (s.pointers > 0) set_int(n, CfgTDef_POINTERCNT, s.pointers);
    set_int(n, CfgTDef_VALTYPE, s.valtype);
    if (s.record) cdfg_set_node(g_, n, CfgTDef_STRUCTNODE, struct_node(s.record));
    return n;
}

// Each dimension keeps its size; the size expression stays as written only
// when the pre-elaborator can fold it, otherwise it is the size itself.
int32_t FileBuilder::dimensions(const std::vector<Dim> &dims, const Pos &pos) {
    std::vector<int32_t> nodes;
    for (const Dim &d : dims) {
        int32_t n = make(DFG_DIMENSION, d.expr ? d.expr->pos : pos);
        set_int(n, DfgDim_CNT, d.known ? static_cast<int32_t>(d.size) : 0);
        if (d.expr) own(n, DfgDim_NODE, value(d.expr, Slot::Dim));
        else if (d.known) own(n, DfgDim_NODE, wrap(constant(std::to_string(d.size), static_cast<int64_t>(d.size), 3, pos), pos));
        nodes.push_back(n);
    }
    return chain(nodes);
}

void FileBuilder::type_attributes(int32_t decl, const TypeShape &s, const Pos &pos) {
    set_int(decl, CfgDecl_SIGNED, s.sign);
    int pointers = s.pointers;
    // The C writer spells va_list by its typedef name and then adds the
    // declaration's pointers: those of the typedef must not be counted twice.
    if (s.tdef && s.tdef->name == "va_list" && !s.function) pointers -= s.tdef_pointers;
    if (pointers > 0) set_int(decl, CfgDecl_POINTERCNT, pointers);
    if (!s.dims.empty()) {
        set_int(decl, CfgDecl_DIMCNT, static_cast<int32_t>(s.dims.size()));
        own(decl, CfgDecl_DIMNODE, dimensions(s.dims, pos));
    }
    if (s.quality) set_int(decl, CfgDecl_QUALITI, s.quality);
}

int32_t FileBuilder::declaration(const std::string &name, const Type *type, int kind, Storage storage,
                                 const Pos &pos, const void *directive_owner, bool member) {
    TypeShape s = checked_shape(type, pos);
    int32_t n = make(CFG_DECLARE, pos);
    set_int(n, CfgDecl_KIND, s.function ? 128 : kind);
    set_int(n, CfgDecl_STATE, 0);
    if (!name.empty()) set_str(n, CfgDecl_NAME, name);
    type_attributes(n, s, pos);
    switch (storage) {
    case Storage::Auto: set_int(n, CfgDecl_CLASS, 1); break;
    case Storage::Register: set_int(n, CfgDecl_CLASS, 2); break;
    case Storage::Extern: set_int(n, CfgDecl_CLASS, 3); break;
    case Storage::Static: set_int(n, CfgDecl_CLASS, 4); break;
    case Storage::None: break;
    }
    set_int(n, CfgDecl_VALTYPE, s.valtype);
    if (s.valtype == 10 && s.record) {
        // Every struct-typed declaration owns a copy of the members; those of
        // outside headers only link to the definition, and so do members that
        // point to a struct (which bounds self-referential types).
        bool pointer_member = member && s.pointers > 0;
        if (!s.record->outside && !pointer_member) own(n, CfgDecl_STRUCTNODE, struct_copy(s.record, n));
        cdfg_set_node(g_, n, CfgDecl_STRUCTORGNODE, struct_node(s.record));
    }
    if (directive_owner) directives(n, CfgDecl_DIRECTIVE, DirectiveMap::find(dirs_.decls, directive_owner));
    if (s.spec) {
        int32_t spec = make(DFG_SPEC, pos);
        set_int(spec, DfgSpec_POINTERCNT, s.spec_pointers);
        own(n, CfgDecl_SPEC, spec);
    }
    if (s.function && s.function->has_proto) {
        std::vector<int32_t> params;
        for (const Type *p : s.function->params) params.push_back(declaration("", p, 256, Storage::None, pos, nullptr));
        if (params.empty()) {
            int32_t v = make(CFG_DECLARE, pos);
            set_int(v, CfgDecl_KIND, 256);
            set_int(v, CfgDecl_STATE, 0);
            set_int(v, CfgDecl_SIGNED, 0);
            set_int(v, CfgDecl_VALTYPE, 1);
            params.push_back(v);
        }
        own(n, CfgDecl_ARGLIST, chain(params));
    }
    if (int32_t td = typedef_node(s.tdef)) cdfg_set_node(g_, n, CfgDecl_TYPEDEFLINK, td);
    return n;
}

// The declaration node of a variable or parameter, made once; references
// before its declaration (a global defined further down) find it here.
int32_t FileBuilder::var_node(VarDecl *v) {
    auto it = var_nodes_.find(v);
    if (it != var_nodes_.end()) return it->second;
    int32_t n = declaration(v->emit_name, v->type, v->is_param ? 256 : 257, v->storage, v->pos,
                            v->outside ? nullptr : v);
    var_nodes_[v] = n;
    if (v->init && !v->outside) own(n, CfgDecl_INIT, initializer(v->init));
    return n;
}

int32_t FileBuilder::initializer(const Init *init) {
    if (init->kind == Init::ExprInit) return value(init->expr, Slot::Init);
    int32_t list = make(CFG_MEMBER_LIST, init->pos);
    std::vector<int32_t> items;
    for (const Init *elem : init->elems) {
        if (elem->kind == Init::ListInit) {
            items.push_back(initializer(elem));
        } else {
            int32_t m = make(CFG_MEMBER, elem->pos);
            own(m, CfgMember_SIGNAL, value(elem->expr, Slot::Init));
            items.push_back(m);
        }
    }
    own(list, CfgMemberList_MEMBER, chain(items));
    return list;
}

void FileBuilder::return_attributes(int32_t fn, const Type *ret, const Pos &pos) {
    TypeShape s = checked_shape(ret, pos);
    if (s.problem.empty() && (!s.dims.empty() || s.function)) {
        diag_.unsupported(pos, "a function returning this type");
        return;
    }
    set_int(fn, CfgFunc_SIGNED, s.sign);
    set_int(fn, CfgFunc_RETTYPE, s.valtype);
    if (s.valtype == 10 && s.record) own(fn, CfgFunc_RETDECL, struct_copy(s.record, fn));
    if (s.pointers > 0) set_int(fn, CfgFunc_POINTERCNT, s.pointers);
    if (int32_t td = typedef_node(s.tdef)) cdfg_set_node(g_, fn, CfgFunc_TYPEDEFLINK, td);
}

int32_t FileBuilder::parameters(FunctionDecl *f) {
    std::vector<int32_t> params;
    if (f->void_params) {
        // f(void): one unnamed parameter of type void.
        int32_t v = make(CFG_DECLARE, f->pos);
        set_int(v, CfgDecl_KIND, 256);
        set_int(v, CfgDecl_STATE, 0);
        set_int(v, CfgDecl_SIGNED, 0);
        set_int(v, CfgDecl_VALTYPE, 1);
        params.push_back(v);
    }
    for (VarDecl *p : f->params) params.push_back(var_node(p));
    return chain(params);
}

int32_t FileBuilder::function_node(FunctionDecl *f, int kind) {
    int32_t n = kind == CFG_FUNCTION ? make_definition(kind, f->pos) : make(kind, f->pos);
    set_str(n, CfgFunc_NAME, f->name);
    if (f->storage == Storage::Static) set_int(n, CfgFunc_CLASS, 4);
    else if (f->storage == Storage::Extern) set_int(n, CfgFunc_CLASS, 3);
    if (f->type && f->type->kind == Type::Function) return_attributes(n, f->type->ret, f->pos);
    if (f->is_inline) set_int(n, CfgFunc_QUALITI, 3);
    own(n, CfgFunc_ARGLIST, parameters(f));
    return n;
}

// A function used as a value (fp = add): the reference points at a
// declaration shaped like a function pointer, which hangs in no chain.
int32_t FileBuilder::designator_decl(FunctionDecl *f) {
    auto it = designator_decls_.find(f);
    if (it != designator_decls_.end()) return it->second;
    TypeShape r = shape_of(f->type && f->type->kind == Type::Function ? f->type->ret : nullptr);
    int32_t n = make(CFG_DECLARE, f->pos);
    designator_decls_[f] = n;
    set_int(n, CfgDecl_KIND, 128);
    set_int(n, CfgDecl_STATE, 0);
    set_str(n, CfgDecl_NAME, f->name);
    set_int(n, CfgDecl_SIGNED, r.sign);
    set_int(n, CfgDecl_POINTERCNT, 1);
    set_int(n, CfgDecl_VALTYPE, r.valtype);
    if (r.valtype == 10 && r.record) cdfg_set_node(g_, n, CfgDecl_STRUCTORGNODE, struct_node(r.record));
    if (r.pointers > 0) {
        int32_t spec = make(DFG_SPEC, f->pos);
        set_int(spec, DfgSpec_POINTERCNT, r.pointers);
        own(n, CfgDecl_SPEC, spec);
    }
    return n;
}

// Nested definitions come out before the definition that holds them, inner
// ones first, so that each stands on its own.
void FileBuilder::record_definition(RecordDecl *record, std::vector<int32_t> &out) {
    for (const RecordDecl::Nested &nested : record->nested) {
        if (nested.record && nested.record->complete) record_definition(nested.record, out);
        if (nested.enum_decl) out.push_back(enum_definition(nested.enum_decl, ""));
    }
    int32_t def = make_definition(CFG_STRUCT_DEF, record->pos);
    own(def, CfgStructDef_STRUCT, struct_node(record));
    out.push_back(def);
}

int32_t FileBuilder::enum_definition(EnumDecl *e, const std::string &typedef_name) {
    int32_t n = enum_node(e);
    if (!typedef_name.empty()) {
        set_str(n, CfgEnum_NAME, typedef_name);
        set_int(n, CfgEnum_TYPEDEF, 1);
    }
    return n;
}

int32_t FileBuilder::typedef_definition(const std::vector<TypedefDecl *> &tdefs, const Pos &pos) {
    std::vector<int32_t> nodes;
    for (TypedefDecl *t : tdefs)
        if (int32_t n = typedef_node(t)) nodes.push_back(n);
    if (nodes.empty()) return 0;
    int32_t def = make_definition(CFG_TYPEDEF_DEF, pos);
    own(def, CfgTypedefDef_TDEF, chain(nodes));
    return def;
}

namespace {

bool names_enum(const Type *t, const EnumDecl *e) {
    return t && t->kind == Type::Enum && t->enum_decl == e;
}

} // namespace

// One declaration statement: tag definitions written in its specifiers, then
// one CFG_DECLARE_DEF for its variables and prototypes (or one
// CFG_TYPEDEF_DEF for its typedefs).
void FileBuilder::decl_group(const DeclGroup &group, std::vector<int32_t> &out) {
    std::vector<int32_t> decls;
    std::vector<TypedefDecl *> tdefs;
    auto flush = [&]() {
        if (!decls.empty()) {
            int32_t def = make_definition(CFG_DECLARE_DEF, group.pos);
            own(def, CfgDeclDef_DECL, chain(decls));
            out.push_back(def);
            decls.clear();
        }
        if (!tdefs.empty()) {
            if (int32_t def = typedef_definition(tdefs, group.pos)) out.push_back(def);
            tdefs.clear();
        }
    };
    for (size_t i = 0; i < group.items.size(); ++i) {
        const DeclItem &item = group.items[i];
        switch (item.kind) {
        case DeclItem::Var:
            if (!tdefs.empty()) flush();
            decls.push_back(var_node(item.var));
            break;
        case DeclItem::Proto:
            if (!tdefs.empty()) flush();
            decls.push_back(function_node(item.func, CFG_PROTO_FUNC));
            break;
        case DeclItem::TypedefDef:
            if (!decls.empty()) flush();
            if (!merged_typedefs_.count(item.tdef)) tdefs.push_back(item.tdef);
            break;
        case DeclItem::RecordDef:
            flush();
            record_definition(item.record, out);
            break;
        case DeclItem::EnumDef: {
            flush();
            // typedef enum {...} name; is one CFG_ENUM carrying the name.
            std::string name;
            for (size_t j = i + 1; j < group.items.size(); ++j) {
                const DeclItem &next = group.items[j];
                if (next.kind == DeclItem::TypedefDef && names_enum(next.tdef->underlying, item.enum_decl) &&
                    !next.tdef->underlying->is_const && !next.tdef->underlying->is_volatile) {
                    name = next.tdef->name;
                    merged_typedefs_.insert(next.tdef);
                    break;
                }
            }
            out.push_back(enum_definition(item.enum_decl, name));
            break;
        }
        case DeclItem::ForwardRecord:
            flush();
            // The C writer cannot write a declaration without members; the
            // forward declaration stays as text, so that uses before the
            // definition keep their meaning.
            if (!item.record->tag.empty())
                out.push_back(comment(std::string(item.record->is_union ? "union " : "struct ") + item.record->tag + ";",
                                      item.pos));
            break;
        case DeclItem::RawText:
            flush();
            out.push_back(comment(item.text, item.pos));
            break;
        }
    }
    flush();
}

} // namespace tsl
