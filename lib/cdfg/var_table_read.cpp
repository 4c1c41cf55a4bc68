// Reading vartab.lst and ptrtab.lst into the tables, line by line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tabread.h"
#include "var_table.h"

namespace {

// Fills a VartabTables from two text files, the variables first because pointer lines refer to
// variables by number. read_file fetches lines, cuts them into items and passes a line that has
// items to the handler of its file, vartab_line or ptrtab_line. The handlers check the items and
// build entries or relations from the tables' pools. False from a handler stops the reading, and
// vartab_read then frees the whole set, so a caller gets both files or null.
const char kVartabPath[] = "./qel_work/vartab.lst";
const char kPtrtabPath[] = "./qel_work/ptrtab.lst";

using Items = std::vector<std::string>;

// Items are separated by runs of ',', ' ', carriage return and newline.
Items cut(const std::string &line) {
    Items items;
    std::string item;
    for (char c : line) {
        if (c == ',' || c == ' ' || c == '\r' || c == '\n') {
            // An empty field adds no item, so "a,,b" gives 2 items; an absent value must be
            // written as "-" to keep the later items in position.
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    if (!item.empty()) items.push_back(item);
    return items;
}

// A number item: a whole decimal number from low to high, else false.
bool number(const std::string &item, int32_t low, int32_t high, int32_t *value) {
    long long v = 0;
    if (tabnum_int(item.c_str(), low, high, &v) != TABNUM_OK) return false;
    *value = int32_t(v);
    return true;
}

// An index item: "-" for none (-1) or an index from 0.
bool index_item(const std::string &item, int32_t *value) {
    if (item == "-") {
        *value = -1;
        return true;
    }
    return number(item, 0, INT32_MAX, value);
}

// The format must take the path as %s and then the line as %d. The result is always false, so a
// caller can report and leave in one statement.
bool fail(const char *format, const char *path, int line) {
    std::printf("error: ");
    std::printf(format, path, line);
    std::printf("\n");
    std::fflush(stdout);
    return false;
}

// An item that is not a whole number in the range the table's writer uses.
bool bad_number(const std::string &item, const char *path, int line) {
    std::printf("error: invalid number '%.40s' at '%s':%d.\n", item.c_str(), path, line);
    std::fflush(stdout);
    return false;
}

// Adding at the tail keeps members in file order without walking the chain. An entry can be in one
// chain only, since the link is its own sibling field.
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
    int32_t var_no;
    if (!number(it[0], 1, INT32_MAX, &var_no)) return fail("invalid varNo at '%s':%d.", path, line);
    int32_t file_no, function_no, decl_id, pointer;
    if (!number(it[2], 0, INT32_MAX, &file_no)) return bad_number(it[2], path, line);
    if (!number(it[4], 0, INT32_MAX, &function_no)) return bad_number(it[4], path, line);
    if (!number(it[6], 0, INT32_MAX, &decl_id)) return bad_number(it[6], path, line);
    if (!number(it[9], 0, INT32_MAX, &pointer)) return bad_number(it[9], path, line);
    // An entry or scope made before a later check fails stays in the tables' pools and goes when
    // vartab_read frees them.
    VartabEntry *e = vartab_new_entry(t, it[5].c_str());
    if (!e) return fail("invalid variable name at '%s':%d.", path, line);
    e->number = var_no;
    e->file = vartab_file(t, it[1].c_str(), file_no);
    e->function = vartab_function(t, it[3].c_str(), function_no);
    e->decl_id = decl_id;
    e->storage = vartab_word_code(it[7].c_str(), vartab_storage_words);
    if (e->storage < 0) return fail("invalid variable type at '%s':%d.", path, line);
    if (!vartab_parse_dims(e, it[8].c_str())) return fail("invalid dimmension information at '%s':%d.", path, line);
    e->pointer = pointer;

    const char *bad_parent = "invalid parent information at '%s':%d.";
    if (it[10] != "-") {
        int32_t parent_no, index;
        if (!number(it[10], 1, INT32_MAX, &parent_no) || !index_item(it[11], &index))
            return fail(bad_parent, path, line);
        // Found only if its line came earlier, so parents must precede their members in the file;
        // this entry is not registered yet and cannot be its own parent.
        VartabEntry *parent = vartab_entry(t, parent_no);
        if (!parent) return fail(bad_parent, path, line);
        // An element index needs a parent with dimensions and must lie below the element count:
        // for "3/4" it runs from 0 to 11. No index needs a parent without dimensions, so a parent
        // uses only one kind of chain.
        if (index >= 0) {
            if (parent->dim_count == 0 || index >= vartab_element_count(parent)) return fail(bad_parent, path, line);
            append(parent->element_members[index], e);
        } else {
            if (parent->dim_count != 0) return fail(bad_parent, path, line);
            append(parent->members, e);
        }
        e->parent = parent;
        e->index = index;
    } else if (it[11] != "-") {
        return fail(bad_parent, path, line);
    }
    // Comes last, so the number leads to this entry only after its line has passed the checks
    // above.
    vartab_put_entry(t, var_no, e);
    return true;
}

bool ptrtab_line(VartabTables *t, const Items &it, int line) {
    const char *path = kPtrtabPath;
    // Six leading items, then groups of five: 6, 11 and 16 items pass. With 6 the loop below does
    // not run and the line is listed with a relation that has no source, a case
    // ptrtab_find_i_by_name_and_decl has to allow for.
    if (it.size() < 6 || (it.size() - 6) % 5 != 0) return fail("invalid items number at '%s':%d.", path, line);
    int32_t file_no, function_no;
    if (!number(it[2], 0, INT32_MAX, &file_no)) return bad_number(it[2], path, line);
    if (!number(it[4], 0, INT32_MAX, &function_no)) return bad_number(it[4], path, line);
    PtrtabRelation *first = ptrtab_new_relation(t);
    if (it[0] == "i")
        first->kind = 1;
    else if (it[0] == "c")
        first->kind = 0;
    else
        return fail("invalid pointer kind '%s':%d.", path, line);
    first->file = vartab_file(t, it[1].c_str(), file_no);
    first->function = vartab_function(t, it[3].c_str(), function_no);
    PtrtabRelation *last = nullptr;
    for (size_t g = 6; g < it.size(); g += 5) {
        int32_t id, source, source_index, target = 0, target_index;
        if (!number(it[g], 0, INT32_MAX, &id)) return bad_number(it[g], path, line);
        if (!number(it[g + 1], 1, INT32_MAX, &source)) return fail("invalid pointer source '%s':%d.", path, line);
        if (!index_item(it[g + 2], &source_index)) return bad_number(it[g + 2], path, line);
        if (it[g + 3] != "-" && !number(it[g + 3], 1, INT32_MAX, &target))
            return fail("invalid pointer target '%s':%d.", path, line);
        if (!index_item(it[g + 4], &target_index)) return bad_number(it[g + 4], path, line);
        PtrtabRelation *r = first;
        // The first group fills the relation already made for the line; later groups get their
        // own, take over its kind and scopes and are linked both ways.
        if (last) {
            r = ptrtab_new_relation(t);
            r->kind = first->kind;
            r->file = first->file;
            r->function = first->function;
            r->prev = last;
            last->next = r;
        }
        r->id = id;
        r->source = vartab_entry(t, source);
        if (!r->source) return fail("invalid pointer source '%s':%d.", path, line);
        r->source_index = source_index;
        if (it[g + 3] != "-") {
            r->target = vartab_entry(t, target);
            if (!r->target) return fail("invalid pointer target '%s':%d.", path, line);
        }
        r->target_index = target_index;
        last = r;
    }
    // Just the head is listed, and the other groups are reached through next; a line that failed
    // is not listed at all.
    ptrtab_add_line(t, first);
    return true;
}

bool read_file(VartabTables *t, const char *path, bool (*handle)(VartabTables *, const Items &, int)) {
    TabReader r;
    if (tabread_open(&r, path, TABREAD_LINE_LIMIT) != 0) {
        std::printf("error: failed to open '%s'.\n", path);
        std::fflush(stdout);
        return false;
    }
    bool ok = true;
    int got;
    while (ok && (got = tabread_next(&r)) != 0) {
        if (got < 0) {
            std::printf("error: %s.\n", r.message);
            std::fflush(stdout);
            ok = false;
            break;
        }
        Items items = cut(r.text);
        if (!items.empty()) ok = handle(t, items, int(r.line));
    }
    tabread_close(&r);
    return ok;
}

} // namespace

VartabTables *vartab_read() {
    VartabTables *t = vartab_new();
    // The || stops after a failure in the first file, so the second is not opened and its lines
    // never meet a half-filled variable table.
    if (!read_file(t, kVartabPath, vartab_line) || !read_file(t, kPtrtabPath, ptrtab_line)) {
        vartab_free(t);
        return nullptr;
    }
    return t;
}
