// The design-wide part of the graph builder (root, files, generated tags, call
// linking) and the node helpers every part of the builder uses.
#include "graph_builder.h"

#include <cstdio>

namespace tsl {

DesignBuilder::DesignBuilder(CdfgGraph *graph, Diagnostics &diag) : graph_(graph), diag_(diag) {
    // The constructor makes the root before any file exists, because add_file hangs the first file
    // under it.
    root_ = cdfg_create_node(graph_, CFG_ROOT);
}

// Has to run for every unit before the first add_file: generated_tag checks only the names
// gathered so far, so a tag made earlier could equal a name that a later unit declares.
void DesignBuilder::reserve_names(const TranslationUnit &tu) {
    for (const auto &v : tu.vars) declared_.insert(v->name);
    for (const auto &f : tu.funcs) declared_.insert(f->name);
    for (const auto &t : tu.typedefs) declared_.insert(t->name);
    for (const auto &r : tu.records) declared_.insert(r->tag);
    for (const auto &e : tu.enums) declared_.insert(e->tag);
    for (const auto &e : tu.enumerators) declared_.insert(e->name);
    for (const auto &f : tu.fields) declared_.insert(f->name);
}

// The key is file, line and column, so a struct in a header read by two sources finds its first
// tag again in tags_. A new position takes the next free number: if the user already declares
// __tsl_tag_1, the first anonymous struct gets __tsl_tag_2.
std::string DesignBuilder::generated_tag(const Pos &pos) {
    std::string key = std::string(pos.file_name()) + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.col);
    auto it = tags_.find(key);
    if (it != tags_.end()) return it->second;
    std::string tag;
    do {
        tag = "__tsl_tag_" + std::to_string(++tag_counter_);
    } while (declared_.count(tag));
    declared_.insert(tag);
    tags_[key] = tag;
    return tag;
}

// Call order matters here: it fixes the order of the files in the graph and the index that the
// FileBuilder gets, which link_calls compares to tell whether a call and a definition share a
// file.
void DesignBuilder::add_file(TranslationUnit &tu, const DirectiveMap &directives) {
    FileBuilder fb(*this, tu, directives, file_count_++);
    int32_t file = fb.build();
    // Node 0 stands for "none", so a zero last_file_ means that this is the first file. That one
    // becomes the root's element with the root as its prev; later files are linked as siblings
    // behind the last one.
    if (last_file_ == 0) {
        cdfg_set_node(graph_, root_, CfgRoot_ELEMENT, file);
        cdfg_set_prev(graph_, file, root_);
    } else {
        cdfg_set_next(graph_, last_file_, file);
        cdfg_set_prev(graph_, file, last_file_);
    }
    last_file_ = file;
}

// Runs once after the last add_file, since a call may name a function defined in a later file. For
// a call to f in file 0, with a static f in file 1 and a plain f in file 2, the first search finds
// nothing and the second skips the static one, so the call jumps to file 2.
void DesignBuilder::link_calls() {
    for (const CallRecord &c : calls) {
        int32_t target = 0;
        for (const DefinitionRecord &d : definitions)
            if (d.file == c.file && d.name == c.name) {
                target = d.node;
                break;
            }
        if (!target)
            for (const DefinitionRecord &d : definitions)
                if (!d.is_static && d.name == c.name) {
                    target = d.node;
                    break;
                }
        // With no definition found the target is still 0, and the call is left without a jump.
        cdfg_set_jump(graph_, c.node, target);
    }
}

// ---- Node helpers -----------------------------------------------------------

FileBuilder::FileBuilder(DesignBuilder &design, TranslationUnit &tu, const DirectiveMap &directives, int file_index)
    : design_(design), g_(design.graph()), diag_(design.diag()), tu_(tu), dirs_(directives),
      file_index_(file_index) {}

// Never returns 0, because running out of nodes ends the program; callers use the result
// unchecked. A position without a file leaves the node's file name unset but still sets line and
// column.
int32_t FileBuilder::make(int kind, const Pos &pos) {
    int32_t n = cdfg_create_node(g_, kind);
    if (n == 0) {
        std::printf("tessel: error: out of memory\n");
        std::exit(-1);
    }
    if (pos.file) cdfg_set_file_name(g_, n, pos.file->c_str());
    cdfg_set_line(g_, n, pos.line);
    cdfg_set_column(g_, n, pos.col);
    return n;
}

// Definitions carry their source's name (also those read from the user's
// headers), so that the header filter of the C writer keeps them.
int32_t FileBuilder::make_definition(int kind, const Pos &pos) {
    int32_t n = make(kind, pos);
    // Replaces only the file name that make took from pos; line and column still refer to the
    // place of the definition, which may be in a header.
    cdfg_set_file_name(g_, n, tu_.source.c_str());
    return n;
}

void FileBuilder::set_int(int32_t node, int attr, int32_t value) { cdfg_set_int(g_, node, attr, value); }

void FileBuilder::set_str(int32_t node, int attr, const std::string &value) {
    cdfg_set_string(g_, node, attr, value.c_str());
}

// Hangs a chain under its owner. A slot that holds an assignment names its
// edge, whose prev stays the assignment's target.
void FileBuilder::own(int32_t owner, int attr, int32_t first) {
    // An empty chain leaves the attribute untouched, so callers can pass the result of chain
    // without testing it.
    if (!first) return;
    cdfg_set_node(g_, owner, attr, first);
    if (cdfg_kind(g_, first) != DFG_EDGE_BLOCKING) cdfg_set_prev(g_, first, owner);
}

// Links siblings only: for {5, 7, 9} it joins 5 with 7 and 7 with 9 and returns 5. The prev of 5
// is left for own to set, and the next of 9 is not written.
int32_t FileBuilder::chain(const std::vector<int32_t> &nodes) {
    int32_t prev = 0;
    for (int32_t n : nodes) {
        if (prev) {
            cdfg_set_next(g_, prev, n);
            cdfg_set_prev(g_, n, prev);
        }
        prev = n;
    }
    return nodes.empty() ? 0 : nodes.front();
}

// A deep copy of a node and everything it owns; links keep their targets.
int32_t FileBuilder::copy_tree(int32_t source, int32_t owner) {
    int32_t n = cdfg_create_node(g_, cdfg_kind(g_, source));
    if (const char *f = cdfg_file_name(g_, source)) cdfg_set_file_name(g_, n, f);
    cdfg_set_line(g_, n, cdfg_line(g_, source));
    cdfg_set_column(g_, n, cdfg_column(g_, source));
    // Sets prev but not next: siblings of the source are not copied here, and copy_chain does the
    // joining when a whole list is wanted.
    cdfg_set_prev(g_, n, owner);
    int32_t count = cdfg_attr_count(g_, source);
    // Attribute positions count from 1, so the loop includes count itself.
    for (int32_t i = 1; i <= count; ++i) {
        int32_t id = cdfg_attr_id_at(g_, source, i);
        switch (cdfg_attr_kind_at(g_, source, i)) {
        case ATTR_CHAR: cdfg_set_char(g_, n, id, cdfg_get_char(g_, source, id)); break;
        case ATTR_INT: cdfg_set_int(g_, n, id, cdfg_get_int(g_, source, id)); break;
        case ATTR_LONGLONG: cdfg_set_llong(g_, n, id, cdfg_get_llong(g_, source, id)); break;
        case ATTR_FLOAT: cdfg_set_double(g_, n, id, cdfg_get_double(g_, source, id)); break;
        case ATTR_STRING: cdfg_set_string(g_, n, id, cdfg_get_string(g_, source, id)); break;
        case ATTR_NODE: {
            int32_t target = cdfg_get_node(g_, source, id);
            // An owned child is copied with its whole sibling chain under n. A link is stored as
            // it is, so one that points into the copied tree still leads to the source's node, not
            // to its copy.
            if (target && !cdfg_is_link_attr(g_, source, id)) target = copy_chain(target, n);
            cdfg_set_node(g_, n, id, target);
            break;
        }
        default: break;
        }
    }
    return n;
}

int32_t FileBuilder::copy_chain(int32_t first, int32_t owner) {
    int32_t head = 0, prev = 0;
    for (int32_t s = first; s; s = cdfg_next(g_, s)) {
        // The first copy gets the owner as its prev and each later one the copy before it, the
        // same shape that chain and own give a new list.
        int32_t c = copy_tree(s, prev ? prev : owner);
        if (prev) cdfg_set_next(g_, prev, c);
        else head = c;
        prev = c;
    }
    return head;
}

// Both a null and an empty list yield 0 and leave the owner unchanged. Otherwise the directives
// are chained in list order, each with its own position, and the first is returned.
int32_t FileBuilder::directives(int32_t owner, int attr, const DirectiveList *list) {
    if (!list) return 0;
    std::vector<int32_t> nodes;
    for (const DirectiveText &d : *list) {
        int32_t n = make(INFO_DIRECTIVE, d.pos);
        set_int(n, DfgDirective_TYPE, 55);
        set_str(n, DfgDirective_STR, d.text);
        nodes.push_back(n);
    }
    int32_t first = chain(nodes);
    own(owner, attr, first);
    return first;
}

// Raw text the C writer copies verbatim (an include line, a forward declaration).
int32_t FileBuilder::comment(const std::string &text, const Pos &pos) {
    int32_t n = make(CFG_COMMENT, pos);
    set_int(n, CfgComment_TYPE, 2);
    set_str(n, CfgComment_STR, text);
    return n;
}

int32_t FileBuilder::build() {
    int32_t file = make(CFG_FILEINFO, Pos{tu_.intern(tu_.source), 1, 1});
    std::vector<int32_t> elements;
    for (TopItem &item : tu_.items) {
        // A function gives exactly one element, while decl_group appends to the list itself, as
        // one declaration may need several nodes. The order of tu_.items becomes the order in the
        // graph.
        if (item.kind == TopItem::Function) elements.push_back(function_definition(item.func));
        else decl_group(item.decls, elements);
    }
    own(file, CfgFileinfo_ELEMENT, chain(elements));
    set_str(file, CfgFileinfo_NAME, tu_.source);
    return file;
}

} // namespace tsl
