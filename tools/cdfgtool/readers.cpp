// cdfgtool's read-back commands: the shared table readers' results printed in
// a stable form, for tests and debugging.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "info_file.h"
#include "profile_result.h"
#include "readers.h"
#include "var_table.h"

namespace {

// Prints the contents of the profile, information and variable tables as text lines that can be
// compared between runs. Each command reads its table through the shared reader, walks the
// entries, prints them with the helpers here and frees the table; a failed read returns 1. Absent
// values get fixed marks such as "-" or "(null)", and the variable table's numbers are sorted, so
// its output does not depend on how entries are stored.
void print_text(const char *text) {
    if (text)
        std::printf("\"%s\"", text);
    else
        std::printf("(null)");
}

// A scope prints as name and number, such as "main#3", which keeps scopes of the same name apart.
std::string scope_text(const VartabScope *s) {
    if (!s) return "-";
    std::string text = s->name;
    text += '#';
    text += std::to_string(s->number);
    return text;
}

// Any negative index means that no element is given; 0 is a real index.
std::string index_text(int32_t index) { return index < 0 ? "-" : std::to_string(index); }

// Follows the sibling links, so members numbered 4, 5 and 9 give "4,5,9" and an empty chain gives
// an empty text.
std::string chain_text(const VartabEntry *member) {
    std::string text;
    for (; member; member = member->sibling) {
        if (!text.empty()) text += ',';
        text += std::to_string(member->number);
    }
    return text;
}

void print_entry(const VartabEntry *e) {
    // Dimensions 4 and 8 print as "4/8"; an entry without dimensions prints "-".
    std::string dims = e->dim_count ? "" : "-";
    for (int32_t d = 0; d < e->dim_count; ++d) {
        if (d) dims += '/';
        dims += std::to_string(e->dims[d]);
    }
    // The temporary strings behind the c_str() calls live until the whole printf statement ends,
    // so the pointers stay valid.
    std::printf("var %d %s file=%s function=%s decl=%d storage=%d dims=%s pointer=%d parent=%s index=%s", e->number,
                e->name, scope_text(e->file).c_str(), scope_text(e->function).c_str(), e->decl_id, e->storage,
                dims.c_str(), e->pointer, e->parent ? std::to_string(e->parent->number).c_str() : "-",
                index_text(e->index).c_str());
    if (e->members.head) std::printf(" members=%s", chain_text(e->members.head).c_str());
    std::vector<int32_t> elements;
    for (const auto &[index, chain] : e->element_members) elements.push_back(index);
    // Sorted so that the order does not hang on the container's iteration order.
    std::sort(elements.begin(), elements.end());
    for (int32_t index : elements) std::printf(" members[%d]=%s", index, chain_text(vartab_member_chain(e, index)).c_str());
    std::printf("\n");
}

// The kind and both scopes come from the first relation of the line, which must not be null. Each
// relation then prints as id, source and target, such as " 7:3[-]->5[2]"; the loop also ends at a
// relation without a source.
void print_line(const PtrtabRelation *r) {
    std::printf("ptr %s %s %s", r->kind ? "i" : "c", scope_text(r->file).c_str(), scope_text(r->function).c_str());
    for (; r && r->source; r = r->next) {
        std::printf(" %d:%d[%s]->", r->id, r->source->number, index_text(r->source_index).c_str());
        if (r->target)
            std::printf("%d[%s]", r->target->number, index_text(r->target_index).c_str());
        else
            std::printf("-");
    }
    std::printf("\n");
}

} // namespace

int cmd_prof(const char *path) {
    ProfileTable *table = prof_read(path);
    if (!table) return 1;
    // Goes by the key array, not the hash itself, and looks each record up again by variable,
    // function and file. The first column is "?" for a record with its mark set, else "!".
    for (int32_t i = 0; i < table->keys->count; ++i) {
        auto *key = static_cast<ProfileKey *>(tk_array_get(table->keys, i));
        ProfileRecord *r = prof_lookup(table, key->variable, key->function, key->file);
        // 17 significant digits are enough to tell any two different doubles apart.
        std::printf("%c %s %s %s line=%d bits=%d frac=%d wmode=%d shift=%d sign=%d float=%d "
                    "bounds=%.17g,%.17g,%.17g,%.17g trailing=%.17g colon=%.17g\n",
                    r->mark ? '?' : '!', r->variable, r->function, r->file, r->line, r->int_bits, r->frac_bits,
                    r->width_mode, r->shift, r->sign, r->is_float, r->max_pos, r->min_pos, r->max_neg, r->min_neg,
                    r->trailing, r->colon);
    }
    tk_hash_free(table);
    return 0;
}

int cmd_inf(const char *path) {
    InfoTable *table = inf_read(path);
    if (!table) {
        std::fprintf(stderr, "cdfgtool: cannot read '%s'\n", path);
        return 1;
    }
    for (int32_t i = 0; i < table->keys->count; ++i) {
        auto *key = static_cast<InfoKey *>(tk_array_get(table->keys, i));
        std::printf("function %s %s ", key->function, key->file);
        print_text(inf_get_directive(table, key->function, key->file));
        InfoKey probe{key->function, key->file};
        // The entry itself is fetched besides the directive because it holds the variable table. A
        // null table prints "none", which differs from a table with a count of 0.
        auto *entry = static_cast<InfoFunctionEntry *>(tk_hash_find(table, &probe));
        if (!entry->variables) {
            std::printf(" variables=none\n");
            continue;
        }
        std::printf(" variables=%d\n", entry->variables->keys->count);
        for (int32_t v = 0; v < entry->variables->keys->count; ++v) {
            // The key array holds name pointers, so an element's address is a pointer to a
            // pointer.
            const char *name = *static_cast<const char **>(tk_array_get(entry->variables->keys, v));
            std::printf("  var %s ", name);
            print_text(inf_get_var_directive(table, key->function, key->file, name));
            std::printf("\n");
        }
    }
    inf_free(table);
    return 0;
}

int cmd_vartab() {
    VartabTables *t = vartab_read();
    if (!t) return 1;
    std::vector<int32_t> numbers;
    // Entries live in two places: a vector indexed by number, with null for unused slots, and a
    // map for the others. The numbers of both are merged and sorted to give one ascending list.
    for (size_t n = 0; n < t->dense.size(); ++n)
        if (t->dense[n]) numbers.push_back(int32_t(n));
    for (const auto &[n, entry] : t->sparse) numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    for (int32_t n : numbers) print_entry(vartab_entry(t, n));
    for (const PtrtabRelation *line : t->lines) print_line(line);
    vartab_free(t);
    return 0;
}
