// Reader of information files.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "info_file.h"

namespace {

// Turns an information file into a hash table keyed by function and file name, with a nested table
// of variables under each record that has them, and answers lookups on it. Characters pass through
// comment skipping, then a tokenizer, then a record reader that stores heap copies of the texts.
// The tables own those copies and free them through release hooks, which are set before the first
// entry goes in. Reading ends at the first record that does not start with two words, and the
// records stored before it are still returned.
char *copy_text(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy) {
        std::perror("memory");
        return nullptr;
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Hashes can be negative, because bytes from 0x80 up count as signed. Null and "" both give 0,
// though same_text tells them apart.
int32_t first_char(const char *text) { return text ? static_cast<signed char>(text[0]) : 0; }
// Null equals just null, so a null text and "" differ.
bool same_text(const char *a, const char *b) { return (a && b) ? std::strcmp(a, b) == 0 : a == b; }

// The sum of the two first characters: "main" in "m.c" gives 109 + 109 = 218. Names that share
// first letters collide and are told apart by function_equal.
int32_t function_hash(const void *key) {
    auto *k = static_cast<const InfoKey *>(key);
    return first_char(k->function) + first_char(k->file);
}

int function_equal(const void *stored, const void *probe) {
    auto *a = static_cast<const InfoKey *>(stored), *b = static_cast<const InfoKey *>(probe);
    return same_text(a->function, b->function) && same_text(a->file, b->file);
}

// The stored key is the pointer itself, so key points to a char pointer. This is why lookups pass
// the address of the name.
int32_t variable_hash(const void *key) { return first_char(*static_cast<const char *const *>(key)); }

int variable_equal(const void *stored, const void *probe) {
    return same_text(*static_cast<const char *const *>(stored), *static_cast<const char *const *>(probe));
}

// Visits every live entry once (removed ones are on no bucket).
template <typename F> void each_entry(TkHashTable *t, F visit) {
    // The next link is read after visit returns, so a visitor may free what an entry points to but
    // not the entry.
    for (TkHashEntry *head : t->buckets)
        for (TkHashEntry *e = head; e; e = e->next) visit(e);
}

void release_variables(TkHashTable *t) {
    each_entry(t, [](TkHashEntry *e) {
        std::free(*static_cast<char **>(e->key));
        std::free(static_cast<InfoVariableEntry *>(e->value)->directive);
    });
}

// Leaves f->user alone; inf_free frees that value beforehand.
void release_function(InfoFunctionEntry *f) {
    tk_hash_free(f->variables);
    std::free(f->directive);
}

void release_functions(TkHashTable *t) {
    each_entry(t, [](TkHashEntry *e) {
        auto *k = static_cast<InfoKey *>(e->key);
        std::free(const_cast<char *>(k->function));
        std::free(const_cast<char *>(k->file));
        release_function(static_cast<InfoFunctionEntry *>(e->value));
    });
}

TkHashTable *new_variable_table() {
    TkHashTable *t = tk_hash_new(sizeof(char *), sizeof(InfoVariableEntry), variable_hash, variable_equal);
    if (t) t->release = release_variables;
    return t;
}

enum class Tok { End, Word, Quoted, Percent, Comma, Semicolon };

class Tokenizer {
public:
    explicit Tokenizer(FILE *in) : in_(in) {}

    // The next token; a word or quoted text is left in text().
    Tok next() {
        int c = get();
        while (c != EOF && std::isspace(c)) c = get();
        // Clearing here leaves text() empty for punctuation tokens. The caller must copy a text
        // before asking for the next token.
        text_.clear();
        switch (c) {
        case EOF: return Tok::End;
        case '%': return Tok::Percent;
        case ',': return Tok::Comma;
        case ';': return Tok::Semicolon;
        case '"':
            // An escaped quote is consumed inside take, so this test sees just a bare one. Text
            // cut off by the end of the file still comes back as Quoted.
            while ((c = get()) != EOF && c != '"')
                if (!take(c)) break;
            return Tok::Quoted;
        // Since the delimiter is swallowed, "main," gives one Word and no Comma. Spaces and quotes
        // inside a word are kept; a quoted text, by contrast, leaves the character after it for
        // the next call.
        default:
            // A word runs to the next ',' or ';', which it consumes.
            do
                if (!take(c)) break;
            while ((c = get()) != EOF && c != ',' && c != ';');
            return Tok::Word;
        }
    }

    const std::string &text() const { return text_; }

private:
    int get() { return inf_getc(in_, std::getc(in_)); }

    // Keeps c, or after a backslash the character that follows it; false at
    // the end of the file.
    bool take(int c) {
        if (c == '\\' && (c = get()) == EOF) return false;
        text_.push_back(char(c));
        return true;
    }

    FILE *in_;
    std::string text_;
};

// Stores a variable entry; a repeated name keeps its first key text.
void store_variable(TkHashTable *vars, char *name, char *directive) {
    auto *old = static_cast<InfoVariableEntry *>(tk_hash_find(vars, &name));
    if (old) {
        std::free(old->directive);
        old->directive = directive;
        std::free(name);
        return;
    }
    InfoVariableEntry entry{directive, 0};
    if (!tk_hash_insert(vars, &name, &entry)) {
        std::free(name);
        std::free(directive);
    }
}

// Reads variable entries starting with tok into vars, up to ';'. Returns the
// variable table, null for a record that has none.
TkHashTable *read_variables(Tokenizer &tz, Tok tok) {
    // Tested before the table is made, so that a record without variables costs no table.
    if (tok == Tok::Semicolon) return nullptr;
    TkHashTable *vars = new_variable_table();
    while (tok == Tok::Percent) {
        if (tz.next() != Tok::Word) break;
        char *name = copy_text(tz.text());
        if (!name) break;
        char *directive = nullptr;
        tok = tz.next();
        if (tok == Tok::Quoted) {
            directive = copy_text(tz.text());
            if (!directive) {
                std::free(name);
                break;
            }
            tok = tz.next();
        }
        // Without a table the entries are still read and dropped, which keeps the tokenizer in
        // step for the next record.
        if (vars)
            store_variable(vars, name, directive);
        else {
            std::free(name);
            std::free(directive);
        }
    }
    return vars;
}

// Stores a function entry; a repeated (function, file) pair keeps its first
// key texts and takes the new values.
void store_function(InfoTable *table, char *function, char *file, const InfoFunctionEntry &entry) {
    InfoKey key{function, file};
    auto *old = static_cast<InfoFunctionEntry *>(tk_hash_find(table, &key));
    if (old) {
        // The old variable table and directive must go before the assignment overwrites the
        // pointers to them.
        release_function(old);
        *old = entry;
    } else if (tk_hash_insert(table, &key, &entry)) {
        return;
    } else {
        // entry is const and release_function wants a mutable pointer, hence the copy.
        InfoFunctionEntry lost = entry;
        release_function(&lost);
    }
    std::free(function);
    std::free(file);
}

// The record main,m.c,"d"%x,"e"; arrives as Word, Word, Quoted, Percent, Word, Quoted, Semicolon.
// The final Semicolon is consumed by read_variables, so the loop's next token starts a new record.
void read_records(InfoTable *table, Tokenizer &tz) {
    for (Tok tok = tz.next(); tok == Tok::Word; tok = tz.next()) {
        char *function = copy_text(tz.text());
        if (!function) return;
        if (tz.next() != Tok::Word) {
            std::free(function);
            return;
        }
        char *file = copy_text(tz.text());
        if (!file) {
            std::free(function);
            return;
        }
        InfoFunctionEntry entry{nullptr, nullptr, nullptr};
        tok = tz.next();
        if (tok == Tok::Quoted) {
            entry.directive = copy_text(tz.text());
            if (!entry.directive) {
                std::free(function);
                std::free(file);
                return;
            }
            tok = tz.next();
        }
        entry.variables = read_variables(tz, tok);
        store_function(table, function, file, entry);
    }
}

// The key borrows the caller's texts for the search. The result points at the table's own entry,
// so the setters write straight through it.
InfoFunctionEntry *function_entry(InfoTable *table, const char *function, const char *file) {
    InfoKey key{function, file};
    return static_cast<InfoFunctionEntry *>(tk_hash_find(table, &key));
}

InfoVariableEntry *variable_entry(InfoTable *table, const char *function, const char *file, const char *variable) {
    InfoFunctionEntry *f = function_entry(table, function, file);
    // A known function may have no variable table at all.
    if (!f || !f->variables) return nullptr;
    return static_cast<InfoVariableEntry *>(tk_hash_find(f->variables, &variable));
}

} // namespace

int inf_getc(FILE *in, int c) {
    while (c == '%' || c == '#') {
        int next = std::getc(in);
        if (next != c) {
            // The character after a single mark goes back to be read next, where it is tested
            // afresh: in "#%%" the '#' is returned and the "%%" then opens a comment.
            if (next != EOF) std::ungetc(next, in);
            return c;
        }
        // Inside the comment: it ends at the next pair of the same character.
        bool marker = false;
        // marker says whether the previous character was the mark, so the two closing ones must be
        // adjacent. The opening pair does not count: "%%%" is still open and "%%%%" is an empty
        // comment. A "##" inside a "%%" comment is skipped like other text.
        for (;;) {
            int d = std::getc(in);
            if (d == EOF) return EOF;
            if (d == c && marker) break;
            marker = d == c;
        }
        c = std::getc(in);
    }
    return c;
}

InfoTable *inf_read(const char *path) {
    FILE *in = path ? std::fopen(path, "r") : nullptr;
    if (!in) return nullptr;
    InfoTable *table = tk_hash_new(sizeof(InfoKey), sizeof(InfoFunctionEntry), function_hash, function_equal);
    if (!table) {
        std::fclose(in);
        return nullptr;
    }
    // Set before reading, so that freeing the table also frees whatever was stored.
    table->release = release_functions;
    Tokenizer tz(in);
    read_records(table, tz);
    std::fclose(in);
    return table;
}

int inf_has_function(InfoTable *table, const char *function, const char *file) {
    return function_entry(table, function, file) != nullptr;
}

// The text belongs to the table. Null means either no such record or a record without a directive;
// inf_has_function tells which.
const char *inf_get_directive(InfoTable *table, const char *function, const char *file) {
    InfoFunctionEntry *f = function_entry(table, function, file);
    return f ? f->directive : nullptr;
}

void *inf_get_user(InfoTable *table, const char *function, const char *file) {
    InfoFunctionEntry *f = function_entry(table, function, file);
    return f ? f->user : nullptr;
}

// On success the table takes over user, which must come from malloc because inf_free frees it. The
// pointer held before is overwritten, not freed. Without a matching record nothing is stored and
// the caller keeps ownership.
void *inf_set_user(InfoTable *table, const char *function, const char *file, void *user) {
    InfoFunctionEntry *f = function_entry(table, function, file);
    if (!f) return nullptr;
    f->user = user;
    return user;
}

int inf_has_var(InfoTable *table, const char *function, const char *file, const char *variable) {
    return variable_entry(table, function, file, variable) != nullptr;
}

const char *inf_get_var_directive(InfoTable *table, const char *function, const char *file, const char *variable) {
    InfoVariableEntry *v = variable_entry(table, function, file, variable);
    return v ? v->directive : nullptr;
}

// 0 stands for a missing variable as well as for a value never set; inf_has_var separates the two.
intptr_t inf_get_var_user(InfoTable *table, const char *function, const char *file, const char *variable) {
    InfoVariableEntry *v = variable_entry(table, function, file, variable);
    return v ? v->user : 0;
}

// The value is a plain integer to this code: it is never freed, even if the caller keeps a pointer
// in it.
intptr_t inf_set_var_user(InfoTable *table, const char *function, const char *file, const char *variable,
                          intptr_t user) {
    InfoVariableEntry *v = variable_entry(table, function, file, variable);
    if (!v) return 0;
    v->user = user;
    return user;
}

void inf_free(InfoTable *table) {
    if (!table) return;
    // User values go first, while the entries can still be reached; the table's release hook does
    // not free them.
    each_entry(table, [](TkHashEntry *e) {
        auto *f = static_cast<InfoFunctionEntry *>(e->value);
        std::free(f->user);
        f->user = nullptr;
    });
    tk_hash_free(table);
}

void inf_write_escaped(FILE *out, const char *text) {
    if (!text) return;
    for (const char *p = text; *p; ++p) {
        // strchr would also match the terminating zero, but the loop condition keeps that from
        // reaching it. The text a,b is written as a\,b.
        if (std::strchr("\\\"%#,;", *p)) std::fputc('\\', out);
        std::fputc(*p, out);
    }
}

int inf_text_differs(const char *a, const char *b) { return same_text(a, b) ? 0 : 1; }
