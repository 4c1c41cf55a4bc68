// The information file: the functions the conversion works on (the module
// functions and every function reached from them), each with the text of its
// first directive and those of its declarations.
//
// Three passes share one walk over a function: the collect pass registers
// every function and finds the module calls, the reach pass follows calls
// from the modules, and the write pass writes one record per reached
// function. The writer finds the functions by its own walk; it does not use
// the function tree of the checking run.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "checker.h"
#include "checks.h"
#include "directive.h"
#include "info_file.h"
#include "messages.h"

// The shared walker and what a pass does at a function and at a call.
int chk_info_visit_function(CdfgGraph *graph, int32_t definition);
int chk_info_scan_call(CdfgGraph *graph, int32_t call);
int chk_info_scan_decls(CdfgGraph *graph, int32_t first);
int chk_info_scan_statements(CdfgGraph *graph, int32_t first);
int chk_info_scan_expr(CdfgGraph *graph, int32_t node);

namespace {

enum class InfoPass { Collect, Reach, Write };

struct FunctionEntry {
    std::string name;
    std::string file;
    std::string directive;
    bool visited = false;
};

struct InfoWork {
    InfoPass pass = InfoPass::Collect;
    std::unordered_map<int32_t, FunctionEntry> functions; // by definition node
    std::vector<int32_t> modules;                          // callees of module calls, first met first
    std::vector<int32_t> reached;                          // in the order reached
    int32_t main_node = 0;
    FILE *out = nullptr;
};

InfoWork *g_work = nullptr;

// The kind of a call's directive: its first directive node, when that node
// is one of the system's own; -1 when the call has none that parses.
int call_directive_kind(CdfgGraph *g, int32_t call) {
    int32_t d = cdfg_get_node(g, call, DfgFuncCall_DIRECTIVE);
    if (!d || cdfg_get_int(g, d, DfgDirective_TYPE) != CDFG_DIRE_BRIVAN) return -1;
    DirectiveRecord *r = chk_parse_directive(cdfg_get_string(g, d, DfgDirective_STR));
    int kind = r ? r->kind : -1;
    chk_free_directive(r);
    return kind;
}

bool is_translate_off_begin(CdfgGraph *g, int32_t begin) {
    int32_t d = cdfg_get_node(g, begin, CfgStateBegin_DIRECTIVE);
    if (!d || cdfg_get_int(g, d, DfgDirective_TYPE) != CDFG_DIRE_BRIVAN) return false;
    DirectiveRecord *r = chk_parse_directive(cdfg_get_string(g, d, DfgDirective_STR));
    bool off = r && r->kind == DIR_TRANSLATE_OFF;
    chk_free_directive(r);
    return off;
}

// The statement after a translate_off block: the block ends at its own end
// node (the begin's jump target), whatever blocks it holds. Without a jump
// link the ends are counted against the begins.
int32_t after_block(CdfgGraph *g, int32_t begin) {
    int32_t end = cdfg_jump(g, begin);
    int depth = 0;
    for (int32_t s = cdfg_next(g, begin); s; s = cdfg_next(g, s)) {
        if (end) {
            if (s == end) return cdfg_next(g, s);
            continue;
        }
        int32_t kind = cdfg_kind(g, s);
        if (kind == CFG_STATE_BEGIN) ++depth;
        if (kind == CFG_STATE_END && depth-- == 0) return cdfg_next(g, s);
    }
    return 0;
}

void scan_oplist(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) chk_info_scan_expr(g, n);
}

void scan_members(CdfgGraph *g, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        int32_t kind = cdfg_kind(g, n);
        if (kind == CFG_MEMBER) chk_info_scan_expr(g, cdfg_get_node(g, n, CfgMember_SIGNAL));
        else if (kind == CFG_MEMBER_LIST) scan_members(g, cdfg_get_node(g, n, CfgMemberList_MEMBER));
    }
}

void scan_dimensions(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == DFG_DIMENSION) chk_info_scan_expr(g, cdfg_get_node(g, d, DfgDim_NODE));
}

void scan_arguments(CdfgGraph *g, int32_t call) {
    for (int32_t a = cdfg_get_node(g, call, DfgFuncCall_ARGLIST); a; a = cdfg_next(g, a))
        chk_info_scan_expr(g, cdfg_get_node(g, a, DfgPortInfo_SIGNAL));
}

void walk_function(CdfgGraph *g, int32_t definition) {
    chk_info_scan_decls(g, cdfg_get_node(g, definition, CfgFunc_ARGLIST));
    chk_info_scan_decls(g, cdfg_get_node(g, definition, CfgFunc_DECLARE));
    chk_info_scan_statements(g, cdfg_get_node(g, definition, CfgFunc_STARTCFG));
}

std::string first_directive_text(CdfgGraph *g, int32_t owner, int32_t attr) {
    const char *text = cdfg_get_string(g, cdfg_get_node(g, owner, attr), DfgDirective_STR);
    return text ? text : "";
}

// Names and texts go through the escaping writer of the shared reader, so a
// directive holding '"', "%%" or "##" reads back unchanged.
void put_text(const char *text) { inf_write_escaped(g_work->out, text); }

void write_declaration(CdfgGraph *g, int32_t decl) {
    if (cdfg_get_int(g, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_VOID && cdfg_get_int(g, decl, CfgDecl_POINTERCNT) == 0)
        return;
    std::fputs(chkmsg::kInfoVariable, g_work->out);
    put_text(chk_text_of(g, decl, CfgDecl_NAME));
    std::fputs(chkmsg::kInfoSeparator, g_work->out);
    std::fputs(chkmsg::kInfoQuote, g_work->out);
    put_text(first_directive_text(g, decl, CfgDecl_DIRECTIVE).c_str());
    std::fputs(chkmsg::kInfoQuote, g_work->out);
}

void write_function_start(const FunctionEntry &f) {
    put_text(f.name.c_str());
    std::fputs(chkmsg::kInfoSeparator, g_work->out);
    put_text(f.file.c_str());
    std::fputs(chkmsg::kInfoSeparator, g_work->out);
    std::fputs(chkmsg::kInfoQuote, g_work->out);
    put_text(f.directive.c_str());
    std::fputs(chkmsg::kInfoQuote, g_work->out);
}

void collect_pass(CdfgGraph *g) {
    g_work->pass = InfoPass::Collect;
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e)) {
            if (cdfg_kind(g, e) != CFG_FUNCTION) continue;
            FunctionEntry &f = g_work->functions[e];
            f.name = chk_text_of(g, e, CfgFunc_NAME);
            f.file = chk_file_of(g, e);
            f.directive = first_directive_text(g, e, CfgFunc_DIRECTIVE);
            if (f.name == "main") g_work->main_node = e;
            chk_info_visit_function(g, e);
        }
    }
}

void reach_pass(CdfgGraph *g) {
    g_work->pass = InfoPass::Reach;
    for (size_t i = 0; i < g_work->modules.size(); ++i) chk_info_visit_function(g, g_work->modules[i]);
}

void write_header(CdfgGraph *g) {
    FILE *out = g_work->out;
    std::fprintf(out, chkmsg::kInfoCommentMark);
    std::fputs(chkmsg::kInfoModulesTitle, out);
    for (int32_t m : g_work->modules) {
        std::fputs(chkmsg::kInfoModuleStart, out);
        put_text(chk_text_of(g, m, CfgFunc_NAME));
        std::fputs(chkmsg::kInfoModuleEnd, out);
    }
    if (g_work->modules.empty())
        std::fputs(chkmsg::kInfoNoModule, out);
    else
        std::fprintf(out, chkmsg::kInfoSubmodules, static_cast<int>(g_work->reached.size() - g_work->modules.size()));
    std::fputs(chkmsg::kInfoHeaderEnd, out);
    std::fprintf(out, chkmsg::kInfoCommentMark);
}

// Writes the file beside its place and renames it there, so that a failed
// write never leaves a half-written file for the later tools.
int write_pass(CdfgGraph *g, const char *path) {
    g_work->pass = InfoPass::Write;
    std::string tmp = std::string(path) + ".tmp" + std::to_string(getpid());
    g_work->out = std::fopen(tmp.c_str(), "w");
    if (!g_work->out) {
        chk_report_write_error(path);
        return -1;
    }
    write_header(g);
    for (int32_t f : g_work->reached) chk_info_visit_function(g, f);
    bool ok = !std::ferror(g_work->out);
    ok = std::fclose(g_work->out) == 0 && ok;
    g_work->out = nullptr;
    if (ok && std::rename(tmp.c_str(), path) != 0) ok = false;
    if (!ok) {
        std::remove(tmp.c_str());
        chk_report_write_error(path);
        return -1;
    }
    return 0;
}

} // namespace

int chk_info_visit_function(CdfgGraph *g, int32_t definition) {
    switch (g_work->pass) {
    case InfoPass::Collect: walk_function(g, definition); break;
    case InfoPass::Reach: {
        auto it = g_work->functions.find(definition);
        if (it == g_work->functions.end() || it->second.visited) break;
        it->second.visited = true;
        g_work->reached.push_back(definition);
        walk_function(g, definition);
        break;
    }
    case InfoPass::Write: {
        const FunctionEntry &f = g_work->functions[definition];
        write_function_start(f);
        walk_function(g, definition);
        std::fputs(chkmsg::kInfoRecordEnd, g_work->out);
        break;
    }
    }
    return 0;
}

int chk_info_scan_call(CdfgGraph *g, int32_t call) {
    int32_t callee = cdfg_jump(g, call);
    switch (g_work->pass) {
    case InfoPass::Collect:
        if (callee && call_directive_kind(g, call) == DIR_MODULE) {
            std::vector<int32_t> &m = g_work->modules;
            bool known = false;
            for (int32_t x : m) known = known || x == callee;
            if (!known) m.push_back(callee);
        }
        break;
    case InfoPass::Reach: {
        int kind = call_directive_kind(g, call);
        if (kind == DIR_UNMODULE || kind == DIR_EVFUNC) return 0;
        // A call of a function outside the design still runs its arguments
        // in converted code, so the functions they call are reached as well.
        if (callee) chk_info_visit_function(g, callee);
        break;
    }
    case InfoPass::Write: break;
    }
    scan_arguments(g, call);
    return 0;
}

int chk_info_scan_decls(CdfgGraph *g, int32_t first) {
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        if (cdfg_kind(g, d) != CFG_DECLARE) continue;
        if (g_work->pass == InfoPass::Write) write_declaration(g, d);
        chk_info_scan_expr(g, cdfg_get_node(g, d, CfgDecl_INIT));
        scan_dimensions(g, cdfg_get_node(g, d, CfgDecl_DIMNODE));
    }
    return 0;
}

int chk_info_scan_statements(CdfgGraph *g, int32_t first) {
    for (int32_t s = first; s;) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: chk_info_scan_decls(g, cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
        case CFG_STATE_BEGIN:
            if (is_translate_off_begin(g, s)) {
                s = after_block(g, s);
                continue;
            }
            break;
        case CFG_STATE_DATAPATH: scan_oplist(g, cdfg_get_node(g, s, CfgDatapath_OPELIST)); break;
        case CFG_RETURN: scan_oplist(g, cdfg_get_node(g, s, CfgReturn_EXP)); break;
        case CFG_STATE_IF:
            scan_oplist(g, cdfg_get_node(g, s, CfgStateIf_CONDOPE));
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) chk_info_scan_statements(g, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) chk_info_scan_statements(g, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
            for (int32_t item = cdfg_get_node(g, s, CfgStateCase_STATOPE); item; item = cdfg_next(g, item))
                if (cdfg_kind(g, item) == CFG_CASE_ITEM)
                    chk_info_scan_statements(g, cdfg_get_node(g, item, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t part = cdfg_get_node(g, s, CfgLoopBegin_CFG); part; part = cdfg_next(g, part)) {
                if (cdfg_kind(g, part) == CFG_LOOP_COND) scan_oplist(g, cdfg_get_node(g, part, CfgLoopCond_CONDOPE));
                else if (cdfg_kind(g, part) == CFG_LOOP_STAT)
                    chk_info_scan_statements(g, cdfg_get_node(g, part, CfgLoopStat_CFG));
            }
            break;
        default: break;
        }
        s = cdfg_next(g, s);
    }
    return 0;
}

int chk_info_scan_expr(CdfgGraph *g, int32_t node) {
    switch (cdfg_kind(g, node)) {
    case DFG_MANAGE_OPERATION: chk_info_scan_expr(g, cdfg_get_node(g, node, DfgOpeman_OPE)); break;
    case DFG_OPERATION: {
        int32_t op = cdfg_get_int(g, node, DfgOpe_TYPE);
        bool unary = (op >= CALC_Plus && op <= CALC_BitNot) || (op >= CALC_PInc && op <= CALC_DeclP);
        bool binary = (op >= CALC_Mul && op <= CALC_Xor) || (op >= CALC_MulEqu && op <= CALC_XorEqu);
        bool conditional = op == CALC_LogCond;
        if (unary || binary || conditional) chk_info_scan_expr(g, cdfg_get_node(g, node, DfgOpe_LEFT));
        if (binary || conditional) chk_info_scan_expr(g, cdfg_get_node(g, node, DfgOpe_RIGHT));
        if (conditional) chk_info_scan_expr(g, cdfg_get_node(g, node, DfgOpe_COND));
        break;
    }
    case DFG_EDGE_BLOCKING:
        // The assigned variable stands before the edge, the value after it.
        chk_info_scan_expr(g, cdfg_prev(g, node));
        chk_info_scan_expr(g, cdfg_next(g, node));
        break;
    case DFG_EDGE_PRESEDENCE:
    case DFG_SPEC: chk_info_scan_expr(g, cdfg_next(g, node)); break;
    case CFG_MEMBER_LIST: scan_members(g, cdfg_get_node(g, node, CfgMemberList_MEMBER)); break;
    case CFG_MEMBER: scan_members(g, node); break;
    case DFG_INPUT_VAR:
    case DFG_OUTPUT_VAR: scan_dimensions(g, cdfg_get_node(g, node, DfgPort_DIMNODE)); break;
    case DFG_FUNC_CALL: chk_info_scan_call(g, node); break;
    default: break;
    }
    return 0;
}

int chk_write_info_file(CdfgGraph *graph, const char *path) {
    InfoWork work;
    g_work = &work;
    collect_pass(graph);
    int result = 0;
    if (!work.main_node) {
        chk_report_no_main();
        result = -1;
    } else {
        reach_pass(graph);
        result = write_pass(graph, path ? path : "");
    }
    g_work = nullptr;
    return result;
}
