// Reading vartab.lst and ptrtab.lst into the tables, line by line.
#include <cstdio>
#include <string>
#include <vector>

#include "var_table.h"

namespace {

const char kVartabPath[] = "./qel_work/vartab.lst";
const char kPtrtabPath[] = "./qel_work/ptrtab.lst";

using Items = std::vector<std::string>;

// Reads one line of any length; false at the end of the file.
bool read_line(FILE *in, std::string *line) {
    line->clear();
    int c;
    while ((c = std::getc(in)) != EOF) {
        line->push_back(char(c));
        if (c == '\n') return true;
    }
    return !line->empty();
}

// Items are separated by runs of ',', ' ', carriage return and newline.
Items cut(const std::string &line) {
    Items items;
    std::string item;
    for (char c : line) {
        if (c == ',' || c == ' ' || c == '\r' || c == '\n') {
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    if (!item.empty()) items.push_back(item);
    return items;
}

// A decimal item: optional '-', then leading digits; clamped to 32 bits.
int32_t number(const std::string &item) {
    size_t i = item[0] == '-' ? 1 : 0;
    int64_t v = 0;
    for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
        if ((v = v * 10 + (item[i] - '0')) > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    if (item[0] != '-' && v > INT32_MAX) v = INT32_MAX;
    return int32_t(item[0] == '-' ? -v : v);
}

bool fail(const char *format, const char *path, int line) {
    std::printf("error: ");
    std::printf(format, path, line);
    std::printf("\n");
    std::fflush(stdout);
    return false;
}

void append(VartabChain &chain, VartabEntry *entry) {
    if (chain.tail)
        chain.tail->sibling = entry;
    else
        chain.head = entry;
    chain.tail = entry;
}

bool vartab_line(VartabTables *t, const Items &it, int line) {
    const char *path = kVartabPath;
    if (it.size() > 12) return fail("invalid number of items at '%s':%d.", path, line);
    if (it.size() < 12) return fail("invalid file '%s':%d.", path, line);
    int32_t var_no = number(it[0]);
    if (var_no <= 0) return fail("invalid varNo at '%s':%d.", path, line);
    VartabEntry *e = vartab_new_entry(t, it[5].c_str());
    if (!e) return fail("invalid variable name at '%s':%d.", path, line);
    e->number = var_no;
    e->file = vartab_file(t, it[1].c_str(), number(it[2]));
    e->function = vartab_function(t, it[3].c_str(), number(it[4]));
    e->decl_id = number(it[6]);
    e->storage = vartab_word_code(it[7].c_str(), vartab_storage_words);
    if (e->storage < 0) return fail("invalid variable type at '%s':%d.", path, line);
    if (!vartab_parse_dims(e, it[8].c_str())) return fail("invalid dimmension information at '%s':%d.", path, line);
    e->pointer = number(it[9]);

    const char *bad_parent = "invalid parent information at '%s':%d.";
    if (it[10] != "-") {
        VartabEntry *parent = vartab_entry(t, number(it[10]));
        if (!parent) return fail(bad_parent, path, line);
        int32_t index = it[11] == "-" ? -1 : number(it[11]);
        if (index >= 0) {
            if (parent->dim_count == 0 || index >= vartab_element_count(parent)) return fail(bad_parent, path, line);
            append(parent->element_members[index], e);
        } else {
            if (parent->dim_count != 0) return fail(bad_parent, path, line);
            append(parent->members, e);
            index = -1;
        }
        e->parent = parent;
        e->index = index;
    } else if (it[11] != "-") {
        return fail(bad_parent, path, line);
    }
    vartab_put_entry(t, var_no, e);
    return true;
}

bool ptrtab_line(VartabTables *t, const Items &it, int line) {
    const char *path = kPtrtabPath;
    if (it.size() < 6 || (it.size() - 6) % 5 != 0) return fail("invalid items number at '%s':%d.", path, line);
    PtrtabRelation *first = ptrtab_new_relation(t);
    if (it[0] == "i")
        first->kind = 1;
    else if (it[0] == "c")
        first->kind = 0;
    else
        return fail("invalid pointer kind '%s':%d.", path, line);
    first->file = vartab_file(t, it[1].c_str(), number(it[2]));
    first->function = vartab_function(t, it[3].c_str(), number(it[4]));
    PtrtabRelation *last = nullptr;
    for (size_t g = 6; g < it.size(); g += 5) {
        PtrtabRelation *r = first;
        if (last) {
            r = ptrtab_new_relation(t);
            r->kind = first->kind;
            r->file = first->file;
            r->function = first->function;
            r->prev = last;
            last->next = r;
        }
        r->id = number(it[g]);
        r->source = vartab_entry(t, number(it[g + 1]));
        if (!r->source) return fail("invalid pointer source '%s':%d.", path, line);
        r->source_index = it[g + 2] == "-" ? -1 : number(it[g + 2]);
        if (it[g + 3] != "-") {
            r->target = vartab_entry(t, number(it[g + 3]));
            if (!r->target) return fail("invalid pointer target '%s':%d.", path, line);
        }
        r->target_index = it[g + 4] == "-" ? -1 : number(it[g + 4]);
        last = r;
    }
    ptrtab_add_line(t, first);
    return true;
}

bool read_file(VartabTables *t, const char *path, bool (*handle)(VartabTables *, const Items &, int)) {
    FILE *in = std::fopen(path, "r");
    if (!in) {
        std::printf("error: failed to open '%s'.\n", path);
        std::fflush(stdout);
        return false;
    }
    std::string text;
    bool ok = true;
    for (int line = 1; ok && read_line(in, &text); ++line) {
        Items items = cut(text);
        if (!items.empty()) ok = handle(t, items, line);
    }
    std::fclose(in);
    return ok;
}

} // namespace

VartabTables *vartab_read() {
    VartabTables *t = vartab_new();
    if (!read_file(t, kVartabPath, vartab_line) || !read_file(t, kPtrtabPath, ptrtab_line)) {
        vartab_free(t);
        return nullptr;
    }
    return t;
}
