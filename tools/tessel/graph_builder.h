// Builds the first CDFG of a design from the models of its translation units:
// one CFG_FILEINFO per source, its top-level elements in source order, and the
// calls linked to their definitions across files. The shapes are those every
// later tool relies on; see the comments at each construct.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ast_model.h"
#include "cdfg.h"
#include "diagnostics.h"
#include "directive_map.h"

namespace tsl {

// The state that spans the files of one design.
class DesignBuilder {
public:
    DesignBuilder(CdfgGraph *graph, Diagnostics &diag);

    // Every name a translation unit declares; generated struct tags avoid them.
    void reserve_names(const TranslationUnit &tu);
    // Appends the CFG_FILEINFO of one translation unit.
    void add_file(TranslationUnit &tu, const DirectiveMap &directives);
    // Points every direct call at its definition: one in the caller's file,
    // else the first non-static one in file order, else none.
    void link_calls();

    CdfgGraph *graph() const { return graph_; }
    Diagnostics &diag() const { return diag_; }
    // The generated tag of an anonymous struct: the same definition (a header
    // read by several sources) gets the same tag in every file.
    std::string generated_tag(const Pos &pos);

    struct CallRecord {
        int file;
        std::string name;
        int32_t node;
    };
    struct DefinitionRecord {
        int file;
        std::string name;
        bool is_static;
        int32_t node;
    };
    std::vector<CallRecord> calls;
    std::vector<DefinitionRecord> definitions;

private:
    CdfgGraph *graph_;
    Diagnostics &diag_;
    int32_t root_ = 0;
    int32_t last_file_ = 0;
    int file_count_ = 0;
    std::set<std::string> declared_;
    std::map<std::string, std::string> tags_; // position key -> tag
    int tag_counter_ = 0;
};

// A type as the graph spells it on a declaration, a cast or a return.
struct Dim {
    bool known = false;
    uint64_t size = 0;
    const Expr *expr = nullptr; // kept as written when set
};

struct TypeShape {
    int valtype = 0;
    int sign = 0;
    int quality = 0;
    int pointers = 0;          // CfgDecl_POINTERCNT
    std::vector<Dim> dims;     // outermost first
    bool spec = false;         // pointer to array: CfgDecl_SPEC holds the element's pointers
    int spec_pointers = 0;
    RecordDecl *record = nullptr;
    TypedefDecl *tdef = nullptr; // the typedef named in the type, when the graph can carry it
    int tdef_pointers = 0;       // pointers hidden in that typedef
    const Type *function = nullptr; // pointer to function: the function type
    std::string problem;         // non-empty: the graph cannot carry this type
};

TypeShape shape_of(const Type *type);

// Where an expression stands; decides which assignments can be written back.
enum class Slot {
    Top, AssignValue, Operand, CastOperand, SizeofOperand, Argument, Index, CondBranch, Condition, Init,
    Return, Dim,
};

// Builds the CFG_FILEINFO of one translation unit.
class FileBuilder {
public:
    FileBuilder(DesignBuilder &design, TranslationUnit &tu, const DirectiveMap &directives, int file_index);
    int32_t build(); // the CFG_FILEINFO node

private:
    DesignBuilder &design_;
    CdfgGraph *g_;
    Diagnostics &diag_;
    TranslationUnit &tu_;
    const DirectiveMap &dirs_;
    int file_index_;

    std::unordered_map<const RecordDecl *, int32_t> struct_nodes_;
    std::unordered_map<const EnumDecl *, int32_t> enum_nodes_;
    std::unordered_map<const Enumerator *, int32_t> enumerator_nodes_;
    std::unordered_map<const TypedefDecl *, int32_t> typedef_nodes_;
    std::set<const TypedefDecl *> merged_typedefs_; // written as the name of a typedef'd enum
    std::unordered_map<const VarDecl *, int32_t> var_nodes_;
    std::unordered_map<const FunctionDecl *, int32_t> designator_decls_;
    std::set<const Type *> reported_types_;

    // function being built
    std::map<std::string, int32_t> labels_;
    std::vector<std::pair<int32_t, std::string>> gotos_;

    // ---- nodes (graph_builder.cpp)
    int32_t make(int kind, const Pos &pos);
    int32_t make_definition(int kind, const Pos &pos); // file name = the source's name
    void set_int(int32_t node, int attr, int32_t value);
    void set_str(int32_t node, int attr, const std::string &value);
    void own(int32_t owner, int attr, int32_t first);
    int32_t chain(const std::vector<int32_t> &nodes);
    int32_t copy_tree(int32_t source, int32_t owner);
    int32_t copy_chain(int32_t first, int32_t owner);
    int32_t directives(int32_t owner, int attr, const DirectiveList *list);
    int32_t comment(const std::string &text, const Pos &pos);

    // ---- types and declarations (build_decls.cpp)
    TypeShape checked_shape(const Type *type, const Pos &pos);
    int32_t struct_node(RecordDecl *record);
    int32_t struct_copy(RecordDecl *record, int32_t owner);
    int32_t enum_node(EnumDecl *e);
    int32_t typedef_node(TypedefDecl *t);
    int32_t dimensions(const std::vector<Dim> &dims, const Pos &pos);
    void type_attributes(int32_t decl, const TypeShape &s, const Pos &pos);
    int32_t declaration(const std::string &name, const Type *type, int kind, Storage storage, const Pos &pos,
                        const void *directive_owner, bool member = false);
    int32_t var_node(VarDecl *v);
    int32_t field_node(FieldDecl *f);
    int32_t initializer(const Init *init);
    int32_t function_node(FunctionDecl *f, int kind);
    void return_attributes(int32_t fn, const Type *ret, const Pos &pos);
    int32_t parameters(FunctionDecl *f);
    int32_t designator_decl(FunctionDecl *f);
    void decl_group(const DeclGroup &group, std::vector<int32_t> &out);
    void record_definition(RecordDecl *record, std::vector<int32_t> &out);
    int32_t enum_definition(EnumDecl *e, const std::string &typedef_name);
    int32_t typedef_definition(const std::vector<TypedefDecl *> &tdefs, const Pos &pos);

    // ---- statements (build_stmts.cpp)
    int32_t function_definition(FunctionDecl *f);
    void statements(const std::vector<Stmt *> &items, std::vector<int32_t> &out);
    void statement(Stmt *s, std::vector<int32_t> &out);
    int32_t body_chain(Stmt *body, int32_t owner, int attr);
    void block(Stmt *s, std::vector<int32_t> &out);
    void if_statement(Stmt *s, std::vector<int32_t> &out);
    void switch_statement(Stmt *s, std::vector<int32_t> &out);
    void loop(Stmt *s, std::vector<int32_t> &out, int32_t init_part = 0);
    void for_with_declaration(Stmt *s, std::vector<int32_t> &out);
    int32_t holders(const std::vector<const Expr *> &exprs, Slot slot, int32_t owner, int attr);
    int32_t holder(const Expr *e, Slot slot);
    int32_t case_label(Stmt *c);
    void finish_list(std::vector<int32_t> &nodes, const Pos &pos);

    // ---- expressions (build_exprs.cpp)
    int32_t value(const Expr *e, Slot slot);
    int32_t wrap(int32_t leaf, const Pos &pos);
    int32_t constant(const std::string &text, int64_t value, int base, const Pos &pos);
    int32_t int_literal(const Expr *e);
    int32_t float_literal(const Expr *e);
    int32_t string_literal(const Expr *e);
    int32_t assignment(const Expr *e, Slot slot);
    int32_t operation(const Expr *e);
    int32_t call(const Expr *e);
    int32_t cast(const Expr *e, Slot slot);
    int32_t sizeof_expr(const Expr *e);
    int32_t spec_node(const Type *type, const Pos &pos);
    int32_t target(const Expr *e);
    int32_t access(const Expr *e, bool output, bool &is_leaf);
    void call_return_attributes(int32_t call, const Type *fn_type, bool known);
    int32_t reject(const Expr *e, const std::string &what);
    friend struct AccessBuilder;
};

} // namespace tsl
