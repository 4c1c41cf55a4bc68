// Where directives stand: a variable-format directive only means something
// on a declaration of a converted function, so it is an error elsewhere
// (546); and a translate_off on the begin of a block needs a translate_on on
// the end of the same block, and the other way round (517).
#include <cstring>
#include <string>

#include "checker.h"
#include "checks.h"
#include "messages.h"
#include "toolkit.h"

namespace {

// The directive chain of a block's end node.
constexpr int32_t kStateEndDirective = 4;

// The directive names as the message writes them, by lower-cased keyword.
struct FormatKeyword {
    // Must be all lower case, since it is compared with a word that has been lower-cased. A
    // directive starting with "FIXEDP" thus matches "fixedp" and is reported as "fixedP".
    const char *lowered;
    const char *written;
};
const FormatKeyword kFormatKeywords[] = {
    {"int", "int"}, {"fixedp", "fixedP"}, {"input", "input"}, {"output", "output"}, {"inout", "inout"}, {"scale", "scale"},
};

// The written name of a variable-format directive text, or null.
const char *format_keyword(const char *text) {
    // A directive without text names no format.
    if (!text) return nullptr;
    // The splitting and lower-casing need a writable buffer; working on a copy leaves the string
    // in the graph as it is.
    std::string copy = text;
    char *words[30];
    // Only the first word counts. Colon and equals sign are separators too, so a keyword is
    // recognised even when one follows it directly. Text with no word at all gives null.
    if (tk_split(30, words, copy.data(), " \t:=\n") < 1) return nullptr;
    tk_to_lower(words[0]);
    for (const FormatKeyword &k : kFormatKeywords)
        if (std::strcmp(words[0], k.lowered) == 0) return k.written;
    return nullptr;
}

// Compares the whole text exactly, including case and blanks, unlike format_keyword. Directives
// without text are passed over, and an empty chain gives false.
bool has_text(CdfgGraph *g, int32_t first, const char *text) {
    for (int32_t d = first; d; d = cdfg_next(g, d)) {
        const char *own = cdfg_get_string(g, d, DfgDirective_STR);
        if (own && std::strcmp(own, text) == 0) return true;
    }
    return false;
}

} // namespace

// Reports each variable-format directive on the declaration separately, so two of them give two
// messages but a single result of -1.
int chk_check_decl_placement(CdfgGraph *g, int32_t decl) {
    int result = 0;
    for (int32_t d = cdfg_get_node(g, decl, CfgDecl_DIRECTIVE); d; d = cdfg_next(g, d)) {
        // Directives of other types are not judged here, even if their text starts with a format
        // keyword.
        if (cdfg_get_int(g, d, DfgDirective_TYPE) != CDFG_DIRE_BRIVAN) continue;
        if (const char *keyword = format_keyword(cdfg_get_string(g, d, DfgDirective_STR))) {
            // Falls back to the declaration when the directive has no usable place of its own.
            int32_t at = chk_directive_place(g, d, decl);
            chk_message(E_MISPLACED_DIRECTIVE, chk_file_of(g, at), cdfg_line(g, at), keyword);
            result = -1;
        }
    }
    return result;
}

// Results are 0 or -1, and combining them with |= keeps any -1 while still visiting the rest of
// the list, so one run reports every misplaced directive.
int chk_check_decl_list(CdfgGraph *g, int32_t first) {
    int result = 0;
    for (int32_t d = first; d; d = cdfg_next(g, d))
        if (cdfg_kind(g, d) == CFG_DECLARE) result |= chk_check_decl_placement(g, d);
    return result;
}

// Finds declarations at any depth by calling itself on the lists inside branches, case items and
// loops. An empty list gives 0.
int chk_check_stmt_decls(CdfgGraph *g, int32_t first) {
    int result = 0;
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        case CFG_DECLARE_DEF: result |= chk_check_decl_list(g, cdfg_get_node(g, s, CfgDeclDef_DECL)); break;
        case CFG_STATE_IF:
            // Then and else parts are entries of one chain, so a missing else simply does not
            // occur in it.
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) result |= chk_check_stmt_decls(g, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE)
                    result |= chk_check_stmt_decls(g, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
        case CFG_STATE_CASEX:
        case CFG_STATE_CASEZ:
            for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                if (cdfg_kind(g, i) == CFG_CASE_ITEM) result |= chk_check_stmt_decls(g, cdfg_get_node(g, i, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            // A loop is a chain of parts; only those of kind CFG_LOOP_STAT hold statements to
            // descend into.
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p))
                if (cdfg_kind(g, p) == CFG_LOOP_STAT) result |= chk_check_stmt_decls(g, cdfg_get_node(g, p, CfgLoopStat_CFG));
            break;
        default: break;
        }
    }
    return result;
}

// Treats every variable-format directive in the function as misplaced and does not ask whether the
// function is converted, so that choice belongs to the caller. Messages come in the order of the
// calls: the function's declarations, its statements, then its parameters.
int chk_check_directive_placement(CdfgGraph *g, int32_t function) {
    // The original of a prefixed clone keeps its directives for the clone.
    if (chk_is_clone_original(g, function)) return 0;
    int result = chk_check_decl_list(g, cdfg_get_node(g, function, CfgFunc_DECLARE));
    result |= chk_check_stmt_decls(g, cdfg_get_node(g, function, CfgFunc_STARTCFG));
    result |= chk_check_decl_list(g, cdfg_get_node(g, function, CfgFunc_ARGLIST));
    return result;
}

// Starts from the begin node and follows its jump to the matching end. No end counts the same as
// an end without translate_on. The mirror check stays silent for such a block because its end has
// no translate_on, so half a pair gives one message, not two.
int chk_check_translate_off(CdfgGraph *g, int32_t begin) {
    if (!has_text(g, cdfg_get_node(g, begin, CfgStateBegin_DIRECTIVE), "translate_off")) return 0;
    int32_t end = cdfg_jump(g, begin);
    if (end && has_text(g, cdfg_get_node(g, end, kStateEndDirective), "translate_on")) return 0;
    // The missing directive goes first and the present one second, as the text of 517 reads "There
    // is no translate_on directive to a translate_off".
    chk_message(E_TRANSLATE_PAIR, chk_file_of(g, begin), cdfg_line(g, begin), "translate_on", "translate_off");
    return -1;
}

// The counterpart for a translate_on whose begin lacks translate_off; the report is placed at the
// end node.
int chk_check_translate_on(CdfgGraph *g, int32_t end) {
    if (!has_text(g, cdfg_get_node(g, end, kStateEndDirective), "translate_on")) return 0;
    int32_t begin = cdfg_jump(g, end);
    if (begin && has_text(g, cdfg_get_node(g, begin, CfgStateBegin_DIRECTIVE), "translate_off")) return 0;
    chk_message(E_TRANSLATE_PAIR, chk_file_of(g, end), cdfg_line(g, end), "translate_off", "translate_on");
    return -1;
}

// Reports in nested statement lists are counted but leave the result of the
// list they stand in alone.
int chk_check_translate_block(CdfgGraph *g, int32_t first) {
    int result = 0;
    for (int32_t s = first; s; s = cdfg_next(g, s)) {
        switch (cdfg_kind(g, s)) {
        // A block's begin and end are statements of the list like any other, so each is checked
        // when the walk reaches it.
        case CFG_STATE_BEGIN: result |= chk_check_translate_off(g, s); break;
        case CFG_STATE_END: result |= chk_check_translate_on(g, s); break;
        case CFG_STATE_IF:
            for (int32_t b = cdfg_get_node(g, s, CfgStateIf_STATOPE); b; b = cdfg_next(g, b)) {
                if (cdfg_kind(g, b) == CFG_IF_THEN) chk_check_translate_block(g, cdfg_get_node(g, b, CfgIfThen_CFG));
                else if (cdfg_kind(g, b) == CFG_IF_ELSE) chk_check_translate_block(g, cdfg_get_node(g, b, CfgIfElse_CFG));
            }
            break;
        case CFG_STATE_CASE:
            for (int32_t i = cdfg_get_node(g, s, CfgStateCase_STATOPE); i; i = cdfg_next(g, i))
                if (cdfg_kind(g, i) == CFG_CASE_ITEM) chk_check_translate_block(g, cdfg_get_node(g, i, CfgCaseItem_CFG));
            break;
        case CFG_LOOP_BEGIN:
            for (int32_t p = cdfg_get_node(g, s, CfgLoopBegin_CFG); p; p = cdfg_next(g, p))
                if (cdfg_kind(g, p) == CFG_LOOP_STAT) chk_check_translate_block(g, cdfg_get_node(g, p, CfgLoopStat_CFG));
            break;
        default: break;
        }
    }
    return result;
}

// Covers the functions of all files, converted or not. Because nested results are dropped, a
// mismatch that occurs only inside an if branch raises the error count while this still returns 0;
// the count from chk_error_count shows such reports.
int chk_check_translate_pairs(CdfgGraph *g) {
    int result = 0;
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file)) {
        // Other elements under the root have no function list to walk.
        if (cdfg_kind(g, file) != CFG_FILEINFO) continue;
        for (int32_t e = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(g, e))
            if (cdfg_kind(g, e) == CFG_FUNCTION) result |= chk_check_translate_block(g, cdfg_get_node(g, e, CfgFunc_STARTCFG));
    }
    return result;
}
