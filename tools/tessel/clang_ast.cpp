// The clang adapter: runs clang's preprocessor and parser on one source and
// turns the AST into the plain model. Everything clang-specific (API calls,
// its node classes, its idea of source locations) stays in this file.
#include "clang_ast.h"

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ASTContext.h>
#include <clang/AST/Attr.h>
#include <clang/AST/Decl.h>
#include <clang/AST/Expr.h>
#include <clang/AST/Stmt.h>
#include <clang/AST/TypeLoc.h>
#include <clang/Basic/DiagnosticOptions.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Frontend/Utils.h>
#include <clang/Lex/Lexer.h>
#include <clang/Lex/PPCallbacks.h>
#include <clang/Lex/Preprocessor.h>
#include <llvm/ADT/SmallString.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/Path.h>

#include <map>
#include <set>
#include <unordered_map>

#ifndef TESSEL_CLANG_RESOURCE_INCLUDE
#define TESSEL_CLANG_RESOURCE_INCLUDE ""
#endif

namespace tsl {
namespace {

// ---- What the preprocessor tells us ---------------------------------------

struct IncludeEvent {
    // Where the directive's '#' stands. run() uses it both to find the file that holds the
    // directive and to slot the include line back between the declarations around it.
    clang::SourceLocation hash;
    std::string name;
    bool angled = false;
};

// Collected by the callbacks below while clang preprocesses, and read by the Adapter once parsing
// is over. ModelAction owns the one instance; the callbacks, the consumer and the adapter hold
// references to it, so it has to outlive them.
struct PreprocessorFacts {
    // Keyed by FileID, which clang hands out per inclusion and not per file: a header read twice
    // has two entries. A buffer entered without an #include, such as the main file, has none.
    std::map<clang::FileID, bool> entered_angled; // how each file was entered
    std::vector<IncludeEvent> includes;
    std::vector<clang::SourceRange> skipped; // #if branches not taken
    std::vector<clang::SourceRange> comments;
};

// Ties each include directive to the file it opens. clang reports the directive first and the
// entry into the file afterwards, in two calls, so pending_ and pending_angled_ carry the form of
// the include from one to the other.
class FactsCallbacks : public clang::PPCallbacks {
public:
    FactsCallbacks(clang::SourceManager &sm, PreprocessorFacts &facts) : sm_(sm), facts_(facts) {}

    // Called before the file is entered, and also when it will then be skipped, so the include is
    // recorded here whether or not its text is read again.
    void InclusionDirective(clang::SourceLocation hash, const clang::Token &, llvm::StringRef name, bool angled,
                            clang::CharSourceRange, const clang::FileEntry *, llvm::StringRef, llvm::StringRef,
                            const clang::Module *, clang::SrcMgr::CharacteristicKind) override {
        facts_.includes.push_back({hash, name.str(), angled});
        pending_ = true;
        pending_angled_ = angled;
    }
    void FileChanged(clang::SourceLocation loc, FileChangeReason reason, clang::SrcMgr::CharacteristicKind,
                     clang::FileID) override {
        // Coming back from an include also arrives here, as a change for another reason; taking it
        // for an entry would give the pending flag to the wrong file.
        if (reason != EnterFile) return;
        // Entries that no directive announced, such as clang's own buffer of predefined macros,
        // find pending_ false and leave no record.
        if (pending_) facts_.entered_angled[sm_.getFileID(loc)] = pending_angled_;
        pending_ = false;
    }
    void FileSkipped(const clang::FileEntryRef &, const clang::Token &, clang::SrcMgr::CharacteristicKind) override {
        pending_ = false;
    }
    void SourceRangeSkipped(clang::SourceRange range, clang::SourceLocation) override {
        facts_.skipped.push_back(range);
    }

private:
    clang::SourceManager &sm_;
    PreprocessorFacts &facts_;
    bool pending_ = false;
    bool pending_angled_ = false;
};

class CommentCollector : public clang::CommentHandler {
public:
    explicit CommentCollector(PreprocessorFacts &facts) : facts_(facts) {}
    bool HandleComment(clang::Preprocessor &, clang::SourceRange range) override {
        // Just the range is kept here. Whether the comment belongs to the user's files, and its
        // text, are worked out later in Adapter::comments(), when the skipped ranges are complete
        // too.
        facts_.comments.push_back(range);
        // False tells the preprocessor that the handler has pushed no token of its own, so lexing
        // goes on after the comment as usual.
        return false;
    }

private:
    PreprocessorFacts &facts_;
};

// clang's errors, printed as clang prints them: file:line:col: error: text.
class DiagnosticPrinter : public clang::DiagnosticConsumer {
public:
    explicit DiagnosticPrinter(Diagnostics &diag) : diag_(diag) {}
    void HandleDiagnostic(clang::DiagnosticsEngine::Level level, const clang::Diagnostic &info) override {
        // The base class keeps clang's own counts of warnings and errors; leaving out the call
        // would leave those counts at zero.
        clang::DiagnosticConsumer::HandleDiagnostic(level, info);
        // Levels are ordered, so notes, remarks and warnings stop here while errors and fatal
        // errors go through.
        if (level < clang::DiagnosticsEngine::Error) return;
        llvm::SmallString<256> text;
        info.FormatDiagnostic(text);
        if (info.hasSourceManager() && info.getLocation().isValid()) {
            // The presumed location follows #line directives, so an error in generated source is
            // reported against the file and line that the directive names. Adapter::pos() uses the
            // same kind of location.
            clang::PresumedLoc p = info.getSourceManager().getPresumedLoc(info.getLocation());
            if (p.isValid()) {
                diag_.clang_error(p.getFilename(), static_cast<int>(p.getLine()), static_cast<int>(p.getColumn()),
                                  text.str().str());
                return;
            }
        }
        // Reached by errors with no place in a source, for instance one about the command line or
        // a file that cannot be opened.
        diag_.clang_error(text.str().str());
    }

private:
    Diagnostics &diag_;
};

// Resolves symbolic links and relative parts so that two spellings of one directory compare equal
// in path_inside(). A path that cannot be resolved, such as one that does not exist, comes back
// unchanged.
std::string real_path(const std::string &path) {
    llvm::SmallString<256> out;
    // The call returns an error code, which is true on failure.
    if (llvm::sys::fs::real_path(path, out)) return path;
    return out.str().str();
}

// A pure text test on a directory without a trailing slash. With dir "/inc", "/inc/a.h" is inside;
// "/inc2/a.h" has the same first four characters but '2' where the '/' must be, and "/inc" itself
// is too short. An empty dir contains nothing. Both paths should have gone through real_path() or
// its equivalent first.
bool path_inside(const std::string &file, const std::string &dir) {
    if (dir.empty() || file.size() <= dir.size()) return false;
    return file.compare(0, dir.size(), dir) == 0 && file[dir.size()] == '/';
}

// ---- AST to model ---------------------------------------------------------

class Adapter {
public:
    // Both system directories are resolved once here, since outside_file() compares them with the
    // resolved paths of headers.
    Adapter(clang::ASTContext &ctx, PreprocessorFacts &facts, TranslationUnit &tu, Diagnostics &diag,
            const std::string &stdinclude)
        : ctx_(ctx), sm_(ctx.getSourceManager()), lo_(ctx.getLangOpts()), facts_(facts), tu_(tu), diag_(diag),
          stdinclude_(real_path(stdinclude)), resource_(real_path(TESSEL_CLANG_RESOURCE_INCLUDE)) {}

    void run();

private:
    clang::ASTContext &ctx_;
    clang::SourceManager &sm_;
    const clang::LangOptions &lo_;
    PreprocessorFacts &facts_;
    TranslationUnit &tu_;
    Diagnostics &diag_;
    std::string stdinclude_;
    std::string resource_;

    // Answers of outside_file(), per inclusion: the same header may be inside by one route and
    // outside by another.
    std::map<clang::FileID, bool> outside_memo_;
    // Keyed by the QualType's opaque pointer, which has the qualifiers packed in: int and const
    // int are separate entries, as are a typedef name and the type it stands for.
    std::unordered_map<const void *, const Type *> types_;
    // Keyed by the canonical declaration, as is enums_, so that a forward declaration and the
    // definition of one tag share a model node. The maps for typedefs, variables and functions
    // below are keyed by the single declaration instead, and a redeclaration there gets a node of
    // its own.
    std::unordered_map<const clang::RecordDecl *, RecordDecl *> records_;
    std::unordered_map<const clang::EnumDecl *, EnumDecl *> enums_;
    std::unordered_map<const clang::TypedefNameDecl *, TypedefDecl *> typedefs_;
    std::unordered_map<const clang::VarDecl *, VarDecl *> vars_;
    std::unordered_map<const clang::FunctionDecl *, FunctionDecl *> funcs_;
    // Set by run() just while a function's body is converted; expr() takes the name for __func__
    // from it.
    const clang::FunctionDecl *current_function_ = nullptr;

    // positions
    Pos pos(clang::SourceLocation loc);
    Pos end_pos(clang::SourceLocation loc);
    bool outside_file(clang::FileID fid);
    bool outside(clang::SourceLocation loc);
    clang::SourceLocation next_token_if(clang::SourceLocation end, std::initializer_list<clang::tok::TokenKind> kinds);
    Pos declarator_anchor(const clang::Decl *d);
    std::string spelling(clang::SourceLocation loc);

    // types and declarations
    const Type *type(clang::QualType qt);
    const Type *make_type(clang::QualType qt);
    const Type *written_type(clang::QualType qt, const clang::TypeSourceInfo *tsi);
    const Type *with_written_sizes(const Type *t, clang::TypeLoc tl);
    RecordDecl *record(const clang::RecordDecl *rd);
    EnumDecl *enum_decl(const clang::EnumDecl *ed);
    Enumerator *enumerator(const clang::EnumConstantDecl *ec);
    TypedefDecl *typedef_decl(const clang::TypedefNameDecl *td);
    VarDecl *var(const clang::VarDecl *vd);
    VarDecl *var_target(const clang::VarDecl *vd);
    FunctionDecl *func(const clang::FunctionDecl *fd);
    FunctionDecl *func_target(const clang::FunctionDecl *fd);
    Init *init(const clang::Expr *e, clang::QualType target);
    bool foldable_dimension(const clang::Expr *e);
    struct GroupCollector;
    void decl_items(const clang::Decl *d, GroupCollector &groups);

    // statements and expressions
    Stmt *stmt(const clang::Stmt *s);
    Stmt *new_stmt(Stmt::Kind kind, const clang::Stmt *s);
    Pos first_token(const clang::Stmt *body);
    Expr *expr(const clang::Expr *e);
    Expr *literal_zero(const clang::Expr *e);
    Expr *unsupported_expr(const clang::Expr *e, const std::string &what);
    void comments();
};

// Turns a clang location into file, line and column. An invalid location gives a default Pos,
// which callers can tell by its valid(). A token that comes out of a macro is placed where the
// macro is used, not where it is defined, so that positions of neighbouring constructs stay in
// source order.
Pos Adapter::pos(clang::SourceLocation loc) {
    Pos p;
    if (loc.isInvalid()) return p;
    loc = sm_.getExpansionLoc(loc);
    clang::PresumedLoc pl = sm_.getPresumedLoc(loc);
    if (pl.isInvalid()) return p;
    p.file = tu_.intern(pl.getFilename());
    p.line = static_cast<int>(pl.getLine());
    p.col = static_cast<int>(pl.getColumn());
    return p;
}

// The last token of a construct; a macro invocation ends at its ')'.
Pos Adapter::end_pos(clang::SourceLocation loc) {
    if (loc.isMacroID()) loc = sm_.getExpansionRange(loc).getEnd();
    return pos(loc);
}

// Decides whether a file counts as the user's own. The answer follows the include chain upwards: a
// file is inside if each step from it to the main file is a quoted include and no file on the way
// lies in the standard or the resource directory. If main.c includes "a.h", a.h includes <b.h> and
// b.h includes "c.h", then a.h is inside, b.h is outside for its angle brackets, and c.h is
// outside because b.h is.
bool Adapter::outside_file(clang::FileID fid) {
    if (fid == sm_.getMainFileID()) return false;
    auto memo = outside_memo_.find(fid);
    if (memo != outside_memo_.end()) return memo->second;
    // Outside is the starting answer, kept for an invalid id, for a buffer with no file behind it
    // and for an angled include.
    bool result = true;
    const clang::FileEntry *fe = fid.isValid() ? sm_.getFileEntryForID(fid) : nullptr;
    auto angled = facts_.entered_angled.find(fid);
    clang::SourceLocation inc = fid.isValid() ? sm_.getIncludeLoc(fid) : clang::SourceLocation();
    if (fe && !(angled != facts_.entered_angled.end() && angled->second) && inc.isValid()) {
        // clang may have no resolved name for the file; the name it was opened by is then resolved
        // here, so that the comparison is between real paths in both cases.
        std::string path = fe->tryGetRealPathName().str();
        if (path.empty()) path = real_path(fe->getName().str());
        // The header's own path says nothing against it, so it takes the answer of the file that
        // includes it. The recursion ends at the main file at the latest.
        if (!path_inside(path, stdinclude_) && !path_inside(path, resource_))
            result = outside_file(sm_.getFileID(sm_.getExpansionLoc(inc)));
    }
    outside_memo_[fid] = result;
    return result;
}

bool Adapter::outside(clang::SourceLocation loc) {
    // Declarations that clang makes up itself have no location and count as not the user's.
    if (loc.isInvalid()) return true;
    // What a system macro expands to belongs to the file that uses the macro, hence the expansion
    // location.
    return outside_file(sm_.getFileID(sm_.getExpansionLoc(loc)));
}

// Looks at the token that follows the one starting at end and returns its location if it is of one
// of the given kinds, else an invalid location. The lexer reads the raw source text here, skipping
// comments but expanding nothing: a comma or semicolon that a macro would supply is seen as the
// macro's name and does not match.
clang::SourceLocation Adapter::next_token_if(clang::SourceLocation end,
                                             std::initializer_list<clang::tok::TokenKind> kinds) {
    // Inside a macro the next token would have to be sought in the macro's body; moving to the end
    // of the whole use makes the search start in the file.
    if (end.isMacroID()) end = sm_.getExpansionRange(end).getEnd();
    llvm::Optional<clang::Token> tok = clang::Lexer::findNextToken(end, sm_, lo_);
    if (!tok) return {};
    for (clang::tok::TokenKind k : kinds)
        if (tok->is(k)) return tok->getLocation();
    return {};
}

// A declarator's directive anchor: its ',' or ';' when one follows, else its
// last token (the last parameter of a list).
Pos Adapter::declarator_anchor(const clang::Decl *d) {
    clang::SourceLocation end = d->getEndLoc();
    // In "int a = 1, b;" a is anchored at the ',' and b at the ';'. In "f(int a, int b)" a is
    // anchored at the ',' too, but b is followed by ')', which is not asked for, so b's own last
    // token is used.
    clang::SourceLocation term = next_token_if(end, {clang::tok::comma, clang::tok::semi});
    return term.isValid() ? pos(term) : end_pos(end);
}

// The token as its author typed it, at the place where the characters stand: with "#define N
// 0x10u", a use of N gives "0x10u". expr() relies on this to keep the base and suffix of literals.
// Returns an empty string when clang cannot read the source.
std::string Adapter::spelling(clang::SourceLocation loc) {
    llvm::SmallString<64> buffer;
    bool invalid = false;
    llvm::StringRef s = clang::Lexer::getSpelling(sm_.getSpellingLoc(loc), buffer, sm_, lo_, &invalid);
    return invalid ? std::string() : s.str();
}

// ---- Types ------------------------------------------------------------------

const Type *Adapter::type(clang::QualType qt) {
    // A type is built once and then shared by all who ask for it, so a node returned from here
    // must not be changed: copy it first, as make_type() and with_written_sizes() do.
    const void *key = qt.getAsOpaquePtr();
    auto it = types_.find(key);
    if (it != types_.end()) return it->second;
    const Type *t = make_type(qt);
    // Stored after make_type() is done, so the cache does not stop a recursion through the type
    // itself. For "struct n { struct n *next; }" it is record() that does, by registering its node
    // before it visits the fields. The inner and the outer request may then each make a Type for
    // the struct; they share the same record, so compare that and not the addresses of the Types.
    types_[key] = t;
    return t;
}

// Kinds that the model has no name for, 128-bit integers among them, become Unsupported;
// make_type() then keeps the type's spelling in other_name.
Builtin builtin_kind(const clang::BuiltinType *bt) {
    switch (bt->getKind()) {
    case clang::BuiltinType::Void: return Builtin::Void;
    case clang::BuiltinType::Bool: return Builtin::Bool;
    // Plain char is Char_S or Char_U depending on whether the target's char is signed. Both are
    // the type written "char", distinct from signed char and unsigned char.
    case clang::BuiltinType::Char_S: return Builtin::Char;
    case clang::BuiltinType::Char_U: return Builtin::Char;
    case clang::BuiltinType::SChar: return Builtin::SChar;
    case clang::BuiltinType::UChar: return Builtin::UChar;
    case clang::BuiltinType::Short: return Builtin::Short;
    case clang::BuiltinType::UShort: return Builtin::UShort;
    case clang::BuiltinType::Int: return Builtin::Int;
    case clang::BuiltinType::UInt: return Builtin::UInt;
    case clang::BuiltinType::Long: return Builtin::Long;
    case clang::BuiltinType::ULong: return Builtin::ULong;
    case clang::BuiltinType::LongLong: return Builtin::LongLong;
    case clang::BuiltinType::ULongLong: return Builtin::ULongLong;
    case clang::BuiltinType::Float: return Builtin::Float;
    case clang::BuiltinType::Double: return Builtin::Double;
    case clang::BuiltinType::LongDouble: return Builtin::LongDouble;
    default: return Builtin::Unsupported;
    }
}

// Builds one level of a type and gets the levels below through type(), so they come from the cache
// where possible. Sugar is handled first, as it yields a copy of what it wraps; the chain of casts
// after it then sees real types or typedefs.
const Type *Adapter::make_type(clang::QualType qt) {
    Type *t = tu_.make(tu_.types);
    // Just the qualifiers added at this level; those hidden behind a typedef name stay with the
    // typedef's own type.
    clang::Qualifiers quals = qt.getLocalQualifiers();
    const clang::Type *ct = qt.getTypePtr();
    // Sugar that says nothing the graph keeps: look through it, keeping the
    // qualifiers written on this level.
    clang::QualType through;
    // The test for AdjustedType also catches an array parameter that clang has decayed to a
    // pointer, and gives back the array. A typeof is resolved one step at a time, and whatever it
    // yields comes through here again.
    if (auto *e = llvm::dyn_cast<clang::ElaboratedType>(ct)) through = e->getNamedType();
    else if (auto *p = llvm::dyn_cast<clang::ParenType>(ct)) through = p->getInnerType();
    else if (auto *a = llvm::dyn_cast<clang::AttributedType>(ct)) through = a->getModifiedType();
    else if (auto *m = llvm::dyn_cast<clang::MacroQualifiedType>(ct)) through = m->getUnderlyingType();
    else if (auto *d = llvm::dyn_cast<clang::AdjustedType>(ct)) through = d->getOriginalType();
    else if (llvm::isa<clang::TypeOfExprType>(ct) || llvm::isa<clang::TypeOfType>(ct))
        through = ct->getLocallyUnqualifiedSingleStepDesugaredType();
    // The wrapped type's node is copied because it is shared: for "const struct s" the copy
    // becomes const, while the cached node for plain "struct s" has to stay as it is. Qualifiers
    // are or-ed in, so one that the wrapped type has already is not lost.
    if (!through.isNull()) {
        *t = *type(through);
        t->is_const = t->is_const || quals.hasConst();
        t->is_volatile = t->is_volatile || quals.hasVolatile();
        return t;
    }
    t->is_const = quals.hasConst();
    t->is_volatile = quals.hasVolatile();
    if (auto *bt = llvm::dyn_cast<clang::BuiltinType>(ct)) {
        t->kind = Type::BuiltinT;
        t->builtin = builtin_kind(bt);
        if (t->builtin == Builtin::Unsupported) t->other_name = qt.getAsString();
    } else if (auto *pt = llvm::dyn_cast<clang::PointerType>(ct)) {
        t->kind = Type::Pointer;
        t->inner = type(pt->getPointeeType());
    } else if (auto *at = llvm::dyn_cast<clang::ConstantArrayType>(ct)) {
        t->kind = Type::Array;
        t->inner = type(at->getElementType());
        t->size_known = true;
        // The number of elements is recorded whether or not an expression is kept beside it: "int
        // a[2 * 3]" has size 6 in any case.
        t->size = at->getSize().getZExtValue();
        if (const clang::Expr *se = at->getSizeExpr(); se && foldable_dimension(se)) t->size_expr = expr(se);
    } else if (auto *it = llvm::dyn_cast<clang::IncompleteArrayType>(ct)) {
        // For "int a[]" neither size_known nor size is set.
        t->kind = Type::Array;
        t->inner = type(it->getElementType());
    } else if (auto *vt = llvm::dyn_cast<clang::VariableArrayType>(ct)) {
        t->kind = Type::Array;
        t->inner = type(vt->getElementType());
        // A run-time size is kept as any expression, without the test for foldable dimensions,
        // since there is no constant to put in its place. A parameter written "a[*]" has no size
        // expression.
        if (vt->getSizeExpr()) t->size_expr = expr(vt->getSizeExpr());
    } else if (auto *rt = llvm::dyn_cast<clang::RecordType>(ct)) {
        t->kind = Type::Record;
        t->record = record(rt->getDecl());
    } else if (auto *et = llvm::dyn_cast<clang::EnumType>(ct)) {
        t->kind = Type::Enum;
        t->enum_decl = enum_decl(et->getDecl());
    } else if (auto *tt = llvm::dyn_cast<clang::TypedefType>(ct)) {
        t->kind = Type::Typedef;
        t->tdef = typedef_decl(tt->getDecl());
        t->inner = t->tdef->underlying;
    } else if (auto *fp = llvm::dyn_cast<clang::FunctionProtoType>(ct)) {
        t->kind = Type::Function;
        t->ret = type(fp->getReturnType());
        for (clang::QualType p : fp->getParamTypes()) t->params.push_back(type(p));
        t->variadic = fp->isVariadic();
        // Tells "int f(void)", a prototype with no parameters, from the old-style "int f()", which
        // takes the next branch and says nothing about its arguments.
        t->has_proto = true;
    } else if (auto *fn = llvm::dyn_cast<clang::FunctionNoProtoType>(ct)) {
        t->kind = Type::Function;
        t->ret = type(fn->getReturnType());
    } else {
        // Whatever has no counterpart in the model, such as a complex or a vector type, is carried
        // by its spelling alone.
        t->kind = Type::Other;
        t->other_name = qt.getAsString();
    }
    return t;
}

// clang keeps no size expression in a constant array type; the one written
// in the declarator comes from its type location.
const Type *Adapter::written_type(clang::QualType qt, const clang::TypeSourceInfo *tsi) {
    const Type *t = type(qt);
    // Declarations that clang makes itself may have no written type; the plain cached one is then
    // the answer.
    return tsi ? with_written_sizes(t, tsi->getTypeLoc()) : t;
}

// Walks the model type and clang's record of the written type in step, and adds the size
// expressions found on the way. Nodes are copied only where something changes beneath or at them,
// so the cached types stay untouched and an unchanged type is returned as the same pointer. For
// "int a[2 + 1][4]" both array levels are copied, the outer with 2 + 1 and the inner with 4; for
// "int *p" the result is t itself.
const Type *Adapter::with_written_sizes(const Type *t, clang::TypeLoc tl) {
    if (!t || tl.isNull()) return t;
    // These five wrappers have no level of their own in the model, as make_type() looks through
    // them; so the location moves one step down and t stays where it is. A wrapper that is handled
    // in one of the two functions and not in the other would put the walk out of step.
    if (auto q = tl.getAs<clang::QualifiedTypeLoc>()) return with_written_sizes(t, q.getUnqualifiedLoc());
    if (auto e = tl.getAs<clang::ElaboratedTypeLoc>()) return with_written_sizes(t, e.getNamedTypeLoc());
    if (auto p = tl.getAs<clang::ParenTypeLoc>()) return with_written_sizes(t, p.getInnerLoc());
    if (auto a = tl.getAs<clang::AttributedTypeLoc>()) return with_written_sizes(t, a.getModifiedLoc());
    if (auto m = tl.getAs<clang::MacroQualifiedTypeLoc>()) return with_written_sizes(t, m.getInnerLoc());
    if (auto p = tl.getAs<clang::PointerTypeLoc>(); p && t->kind == Type::Pointer) {
        const Type *inner = with_written_sizes(t->inner, p.getPointeeLoc());
        // Pointer comparison is enough here, because an unchanged type comes back as the very same
        // node.
        if (inner == t->inner) return t;
        Type *copy = tu_.make(tu_.types);
        *copy = *t;
        copy->inner = inner;
        return copy;
    }
    if (auto a = tl.getAs<clang::ArrayTypeLoc>(); a && t->kind == Type::Array) {
        const Type *inner = with_written_sizes(t->inner, a.getElementLoc());
        const clang::Expr *size = a.getSizeExpr();
        // size_known limits this to constant arrays; a run-time size got its expression in
        // make_type() already. A dimension that cannot be folded as written, one with sizeof for
        // example, keeps just its number.
        bool written = t->size_known && size && foldable_dimension(size);
        if (inner == t->inner && !written) return t;
        Type *copy = tu_.make(tu_.types);
        *copy = *t;
        copy->inner = inner;
        if (written) copy->size_expr = expr(size);
        return copy;
    }
    // A typedef name, a record, a function or a basic type ends the walk, and t is returned as it
    // was.
    return t;
}

// Makes the one model node of a struct or union, from its definition if the source has one,
// whichever declaration is passed in.
RecordDecl *Adapter::record(const clang::RecordDecl *rd) {
    const clang::RecordDecl *key = llvm::cast<clang::RecordDecl>(rd->getCanonicalDecl());
    auto it = records_.find(key);
    if (it != records_.end()) return it->second;
    RecordDecl *m = tu_.make(tu_.records);
    // Registered before the fields are visited: a field that points back to this struct then finds
    // the node instead of starting it again without end.
    records_[key] = m;
    const clang::RecordDecl *def = rd->getDefinition();
    m->tag = rd->getName().str();
    m->is_union = rd->isUnion();
    m->complete = def != nullptr;
    const clang::RecordDecl *where = def ? def : key;
    m->pos = pos(where->getBeginLoc());
    m->outside = outside(where->getBeginLoc());
    // A tag that is declared and never defined stays a node without fields, marked as not
    // complete.
    if (!def) return m;
    for (const clang::Decl *d : def->decls()) {
        if (auto *nested = llvm::dyn_cast<clang::RecordDecl>(d)) {
            // Tags that are defined inside the body are noted in source order, apart from the
            // fields, which refer to them by type. A mere declaration of a tag in the body is
            // passed over.
            if (nested->isThisDeclarationADefinition()) m->nested.push_back({record(nested), nullptr});
        } else if (auto *ne = llvm::dyn_cast<clang::EnumDecl>(d)) {
            if (ne->isThisDeclarationADefinition()) m->nested.push_back({nullptr, enum_decl(ne)});
        }
    }
    int index = 0;
    for (const clang::FieldDecl *f : def->fields()) {
        FieldDecl *fm = tu_.make(tu_.fields);
        fm->name = f->getName().str();
        fm->owner = m;
        // Counts in step with clang's own field index. expr() looks a member up by that index in
        // m->fields, so each field has to be pushed, unnamed bit-fields included; leaving one out
        // would shift the members after it.
        fm->index = index++;
        fm->pos = pos(f->getLocation());
        fm->anchor = declarator_anchor(f);
        fm->type = written_type(f->getType(), f->getTypeSourceInfo());
        if (f->isBitField()) {
            fm->bit_field = true;
            fm->bit_width = f->getBitWidthValue(ctx_);
        }
        // Reported for the user's own structs alone; system headers may contain such members
        // without any harm to the program being read.
        if (f->isAnonymousStructOrUnion() && !m->outside) diag_.unsupported(fm->pos, "an anonymous struct or union member");
        m->fields.push_back(fm);
    }
    return m;
}

EnumDecl *Adapter::enum_decl(const clang::EnumDecl *ed) {
    const clang::EnumDecl *key = llvm::cast<clang::EnumDecl>(ed->getCanonicalDecl());
    auto it = enums_.find(key);
    if (it != enums_.end()) return it->second;
    EnumDecl *m = tu_.make(tu_.enums);
    // Registered before the enumerators, because an initialiser may name an earlier one of the
    // same enum: in "enum { A = 1, B = A + 1 }" the conversion of B's expression comes back to
    // this function and has to find this node.
    enums_[key] = m;
    const clang::EnumDecl *def = ed->getDefinition();
    m->tag = ed->getName().str();
    m->complete = def != nullptr;
    const clang::EnumDecl *where = def ? def : key;
    m->pos = pos(where->getBeginLoc());
    m->outside = outside(where->getBeginLoc());
    if (!def) return m;
    for (const clang::EnumConstantDecl *ec : def->enumerators()) {
        Enumerator *e = tu_.make(tu_.enumerators);
        e->name = ec->getName().str();
        // Set with or without a written initialiser: "enum { A = 1, B, C = 5, D }" gives the
        // values 1, 2, 5 and 6, while e->init is set for A and C alone.
        e->value = ec->getInitVal().getSExtValue();
        e->pos = pos(ec->getLocation());
        e->owner = m;
        if (ec->getInitExpr()) e->init = expr(ec->getInitExpr());
        // Pushed one at a time, so that by the time a later initialiser is converted enumerator()
        // finds the earlier names in the list.
        m->enumerators.push_back(e);
    }
    return m;
}

// Finds the model of an enumerator by its name within its enum, where names are unique. Returns
// null if there is none; expr() turns that into a report.
Enumerator *Adapter::enumerator(const clang::EnumConstantDecl *ec) {
    auto *ed = llvm::cast<clang::EnumDecl>(ec->getDeclContext());
    EnumDecl *m = enum_decl(ed);
    for (Enumerator *e : m->enumerators)
        if (e->name == ec->getName()) return e;
    return nullptr;
}

TypedefDecl *Adapter::typedef_decl(const clang::TypedefNameDecl *td) {
    auto it = typedefs_.find(td);
    if (it != typedefs_.end()) return it->second;
    TypedefDecl *m = tu_.make(tu_.typedefs);
    // Registered before the underlying type is built, so that a struct whose fields use the
    // typedef's name is given this node and not a second one.
    typedefs_[td] = m;
    m->name = td->getName().str();
    m->pos = pos(td->getLocation());
    m->outside = outside(td->getBeginLoc());
    m->underlying = type(td->getUnderlyingType());
    return m;
}

// A dimension the pre-elaborator can fold as written: integer literals under
// the operators it folds; anything else is replaced by its value.
bool Adapter::foldable_dimension(const clang::Expr *e) {
    // With "#define N 4", "N + 1" is made of literals once the macro is expanded, and passes. An
    // enumerator, a sizeof, a cast written out or a conditional does not, and the caller then
    // keeps the plain number.
    e = e->IgnoreParenImpCasts();
    if (auto *ce = llvm::dyn_cast<clang::ConstantExpr>(e)) return foldable_dimension(ce->getSubExpr());
    if (llvm::isa<clang::IntegerLiteral>(e)) return true;
    if (auto *u = llvm::dyn_cast<clang::UnaryOperator>(e)) {
        switch (u->getOpcode()) {
        case clang::UO_Plus: case clang::UO_Minus: case clang::UO_Not: case clang::UO_LNot:
            return foldable_dimension(u->getSubExpr());
        default: return false;
        }
    }
    if (auto *b = llvm::dyn_cast<clang::BinaryOperator>(e)) {
        // These two are refused whatever their operands are, even literals.
        if (b->isAssignmentOp() || b->getOpcode() == clang::BO_Comma) return false;
        return foldable_dimension(b->getLHS()) && foldable_dimension(b->getRHS());
    }
    return false;
}

// Makes the node for one declaration of a variable or parameter. References should come through
// var_target(), which picks the declaration that counts.
VarDecl *Adapter::var(const clang::VarDecl *vd) {
    auto it = vars_.find(vd);
    if (it != vars_.end()) return it->second;
    VarDecl *m = tu_.make(tu_.vars);
    // Registered before the initialiser is converted, since that may name the variable itself, as
    // in "void *p = &p;".
    vars_[vd] = m;
    m->name = vd->getName().str();
    m->emit_name = m->name;
    auto *parm = llvm::dyn_cast<clang::ParmVarDecl>(vd);
    m->is_param = parm != nullptr;
    // A parameter keeps its type as written (float a[] stays an array).
    m->type = parm ? written_type(parm->getOriginalType(), parm->getTypeSourceInfo())
                   : written_type(vd->getType(), vd->getType()->isIncompleteArrayType() ? nullptr : vd->getTypeSourceInfo());
    // A parameter written as a pointer to rows, double (*m)[C], has the type
    // of double m[][C]; it takes that form, which the later tools carry like
    // any array parameter (a pointer to an array they refuse elsewhere).
    if (parm && m->type->kind == Type::Pointer && m->type->inner && m->type->inner->kind == Type::Array) {
        // A fresh node, because m->type may be the shared one from the cache. For double (*m)[4]
        // it is an array of unknown size whose elements are the existing type double[4].
        Type *rows = tu_.make(tu_.types);
        rows->kind = Type::Array;
        rows->inner = m->type->inner;
        m->type = rows;
    }
    switch (vd->getStorageClass()) {
    case clang::SC_Extern: m->storage = Storage::Extern; break;
    case clang::SC_Static: m->storage = Storage::Static; break;
    case clang::SC_Auto: m->storage = Storage::Auto; break;
    case clang::SC_Register: m->storage = Storage::Register; break;
    default: m->storage = Storage::None; break;
    }
    m->file_scope = vd->isFileVarDecl();
    m->pos = pos(vd->getLocation());
    m->outside = outside(vd->getBeginLoc());
    // A variable from a system header needs its name, type and storage for references to it, but
    // no anchor or initialiser. Stopping here also keeps constructs in those headers from being
    // reported.
    if (m->outside) return m;
    m->anchor = declarator_anchor(vd);
    if (vd->hasAttr<clang::AlignedAttr>()) diag_.unsupported(m->pos, "_Alignas");
    if (vd->getInit()) m->init = init(vd->getInit(), vd->getType());
    return m;
}

// A reference names the file's definition when there is one, else the first
// declaration.
VarDecl *Adapter::var_target(const clang::VarDecl *vd) {
    const clang::VarDecl *target = vd->getDefinition(ctx_);
    // A file-scope "int n;" without an initialiser is a tentative definition, which
    // getDefinition() does not return; the acting definition is the one that will count. With a
    // bare "extern int n;" neither exists and the first declaration is used.
    if (!target) target = vd->getActingDefinition();
    if (!target) target = vd->getCanonicalDecl();
    return var(target);
}

// Makes the node of one declaration, with its parameters but without a body: run() adds the body
// to a definition. A call met inside some function can therefore create the callee's node early
// without converting the callee's statements.
FunctionDecl *Adapter::func(const clang::FunctionDecl *fd) {
    auto it = funcs_.find(fd);
    if (it != funcs_.end()) return it->second;
    FunctionDecl *m = tu_.make(tu_.funcs);
    funcs_[fd] = m;
    m->name = fd->getName().str();
    m->type = type(fd->getType());
    // Declared by a call alone: clang's own declarations of library
    // functions count as declared once a header declares them too.
    m->implicit = true;
    for (const clang::FunctionDecl *r : fd->redecls())
        if (!r->isImplicit()) m->implicit = false;
    // A function known through clang's built-in declaration alone counts as outside, whatever
    // location clang gave it.
    m->outside = m->implicit || outside(fd->getBeginLoc());
    m->pos = pos(fd->getLocation());
    switch (fd->getStorageClass()) {
    case clang::SC_Extern: m->storage = Storage::Extern; break;
    case clang::SC_Static: m->storage = Storage::Static; break;
    default: m->storage = Storage::None; break;
    }
    m->is_inline = fd->isInlineSpecified();
    // Set for "f(void)" and left alone for the old-style "f()", which has no prototype type to
    // ask.
    if (auto *fp = fd->getType()->getAs<clang::FunctionProtoType>()) m->void_params = fp->getNumParams() == 0;
    // Functions from system headers keep their name and type; their parameters are not modelled,
    // and being variadic, like printf, is no reason for a report.
    if (m->outside) return m;
    for (const clang::ParmVarDecl *p : fd->parameters()) m->params.push_back(var(p));
    if (fd->isVariadic())
        diag_.unsupported(m->pos, fd->doesThisDeclarationHaveABody() ? "a variadic function definition"
                                                                      : "a variadic function prototype");
    return m;
}

// A reference means the definition if the source has one, even further down than the call, and the
// first declaration otherwise. References to one function thus lead to one node, however many
// prototypes there are.
FunctionDecl *Adapter::func_target(const clang::FunctionDecl *fd) {
    const clang::FunctionDecl *def = fd->getDefinition();
    return func(def ? def : fd->getCanonicalDecl());
}

// ---- Initialisers ---------------------------------------------------------

bool is_aggregate(clang::QualType t) { return t->isArrayType() || t->isRecordType(); }

// Converts an initialiser to a tree that follows its braces: a list for each brace pair, an
// expression for the rest. The target type is passed down so that each element can be checked
// against the array element or field it fills.
Init *Adapter::init(const clang::Expr *e, clang::QualType target) {
    Init *m = tu_.make(tu_.inits);
    m->pos = pos(e->getBeginLoc());
    const clang::Expr *bare = e->IgnoreParenImpCasts();
    auto *list = llvm::dyn_cast<clang::InitListExpr>(bare);
    if (!list) {
        m->kind = Init::ExprInit;
        m->expr = expr(e);
        return m;
    }
    // clang keeps two forms of a list. The semantic one has the missing elements filled in and
    // left-out braces supplied; the syntactic one has what was written. "int a[4] = {1, 2}" must
    // give two elements here, hence the latter.
    if (const clang::InitListExpr *syn = list->getSyntacticForm()) list = syn;
    m->kind = Init::ListInit;
    // The canonical type shows the struct behind a typedef name.
    const clang::Type *tt = target.getCanonicalType().getTypePtr();
    const clang::RecordDecl *rec = tt->isRecordType() ? tt->getAsRecordDecl() : nullptr;
    std::vector<const clang::FieldDecl *> fields;
    // Unnamed bit-fields take no initialiser, so they are left out to keep the i-th field in line
    // with the i-th element.
    if (rec)
        for (const clang::FieldDecl *f : rec->fields())
            if (!f->isUnnamedBitfield()) fields.push_back(f);
    for (unsigned i = 0; i < list->getNumInits(); ++i) {
        const clang::Expr *elem = list->getInit(i);
        if (llvm::isa<clang::DesignatedInitExpr>(elem)) {
            diag_.unsupported(pos(elem->getBeginLoc()), "a designated initialiser");
            continue;
        }
        // What the i-th element initialises: an array's element type, a struct's i-th field, or a
        // union's first field. In other cases, a scalar in braces among them, the element's own
        // type serves.
        clang::QualType elem_type;
        if (const clang::ArrayType *at = ctx_.getAsArrayType(target)) elem_type = at->getElementType();
        else if (rec && !rec->isUnion() && i < fields.size()) elem_type = fields[i]->getType();
        else if (rec && rec->isUnion() && !fields.empty()) elem_type = fields[0]->getType();
        else elem_type = elem->getType();
        const clang::Expr *eb = elem->IgnoreParenImpCasts();
        bool is_list = llvm::isa<clang::InitListExpr>(eb);
        bool is_string = llvm::isa<clang::StringLiteral>(eb);
        // An element without braces may fill a whole aggregate in two ways: a string literal for
        // an array, or an expression of the same struct type. Otherwise braces were left out and
        // one element no longer stands for one sub-object. In "int a[2][2] = {1, 2, 3, 4}" the
        // first target is int[2] but the element is an int, so it is reported; "{{1, 2}, {3, 4}}"
        // goes through.
        if (!elem_type.isNull() && is_aggregate(elem_type) && !is_list && !(is_string && elem_type->isArrayType()) &&
            !ctx_.hasSameUnqualifiedType(elem_type, elem->getType())) {
            diag_.unsupported(pos(elem->getBeginLoc()), "an initialiser without the braces of its sub-aggregate");
            continue;
        }
        m->elems.push_back(init(elem, elem_type.isNull() ? elem->getType() : elem_type));
    }
    return m;
}

// ---- Expressions ----------------------------------------------------------

Expr *Adapter::literal_zero(const clang::Expr *e) {
    Expr *m = tu_.make(tu_.exprs);
    m->kind = Expr::IntLit;
    m->text = "0";
    m->pos = pos(e->getBeginLoc());
    m->end = end_pos(e->getEndLoc());
    m->type = type(ctx_.IntTy);
    return m;
}

// Reports the construct and hands back a zero in its place. Callers thus always get a node, and
// the conversion goes on to find further problems in the same run.
Expr *Adapter::unsupported_expr(const clang::Expr *e, const std::string &what) {
    diag_.unsupported(pos(e->getBeginLoc()), what);
    return literal_zero(e);
}

// When ok comes back false the returned operator is a filler and must not be used; bin_op() works
// in the same way.
UnOp un_op(clang::UnaryOperatorKind k, bool &ok) {
    ok = true;
    switch (k) {
    case clang::UO_Plus: return UnOp::Plus;
    case clang::UO_Minus: return UnOp::Minus;
    // Mind the names: clang's LNot is the logical '!' and its Not is the bitwise '~', which the
    // model calls Not and BitNot.
    case clang::UO_LNot: return UnOp::Not;
    case clang::UO_Not: return UnOp::BitNot;
    case clang::UO_Deref: return UnOp::Deref;
    case clang::UO_AddrOf: return UnOp::AddrOf;
    case clang::UO_PreInc: return UnOp::PreInc;
    case clang::UO_PostInc: return UnOp::PostInc;
    case clang::UO_PreDec: return UnOp::PreDec;
    case clang::UO_PostDec: return UnOp::PostDec;
    default: ok = false; return UnOp::Plus;
    }
}

BinOp bin_op(clang::BinaryOperatorKind k, bool &ok) {
    ok = true;
    switch (k) {
    case clang::BO_Mul: return BinOp::Mul;
    case clang::BO_Div: return BinOp::Div;
    case clang::BO_Rem: return BinOp::Rem;
    case clang::BO_Add: return BinOp::Add;
    case clang::BO_Sub: return BinOp::Sub;
    case clang::BO_Shr: return BinOp::Shr;
    case clang::BO_Shl: return BinOp::Shl;
    case clang::BO_LT: return BinOp::Lt;
    case clang::BO_LE: return BinOp::Le;
    case clang::BO_GT: return BinOp::Gt;
    case clang::BO_GE: return BinOp::Ge;
    case clang::BO_EQ: return BinOp::Eq;
    case clang::BO_NE: return BinOp::Ne;
    case clang::BO_LAnd: return BinOp::LAnd;
    case clang::BO_LOr: return BinOp::LOr;
    case clang::BO_And: return BinOp::And;
    case clang::BO_Or: return BinOp::Or;
    case clang::BO_Xor: return BinOp::Xor;
    case clang::BO_Comma: return BinOp::Comma;
    case clang::BO_Assign: return BinOp::Assign;
    // Compound assignments need no branch of their own in expr(): clang's class for them derives
    // from BinaryOperator.
    case clang::BO_MulAssign: return BinOp::MulAssign;
    case clang::BO_DivAssign: return BinOp::DivAssign;
    case clang::BO_RemAssign: return BinOp::RemAssign;
    case clang::BO_AddAssign: return BinOp::AddAssign;
    case clang::BO_SubAssign: return BinOp::SubAssign;
    case clang::BO_ShrAssign: return BinOp::ShrAssign;
    case clang::BO_ShlAssign: return BinOp::ShlAssign;
    case clang::BO_AndAssign: return BinOp::AndAssign;
    case clang::BO_OrAssign: return BinOp::OrAssign;
    case clang::BO_XorAssign: return BinOp::XorAssign;
    default: ok = false; return BinOp::Add;
    }
}

// Looks through typedefs, and a qualified pointee such as const void counts as well.
bool is_void_pointer(clang::QualType t) {
    const clang::PointerType *p = t->getAs<clang::PointerType>();
    return p && p->getPointeeType()->isVoidType();
}

// Converts an expression tree bottom-up and never returns null. Null pointers and wrappers come
// first, as they return another expression's node; below them one node is made and the branch for
// the class of e fills it in. A branch that finds something unsupported drops that node and
// returns the replacement zero.
Expr *Adapter::expr(const clang::Expr *e) {
    // Null pointer constants, NULL included, are the constant 0.
    if (e->getType()->isPointerType() &&
        e->isNullPointerConstant(ctx_, clang::Expr::NPC_ValueDependentIsNotNull) != clang::Expr::NPCK_NotNull)
        return literal_zero(e);
    // Parentheses have no node: the shape of the tree holds the grouping, so whoever writes the
    // expression out again has to add them where precedence needs it.
    if (auto *p = llvm::dyn_cast<clang::ParenExpr>(e)) return expr(p->getSubExpr());
    if (auto *c = llvm::dyn_cast<clang::ConstantExpr>(e)) return expr(c->getSubExpr());
    if (auto *f = llvm::dyn_cast<clang::FullExpr>(e)) return expr(f->getSubExpr());
    if (auto *ic = llvm::dyn_cast<clang::ImplicitCastExpr>(e)) {
        // The one conversion kept: void * to another object pointer, which the
        // C++ stages need written out.
        if (ic->getCastKind() == clang::CK_BitCast && is_void_pointer(ic->getSubExpr()->getType()) &&
            e->getType()->isPointerType() && !is_void_pointer(e->getType()) &&
            !e->getType()->getPointeeType()->isFunctionType()) {
            // For "int *p = malloc(4);" the void * result gets a Cast node to int *. It is flagged
            // as implicit, so that it can be told from a cast in the source.
            Expr *m = tu_.make(tu_.exprs);
            m->kind = Expr::Cast;
            m->implicit_cast = true;
            m->pos = pos(e->getBeginLoc());
            m->end = end_pos(e->getEndLoc());
            m->type = type(e->getType());
            m->written = m->type;
            m->a = expr(ic->getSubExpr());
            return m;
        }
        // Other conversions that clang makes explicit, such as reading a variable, array decay or
        // int to double, leave no trace: in "double d = 1;" the node is an int literal.
        return expr(ic->getSubExpr());
    }
    if (auto *u = llvm::dyn_cast<clang::UnaryOperator>(e); u && u->getOpcode() == clang::UO_Extension)
        return expr(u->getSubExpr());

    Expr *m = tu_.make(tu_.exprs);
    m->pos = pos(e->getBeginLoc());
    m->end = end_pos(e->getEndLoc());
    // The type clang computed for the expression itself, before any implicit conversion that its
    // context applies, as those are dropped above.
    m->type = type(e->getType());

    if (auto *il = llvm::dyn_cast<clang::IntegerLiteral>(e)) {
        m->kind = Expr::IntLit;
        m->int_value = il->getValue().getZExtValue();
        m->text = spelling(il->getLocation());
        // Binary constants are a GNU extension in C17, so they are rewritten in decimal with their
        // suffix kept. For "0b101u" the scan stops at index 5, the 'u', and the text becomes "5" +
        // "u" = "5u". Other literals keep their spelling.
        if (m->text.size() > 1 && m->text[0] == '0' && (m->text[1] == 'b' || m->text[1] == 'B')) {
            size_t s = 2;
            while (s < m->text.size() && (m->text[s] == '0' || m->text[s] == '1')) ++s;
            m->text = std::to_string(m->int_value) + m->text.substr(s);
        }
        return m;
    }
    if (auto *fl = llvm::dyn_cast<clang::FloatingLiteral>(e)) {
        m->kind = Expr::FloatLit;
        m->text = spelling(fl->getLocation());
        m->float_value = fl->getValueAsApproximateDouble();
        if (m->text.size() > 1 && m->text[0] == '0' && (m->text[1] == 'x' || m->text[1] == 'X'))
            return unsupported_expr(e, "a hexadecimal floating constant");
        return m;
    }
    if (auto *cl = llvm::dyn_cast<clang::CharacterLiteral>(e)) {
        if (cl->getKind() != clang::CharacterLiteral::Ascii)
            return unsupported_expr(e, "a wide or UTF character constant");
        m->kind = Expr::CharLit;
        clang::Expr::EvalResult r;
        // The number behind the character: 'A' gives 65. A negative value is sign-extended to 64
        // bits before it is stored as unsigned.
        if (cl->EvaluateAsInt(r, ctx_)) m->int_value = static_cast<uint64_t>(r.Val.getInt().getExtValue());
        return m;
    }
    if (auto *sl = llvm::dyn_cast<clang::StringLiteral>(e)) {
        if (sl->getKind() != clang::StringLiteral::Ascii)
            return unsupported_expr(e, "a wide or UTF string literal");
        m->kind = Expr::StringLit;
        // Adjacent literals stay separate: "ab" "cd" becomes the two pieces ab and cd. The outer
        // quotes are taken off, while escape sequences remain as written, two characters for \n.
        for (unsigned i = 0; i < sl->getNumConcatenated(); ++i) {
            std::string s = spelling(sl->getStrTokenLoc(i));
            if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
            m->pieces.push_back(s);
        }
        return m;
    }
    if (llvm::isa<clang::PredefinedExpr>(e)) {
        // __func__: the name it stands for
        m->kind = Expr::StringLit;
        m->pieces.push_back(current_function_ ? current_function_->getName().str() : std::string());
        return m;
    }
    if (auto *dr = llvm::dyn_cast<clang::DeclRefExpr>(e)) {
        const clang::ValueDecl *d = dr->getDecl();
        if (auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
            m->kind = Expr::VarRef;
            // Through var_target(), so that a use and the definition share a node even if the name
            // was first seen in an extern declaration.
            m->var = var_target(vd);
            return m;
        }
        if (auto *ec = llvm::dyn_cast<clang::EnumConstantDecl>(d)) {
            m->kind = Expr::EnumRef;
            m->enumerator = enumerator(ec);
            if (!m->enumerator) return unsupported_expr(e, "this enumerator");
            return m;
        }
        if (auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d)) {
            m->kind = Expr::FuncRef;
            m->func = func_target(fd);
            return m;
        }
        return unsupported_expr(e, "this reference");
    }
    if (auto *u = llvm::dyn_cast<clang::UnaryOperator>(e)) {
        bool ok = false;
        m->un_op = un_op(u->getOpcode(), ok);
        if (!ok) return unsupported_expr(e, std::string("the operator ") +
                                                clang::UnaryOperator::getOpcodeStr(u->getOpcode()).str());
        m->kind = Expr::Unary;
        m->a = expr(u->getSubExpr());
        return m;
    }
    if (auto *b = llvm::dyn_cast<clang::BinaryOperator>(e)) {
        bool ok = false;
        m->bin_op = bin_op(b->getOpcode(), ok);
        if (!ok) return unsupported_expr(e, "this operator");
        m->kind = Expr::Binary;
        m->a = expr(b->getLHS());
        m->b = expr(b->getRHS());
        return m;
    }
    if (auto *co = llvm::dyn_cast<clang::ConditionalOperator>(e)) {
        m->kind = Expr::Cond;
        m->a = expr(co->getCond());
        m->b = expr(co->getTrueExpr());
        m->c = expr(co->getFalseExpr());
        return m;
    }
    if (llvm::isa<clang::BinaryConditionalOperator>(e)) return unsupported_expr(e, "'?:' without a middle operand");
    if (auto *call = llvm::dyn_cast<clang::CallExpr>(e)) {
        m->kind = Expr::Call;
        // The decay of a function name to a pointer is an implicit cast and is dropped, so for a
        // direct call the callee is a plain FuncRef.
        m->a = expr(call->getCallee());
        for (const clang::Expr *arg : call->arguments()) m->args.push_back(expr(arg));
        m->end = end_pos(call->getRParenLoc());
        return m;
    }
    if (auto *me = llvm::dyn_cast<clang::MemberExpr>(e)) {
        auto *fd = llvm::dyn_cast<clang::FieldDecl>(me->getMemberDecl());
        if (!fd) return unsupported_expr(e, "this member access");
        // The member's struct is converted on demand; after that clang's field index leads to the
        // model's field, as record() stores the fields in the same order.
        RecordDecl *rec = record(fd->getParent());
        unsigned index = fd->getFieldIndex();
        if (index >= rec->fields.size()) return unsupported_expr(e, "this member access");
        // For a member reached through an anonymous struct, clang inserts an access to the
        // nameless field as the base. The report comes from that inner access, when expr() is
        // called on the base below.
        if (fd->getName().empty()) return unsupported_expr(e, "a member of an anonymous struct or union");
        m->kind = Expr::Member;
        m->a = expr(me->getBase());
        m->field = rec->fields[index];
        m->arrow = me->isArrow();
        return m;
    }
    if (auto *as = llvm::dyn_cast<clang::ArraySubscriptExpr>(e)) {
        m->kind = Expr::Subscript;
        m->a = expr(as->getBase());
        m->b = expr(as->getIdx());
        return m;
    }
    if (auto *cc = llvm::dyn_cast<clang::CStyleCastExpr>(e)) {
        m->kind = Expr::Cast;
        // The type as written, array sizes included, whereas m->type is the type clang computed
        // for the result.
        m->written = written_type(cc->getTypeAsWritten(), cc->getTypeInfoAsWritten());
        m->a = expr(cc->getSubExpr());
        return m;
    }
    if (auto *ut = llvm::dyn_cast<clang::UnaryExprOrTypeTraitExpr>(e)) {
        // _Alignof and other traits share this clang class and are refused.
        if (ut->getKind() != clang::UETT_SizeOf) return unsupported_expr(e, "this operator");
        // sizeof is kept as an operator on its type or expression; it is not replaced by a number
        // here.
        if (ut->isArgumentType()) {
            m->kind = Expr::SizeofType;
            m->written = written_type(ut->getArgumentType(), ut->getArgumentTypeInfo());
        } else {
            m->kind = Expr::SizeofExpr;
            m->a = expr(ut->getArgumentExpr());
        }
        return m;
    }
    if (llvm::isa<clang::CompoundLiteralExpr>(e)) return unsupported_expr(e, "a compound literal");
    if (llvm::isa<clang::StmtExpr>(e)) return unsupported_expr(e, "a statement expression");
    if (llvm::isa<clang::GenericSelectionExpr>(e)) return unsupported_expr(e, "_Generic");
    if (llvm::isa<clang::AddrLabelExpr>(e)) return unsupported_expr(e, "the address of a label");
    if (llvm::isa<clang::VAArgExpr>(e)) return unsupported_expr(e, "va_arg");
    if (llvm::isa<clang::OffsetOfExpr>(e)) return unsupported_expr(e, "offsetof");
    if (llvm::isa<clang::ImaginaryLiteral>(e)) return unsupported_expr(e, "an imaginary constant");
    if (llvm::isa<clang::InitListExpr>(e)) return unsupported_expr(e, "a brace list in an expression");
    // The last resort for a class that no branch knows: the report carries clang's name for it.
    return unsupported_expr(e, std::string("the expression ") + e->getStmtClassName());
}

// ---- Statements -------------------------------------------------------------

Stmt *Adapter::new_stmt(Stmt::Kind kind, const clang::Stmt *s) {
    Stmt *m = tu_.make(tu_.stmts);
    m->kind = kind;
    m->pos = pos(s->getBeginLoc());
    // clang ends an expression statement or a return at its last token, not at the ';' after it.
    m->end = end_pos(s->getEndLoc());
    return m;
}

// The first thing within a body: for "{ f(); }" it is f, for "{}" the closing brace, and for a
// body without braces its own start.
Pos Adapter::first_token(const clang::Stmt *body) {
    if (auto *cs = llvm::dyn_cast<clang::CompoundStmt>(body))
        return cs->body_empty() ? pos(cs->getRBracLoc()) : pos(cs->body_front()->getBeginLoc());
    return pos(body->getBeginLoc());
}

// Declarations come one by one from clang; this puts them back into the
// declaration statements they were written in.
struct Adapter::GroupCollector {
    // Finished groups, each with the location at which run() places it among the functions and
    // include lines.
    std::vector<std::pair<clang::SourceLocation, DeclGroup>> done;
    DeclGroup group;
    clang::SourceLocation start; // where the group's specifiers begin
    clang::SourceLocation first; // where its first item begins (a tag defined in the specifiers)
    // Tags that are defined inside a declaration come from clang before the declarators that use
    // them, and wait here for the first of these.
    std::vector<std::pair<clang::SourceLocation, DeclItem>> pending_tags;

    void flush() {
        if (!group.items.empty()) done.emplace_back(first, std::move(group));
        group = DeclGroup();
        // An invalid start means that no group is open, so the next declarator begins a new one.
        start = first = clang::SourceLocation();
    }
    void finish() {
        // Closes the open group, then gives each tag that no declarator took a group of its own.
        // One case is "struct s { int x; } f(void) { ... }": the function definition does not pass
        // through decl_items(), so the struct is still waiting. Call this before reading done.
        flush();
        for (auto &[loc, item] : pending_tags) {
            DeclGroup g;
            g.pos = item.pos;
            g.items.push_back(std::move(item));
            done.emplace_back(loc, std::move(g));
        }
        pending_tags.clear();
    }
};

void Adapter::decl_items(const clang::Decl *d, GroupCollector &gc) {
    // The start of a declarator is the start of its specifiers, which is the same for a and b in
    // "int a, *b;". That equality is what holds a group together.
    clang::SourceLocation begin = sm_.getExpansionLoc(d->getBeginLoc());
    // A declarator starts a new group unless it shares its specifiers with the
    // one before; definitions of tags written in the specifiers go first.
    auto declarator = [&](DeclItem item) {
        // For "struct s { int x; } a, *b;" clang delivers s, a and b. s waits as a pending tag; a
        // opens a group and moves s in before itself; b begins at the same place as a and joins.
        // The group is then s, a, b.
        if (gc.start.isInvalid() || begin != gc.start) {
            gc.flush();
            gc.start = begin;
            gc.first = gc.pending_tags.empty() ? begin : gc.pending_tags.front().first;
            gc.group.pos = pos(gc.first);
            for (auto &t : gc.pending_tags) gc.group.items.push_back(std::move(t.second));
            gc.pending_tags.clear();
        }
        gc.group.items.push_back(std::move(item));
    };
    auto standalone = [&](DeclItem item) {
        // What came before is closed first to keep the source order, and the flush at the end
        // prevents a later declarator from joining this group.
        gc.finish();
        gc.start = gc.first = begin;
        gc.group.pos = item.pos;
        gc.group.items.push_back(std::move(item));
        gc.flush();
    };
    DeclItem item;
    item.pos = pos(d->getBeginLoc());
    if (auto *vd = llvm::dyn_cast<clang::VarDecl>(d)) {
        item.kind = DeclItem::Var;
        item.var = var(vd);
        declarator(std::move(item));
    } else if (auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d)) {
        item.kind = DeclItem::Proto;
        item.func = func(fd);
        declarator(std::move(item));
    } else if (auto *td = llvm::dyn_cast<clang::TypedefNameDecl>(d)) {
        item.kind = DeclItem::TypedefDef;
        item.tdef = typedef_decl(td);
        declarator(std::move(item));
    } else if (auto *rd = llvm::dyn_cast<clang::RecordDecl>(d)) {
        if (rd->isThisDeclarationADefinition()) {
            item.kind = DeclItem::RecordDef;
            item.record = record(rd);
        } else if (rd->isFreeStanding()) {
            const clang::RecordDecl *def = rd->getDefinition();
            // A bare "struct s;" after the definition adds nothing and is dropped. Before the
            // definition, or without one, it is kept, as later declarations may depend on it.
            if (def && !sm_.isBeforeInTranslationUnit(rd->getBeginLoc(), def->getBeginLoc())) return;
            item.kind = DeclItem::ForwardRecord;
            item.record = record(rd);
        } else {
            return; // a tag named in a declaration, declared there implicitly
        }
        // A tag defined as part of a declarator's specifiers waits for that declarator; "struct s
        // { ... };" on its own is a group at once.
        if (rd->isEmbeddedInDeclarator()) gc.pending_tags.emplace_back(begin, std::move(item));
        else standalone(std::move(item));
    } else if (auto *ed = llvm::dyn_cast<clang::EnumDecl>(d)) {
        if (!ed->isThisDeclarationADefinition()) return;
        item.kind = DeclItem::EnumDef;
        item.enum_decl = enum_decl(ed);
        if (ed->isEmbeddedInDeclarator()) gc.pending_tags.emplace_back(begin, std::move(item));
        else standalone(std::move(item));
    } else if (llvm::isa<clang::StaticAssertDecl>(d) || llvm::isa<clang::EmptyDecl>(d)) {
        // checked by clang; nothing for the graph
    } else if (llvm::isa<clang::FileScopeAsmDecl>(d)) {
        diag_.unsupported(item.pos, "asm");
    } else {
        diag_.unsupported(item.pos, std::string("the declaration ") + d->getDeclKindName());
    }
}

// Converts a statement and what is nested in it, and never returns null: a kind it cannot express
// becomes an empty statement after a report.
Stmt *Adapter::stmt(const clang::Stmt *s) {
    if (auto *cs = llvm::dyn_cast<clang::CompoundStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Compound, s);
        m->lbrace = pos(cs->getLBracLoc());
        m->rbrace = pos(cs->getRBracLoc());
        for (const clang::Stmt *c : cs->body()) m->items.push_back(stmt(c));
        return m;
    }
    if (auto *ds = llvm::dyn_cast<clang::DeclStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Decl, s);
        GroupCollector gc;
        for (const clang::Decl *d : ds->decls()) decl_items(d, gc);
        // Needed even for a single declaration, as the last group is still open until then.
        gc.finish();
        // One declaration statement: its groups in order, as one list.
        m->decls.pos = m->pos;
        // In a function "struct s { int x; } a;" thus becomes one Decl statement with two items,
        // the definition of s and then the variable a.
        for (auto &g : gc.done)
            for (DeclItem &it : g.second.items) m->decls.items.push_back(std::move(it));
        return m;
    }
    if (llvm::isa<clang::NullStmt>(s)) return new_stmt(Stmt::Null, s);
    if (auto *is = llvm::dyn_cast<clang::IfStmt>(s)) {
        Stmt *m = new_stmt(Stmt::If, s);
        m->expr = expr(is->getCond());
        m->head_end = pos(is->getRParenLoc());
        m->body = stmt(is->getThen());
        // Besides the body itself, the statements with a head record where the head ends and where
        // the first token within the body is; head_end is the ')' here.
        m->body_first = first_token(is->getThen());
        if (is->getElse()) {
            m->else_body = stmt(is->getElse());
            m->else_kw = pos(is->getElseLoc());
        }
        return m;
    }
    if (auto *ss = llvm::dyn_cast<clang::SwitchStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Switch, s);
        m->expr = expr(ss->getCond());
        m->head_end = pos(ss->getRParenLoc());
        m->body = stmt(ss->getBody());
        m->body_first = first_token(ss->getBody());
        return m;
    }
    if (auto *cs = llvm::dyn_cast<clang::CaseStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Case, s);
        if (cs->getRHS()) diag_.unsupported(m->pos, "a case range");
        m->expr = expr(cs->getLHS());
        clang::Expr::EvalResult r;
        // The evaluated label, kept beside the expression. case_label() writes it for labels that
        // are neither a literal nor an enumerator: "case 2 + 1:" has the value 3.
        if (cs->getLHS()->EvaluateAsInt(r, ctx_)) m->case_value = r.Val.getInt().getExtValue();
        // Labels nest: "case 1: case 2: f();" is a Case whose body is a Case whose body is the
        // call. switch_statement() unwinds that chain. Statements after the first one are siblings
        // in the switch's compound body, not part of the Case.
        m->body = stmt(cs->getSubStmt());
        return m;
    }
    if (auto *dfs = llvm::dyn_cast<clang::DefaultStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Default, s);
        m->body = stmt(dfs->getSubStmt());
        return m;
    }
    if (auto *ws = llvm::dyn_cast<clang::WhileStmt>(s)) {
        Stmt *m = new_stmt(Stmt::While, s);
        m->expr = expr(ws->getCond());
        m->head_end = pos(ws->getRParenLoc());
        m->body = stmt(ws->getBody());
        m->body_first = first_token(ws->getBody());
        return m;
    }
    if (auto *dos = llvm::dyn_cast<clang::DoStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Do, s);
        m->body = stmt(dos->getBody());
        m->expr = expr(dos->getCond());
        // The condition's ')' comes after the body in a do loop, so the 'do' keyword marks the end
        // of its head.
        m->head_end = pos(dos->getDoLoc());
        m->body_first = first_token(dos->getBody());
        return m;
    }
    if (auto *fs = llvm::dyn_cast<clang::ForStmt>(s)) {
        Stmt *m = new_stmt(Stmt::For, s);
        // Any of the three parts may be absent; its pointer is then left unset, and the loop
        // builder leaves out the matching node. The first part is a statement, either a
        // declaration or an expression.
        if (fs->getInit()) m->init = stmt(fs->getInit());
        if (fs->getCond()) m->expr = expr(fs->getCond());
        if (fs->getInc()) m->inc = expr(fs->getInc());
        m->head_end = pos(fs->getRParenLoc());
        m->body = stmt(fs->getBody());
        m->body_first = first_token(fs->getBody());
        return m;
    }
    if (llvm::isa<clang::BreakStmt>(s)) return new_stmt(Stmt::Break, s);
    if (llvm::isa<clang::ContinueStmt>(s)) return new_stmt(Stmt::Continue, s);
    if (auto *rs = llvm::dyn_cast<clang::ReturnStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Return, s);
        if (rs->getRetValue()) m->expr = expr(rs->getRetValue());
        return m;
    }
    if (auto *gs = llvm::dyn_cast<clang::GotoStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Goto, s);
        m->label = gs->getLabel()->getName().str();
        return m;
    }
    if (auto *ls = llvm::dyn_cast<clang::LabelStmt>(s)) {
        Stmt *m = new_stmt(Stmt::Label, s);
        m->label = ls->getName();
        m->body = stmt(ls->getSubStmt());
        return m;
    }
    // Attributes on a statement are dropped and the statement under them is used.
    if (auto *as = llvm::dyn_cast<clang::AttributedStmt>(s)) return stmt(as->getSubStmt());
    // An expression is itself a statement to clang, so an expression statement has no class of its
    // own and is recognised by being an Expr.
    if (auto *e = llvm::dyn_cast<clang::Expr>(s)) {
        Stmt *m = new_stmt(Stmt::ExprS, s);
        m->expr = expr(e);
        return m;
    }
    Stmt *m = new_stmt(Stmt::Null, s);
    if (llvm::isa<clang::AsmStmt>(s)) diag_.unsupported(m->pos, "asm");
    else if (llvm::isa<clang::IndirectGotoStmt>(s)) diag_.unsupported(m->pos, "a computed goto");
    else diag_.unsupported(m->pos, std::string("the statement ") + s->getStmtClassName());
    return m;
}

// ---- Comments and the whole unit ---------------------------------------------

void Adapter::comments() {
    for (const clang::SourceRange &r : facts_.comments) {
        clang::SourceLocation b = r.getBegin();
        // Comments from system headers are of no use to the result and are left out before any
        // text is read.
        if (b.isMacroID() || outside(b)) continue;
        bool skipped = false;
        // A comment is dropped if it begins at or after the start of a skipped range and before
        // its end, so one in an #if branch not taken does not reappear in live code.
        for (const clang::SourceRange &s : facts_.skipped)
            if (!sm_.isBeforeInTranslationUnit(b, s.getBegin()) && sm_.isBeforeInTranslationUnit(b, s.getEnd()))
                skipped = true;
        if (skipped) continue;
        bool invalid = false;
        const char *start = sm_.getCharacterData(b, &invalid);
        const char *stop = sm_.getCharacterData(r.getEnd(), &invalid);
        if (invalid || !start || !stop || stop < start) continue;
        Comment c;
        // The range of a comment ends just behind its last character, so the two pointers bound
        // the text exactly; no token length has to be added.
        c.text.assign(start, stop);
        c.pos = pos(b);
        c.end = pos(r.getEnd());
        llvm::StringRef buffer = sm_.getBufferData(sm_.getFileID(b), &invalid);
        size_t offset = sm_.getFileOffset(b);
        c.own_line = true;
        // Walks back from the comment to the line's start. "   // x" meets nothing but blanks and
        // stays on a line of its own; in "a = 1; // x" the ';' clears the flag. A comment at
        // offset 0 has nothing to look at and counts as alone.
        for (size_t i = offset; i > 0 && buffer[i - 1] != '\n'; --i)
            if (buffer[i - 1] != ' ' && buffer[i - 1] != '\t') c.own_line = false;
        tu_.comments.push_back(std::move(c));
    }
}

// Fills the translation unit's list of items in source order: groups of declarations, function
// definitions and raw include lines. The declarations are walked first; the include lines are then
// merged in by location, and the comments are collected last.
void Adapter::run() {
    const clang::TranslationUnitDecl *tud = ctx_.getTranslationUnitDecl();
    std::vector<std::pair<clang::SourceLocation, TopItem>> items;
    GroupCollector gc;
    // Moves the finished groups to items and empties the list, so that the collector can be used
    // again for the declarations that follow.
    auto take_groups = [&]() {
        gc.finish();
        for (auto &[loc, g] : gc.done) {
            TopItem top;
            top.kind = TopItem::Decls;
            top.pos = g.pos;
            top.decls = std::move(g);
            items.emplace_back(loc, std::move(top));
        }
        gc.done.clear();
    };
    for (const clang::Decl *d : tud->decls()) {
        // Skipped declarations are still modelled when something refers to them, through type(),
        // var_target() or func_target(); they just do not become items.
        if (d->isImplicit() || outside(d->getBeginLoc())) continue;
        auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d);
        if (!fd || !fd->doesThisDeclarationHaveABody()) {
            decl_items(d, gc);
            continue;
        }
        // Declarations before the function have to be in the list before it, or they would end up
        // behind the code that uses them.
        take_groups();
        TopItem top;
        top.kind = TopItem::Function;
        top.func = func(fd);
        top.pos = pos(fd->getBeginLoc());
        // The ')' of the parameter list, which is the end of the function's head.
        if (auto ftl = fd->getFunctionTypeLoc()) top.func->body_open = pos(ftl.getRParenLoc());
        top.func->body_first = first_token(fd->getBody());
        current_function_ = fd;
        top.func->body = stmt(fd->getBody());
        current_function_ = nullptr;
        items.emplace_back(sm_.getExpansionLoc(fd->getBeginLoc()), std::move(top));
    }
    // Picks up the declarations after the last function.
    take_groups();

    // Angle-bracket includes inside the user's own headers: hedrin restores
    // only those of the C files, so they are kept as raw lines in place.
    std::vector<std::pair<clang::SourceLocation, TopItem>> raw;
    for (const IncludeEvent &ev : facts_.includes) {
        clang::FileID fid = sm_.getFileID(sm_.getExpansionLoc(ev.hash));
        // Left out are quoted includes, those in the main file and those in system headers. If
        // main.c includes "a.h" and a.h includes <math.h>, that line is kept and placed among
        // a.h's declarations.
        if (!ev.angled || fid == sm_.getMainFileID() || outside_file(fid)) continue;
        TopItem top;
        top.kind = TopItem::Decls;
        top.pos = pos(ev.hash);
        DeclItem line;
        line.kind = DeclItem::RawText;
        line.text = "#include <" + ev.name + ">";
        line.pos = top.pos;
        top.decls.pos = top.pos;
        top.decls.items.push_back(std::move(line));
        raw.emplace_back(ev.hash, std::move(top));
    }
    // A merge of two lists that are both in translation-unit order: before each item go the
    // include lines that precede it, and those left at the end follow the last item. clang's
    // comparison works across files, placing a header's contents at its #include.
    size_t r = 0;
    for (auto &[loc, item] : items) {
        while (r < raw.size() && sm_.isBeforeInTranslationUnit(raw[r].first, loc)) tu_.items.push_back(std::move(raw[r++].second));
        tu_.items.push_back(std::move(item));
    }
    while (r < raw.size()) tu_.items.push_back(std::move(raw[r++].second));
    comments();
}

// ---- Running clang ----------------------------------------------------------

class ModelConsumer : public clang::ASTConsumer {
public:
    // The references must stay valid until parsing ends; they belong to ModelAction and to the
    // caller of parse_translation_unit().
    ModelConsumer(PreprocessorFacts &facts, TranslationUnit &tu, Diagnostics &diag, const std::string &stdinclude,
                  bool &converted)
        : facts_(facts), tu_(tu), diag_(diag), stdinclude_(stdinclude), converted_(converted) {}
    // clang calls this once the whole source is parsed, while its AST is still alive. The model
    // has to be complete when it returns, since the adapter's pointers into the AST do not last
    // beyond the parse.
    void HandleTranslationUnit(clang::ASTContext &ctx) override {
        // After an error the tree may be incomplete. converted_ then stays false, and
        // parse_translation_unit() reports failure.
        if (ctx.getDiagnostics().hasErrorOccurred()) return;
        Adapter(ctx, facts_, tu_, diag_, stdinclude_).run();
        // Says that the conversion ran, not that it found no problem; errors are judged
        // separately, by their count.
        converted_ = true;
    }

private:
    PreprocessorFacts &facts_;
    TranslationUnit &tu_;
    Diagnostics &diag_;
    const std::string &stdinclude_;
    bool &converted_;
};

// Connects the collectors to clang for one source: the callbacks are installed before parsing
// begins, fill facts_ during it, and the consumer reads facts_ at the end. facts_ is declared
// ahead of comments_, which is built with a reference to it.
class ModelAction : public clang::ASTFrontendAction {
public:
    ModelAction(TranslationUnit &tu, Diagnostics &diag, const std::string &stdinclude)
        : tu_(tu), diag_(diag), stdinclude_(stdinclude), comments_(facts_) {}
    bool converted() const { return converted_; }

protected:
    bool BeginSourceFileAction(clang::CompilerInstance &ci) override {
        pp_ = &ci.getPreprocessor();
        // The preprocessor takes ownership of the callbacks. The comment handler on the next line
        // remains a member of this object, which is why it is unregistered again when the file
        // ends.
        pp_->addPPCallbacks(std::make_unique<FactsCallbacks>(ci.getSourceManager(), facts_));
        pp_->addCommentHandler(&comments_);
        return true;
    }
    void EndSourceFileAction() override {
        if (pp_) pp_->removeCommentHandler(&comments_);
        pp_ = nullptr;
    }
    std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance &, llvm::StringRef) override {
        return std::make_unique<ModelConsumer>(facts_, tu_, diag_, stdinclude_, converted_);
    }

private:
    TranslationUnit &tu_;
    Diagnostics &diag_;
    const std::string &stdinclude_;
    PreprocessorFacts facts_;
    CommentCollector comments_;
    clang::Preprocessor *pp_ = nullptr;
    bool converted_ = false;
};

} // namespace

// Runs clang on one source within this process and fills tu. The result is true if the tree was
// converted and diag gained no error on the way. After a false result tu may be partly filled.
bool parse_translation_unit(const ParseRequest &request, TranslationUnit &tu, Diagnostics &diag) {
    // diag may be shared by several sources, so success is measured against the count at the start
    // and not against zero.
    int errors_before = diag.errors();
    tu.source = request.source;
    // The first word stands for the program's name. The i386 target makes int, long and pointers
    // 32 bits wide, which decides every size and constant clang evaluates. -nostdinc leaves the
    // directories added below as the places to search, -w turns warnings off, and an error limit
    // of 0 means no limit.
    std::vector<std::string> words = {"clang", "-x", "c", "-std=gnu17", "-target", "i386-pc-linux-gnu",
                                      "-nostdinc", "-w", "-fsyntax-only", "-ferror-limit=0"};
    for (const std::string &dir : request.include_dirs) {
        words.push_back("-I");
        words.push_back(dir);
    }
    // System directories are searched after the -I ones, so a user's header is found ahead of a
    // standard header of the same name.
    words.push_back("-isystem");
    words.push_back(request.stdinclude);
    if (*TESSEL_CLANG_RESOURCE_INCLUDE) {
        words.push_back("-isystem");
        words.push_back(TESSEL_CLANG_RESOURCE_INCLUDE);
    }
    for (const std::string &d : request.defines) words.push_back("-D" + d);
    words.push_back(request.source);
    std::vector<const char *> args;
    // The pointers lead into the strings of words, so words must not be changed from here on.
    for (const std::string &w : words) args.push_back(w.c_str());

    // Declared ahead of the engine and the compiler instance, which both use it without owning it
    // (the false argument); being destroyed in reverse order, they are gone before it is.
    DiagnosticPrinter printer(diag);
    llvm::IntrusiveRefCntPtr<clang::DiagnosticOptions> options = new clang::DiagnosticOptions();
    llvm::IntrusiveRefCntPtr<clang::DiagnosticsEngine> engine =
        clang::CompilerInstance::createDiagnostics(options.get(), &printer, false);
    std::shared_ptr<clang::CompilerInvocation> invocation(
        clang::createInvocationFromCommandLine(args, engine).release());
    if (!invocation) {
        // Setting up can fail with or without a message from clang. A general one is added only if
        // none was printed, so that a failure is never silent.
        if (diag.errors() == errors_before) diag.clang_error("cannot set up the C parser for '" + request.source + "'");
        return false;
    }
    clang::CompilerInstance ci;
    ci.setInvocation(invocation);
    // The compiler instance needs a diagnostics engine of its own; it reports to the same printer
    // as the one used for the command line.
    ci.createDiagnostics(&printer, false);
    ModelAction action(tu, diag, request.stdinclude);
    // The return value is not needed: the next line takes the outcome from the action's flag and
    // the error count.
    ci.ExecuteAction(action);
    return action.converted() && diag.errors() == errors_before;
}

} // namespace tsl
