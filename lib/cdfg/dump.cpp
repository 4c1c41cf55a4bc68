// The text dump of a graph (for people looking into a CDFG), and its reader,
// which turns such text back into a graph so test graphs can be written by hand.
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdfg.h"

// Prints one node in the layout that read_line takes apart, so the labels and the " : " after them
// must stay in step with the prefixes tested there. An id without a node prints nothing and still
// returns 0.
int cdfg_dump_node(CdfgGraph *g, int32_t id, FILE *f) {
    CdfgNode *n = cdfg_node(g, id);
    if (!n) return 0;
    char kname[CDFG_NAME_BUFFER], aname[CDFG_NAME_BUFFER], vkname[CDFG_NAME_BUFFER], vname[CDFG_NAME_BUFFER];
    cdfg_kind_name(kname, n->kind);
    std::fprintf(f, "NodeId  : %d\n", n->id);
    std::fprintf(f, "Cnst    : %d(%s)\n", n->kind, kname);
    std::fprintf(f, "PrevId  : %d\n", n->prev);
    std::fprintf(f, "NextId  : %d\n", n->next);
    std::fprintf(f, "JumpId  : %d\n", n->jump);
    std::fprintf(f, "AttrCnt : %d\n", n->attr_count);
    for (CdfgAttr *a = n->attrs; a; a = a->next) {
        cdfg_attr_name(aname, n->kind, a->id);
        cdfg_attr_kind_name(vkname, a->kind);
        std::fprintf(f, "  AttrId/Kind/value : %d(%s)/%d(%s)/", a->id, aname, a->kind, vkname);
        // The attribute's kind tells which member of value holds the data. Kinds without a case of
        // their own, ATTR_INT and ATTR_NODE among them, print as a 32-bit integer.
        switch (a->kind) {
        case ATTR_CHAR: std::fprintf(f, "%c\n", a->value.c); break;
        case ATTR_STRING: std::fprintf(f, "%s\n", a->value.s ? a->value.s : ""); break;
        case ATTR_FLOAT: std::fprintf(f, "%e\n", a->value.d); break;
        case ATTR_LONGLONG: std::fprintf(f, "%" PRId64 "\n", a->value.ll); break;
        default:
            // An empty vname means the number has no symbolic name, and it is then printed bare.
            // parse_coded reads both forms.
            cdfg_value_name(vname, n->kind, a->id, a->value.i);
            if (vname[0]) std::fprintf(f, "%d(%s)\n", a->value.i, vname);
            else std::fprintf(f, "%d\n", a->value.i);
        }
    }
    std::fprintf(f, "FileInfo.FileName/Line/Column  : %s/%d/%d\n", n->file_name ? n->file_name : "", n->line,
                 n->column);
    std::fprintf(f, "\n");
    return 0;
}

// Nodes come out in holder-list order, and holders without a node are passed over. Each node
// carries its own id in the text, so the reader does not depend on that order.
int cdfg_dump(CdfgGraph *g, const char *path) {
    if (!g || !path) return -1;
    FILE *f = std::fopen(path, "w");
    if (!f) return -1;
    std::fprintf(f, "tessel ver. 0.08\n\n");
    for (CdfgHolder *h = g->head; h; h = h->next)
        if (h->node) cdfg_dump_node(g, h->node->id, f);
    std::fclose(f);
    return 0;
}

// ---- Reading the dump back -------------------------------------------------
//
// The reader accepts the dump's own text and a few shorthands for writing
// graphs by hand: a number may be left out where its name is given
// ("Cnst    : (CFG_ROOT)", "(CfgDecl_NAME)/(ATTR_STRING)/x"), the PrevId,
// NextId, JumpId, AttrCnt and FileInfo lines may be left out (0 and empty),
// AttrCnt is recomputed from the attribute lines, and '#' starts a comment line.

namespace {

// State carried from line to line while a dump is read. node is the node opened by the latest
// NodeId line, and 0 until the first one; the lines that follow fill it in.
struct DumpReader {
    FILE *file;
    int line_no = 0;
    std::string *error;
    CdfgGraph *graph = nullptr;
    int32_t node = 0;

    // Returns false so that a caller can report and leave in one statement, "return r.fail(...)".
    // error may be null, in which case the message is dropped.
    bool fail(const std::string &what) {
        if (error) *error = std::to_string(line_no) + ": " + what;
        return false;
    }

    // Returns false at the end of the file when no character was left to read. A blank line
    // therefore returns true with out empty, and a last line without a newline is still delivered
    // and counted.
    bool next_line(std::string &out) {
        out.clear();
        int c;
        bool any = false;
        while ((c = std::fgetc(file)) != EOF) {
            any = true;
            if (c == '\n') break;
            out.push_back(static_cast<char>(c));
        }
        // Drops the carriage return of a CRLF ending, which would otherwise become part of a
        // string value or make a number fail to parse.
        if (!out.empty() && out.back() == '\r') out.pop_back();
        if (any) ++line_no;
        return any;
    }
};

// Accepts text when the whole of it is a decimal number within lo..hi: "12" passes, "12x" and ""
// fail. out is written on success alone.
bool parse_int(const std::string &text, int64_t lo, int64_t hi, int64_t *out) {
    if (text.empty()) return false;
    // strtoll reports overflow through errno but does not reset it, so a stale value would reject
    // a good number.
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Reads "N(NAME)", "N", "(NAME)" or "N()" into a code, resolving a name with
// lookup when there is no number.
template <class Lookup>
bool parse_coded(const std::string &text, int32_t *out, Lookup lookup) {
    std::string num = text, name;
    // For "3(ABC)" open is 1 and the size is 6, so num becomes "3" and name the 6 - 1 - 2 = 3
    // characters "ABC". Text without a parenthesis stays in num whole.
    size_t open = text.find('(');
    if (open != std::string::npos) {
        if (text.back() != ')') return false;
        num = text.substr(0, open);
        name = text.substr(open + 1, text.size() - open - 2);
    }
    int64_t v;
    if (!num.empty()) {
        // A number wins over the name beside it, and the name is not checked against it: "3(ABC)"
        // gives 3 whatever ABC stands for.
        if (!parse_int(num, INT32_MIN, INT32_MAX, &v)) return false;
        *out = static_cast<int32_t>(v);
        return true;
    }
    if (name.empty()) return false;
    int32_t code = lookup(name.c_str());
    // The lookups signal an unknown name with a negative code, so a negative value has to be
    // written as a number.
    if (code < 0) return false;
    *out = code;
    return true;
}

// Cuts at the first " : ", so a later one inside a string value stays in the value. "NodeId  : 12"
// gives "12". Without a separator the result is empty, which parse_int and parse_coded both
// reject.
std::string after_colon(const std::string &line) {
    size_t pos = line.find(" : ");
    return pos == std::string::npos ? std::string() : line.substr(pos + 3);
}

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// Reads one attribute line into the current node. Because the split uses the first two slashes, a
// string value may contain more of them: in "5/(ATTR_STRING)/a/b" the value is "a/b".
bool read_attribute(DumpReader &r, const std::string &body) {
    // body: ID(NAME)/KIND(NAME)/value -- split at the first two '/' that
    // close a coded field (names never hold '/').
    size_t s1 = body.find('/');
    size_t s2 = s1 == std::string::npos ? s1 : body.find('/', s1 + 1);
    if (s2 == std::string::npos) return r.fail("attribute line needs id/kind/value");
    // Attribute and value names are looked up under the node's kind, so the Cnst line has to come
    // before attribute lines that use names.
    int32_t kind = cdfg_kind(r.graph, r.node);
    int32_t attr_id = 0, value_kind = 0;
    if (!parse_coded(body.substr(0, s1), &attr_id, [&](const char *n) { return cdfg_attr_code(kind, n); }))
        return r.fail("bad attribute id '" + body.substr(0, s1) + "'");
    if (!parse_coded(body.substr(s1 + 1, s2 - s1 - 1), &value_kind, cdfg_attr_kind_code))
        return r.fail("bad value kind '" + body.substr(s1 + 1, s2 - s1 - 1) + "'");
    std::string value = body.substr(s2 + 1);
    int rc = 0;
    switch (value_kind) {
    case ATTR_CHAR:
        if (value.size() != 1) return r.fail("a character value is one character");
        rc = cdfg_set_char(r.graph, r.node, attr_id, static_cast<int8_t>(value[0]));
        break;
    case ATTR_STRING: rc = cdfg_set_string(r.graph, r.node, attr_id, value.c_str()); break;
    case ATTR_FLOAT: {
        char *end = nullptr;
        double d = std::strtod(value.c_str(), &end);
        if (value.empty() || *end) return r.fail("bad double '" + value + "'");
        rc = cdfg_set_double(r.graph, r.node, attr_id, d);
        break;
    }
    case ATTR_LONGLONG: {
        int64_t v;
        if (!parse_int(value, INT64_MIN, INT64_MAX, &v)) return r.fail("bad 64-bit value '" + value + "'");
        rc = cdfg_set_llong(r.graph, r.node, attr_id, v);
        break;
    }
    case ATTR_INT:
    case ATTR_NODE: {
        int32_t v;
        // Integers and node ids share the coded form, so a value may be given as a number, a name
        // or both. The attribute id takes part in the lookup because value names are resolved per
        // attribute.
        if (!parse_coded(value, &v, [&](const char *n) { return cdfg_value_code(kind, attr_id, n); }))
            return r.fail("bad value '" + value + "'");
        rc = value_kind == ATTR_INT ? cdfg_set_int(r.graph, r.node, attr_id, v)
                                    : cdfg_set_node(r.graph, r.node, attr_id, v);
        break;
    }
    default: return r.fail("unknown value kind " + std::to_string(value_kind));
    }
    return rc == 0 || r.fail("attribute could not be set");
}

bool read_file_info(DumpReader &r, const std::string &body) {
    // The file name may itself hold '/': line and column are the last two fields.
    size_t s2 = body.rfind('/');
    // With s2 at 0 nothing can precede it, and s2 - 1 would wrap to npos and make rfind search the
    // whole string again.
    size_t s1 = s2 == std::string::npos || s2 == 0 ? std::string::npos : body.rfind('/', s2 - 1);
    if (s1 == std::string::npos) return r.fail("FileInfo needs name/line/column");
    int64_t line, column;
    if (!parse_int(body.substr(s1 + 1, s2 - s1 - 1), INT32_MIN, INT32_MAX, &line) ||
        !parse_int(body.substr(s2 + 1), INT32_MIN, INT32_MAX, &column))
        return r.fail("bad line or column");
    std::string name = body.substr(0, s1);
    // The dump prints a missing file name as empty text, so an empty name leaves the node without
    // one.
    if (!name.empty()) cdfg_set_file_name(r.graph, r.node, name.c_str());
    cdfg_set_line(r.graph, r.node, static_cast<int32_t>(line));
    cdfg_set_column(r.graph, r.node, static_cast<int32_t>(column));
    return true;
}

// Handles one line by its label, and returns false to stop the whole parse. NodeId is tested ahead
// of the r.node check because it is the line that opens a node; every label after the check writes
// to that node or is skipped.
bool read_line(DumpReader &r, const std::string &line) {
    if (line.empty() || line[0] == '#' || starts_with(line, "tessel ver.")) return true;
    std::string body = after_colon(line);
    if (starts_with(line, "NodeId")) {
        int64_t id;
        // Ids start at 1, since 0 stands for "no node" in links and in r.node.
        if (!parse_int(body, 1, INT32_MAX, &id)) return r.fail("bad node id '" + body + "'");
        // The node takes the id given in the text, because links and node attributes refer to
        // other nodes by that number.
        r.node = cdfg_create_node_with_id(r.graph, static_cast<int32_t>(id));
        return r.node != 0 || r.fail("node could not be created");
    }
    if (!r.node) return r.fail("line before the first NodeId");
    if (starts_with(line, "Cnst")) {
        int32_t kind;
        if (!parse_coded(body, &kind, cdfg_kind_code)) return r.fail("bad kind '" + body + "'");
        return cdfg_set_kind(r.graph, r.node, kind) == 0;
    }
    // The three link lines differ just in the setter they call. Zero is accepted and means no
    // link.
    auto link = [&](int (*setter)(CdfgGraph *, int32_t, int32_t)) {
        int64_t v;
        if (!parse_int(body, INT32_MIN, INT32_MAX, &v)) return r.fail("bad link '" + body + "'");
        return setter(r.graph, r.node, static_cast<int32_t>(v)) == 0;
    };
    if (starts_with(line, "PrevId")) return link(cdfg_set_prev);
    if (starts_with(line, "NextId")) return link(cdfg_set_next);
    if (starts_with(line, "JumpId")) return link(cdfg_set_jump);
    if (starts_with(line, "AttrCnt")) return true; // recomputed from the attribute lines
    if (starts_with(line, "  AttrId/Kind/value")) return read_attribute(r, body);
    if (starts_with(line, "FileInfo.FileName/Line/Column")) {
        // The dump writes two spaces before this colon; a hand-written line with one space falls
        // back to body.
        size_t pos = line.find("  : ");
        return read_file_info(r, pos == std::string::npos ? body : line.substr(pos + 4));
    }
    return r.fail("unrecognised line '" + line + "'");
}

} // namespace

// Returns a new graph that the caller must free with cdfg_free. The first bad line ends the
// reading, and the partly built graph is freed here. A file with no node lines gives a graph
// without nodes read into it. The file is left open for the caller to close.
CdfgGraph *cdfg_parse_dump(FILE *file, std::string *error) {
    DumpReader r{file, 0, error};
    r.graph = cdfg_new();
    if (!r.graph) {
        if (error) *error = "out of memory";
        return nullptr;
    }
    std::string line;
    while (r.next_line(line)) {
        if (!read_line(r, line)) {
            cdfg_free(r.graph);
            return nullptr;
        }
    }
    return r.graph;
}
