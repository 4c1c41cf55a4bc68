// The records of the module function table and the lookups on them.
#include <cstring>
#include <string>
#include <unordered_set>

#include "modtab.h"
#include "toolkit.h"

namespace {

ModuleEntry *table = nullptr;

// Every name and file pair of the table (entries and members), so that asking
// whether a function is converted does not walk the whole table each time.
std::unordered_set<std::string> contained;

// The pair as one key; a missing text differs from every present one.
std::string pair_key(const char *name, const char *file) {
    std::string key = name ? std::string("+") + name : std::string("-");
    key += '\0';
    key += file ? std::string("+") + file : std::string("-");
    return key;
}

// Texts are compared byte for byte; a missing text equals only a missing one.
bool same_text(const char *a, const char *b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

void free_members(ModuleMember *m) {
    while (m) {
        ModuleMember *next = m->next;
        tk_free(m->name);
        tk_free(m->file);
        tk_free(m);
        m = next;
    }
}

} // namespace

ModuleEntry *modtab_head() { return table; }

ModuleEntry *modtab_new_module(int32_t definition, const char *name, const char *file) {
    auto *e = static_cast<ModuleEntry *>(tk_alloc(sizeof(ModuleEntry)));
    if (!e) return nullptr;
    e->definition = definition;
    e->name = tk_strdup(name);
    e->file = tk_strdup(file);
    return e;
}

void modtab_add_module(ModuleEntry *entry) {
    if (!entry) return;
    entry->next = table;
    table = entry;
    contained.insert(pair_key(entry->name, entry->file));
}

ModuleEntry *modtab_find_module(int32_t definition) {
    for (ModuleEntry *e = table; e; e = e->next)
        if (e->definition == definition) return e;
    return nullptr;
}

ModuleMember *modtab_new_member(int32_t used, int32_t base, const char *name, const char *file) {
    auto *m = static_cast<ModuleMember *>(tk_alloc(sizeof(ModuleMember)));
    if (!m) return nullptr;
    m->used = used;
    m->base = base;
    m->name = tk_strdup(name);
    m->file = tk_strdup(file);
    return m;
}

void modtab_add_member(ModuleEntry *entry, ModuleMember *member) {
    if (!entry || !member) return;
    member->next = entry->members;
    entry->members = member;
    contained.insert(pair_key(member->name, member->file));
}

ModuleMember *modtab_find_member(ModuleMember *list, int32_t base, const char *name, const char *file) {
    for (ModuleMember *m = list; m; m = m->next)
        if (m->base == base && same_text(m->name, name) && same_text(m->file, file)) return m;
    return nullptr;
}

ModuleMember *modtab_find_clone(int32_t base, const char *name, const char *file) {
    for (ModuleEntry *e = table; e; e = e->next)
        if (ModuleMember *m = modtab_find_member(e->members, base, name, file)) return m;
    return nullptr;
}

int modtab_contains(const char *name, const char *file) { return contained.count(pair_key(name, file)) != 0; }

int modtab_add_to_first_module(int32_t used, int32_t base, const char *name, const char *file) {
    if (!table) return 0;
    modtab_add_member(table, modtab_new_member(used, base, name, file));
    return 1;
}

void modtab_free() {
    while (table) {
        ModuleEntry *next = table->next;
        free_members(table->members);
        tk_free(table->name);
        tk_free(table->file);
        tk_free(table->prefix);
        tk_free(table);
        table = next;
    }
    contained.clear();
}
