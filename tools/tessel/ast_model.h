// The C program as the front end sees it once clang has parsed it: a plain
// model of one translation unit (types, declarations, statements, expressions,
// comments and include events) with source positions. Only the clang adapter
// fills it; the graph builder and the directive placement read it, so neither
// of them depends on clang.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tsl {

// A source position: the presumed expansion position (honours #line), with the
// main file named as given on the command line and headers as opened.
struct Pos {
    const std::string *file = nullptr; // interned in the TranslationUnit; null when unknown
    int line = 0;
    int col = 0;

    bool valid() const { return file != nullptr && line > 0; }
    const char *file_name() const { return file ? file->c_str() : ""; }
};

// Same file and strictly before.
inline bool pos_before(const Pos &a, const Pos &b) {
    return a.file == b.file && (a.line < b.line || (a.line == b.line && a.col < b.col));
}

struct Expr;
struct Stmt;
struct RecordDecl;
struct EnumDecl;
struct TypedefDecl;
struct VarDecl;
struct FunctionDecl;

enum class Builtin {
    Void, Bool, Char, SChar, UChar, Short, UShort, Int, UInt, Long, ULong, LongLong, ULongLong,
    Float, Double, LongDouble,
    Unsupported, // a clang builtin type the graph cannot carry (__int128, _Float16, ...)
};

// One level of a type, as written (typedef levels kept). Types are owned by
// the TranslationUnit and shared.
struct Type {
    enum Kind { BuiltinT, Pointer, Array, Record, Enum, Typedef, Function, Other } kind = Other;
    bool is_const = false;
    bool is_volatile = false;
    Builtin builtin = Builtin::Int; // BuiltinT
    const Type *inner = nullptr;    // Pointer: pointee; Array: element; Typedef: underlying
    // Array
    bool size_known = false;
    uint64_t size = 0;
    const Expr *size_expr = nullptr; // the dimension as written (null for [] and adjusted parameters)
    // Record / Enum / Typedef
    RecordDecl *record = nullptr;
    EnumDecl *enum_decl = nullptr;
    TypedefDecl *tdef = nullptr;
    // Function
    const Type *ret = nullptr;
    std::vector<const Type *> params;
    bool variadic = false;
    bool has_proto = false;
    std::string other_name; // Other: clang's spelling, for messages
};

// ---- Expressions ----------------------------------------------------------

enum class UnOp { Plus, Minus, Not, BitNot, Deref, AddrOf, PreInc, PostInc, PreDec, PostDec };

enum class BinOp {
    Mul, Div, Rem, Add, Sub, Shr, Shl, Lt, Le, Gt, Ge, Eq, Ne, LAnd, LOr, And, Or, Xor, Comma,
    Assign, MulAssign, DivAssign, RemAssign, AddAssign, SubAssign, ShrAssign, ShlAssign, AndAssign,
    OrAssign, XorAssign,
};

inline bool is_assign_op(BinOp op) { return op >= BinOp::Assign; }

struct FieldDecl;
struct Enumerator;

struct Expr {
    enum Kind {
        IntLit, FloatLit, CharLit, StringLit, VarRef, EnumRef, FuncRef, Unary, Binary, Cond, Call,
        Member, Subscript, Cast, SizeofType, SizeofExpr, InitList,
    } kind = IntLit;
    Pos pos;               // where the expression starts
    Pos end;               // its last token (a macro invocation ends at its ')')
    const Type *type = nullptr; // the value's type (after the expression's own conversions)

    // literals
    std::string text;                // IntLit/FloatLit: spelling; CharLit: unused
    uint64_t int_value = 0;          // IntLit, CharLit (as the value of an int)
    double float_value = 0.0;        // FloatLit
    std::vector<std::string> pieces; // StringLit: each piece's text between the quotes

    VarDecl *var = nullptr;          // VarRef
    Enumerator *enumerator = nullptr; // EnumRef
    FunctionDecl *func = nullptr;    // FuncRef (a function designator)

    UnOp un_op = UnOp::Plus;         // Unary
    BinOp bin_op = BinOp::Add;       // Binary
    const Expr *a = nullptr;         // Unary operand, Binary left, Cond condition, Member/Subscript base,
                                     // Cast and SizeofExpr operand, Call callee
    const Expr *b = nullptr;         // Binary right, Cond true value, Subscript index
    const Expr *c = nullptr;         // Cond false value
    std::vector<const Expr *> args;  // Call arguments; InitList elements
    const FieldDecl *field = nullptr; // Member
    bool arrow = false;              // Member through ->
    const Type *written = nullptr;   // Cast target, SizeofType operand
    bool implicit_cast = false;      // Cast made for a conversion from void * (not in the source)
};

// ---- Declarations --------------------------------------------------------

enum class Storage { None, Extern, Static, Auto, Register };

struct Enumerator {
    std::string name;
    int64_t value = 0;
    const Expr *init = nullptr; // the value as written, when given
    Pos pos;
    EnumDecl *owner = nullptr;
};

struct EnumDecl {
    std::string tag;
    std::vector<Enumerator *> enumerators;
    bool complete = false;
    bool outside = false;
    Pos pos;
};

struct FieldDecl {
    std::string name;
    const Type *type = nullptr;
    bool bit_field = false;
    unsigned bit_width = 0;
    Pos pos;
    Pos anchor; // last token of the declarator with its ',' or ';'
    RecordDecl *owner = nullptr;
    int index = 0; // position among the record's fields
};

struct RecordDecl {
    std::string tag;      // as written; empty for an anonymous struct or union
    std::string gen_tag;  // the tag the graph uses when the source has none (set by the builder)
    bool is_union = false;
    bool complete = false;
    bool outside = false; // defined in a header the system restores (angle include, stdinclude)
    std::vector<FieldDecl *> fields;
    // Definitions written inside this one, in source order (each has exactly
    // one of the two set); the graph places them before the outer definition.
    struct Nested {
        RecordDecl *record = nullptr;
        EnumDecl *enum_decl = nullptr;
    };
    std::vector<Nested> nested;
    Pos pos;              // the definition (or the first declaration when never defined)
};

struct TypedefDecl {
    std::string name;
    const Type *underlying = nullptr;
    bool outside = false;
    Pos pos;
};

struct Init {
    enum Kind { ExprInit, ListInit } kind = ExprInit;
    const Expr *expr = nullptr;
    std::vector<Init *> elems;
    Pos pos;
};

struct VarDecl {
    std::string name;
    std::string emit_name; // the name the graph uses (renamed to avoid a clash; else = name)
    const Type *type = nullptr; // as written (parameters before array adjustment)
    Storage storage = Storage::None;
    bool is_param = false;
    bool file_scope = false;
    bool outside = false;
    Init *init = nullptr;
    Pos pos;
    Pos anchor; // last token of the declarator, with its ',' or ';' when one follows
};

struct FunctionDecl {
    std::string name;
    const Type *type = nullptr; // Function type
    std::vector<VarDecl *> params;
    bool void_params = false; // written as (void)
    Storage storage = Storage::None;
    bool is_inline = false;
    bool outside = false;
    bool implicit = false;    // implicitly declared by a call
    Stmt *body = nullptr;     // definitions only
    Pos pos;
    Pos body_open;            // a definition: the ')' closing its parameters
    Pos body_first;           // the first token inside the body (its '}' when empty)
};

// ---- Statements ----------------------------------------------------------

// A declaration item that can stand at file level or in a block.
struct DeclItem {
    enum Kind { Var, Proto, RecordDef, TypedefDef, EnumDef, ForwardRecord, RawText } kind = Var;
    VarDecl *var = nullptr;
    FunctionDecl *func = nullptr;
    RecordDecl *record = nullptr;
    TypedefDecl *tdef = nullptr;
    EnumDecl *enum_decl = nullptr;
    std::string text; // RawText
    Pos pos;
};

// Items of one declaration statement, in source order; a run of Var and Proto
// items is one declaration group.
struct DeclGroup {
    std::vector<DeclItem> items;
    Pos pos;
};

struct Stmt {
    enum Kind {
        Compound, Decl, ExprS, Null, If, Switch, Case, Default, While, Do, For, Break, Continue,
        Return, Goto, Label,
    } kind = Null;
    Pos pos;
    Pos end;
    std::vector<Stmt *> items; // Compound
    Pos lbrace, rbrace;        // Compound
    DeclGroup decls;           // Decl
    const Expr *expr = nullptr; // ExprS, Return value, If/Switch/While/Do/For condition, Case value
    Stmt *body = nullptr;      // If then, Switch/While/Do/For body, Case/Default/Label statement
    Stmt *else_body = nullptr; // If
    Stmt *init = nullptr;      // For: ExprS or Decl
    const Expr *inc = nullptr; // For
    int64_t case_value = 0;    // Case
    std::string label;         // Goto, Label
    Pos head_end;              // If/Switch/While/For: the ')' after the head; Do: the 'do'
    Pos else_kw;               // If with else: the 'else'
    Pos body_first;            // first token of the body (of the then branch for If)
    // Made by the front end, not in the source: a block around a
    // translate_off region.
    bool synthetic = false;
};

// ---- Translation unit ----------------------------------------------------

struct TopItem {
    enum Kind { Function, Decls } kind = Decls;
    FunctionDecl *func = nullptr; // Function: a definition
    DeclGroup decls;              // Decls: one declaration statement (or a raw text)
    Pos pos;
};

struct Comment {
    std::string text; // the whole comment, with its // or /* */
    Pos pos;          // its first character
    Pos end;          // its last character
    bool own_line = false; // nothing but blanks before it on its line
};

struct TranslationUnit {
    std::string source; // the name the source was given by
    std::vector<TopItem> items;
    std::vector<Comment> comments; // of the source and of the headers it includes inline

    // storage
    std::deque<std::string> files;
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<Expr>> exprs;
    std::vector<std::unique_ptr<Stmt>> stmts;
    std::vector<std::unique_ptr<Init>> inits;
    std::vector<std::unique_ptr<VarDecl>> vars;
    std::vector<std::unique_ptr<FieldDecl>> fields;
    std::vector<std::unique_ptr<RecordDecl>> records;
    std::vector<std::unique_ptr<EnumDecl>> enums;
    std::vector<std::unique_ptr<Enumerator>> enumerators;
    std::vector<std::unique_ptr<TypedefDecl>> typedefs;
    std::vector<std::unique_ptr<FunctionDecl>> funcs;

    template <class T> T *make(std::vector<std::unique_ptr<T>> &store) {
        store.push_back(std::make_unique<T>());
        return store.back().get();
    }
    const std::string *intern(const std::string &name) {
        for (const std::string &f : files)
            if (f == name) return &f;
        files.push_back(name);
        return &files.back();
    }
};

} // namespace tsl
