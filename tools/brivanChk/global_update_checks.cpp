// The boundary of the converted code: converted functions that are also
// called from outside it (516), and globals assigned both inside and
// outside it (515). Both walk every function of every file, note for each
// call or assignment whether converted code makes it, and report after the
// walk.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check_walk.h"
#include "checker.h"
#include "checks.h"
#include "design_checks.h"
#include "messages.h"

namespace {

bool is_inside(CdfgGraph *g, int32_t function, const char *file_name) {
    const char *name = cdfg_get_string(g, function, CfgFunc_NAME);
    return file_name && name && chk_in_function_tree(function, name, file_name);
}

// The walk of one function with its side (converted or not) known.
class BoundaryWalk : public CheckWalk {
public:
    using CheckWalk::CheckWalk;

    void function(int32_t definition, bool inside) {
        inside_ = inside;
        declarations(cdfg_get_node(g, definition, CfgFunc_DECLARE));
        declarations(cdfg_get_node(g, definition, CfgFunc_ARGLIST));
        statements(cdfg_get_node(g, definition, CfgFunc_STARTCFG));
    }

protected:
    bool inside_ = false;

    virtual void called(int32_t) {}
    virtual void updated(int32_t) {}

    void target(int32_t node) override {
        int32_t kind = cdfg_kind(g, node);
        if (kind == DFG_OPERATION) {
            operands(node);
        } else if (kind == DFG_INPUT_VAR || kind == DFG_OUTPUT_VAR) {
            member_indices(node);
            updated(node);
        }
    }

    void reference(int32_t ref) override { member_indices(ref); }

    void call(int32_t node) override {
        arguments(node);
        called(node);
    }
};

// ---- Outside calls -----------------------------------------------------------

struct CallUseRecord {
    int32_t definition;
    bool from_outside = false;
    bool from_inside = false;
};

class CallWalk : public BoundaryWalk {
public:
    CallWalk(CdfgGraph *graph, std::unordered_map<int32_t, CallUseRecord *> &uses) : BoundaryWalk(graph), uses_(uses) {}

protected:
    void called(int32_t node) override {
        auto it = uses_.find(cdfg_jump(g, node));
        if (it == uses_.end()) return;
        (inside_ ? it->second->from_inside : it->second->from_outside) = true;
    }

private:
    std::unordered_map<int32_t, CallUseRecord *> &uses_;
};

// ---- Global updates ----------------------------------------------------------

struct GlobalUseRecord {
    int32_t declaration;
    const GlobalUseRecord *top; // for a member: the global it belongs to
    bool inside = false;
    bool outside = false;
};

// The records of the file-level declarations and of the members of global
// structs. A global with external linkage is one object in every file that
// declares it, so its declarations in all files share one record (found by
// its name and, for a member, the path of member names below it).
class GlobalRecords {
public:
    explicit GlobalRecords(CdfgGraph *graph) : g(graph) {}

    void build() {
        chk_for_each_element(g, [&](const char *file_name, int32_t e) {
            if (cdfg_kind(g, e) != CFG_DECLARE_DEF) return;
            for (int32_t d = cdfg_get_node(g, e, CfgDeclDef_DECL); d; d = cdfg_next(g, d))
                if (cdfg_kind(g, d) == CFG_DECLARE) variable(d, file_name);
        });
    }

    GlobalUseRecord *find(int32_t decl) {
        auto it = by_decl_.find(decl);
        return it == by_decl_.end() ? nullptr : it->second;
    }

    // In the order they were made.
    const std::vector<std::unique_ptr<GlobalUseRecord>> &records() const { return records_; }

private:
    CdfgGraph *g;
    std::vector<std::unique_ptr<GlobalUseRecord>> records_;
    std::unordered_map<int32_t, GlobalUseRecord *> by_decl_;
    std::unordered_map<std::string, GlobalUseRecord *> by_key_;

    GlobalUseRecord *hang(int32_t decl, const GlobalUseRecord *top, const std::string &key) {
        GlobalUseRecord *&shared = by_key_[key];
        if (!shared) {
            records_.push_back(std::make_unique<GlobalUseRecord>(GlobalUseRecord{decl, top}));
            shared = records_.back().get();
        }
        by_decl_[decl] = shared;
        return shared;
    }

    // A declaration without a name is keyed by its node.
    static std::string unnamed_key(int32_t decl) {
        std::string key = "#";
        key.append(std::to_string(decl));
        return key;
    }

    void variable(int32_t decl, const char *file_name) {
        const char *name = cdfg_get_string(g, decl, CfgDecl_NAME);
        std::string key;
        if (!name) key = unnamed_key(decl);
        else if (cdfg_get_int(g, decl, CfgDecl_CLASS) == CDFG_CLASS_STATIC)
            key = std::string(file_name ? file_name : "") + ":" + name;
        else
            key = std::string(":") + name;
        bool is_struct = cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT;
        if (is_struct && chk_struct_from_standard_header(g, decl)) return;
        GlobalUseRecord *record = hang(decl, nullptr, key);
        if (!is_struct) return;
        std::unordered_set<int32_t> path;
        members(cdfg_get_node(g, decl, CfgDecl_STRUCTNODE), record, key, path);
    }

    // The members of a global's struct with the global's record as their
    // top; nested structs are followed through members and pointer members
    // alike, but never into a struct already being expanded on this path
    // (a struct that reaches itself would not end).
    void members(int32_t struct_node, const GlobalUseRecord *top, const std::string &key, std::unordered_set<int32_t> &path) {
        if (!struct_node || !path.insert(struct_node).second) return;
        for (int32_t m = cdfg_get_node(g, struct_node, CfgStruct_MEMBER); m; m = cdfg_next(g, m)) {
            if (cdfg_kind(g, m) != CFG_DECLARE) continue;
            const char *name = cdfg_get_string(g, m, CfgDecl_NAME);
            std::string member_key = key + "." + (name ? std::string(name) : unnamed_key(m));
            hang(m, top, member_key);
            if (cdfg_get_int(g, m, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT && !chk_struct_from_standard_header(g, m))
                members(cdfg_get_node(g, m, CfgDecl_STRUCTNODE), top, member_key, path);
        }
        path.erase(struct_node);
    }
};

class UpdateWalk : public BoundaryWalk {
public:
    UpdateWalk(CdfgGraph *graph, GlobalRecords &records) : BoundaryWalk(graph), records_(records) {}

protected:
    void updated(int32_t node) override {
        GlobalUseRecord *r = records_.find(cdfg_get_node(g, chk_innermost_member(g, node), DfgPort_DECL));
        if (!r) return; // a local, a parameter or a struct of the C library
        (inside_ ? r->inside : r->outside) = true;
    }

private:
    GlobalRecords &records_;
};

// The functions some call of the design reaches.
class CalleeWalk : public BoundaryWalk {
public:
    using BoundaryWalk::BoundaryWalk;
    std::unordered_set<int32_t> callees;

protected:
    void called(int32_t node) override {
        if (int32_t callee = cdfg_jump(g, node)) callees.insert(callee);
    }
};

// Every function, with its side, except the originals of the clones made
// for prefixed modules that nothing calls any more: the clone took over
// their calls, so their bodies run on neither side.
template <typename Walk>
void walk_functions(CdfgGraph *g, Walk &walk) {
    CalleeWalk callees(g);
    chk_for_each_element(g, [&](const char *, int32_t e) {
        if (cdfg_kind(g, e) == CFG_FUNCTION) callees.function(e, false);
    });
    chk_for_each_element(g, [&](const char *file_name, int32_t e) {
        if (cdfg_kind(g, e) != CFG_FUNCTION) return;
        bool inside = is_inside(g, e, file_name);
        if (!inside && chk_is_clone_original(g, e) && !callees.callees.count(e)) return;
        walk.function(e, inside);
    });
}

} // namespace

int chk_check_outside_calls(CdfgGraph *g) {
    std::vector<std::unique_ptr<CallUseRecord>> uses;
    std::unordered_map<int32_t, CallUseRecord *> by_definition;
    chk_for_each_element(g, [&](const char *, int32_t e) {
        if (cdfg_kind(g, e) != CFG_FUNCTION) return;
        uses.push_back(std::make_unique<CallUseRecord>(CallUseRecord{e}));
        by_definition[e] = uses.back().get();
    });
    CallWalk walk(g, by_definition);
    walk_functions(g, walk);
    int result = 0;
    for (auto u = uses.rbegin(); u != uses.rend(); ++u) {
        if (!(*u)->from_inside || !(*u)->from_outside) continue;
        int32_t f = (*u)->definition;
        chk_message(E_OUTSIDE_CALL, chk_file_of(g, f), cdfg_line(g, f), chk_text_of(g, f, CfgFunc_NAME));
        result = -1;
    }
    return result;
}

int chk_check_global_updates(CdfgGraph *g) {
    GlobalRecords records(g);
    records.build();
    UpdateWalk walk(g, records);
    walk_functions(g, walk);
    int result = 0;
    const auto &all = records.records();
    for (auto r = all.rbegin(); r != all.rend(); ++r) {
        const GlobalUseRecord &use = **r;
        if (!use.inside || !use.outside) continue;
        std::string name = chk_text_of(g, use.declaration, CfgDecl_NAME);
        if (use.top) name = std::string(chk_text_of(g, use.top->declaration, CfgDecl_NAME)) + ".." + name;
        chk_message(E_GLOBAL_UPDATE, chk_file_of(g, use.declaration), cdfg_line(g, use.declaration), name.c_str());
        result = -1;
    }
    return result;
}
