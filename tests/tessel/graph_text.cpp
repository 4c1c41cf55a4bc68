/*
 * Turns a chain of graph nodes into indented text by mutual recursion. text follows the next links
 * and tells node which prev to expect; node writes one line and calls text again for each chain
 * the node owns. Links are written as a label only, which keeps the recursion from following them.
 * The entry point takes the first node's own prev as its owner, so a chain that starts in
 * mid-graph shows no prev mark on its first line.
 */
#include "graph_text.h"

#include <cstring>

namespace {

std::string short_kind(CdfgGraph *g, int32_t id) {
    char buf[CDFG_NAME_BUFFER];
    cdfg_kind_name(buf, cdfg_kind(g, id));
    const char *s = buf;
    // Both prefixes are four characters long; a kind such as INFO_DIRECTIVE keeps its full name.
    if (std::strncmp(s, "CFG_", 4) == 0 || std::strncmp(s, "DFG_", 4) == 0) s += 4;
    return s;
}

std::string short_attr(CdfgGraph *g, int32_t id, int32_t attr) {
    char buf[CDFG_NAME_BUFFER];
    cdfg_attr_name(buf, cdfg_kind(g, id), attr);
    const char *u = std::strchr(buf, '_');
    return u ? u + 1 : buf;
}

bool noise(const std::string &attr) { return attr == "STATE" || attr == "WIDTH"; }

void text(CdfgGraph *g, int32_t first, int32_t owner, int depth, std::string &out);

void node(CdfgGraph *g, int32_t n, int32_t expected_prev, int depth, std::string &out) {
    std::string line(depth * 2, ' ');
    line += short_kind(g, n);
    // Owned chains are gathered apart, so that plain attributes and links stay on the node's own
    // line and the chains follow below it.
    std::string children;
    int32_t count = cdfg_attr_count(g, n);
    for (int32_t i = 1; i <= count; ++i) {
        int32_t id = cdfg_attr_id_at(g, n, i);
        std::string name = short_attr(g, n, id);
        if (noise(name)) continue;
        switch (cdfg_attr_kind_at(g, n, i)) {
        case ATTR_STRING: line += " " + name + "=\"" + cdfg_get_string(g, n, id) + "\""; break;
        case ATTR_NODE: {
            int32_t t = cdfg_get_node(g, n, id);
            if (cdfg_is_link_attr(g, n, id)) {
                line += " " + name + "->" + node_label(g, t);
            } else {
                children += std::string((depth + 1) * 2, ' ') + name + ":\n";
                text(g, t, n, depth + 2, children);
            }
            break;
        }
        default: line += " " + name + "=" + std::to_string(cdfg_get_int(g, n, id)); break;
        }
    }
    int32_t prev = cdfg_prev(g, n);
    if (prev != expected_prev) line += " ^" + (prev ? node_label(g, prev) : std::string("0"));
    if (int32_t j = cdfg_jump(g, n)) line += " jump->" + node_label(g, j);
    out += line + "\n";
    // An assignment's target hangs before its edge.
    if (cdfg_kind(g, n) == DFG_EDGE_BLOCKING && prev && prev != expected_prev) {
        // Steps back to the start of the target chain. The walk ends where the node before does
        // not have head as its next, because head is then the first of its chain.
        int32_t head = prev;
        while (cdfg_prev(g, head) && cdfg_kind(g, cdfg_prev(g, head)) > DFG_MANAGE_OPERATION &&
               cdfg_next(g, cdfg_prev(g, head)) == head)
            head = cdfg_prev(g, head);
        out += std::string((depth + 1) * 2, ' ') + "target:\n";
        for (int32_t t = head; t && t != n; t = cdfg_next(g, t)) node(g, t, cdfg_prev(g, t), depth + 2, out);
    }
    out += children;
}

void text(CdfgGraph *g, int32_t first, int32_t owner, int depth, std::string &out) {
    int32_t expected = owner;
    for (int32_t n = first; n; n = cdfg_next(g, n)) {
        node(g, n, expected, depth, out);
        expected = n;
    }
}

} // namespace

std::string node_label(CdfgGraph *g, int32_t id) {
    if (!id) return "0";
    std::string s = short_kind(g, id);
    // Attribute 1 is tried first and 2 last; the first string with one of the four names wins, and
    // a string under another name is passed over.
    for (int32_t attr : {1, 3, 4, 2}) {
        if (cdfg_attr_kind(g, id, attr) != ATTR_STRING) continue;
        std::string name = short_attr(g, id, attr);
        if (name == "NAME" || name == "TAGNAME" || name == "STRVALUE" || name == "STR") {
            s += "(" + std::string(cdfg_get_string(g, id, attr)) + ")";
            break;
        }
    }
    return s;
}

std::string graph_text(CdfgGraph *g, int32_t first, int depth) {
    std::string out;
    text(g, first, cdfg_prev(g, first), depth, out);
    return out;
}
