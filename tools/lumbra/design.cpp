// The design flattened: files, their file-scope variables and functions, and
// each function's expressions, block-level declarations and return values in
// statement order.
#include <new>

#include "lumbra.h"

namespace lumbra {

namespace {

// Turns the graph into plain lists: read_design walks root, files and file elements, and
// read_function uses Flattener to reduce a function's statement tree to one list of items. Files
// and functions are known by their position in the design's vectors, and by_file and exported map
// names to those positions for callee. The lists hold node numbers, so the graph is still needed
// to read them. Strings missing from the graph are read as empty.
std::string text(CdfgGraph *g, int32_t node, int32_t attr) {
    const char *s = cdfg_get_string(g, node, attr);
    return s ? s : "";
}

// Declarations of kind DECL_FUNCTION pass as well; the variable table looks at that kind again
// when it decides whether a declaration is a pointer to an array.
bool is_variable(CdfgGraph *g, int32_t decl) {
    if (cdfg_kind(g, decl) != CFG_DECLARE) return false;
    int32_t kind = cdfg_get_int(g, decl, CfgDecl_KIND);
    return kind == DECL_VAR || kind == DECL_FUNCTION;
}

struct Flattener {
    CdfgGraph *g;
    Function *f;

    // Each holder wraps one expression. An empty chain adds nothing, so a return without a value
    // or a loop without a condition leaves no item.
    void expressions(int32_t first_holder, Item::Kind kind) {
        for (int32_t h = first_holder; h; h = cdfg_next(g, h))
            if (cdfg_kind(g, h) == DFG_MANAGE_OPERATION)
                if (int32_t e = cdfg_get_node(g, h, DfgOpeman_OPE)) f->items.push_back({kind, e});
    }

    void statements(int32_t first) {
        for (int32_t s = first; s; s = cdfg_next(g, s)) statement(s);
    }

    // Nesting is lost and only the order remains: "if (a) x = 1; else x = 2;" gives the items a, x
    // = 1, x = 2. Kinds not listed here add nothing.
    void statement(int32_t s) {
        switch (cdfg_kind(g, s)) {
        case CFG_STATE_DATAPATH: expressions(cdfg_get_node(g, s, CfgDatapath_OPELIST), Item::kExpression); break;
        case CFG_RETURN: expressions(cdfg_get_node(g, s, CfgReturn_EXP), Item::kReturn); break;
        // An initialiser gets no item of its own; it is reached through the declaration's
        // CfgDecl_INIT.
        case CFG_DECLARE_DEF:
            for (int32_t d = cdfg_get_node(g, s, CfgDeclDef_DECL); d; d = cdfg_next(g, d))
                if (is_variable(g, d)) f->items.push_back({Item::kDeclaration, d});
            break;
        case CFG_STATE_IF:
            expressions(cdfg_get_node(g, s, CfgStateIf_CONDOPE), Item::kExpression);
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) statements(cdfg_get_node(g, b, CfgIfThen_CFG));
                if (cdfg_kind(g, b) == CFG_IF_ELSE) statements(cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            expressions(cdfg_get_node(g, s, CfgStateCase_CONDOPE), Item::kExpression);
            for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i)) {
                // The list may hold plain statements between the case items; they go back through
                // statement() so that their expressions are kept.
                if (cdfg_kind(g, i) != CFG_CASE_ITEM) {
                    statement(i);
                    continue;
                }
                expressions(cdfg_get_node(g, i, CfgCaseItem_EXP), Item::kExpression);
                statements(cdfg_get_node(g, i, CfgCaseItem_CFG));
            }
            break;
        case CFG_LOOP_BEGIN:
            // The parts are taken in the order the graph links them, each visited once, however
            // often the loop would run.
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p)) {
                switch (cdfg_kind(g, p)) {
                case CFG_LOOP_INIT: expressions(cdfg_get_node(g, p, CfgLoopInit_OPELIST), Item::kExpression); break;
                case CFG_LOOP_COND: expressions(cdfg_get_node(g, p, CfgLoopCond_CONDOPE), Item::kExpression); break;
                case CFG_LOOP_STEP: expressions(cdfg_get_node(g, p, CfgLoopStep_OPELIST), Item::kExpression); break;
                case CFG_LOOP_STAT: statements(cdfg_get_node(g, p, CfgLoopStat_CFG)); break;
                default: break;
                }
            }
            break;
        default: break;
        }
    }
};

void read_function(CdfgGraph *g, int32_t node, int file, Function *f) {
    f->node = node;
    f->name = text(g, node, CfgFunc_NAME);
    f->file = file;
    f->is_static = cdfg_get_int(g, node, CfgFunc_CLASS) == CDFG_CLASS_STATIC;
    // Parameters are not filtered by kind as locals are; the variable table later drops the lone
    // void of an empty parameter list.
    for (int32_t d = cdfg_get_node(g, node, CfgFunc_ARGLIST); d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE) f->params.push_back(d);
    for (int32_t d = cdfg_get_node(g, node, CfgFunc_DECLARE); d; d = cdfg_next(g, d))
        if (is_variable(g, d)) f->locals.push_back(d);
    Flattener{g, f}.statements(cdfg_get_node(g, node, CfgFunc_STARTCFG));
}

} // namespace

Design::~Design() { cdx_global_map_free(globals); }

// The caller's own file is searched first, so a static function hides an exported one of the same
// name. If file 0 has a static init and file 1 an exported one, a call from file 0 gets the former
// and a call from file 2 the latter. -1 means the design does not define the function.
int Design::callee(int caller_file, const std::string &name) const {
    auto own = by_file.find({caller_file, name});
    if (own != by_file.end()) return own->second;
    auto other = exported.find(name);
    return other == exported.end() ? -1 : other->second;
}

// false means that the global map could not be built. A graph without a root still succeeds and
// gives an empty design.
bool read_design(CdfgGraph *g, Design *design) {
    design->g = g;
    design->globals = cdx_global_map_build(g);
    if (!design->globals) return false;
    int32_t root = cdfg_find_root(g);
    for (int32_t file = root > 0 ? cdfg_get_node(g, root, CfgRoot_ELEMENT) : 0; file > 0; file = cdfg_next(g, file)) {
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        int file_index = int(design->files.size());
        design->files.push_back({file, text(g, file, CfgFileinfo_NAME), {}, {}});
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e > 0; e = cdfg_next(g, e)) {
            if (cdfg_kind(g, e) == CFG_DECLARE_DEF) {
                // Extern declarations are kept here too; build_entries leaves them out.
                for (int32_t d = cdfg_get_node(g, e, CfgDeclDef_DECL); d; d = cdfg_next(g, d))
                    if (is_variable(g, d)) design->files.back().globals.push_back(d);
            } else if (cdfg_kind(g, e) == CFG_FUNCTION) {
                int index = int(design->functions.size());
                design->functions.emplace_back();
                // The reference holds only until the next function is added; read_function adds
                // none, so it can fill the element in place.
                Function &f = design->functions.back();
                read_function(g, e, file_index, &f);
                design->files.back().functions.push_back(index);
                design->by_file.emplace(std::make_pair(file_index, f.name), index);
                if (!f.is_static) design->exported.emplace(f.name, index);
            }
        }
    }
    return true;
}

} // namespace lumbra
