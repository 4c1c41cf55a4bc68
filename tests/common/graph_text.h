// A one-line-per-node form of graphs for tests that build graphs by hand and
// compare what the editing routines make of them.
//
//   12 CFG_GOTO p=11 n=13 j=10 CfgGoto_LABEL="L" @a.c:4:2
//
// Fields after the kind: p=, n=, j= (links, left out when 0), then
// attributes by name: #N a node id, "text" a text, 'c' a character, a bare
// integer an int, 5L a 64-bit value, 1.5D a double; @file:line:column last.
// Reading goes through the dump reader (cdfg_parse_dump), so the names are
// the vocabulary's.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cdfg.h"

namespace graphtext {

inline std::vector<std::string> split_fields(const std::string &line) {
    std::vector<std::string> fields;
    std::string cur;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t')) {
            if (!cur.empty()) fields.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) fields.push_back(cur);
    return fields;
}

// The dump reader's text for the compact lines.
inline std::string to_dump_text(const std::string &compact) {
    std::istringstream in(compact);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = split_fields(line);
        if (f.empty() || f[0][0] == '#') continue;
        out << "NodeId  : " << f[0] << "\nCnst    : (" << f[1] << ")\n";
        for (size_t i = 2; i < f.size(); ++i) {
            const std::string &x = f[i];
            if (x.rfind("p=", 0) == 0) out << "PrevId  : " << x.substr(2) << "\n";
            else if (x.rfind("n=", 0) == 0) out << "NextId  : " << x.substr(2) << "\n";
            else if (x.rfind("j=", 0) == 0) out << "JumpId  : " << x.substr(2) << "\n";
            else if (x[0] == '@') {
                std::string pos = x.substr(1);
                size_t c2 = pos.rfind(':'), c1 = pos.rfind(':', c2 - 1);
                out << "FileInfo.FileName/Line/Column  : " << pos.substr(0, c1) << "/"
                    << pos.substr(c1 + 1, c2 - c1 - 1) << "/" << pos.substr(c2 + 1) << "\n";
            } else {
                size_t eq = x.find('=');
                std::string name = x.substr(0, eq), v = x.substr(eq + 1);
                std::string kind, value = v;
                if (v[0] == '#') kind = "ATTR_NODE", value = v.substr(1);
                else if (v[0] == '"') kind = "ATTR_STRING", value = v.substr(1, v.size() - 2);
                else if (v[0] == '\'') kind = "ATTR_CHAR", value = v.substr(1, 1);
                else if (v.back() == 'L') kind = "ATTR_LONGLONG", value = v.substr(0, v.size() - 1);
                else if (v.back() == 'D') kind = "ATTR_FLOAT", value = v.substr(0, v.size() - 1);
                else kind = "ATTR_INT";
                out << "  AttrId/Kind/value : (" << name << ")/(" << kind << ")/" << value << "\n";
            }
        }
    }
    return out.str();
}

// Builds a graph from compact lines; fails the test on a malformed line.
inline CdfgGraph *load(const std::string &compact) {
    std::string text = to_dump_text(compact);
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    std::string error;
    CdfgGraph *g = cdfg_parse_dump(f, &error);
    std::fclose(f);
    EXPECT_NE(g, nullptr) << error << "\n" << text;
    return g;
}

// The compact line of one node.
inline std::string node_line(CdfgGraph *g, int32_t id) {
    CdfgNode *n = cdfg_node(g, id);
    if (!n) return std::to_string(id) + " (none)";
    char name[CDFG_NAME_BUFFER];
    cdfg_kind_name(name, n->kind);
    std::ostringstream out;
    out << n->id << " " << (name[0] ? name : std::to_string(n->kind));
    if (n->prev) out << " p=" << n->prev;
    if (n->next) out << " n=" << n->next;
    if (n->jump) out << " j=" << n->jump;
    for (CdfgAttr *a = n->attrs; a; a = a->next) {
        cdfg_attr_name(name, n->kind, a->id);
        out << " " << (name[0] ? name : std::to_string(a->id)) << "=";
        switch (a->kind) {
        case ATTR_CHAR: out << "'" << static_cast<char>(a->value.c) << "'"; break;
        case ATTR_INT: out << a->value.i; break;
        case ATTR_LONGLONG: out << a->value.ll << "L"; break;
        case ATTR_FLOAT: out << a->value.d << "D"; break;
        case ATTR_STRING: out << "\"" << (a->value.s ? a->value.s : "") << "\""; break;
        case ATTR_NODE: out << "#" << a->value.i; break;
        default: out << "?"; break;
        }
    }
    if (n->file_name || n->line || n->column)
        out << " @" << (n->file_name ? n->file_name : "") << ":" << n->line << ":" << n->column;
    return out.str();
}

// The compact lines of the nodes with ids from..to (all later nodes when to is 0).
inline std::string lines(CdfgGraph *g, int32_t from, int32_t to = 0) {
    if (to == 0) to = g->last_id;
    std::string out;
    for (int32_t id = from; id <= to; ++id)
        if (cdfg_node(g, id)) out += node_line(g, id) + "\n";
    return out;
}

// Owns a graph for the length of a test.
struct Graph {
    CdfgGraph *g;
    explicit Graph(const std::string &compact) : g(load(compact)) {}
    Graph() : g(cdfg_new()) {}
    ~Graph() { cdfg_free(g); }
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;
    operator CdfgGraph *() const { return g; }
};

} // namespace graphtext
