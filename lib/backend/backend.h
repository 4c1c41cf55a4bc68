// The back-end core: what the AlgorithmicC and the ANSI-C back ends share.
// The side-table readers, the directive classifier and word parsers, the
// pointer-target format unification, the walk from a function to its module
// calls, the refresh of local prototypes and a few node builders.
//
// Each back end keeps records of its own shape (its format has fields the
// other lacks), so the record-dependent half of the core is written as
// templates over the back end's context; see backend_records.h. What needs no
// record is compiled once, here, against BackEndCore.
//
// A back end derives its run context from BackEndContext<File, Function,
// Variable> and overrides the four hooks; the core reaches the back end only
// through the members of that class and those hooks.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cdfg_access.h"
#include "table_queries.h"

// Execution count of every block of the profiling run, by block node id.
using BlockCountTable = std::map<int, int>;
// Constants that stand for a variable of the simulation: constant node id to
// variable name.
using SimConstTable = std::map<int, std::string>;

// Where a statement stands: the node holding the chain, the attribute of
// that node holding it, and the statement.
struct NodePosition {
    int owner = 0;
    int slot = 0;
    int statement = 0;
};

enum : int {
    BE_DIRECTIVE_MODULE = 1,
    BE_DIRECTIVE_EVFUNC = 2,
    BE_DIRECTIVE_INPUT = 3,
    BE_DIRECTIVE_OUTPUT = 4,
    BE_DIRECTIVE_INOUT = 5,
};

struct ClassifiedDirective {
    int type = 0;
};

// The format a declaration's directives give.
struct DirectiveFormat {
    bool formatGiven = false;
    int kind = 0; // 1 fixed point, 0 integer
    bool signGiven = false;
    bool isUnsigned = false;
    bool widthGiven = false;
    int intBits = 0;
    int fracBits = 0;
    bool roundingGiven = false;
    int rounding = 0; // t 0, e 1, r 2
    bool overflowGiven = false;
    int overflow = 0; // i 0 wrap, s 1 saturate
};

// The record-independent half of a back end's run context.
class BackEndCore {
public:
    BackEndCore() = default;
    virtual ~BackEndCore() = default;
    BackEndCore(const BackEndCore &) = delete;
    BackEndCore &operator=(const BackEndCore &) = delete;

    CdfgAccess cdfg;
    BlockCountTable blockCounts;
    SimConstTable simConsts;
    VartabTables *varTables = nullptr;
    int defaultOverflow = 0;
    int defaultRounding = 0;

    // Hook: the back end's parser of a fixedp form; words[0] is the keyword,
    // count includes it. The words may be changed in place.
    virtual int parse_fixedp_words(DirectiveFormat &out, int count, char **words) = 0;
    // Hook: a new, unlinked prototype built from a function definition, or 0.
    virtual int make_prototype(int definition) = 0;
};

// The whole context the core works on. Records required of a back end:
//   File:     std::string name; std::map<std::string, Variable *> globals;
//             std::map<std::string, Function *> functions; int fileNode;
//   Function: File *file; std::string name;
//             std::map<std::string, Variable *> variables; int functionNode;
//   Variable: File *file; Function *function; Variable *parent;
//             std::string name; a copy-assignable `format` with an int
//             `kind` (2 for a struct); std::map<std::string, Variable *> members;
//             default-constructible as an empty record.
// A function definition's record hangs on its CFG_FUNCTION node through the
// node's user pointer (CdfgAccess::set_user).
template <class FileT, class FunctionT, class VariableT>
class BackEndContext : public BackEndCore {
public:
    using File = FileT;
    using Function = FunctionT;
    using Variable = VariableT;

    std::map<std::string, File *> files;

    // Hook: walks the statements of one function.
    virtual int walk_function(Function *function) = 0;
    // Hook: converts a call whose first directive is `module`; the walk does
    // not look at its result.
    virtual int convert_module_call(Function *function, int owner, int slot, int statement, int call) = 0;
    // Hook: what stands in a converted module call's place inside an
    // expression of the calling code, reading its result back as the value
    // the float call gave (the call itself when it needs nothing); 0 on
    // failure.
    virtual int module_call_value(Function *function, int call) = 0;

    // Module calls already converted: a function walked twice converts each
    // of its module calls once.
    std::set<int> converted_calls;
};

// ---- Command line --------------------------------------------------------------------

// True when the word begins with "-": an option value that does counts as missing.
bool be_is_option_word(const char *text);

// ---- Side tables -----------------------------------------------------------------------

// Reads the simulation-constant table (lines "<literal> <variable> <id>").
// A missing file gives 0 and an empty table; a line without exactly three
// words or a repeated id gives -1 without a message; an id that is not a
// whole number from 1 to the largest int, a NUL byte or an over-long line
// gives -1 after "error: <file>:<line>: <why>".
int be_read_simconst(BackEndCore &ctx, const char *path);
// Reads qel_work/blktab.lst (lines "<block id> <count>"); a later line for
// the same block replaces the count. -1 for a missing file or a line of more
// than two words; lines of fewer words carry no count and are skipped. An id
// or count that is not a whole number from 0 to the largest int, a NUL byte
// or an over-long line gives -1 after "error: <file>:<line>: <why>".
int be_read_block_counts(BackEndCore &ctx);

// ---- Directives --------------------------------------------------------------------

// A new record for a directive text whose first word is module, evfunc,
// input, output or inout (exact case); null otherwise. The caller deletes it.
ClassifiedDirective *be_classify_directive(const char *text);
// Clears `out` and fills it from the first directive of the declaration that
// gives a format (fixedp, int, or the fixedP/int group of input, output and
// inout). Always 0.
int be_parse_declaration_directives(BackEndCore &ctx, DirectiveFormat &out, int declaration);
int be_parse_port_directive(BackEndCore &ctx, DirectiveFormat &out, int count, char **words);
// "int [u|s] <width> [s|i]"; -1 when no valid width is given.
int be_parse_int_words(BackEndCore &ctx, DirectiveFormat &out, int count, char **words);
// 1 when a directive of the chain from `first` has a text beginning with "float".
int be_has_float_directive(BackEndCore &ctx, int first);
void be_lowercase(char *text);
// Splits the text in place at any delimiter (runs count as one) into at most
// `limit` words; the text after the last stored word is ignored.
int be_split_directive_words(int limit, char **words, char *text, const char *delimiters);

// ---- Node builders -----------------------------------------------------------------

// A statement that the C writer prints as "#if 0 ..." / "#endif // ", so that
// the statements between a pair are compiled out.
int be_make_never_run_begin(BackEndCore &ctx);
int be_make_never_run_end(BackEndCore &ctx);
// A statement that does nothing (" ;"): what a case label keeps when every
// statement behind it went into a never-run block.
int be_make_empty_statement(BackEndCore &ctx);
// for (counter = 0; counter < count; counter++) { }
void be_make_counted_loop(BackEndCore &ctx, int counter, int count, int *loop_begin, int *loop_end);
// [c1][c2]...: one DFG_DIMENSION per counter declaration, outermost first;
// 0 for no counter. Every node made is appended to `created` when given.
int be_make_index_dimensions(BackEndCore &ctx, const std::vector<int> &counters, std::vector<int> *created);

// A fresh copy of a constant, or of a variable reference with its member
// chain and its index chains (indices that are constants or references,
// copied the same way, or operations that only read, copied whole); the copy's
// outermost and innermost elements. Every node made is appended to `created`
// when given, but for the nodes of a copied operation. -1 for any other
// operand (what was made so far is in `created`).
int be_copy_operand(BackEndCore &ctx, int expression, std::vector<int> *created, int *outermost, int *innermost);

// The operand in the operation's slot without the casts to float or double
// in front of it ((float)n left in place under ?:): the formats carry that
// conversion. The slot is relinked to the operand behind the casts; returns
// the operand (the slot's operand unchanged when it is no such cast).
int be_skip_floating_cast(CdfgAccess &c, int operation, int slot);

// ---- Prototypes ----------------------------------------------------------------------

// Replaces every prototype among the function's declarations whose
// definition is found from the file by the back end's prototype builder's
// result. -1 as soon as the builder gives none (that prototype and the later
// ones stay).
int be_refresh_local_prototypes(BackEndCore &ctx, int file, int function);
// The initialiser of a converted global pointer (float *p = &t[0]): a copy
// of the plain one whose variables name their converted copies
// (converted_of gives the copy of a declaration, 0 when it has none).
// 0 when the initialiser is not an address of converted data.
int be_converted_pointer_initialiser(BackEndCore &ctx, int init, int (*converted_of)(BackEndCore &, int));

#include "backend_records.h"
