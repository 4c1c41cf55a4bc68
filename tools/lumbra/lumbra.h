// lumbra: the pointer analysis of the pointer-profile phase. It reads the
// elaborated graph, numbers every variable, member and heap object of the
// design (the variable table), finds by static analysis what every pointer
// can point to (the pointer table), and hands the graph on with the design's
// main renamed, so that the pointer-profile program takes its main from the
// run-time library.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cdfg.h"
#include "cdfg_globals.h"

namespace lumbra {

// ---- The design, flattened once -------------------------------------------

// What a function does, in statement order; the analysis is flow-insensitive,
// so the order only fixes the numbering of block-level variables and heap
// objects.
struct Item {
    enum Kind { kExpression, kDeclaration, kReturn };
    Kind kind;
    int32_t node; // the expression's first node, or the block-level CFG_DECLARE
};

struct Function {
    int32_t node = 0; // CFG_FUNCTION
    std::string name;
    int file = 0;     // index into Design::files
    bool is_static = false;
    std::vector<int32_t> params; // the CFG_DECLAREs of the parameter list
    std::vector<int32_t> locals; // the CFG_DECLAREs of the function-level declarations
    std::vector<Item> items;
};

struct SourceFile {
    int32_t node = 0; // CFG_FILEINFO
    std::string name;
    std::vector<int32_t> globals;   // file-scope variable CFG_DECLAREs, externs included
    std::vector<int> functions;     // indices into Design::functions
};

struct Design {
    CdfgGraph *g = nullptr;
    CdxGlobalMap *globals = nullptr; // extern declaration -> the definition
    std::vector<SourceFile> files;
    std::vector<Function> functions;
    std::map<std::pair<int, std::string>, int> by_file;   // (file, name) -> function
    std::map<std::string, int> exported;                  // name -> first non-static definition

    ~Design();
    // The definition a call from that file reaches: the file's own first,
    // then a non-static one elsewhere; -1 when the design has none.
    int callee(int caller_file, const std::string &name) const;
};

// Reads the files, functions and statements; false when out of memory.
bool read_design(CdfgGraph *g, Design *design);

// ---- C types on the 32-bit target -------------------------------------------

struct Level {
    bool pointer;  // a pointer level, else an array level
    int32_t count; // elements of an array level (0 when unknown)
};

// A declared type as a list of levels, outermost first, ending in its
// element type: `float *a[4]` is [array 4, pointer] of float.
struct TypeDesc {
    std::vector<Level> levels;
    int32_t valtype = 0;
    int32_t struct_copy = 0; // the CFG_STRUCT whose members a variable of this type owns
    int32_t struct_def = 0;  // the struct's definition
    bool function = false;   // the element is a function (function pointers)
};
using Type = std::shared_ptr<const TypeDesc>;

Type type_of_declaration(CdfgGraph *g, int32_t decl);
Type type_of_cast(CdfgGraph *g, int32_t spec);
Type type_of_return(CdfgGraph *g, int32_t function);
// The type from `pos` on with one pointer level put in front of it: the type
// of a pointer to the object at `pos`.
Type pointer_to(const Type &type, size_t pos);
// Product of the array levels that follow one another from `pos` on: how
// many elements one step of a pointer to the object at `pos` moves.
int64_t stride_at(const TypeDesc &type, size_t pos);
// Size in bytes of the object at `pos` (i386 layout); 0 when unknown.
int64_t size_at(CdfgGraph *g, const TypeDesc &type, size_t pos);
// The value of an integer constant expression (literals, sizeof, casts,
// arithmetic); false when it is not one.
bool constant_value(CdfgGraph *g, int32_t node, int64_t *value);
// Names of the struct's members, in declaration order.
std::vector<std::string> member_names(CdfgGraph *g, int32_t struct_node);

// ---- The variable table -----------------------------------------------------

enum Storage { kAuto, kGlobal, kStatic, kDynamic };

struct Entry {
    int32_t number = 0;
    int file = 0;       // index into Design::files
    int function = -1;  // index into Design::functions; -1 at file scope
    std::string name;   // dotted: s, s.a, m$77
    int32_t decl = 0;   // CFG_DECLARE (member declaration, allocation call for heap objects)
    Storage storage = kAuto;
    std::vector<int32_t> dims; // empty: written "-"
    bool pointer = false;
    int32_t parent = 0; // 0: none
    int32_t index = -1; // element of the parent; -1 for none
    int32_t count = 1;  // elements: the product of dims
    // Member entries by name: one map per element for an entry with
    // dimensions, else one map; empty without members.
    std::vector<std::map<std::string, int32_t>> members;
    // The shape of one element, compared between the objects a module
    // pointer parameter reaches.
    int32_t valtype = 0;
    int32_t depth = 0;
    int32_t struct_def = 0;
};

struct Entries {
    std::vector<Entry> list;                        // number n at list[n-1]
    std::unordered_map<int32_t, int32_t> by_decl;   // defining CFG_DECLARE -> top-level entry
    std::unordered_map<int32_t, int32_t> by_call;   // allocation call -> heap entry
    std::unordered_map<int32_t, Type> heap_pointer; // allocation call -> type of a pointer to its block
    std::vector<std::string> warnings;

    Entry &at(int32_t number) { return list[size_t(number - 1)]; }
    const Entry &at(int32_t number) const { return list[size_t(number - 1)]; }
};

void build_entries(const Design &design, Entries *entries);

// ---- The points-to analysis ---------------------------------------------------

// A place in memory: an entry, and for an entry with dimensions the linear
// element index (last dimension fastest), else -1.
struct Loc {
    int32_t entry;
    int32_t index;
    bool operator<(const Loc &o) const { return entry != o.entry ? entry < o.entry : index < o.index; }
    bool operator==(const Loc &o) const { return entry == o.entry && index == o.index; }
};

// A target of a pointer; `approx` when a non-constant index was taken as 0.
struct Target {
    Loc loc;
    bool approx;
};

// Targets in the order first seen.
class TargetSet {
public:
    bool add(const Target &t); // true when the set grew or a target became approximate
    const std::vector<Target> &items() const { return items_; }
    bool empty() const { return items_.empty(); }

private:
    std::vector<Target> items_;
    std::map<Loc, size_t> where_;
};

struct ModuleCall {
    int32_t call;
    int callee;
};

struct Analysis {
    std::map<Loc, TargetSet> pts;   // pointer location -> what it can point to
    std::vector<TargetSet> ret;     // per function: what its pointer result can point to
    std::vector<ModuleCall> module_calls;
};

void analyse(const Design &design, const Entries &entries, Analysis *analysis);

// The warnings about module pointer parameters the profile cannot follow well.
std::vector<std::string> module_parameter_warnings(const Design &design, const Entries &entries,
                                                   const Analysis &analysis);

// ---- Output ------------------------------------------------------------------------

// The two tables' texts.
std::string vartab_text(const Design &design, const Entries &entries);
std::string ptrtab_text(const Design &design, const Entries &entries, const Analysis &analysis);

} // namespace lumbra
