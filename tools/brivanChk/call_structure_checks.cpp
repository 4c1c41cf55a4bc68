// The design's functions as a whole: the form of main's parameters (504),
// converted functions returning a pointer (505) and recursion reachable from
// a module (506).
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker.h"
#include "checks.h"
#include "messages.h"

namespace {

// The functions on the current call path of the recursion walk.
class RecursionPath {
public:
    // The stack gives the order for `pop` and the map gives a quick answer for `contains`, so both
    // must change together in every push and pop.
    void push(int32_t definition) {
        stack_.push_back(definition);
        ++on_path_[definition];
    }
    void pop() {
        if (stack_.empty()) return;
        // `contains` tests only whether an entry exists, so the entry must go when its count
        // reaches 0. After push(5), push(5) and one pop the count is 1 and 5 still counts as on
        // the path; the second pop erases it.
        if (--on_path_[stack_.back()] == 0) on_path_.erase(stack_.back());
        stack_.pop_back();
    }
    bool contains(int32_t definition) const { return on_path_.count(definition) != 0; }

private:
    std::vector<int32_t> stack_;
    std::unordered_map<int32_t, int> on_path_;
};

// The recursion walk is a depth-first search over the calls: a call back to
// a function on the path closes a cycle; a function whose walk has ended is
// not walked again, so shared callees cost one walk each and every cycle is
// reported once.
struct RecursionWalk {
    CdfgGraph *g;
    RecursionPath path;
    // Functions whose bodies have been walked to the end. The set lives as long as the walk
    // object, so it also spares work between one starting module and the next.
    std::unordered_set<int32_t> done;
    int result = 0;

    // The definition goes on the path before its body is walked, so that a function calling itself
    // directly is found too. It enters `done` only after its body has been walked. With A calling
    // B and B calling A, the walk from A finds A on the path inside B and reports it; B is then
    // done, then A, and a later start from B is skipped.
    void function(int32_t definition) {
        path.push(definition);
        statements(cdfg_get_node(g, definition, CfgFunc_STARTCFG));
        declarations(cdfg_get_node(g, definition, CfgFunc_DECLARE));
        path.pop();
        done.insert(definition);
    }

    void call(int32_t node) {
        int32_t callee = cdfg_jump(g, node);
        // A call for which `cdfg_jump` gives 0 has no body to walk and cannot close a cycle here.
        if (!callee) return;
        // This test is what ends the walk on recursive code: a function on the path is not in
        // `done` yet, so without it the walk would enter the same body again without end. The
        // message points at the called function, not at the call.
        if (path.contains(callee)) {
            chk_message(E_RECURSION, chk_file_of(g, callee), cdfg_line(g, callee), chk_text_of(g, callee, CfgFunc_NAME));
            result = -1;
            return;
        }
        if (!done.count(callee)) function(callee);
    }

    // Calls can hide in operands, index expressions and arguments, so each of these is searched,
    // as in a[f(i)] or f(g(1)). Kinds without a case are passed over, but the loop still goes on
    // to the next node of the chain.
    void expression(int32_t first) {
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            switch (cdfg_kind(g, n)) {
            case DFG_OPERATION:
                expression(cdfg_get_node(g, n, DfgOpe_LEFT));
                expression(cdfg_get_node(g, n, DfgOpe_RIGHT));
                expression(cdfg_get_node(g, n, DfgOpe_COND));
                break;
            case DFG_INPUT_VAR:
            case DFG_OUTPUT_VAR:
                for (int32_t d = cdfg_get_node(g, n, DfgPort_DIMNODE); d; d = cdfg_next(g, d))
                    expression(cdfg_get_node(g, d, DfgDim_NODE));
                break;
            case DFG_FUNC_CALL:
                for (int32_t a = cdfg_get_node(g, n, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
                    expression(cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
                // The arguments come first, so for f(g(1)) the body of g is walked before that of
                // f.
                call(n);
                break;
            default: break;
            }
        }
    }

    void oplist(int32_t first) {
        for (int32_t op = first; op; op = cdfg_next(g, op)) expression(cdfg_get_node(g, op, DfgOpeman_OPE));
    }

    // Nested braces recurse: for {1, {f(), 2}} the inner list is entered and the call to f is
    // found.
    void members(int32_t first) {
        for (int32_t n = first; n; n = cdfg_next(g, n)) {
            if (cdfg_kind(g, n) == CFG_MEMBER_LIST) members(cdfg_get_node(g, n, CfgMemberList_MEMBER));
            else if (cdfg_kind(g, n) == CFG_MEMBER) expression(cdfg_get_node(g, n, CfgMember_SIGNAL));
        }
    }

    // A brace list member by member; a plain initialiser is an expression
    // like any other, and a call in it may close a cycle.
    void declarations(int32_t first) {
        for (int32_t d = first; d; d = cdfg_next(g, d)) {
            if (cdfg_kind(g, d) != CFG_DECLARE) continue;
            int32_t init = cdfg_get_node(g, d, CfgDecl_INIT);
            if (cdfg_kind(g, init) == CFG_MEMBER_LIST) members(init);
            else expression(init);
        }
    }

    // Every branch, case item and loop part is walked whatever its condition, so a recursive call
    // counts even when it stands under an if that would end the recursion at run time.
    void statements(int32_t first) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) {
            switch (cdfg_kind(g, s)) {
            case CFG_DECLARE_DEF: declarations(cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
            case CFG_STATE_DATAPATH: oplist(cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
            case CFG_RETURN: oplist(cdfg_get_node(g, s, CfgReturn_EXP)); break;
            case CFG_STATE_IF:
                oplist(cdfg_get_node(g, s, CfgStateIf_CONDOPE));
                for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                    if (cdfg_kind(g, b) == CFG_IF_THEN) statements(cdfg_get_node(g, b, CfgIfThen_CFG));
                    else if (cdfg_kind(g, b) == CFG_IF_ELSE) statements(cdfg_get_node(g, b, CfgIfElse_CFG));
                }
                break;
            case CFG_STATE_CASE:
            case CFG_STATE_CASEX:
            case CFG_STATE_CASEZ:
                oplist(cdfg_get_node(g, s, CfgStateCase_CONDOPE));
                for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                    if (cdfg_kind(g, i) == CFG_CASE_ITEM) statements(cdfg_get_node(g, i, CfgCaseItem_CFG));
                break;
            case CFG_LOOP_BEGIN:
                for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
                    switch (cdfg_kind(g, p)) {
                    case CFG_LOOP_INIT: oplist(cdfg_get_node(g, p, CfgLoopInit_OPELIST)); break;
                    case CFG_LOOP_COND: oplist(cdfg_get_node(g, p, CfgLoopCond_CONDOPE)); break;
                    case CFG_LOOP_STEP: oplist(cdfg_get_node(g, p, CfgLoopStep_OPELIST)); break;
                    case CFG_LOOP_STAT: statements(cdfg_get_node(g, p, CfgLoopStat_CFG)); break;
                    default: break;
                    }
                }
                break;
            default: break;
            }
        }
    }
};

bool is_int_parameter(CdfgGraph *g, int32_t p) {
    return cdfg_get_int(g, p, CfgDecl_VALTYPE) == DECL_VALTYPE_INT && cdfg_get_int(g, p, CfgDecl_POINTERCNT) == 0 &&
           cdfg_get_int(g, p, CfgDecl_DIMCNT) == 0;
}

// Pointer levels and dimensions are added, so char **v (2 + 0) and char *v[] (1 + 1) both pass,
// while char *v (1 + 0) does not.
bool is_string_array_parameter(CdfgGraph *g, int32_t p) {
    return cdfg_get_int(g, p, CfgDecl_VALTYPE) == DECL_VALTYPE_CHAR &&
           cdfg_get_int(g, p, CfgDecl_POINTERCNT) + cdfg_get_int(g, p, CfgDecl_DIMCNT) == 2;
}

} // namespace

int chk_check_main_args(CdfgGraph *g) {
    int32_t main = chk_main_function();
    // The node comes from the function tree, so the tree must be built first. With no main there
    // is nothing to judge here and the check passes.
    if (!main) return 0;
    std::vector<int32_t> params;
    for (int32_t p = cdfg_get_node(g, main, CfgFunc_ARGLIST); p; p = cdfg_next(g, p)) params.push_back(p);
    // The size test stands first because it guards the two index accesses. Any other number of
    // parameters, none included, is reported.
    if (params.size() == 2 && is_int_parameter(g, params[0]) && is_string_array_parameter(g, params[1])) return 0;
    chk_message(E_MAIN_ARGS, chk_file_of(g, main), cdfg_line(g, main));
    return -1;
}

int chk_check_pointer_functions(CdfgGraph *g) {
    int result = 0;
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        const char *file_name = cdfg_get_string(g, file, CfgFileinfo_NAME);
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            if (cdfg_kind(g, e) != CFG_FUNCTION) continue;
            const char *name = cdfg_get_string(g, e, CfgFunc_NAME);
            // Both names are needed for the tree lookup, so an element lacking either is skipped.
            // Functions outside the tree may return pointers without a message.
            if (!file_name || !name || !chk_in_function_tree(e, name, file_name)) continue;
            if (cdfg_get_int(g, e, CfgFunc_POINTERCNT) != 0) {
                chk_message(E_POINTER_FUNCTION, chk_file_of(g, e), cdfg_line(g, e), name);
                // The loop goes on after a report, so one run names every offending function.
                result = -1;
            }
        }
    }
    return result;
}

int chk_check_recursion(CdfgGraph *g) {
    // One walk object serves all modules, so `done` and `result` carry over between them. The
    // braces fill the fields in declaration order; a field added or moved there must be matched
    // here.
    RecursionWalk walk{g, {}, {}, 0};
    for (ModuleEntry *e = modtab_head(); e; e = e->next)
        if (!walk.done.count(e->definition)) walk.function(e->definition);
    return walk.result;
}
