// Small output routines every writer uses: indentation, asterisks, type
// words, directive comments and comment nodes.
#include <cstring>
#include <string>

#include "gastor.h"

namespace {

// A line comment ends at the end of its line, and a backslash at the end of
// a line joins the next line to it. A text that holds a line break or ends
// in a backslash would thus end the comment early or swallow the code on
// the next line: line breaks become blanks, a trailing backslash is dropped.
std::string line_comment_text(const char *text) {
    std::string s = text;
    for (char &c : s)
        if (c == '\n' || c == '\r') c = ' ';
    size_t keep = s.find_last_not_of(" \t\f\v\\");
    size_t tail_start = keep == std::string::npos ? 0 : keep + 1;
    if (s.find('\\', tail_start) != std::string::npos) s.erase(tail_start);
    return s;
}

// A block comment ends at the first "*/": any inside the text is broken up.
std::string block_comment_text(const char *text) {
    std::string s = text;
    for (size_t pos = 0; (pos = s.find("*/", pos)) != std::string::npos; pos += 3) s.replace(pos, 2, "* /");
    return s;
}

} // namespace

const char *gas_text(CdfgGraph *graph, int32_t id, int32_t attr_id) {
    const char *s = cdfg_get_string(graph, id, attr_id);
    return s ? s : "";
}

bool gas_is(CdfgGraph *graph, int32_t id, int32_t kind) { return id != 0 && cdfg_kind(graph, id) == kind; }

void gas_indent(FILE *out, int level) {
    for (int i = 0; i < level; ++i) std::fputs("    ", out);
}

void gas_stars(FILE *out, int n) {
    for (int i = 0; i < n; ++i) std::fputc('*', out);
}

void gas_word(FILE *out, const char *text) {
    if (text && *text) std::fprintf(out, "%s ", text);
}

int gas_write_directives(FILE *out, CdfgGraph *graph, int32_t first, bool line_mode) {
    for (int32_t d = first; d; d = cdfg_next(graph, d)) {
        const char *text = cdfg_get_string(graph, d, DfgDirective_STR);
        if (text && *text) {
            if (line_mode) gas_indent(out, g_gas_writer.indent);
            std::string safe = line_comment_text(text);
            if (cdfg_get_int(graph, d, DfgDirective_TYPE) == CDFG_DIRE_BRIVAN)
                std::fprintf(out, "// brivan %s", safe.c_str());
            else
                std::fprintf(out, "// synthesis %s", safe.c_str());
        }
        if (cdfg_next(graph, d) || line_mode) std::fputc('\n', out);
    }
    return 0;
}

int gas_write_comment(FILE *out, CdfgGraph *graph, int32_t c, bool line_mode) {
    gas_indent(out, g_gas_writer.indent);
    const char *text = gas_text(graph, c, CfgComment_STR);
    int32_t type = cdfg_get_int(graph, c, CfgComment_TYPE);
    if (type == 1)
        std::fprintf(out, "//%s\n", line_comment_text(text).c_str());
    else if (type == 2)
        std::fprintf(out, "%s\n", text); // raw text, written as given
    else
        std::fprintf(out, "/*%s*/\n", block_comment_text(text).c_str());
    if (line_mode) {
        int32_t next = cdfg_next(graph, c);
        if (!gas_is(graph, next, CFG_COMMENT)) std::fputc('\n', out);
    }
    return 0;
}

int32_t gas_find_directive(CdfgGraph *graph, int32_t first, const char *text) {
    for (int32_t d = first; d; d = cdfg_next(graph, d)) {
        const char *s = cdfg_get_string(graph, d, DfgDirective_STR);
        if (s && std::strcmp(s, text) == 0) return d;
    }
    return 0;
}

int gas_block_marker(CdfgGraph *graph, int32_t begin) {
    int32_t d = cdfg_get_node(graph, begin, CfgStateBegin_DIRECTIVE);
    if (!d) return 0;
    int32_t type = cdfg_get_int(graph, d, DfgDirective_TYPE);
    return type == 42 || type == 43 || type == 46 || type == 47 ? type : 0;
}
