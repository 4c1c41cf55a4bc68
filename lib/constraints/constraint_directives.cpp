// The directive section of the constraint file: one list per keyword,
// newest entry first, and the finders the input checker uses.
#include <cstring>
#include <string>

#include "constraint_internal.h"
#include "toolkit.h"

namespace {

// The value of a keyword indexes both lists and kUsage, and the keyword table hands it to the
// handler, so a new member needs a kUsage row at the same position and must stand before
// LIST_COUNT.
enum List {
    L_MODULE, L_EVFUNC, L_ROLL, L_UNMODULE, L_UNROLL, L_FIXEDP, L_INT, L_INPUT, L_OUTPUT, L_INOUT, L_SCALE,
    L_FLOAT, L_MULADD_VAR,
    LIST_COUNT
};

ConstraintDirective *lists[LIST_COUNT];

// Word separators of a directive line.
const char kWords[] = " \t\r\n;";

// Usage texts, in the order missing file, missing function, missing
// variable, bad or missing last item ("" where a keyword has no such item).
struct Usage {
    const char *file, *function, *variable, *last;
};

const Usage kUsage[LIST_COUNT] = {
    {"module directive <fileName>", "module directive <funcName>", "", ""},
    {"evFunc directive <fileName>", "evFunc directive <funcName>", "", ""},
    {"roll directive <fileName>", "roll directive <funcName>", "", ""},
    {"ummodule directive <fileName>", "unmodule directive <funcName>", "", "unmodule directive <float | fixed>"},
    {"unroll directive <fileName>", "unroll directive <funcName>", "", "unroll directive <loop|func>"},
    {"fixedP directive <fileName>", "fixedP directive <funcName>", "fixedP directive <varName>",
     "fixedP directive <option>"},
    {"int directive <fileName>", "int directive <funcName>", "int directive <varName>", "int directive <option>"},
    {"input directive <fileName>", "input directive <funcName>", "input directive <varName>", ""},
    {"output directive <fileName>", "output directive <funcName>", "output directive <varName>", ""},
    {"inout directive <fileName>", "inout directive <funcName>", "inout directive <varName>", ""},
    {"scale directive <fileName>", "scale directive <funcName>", "scale directive <varName>",
     "scale directive <bitSize>"},
    {"float directive <fileName>", "float directive <funcName>", "float directive <varName>", ""},
    {"muladd_var directive <fileName>", "muladd_var directive <funcName>", "muladd_var directive <varName>", ""},
};

const char kModulePrefix[] = "module directive prefix=<string>";
const char kModuleEvfunc[] = "module directive evfunc=<funcName>";

int reject(const char *usage) {
    ctf_set_message(usage);
    return -1;
}

// The words of a line: file, function and (for the keywords that take one)
// variable, then the text after the last of them, or null.
struct LineWords {
    char *file = nullptr, *function = nullptr, *variable = nullptr, *after = nullptr;
};

// The next word of text (moving it on), or null.
char *next_word(char **text) {
    if (!*text) return nullptr;
    // fields[0] receives the word and fields[1] whatever follows it; the caller's pointer moves
    // there so that the next call goes on from it.
    char *fields[2] = {nullptr, nullptr};
    if (tk_split_rest(2, fields, *text, kWords) < 1) {
        *text = nullptr;
        return nullptr;
    }
    *text = fields[1];
    return fields[0];
}

// Cuts the words; 0, or -1 after leaving the usage of the first missing one.
int cut_words(char *rest, List list, bool with_variable, LineWords &out) {
    // The cursor runs through the words in their fixed order, and the first one missing decides
    // the message: a line with only a file name gets the function usage.
    char *cursor = rest;
    if (!(out.file = next_word(&cursor))) return reject(kUsage[list].file);
    if (!(out.function = next_word(&cursor))) return reject(kUsage[list].function);
    if (with_variable && !(out.variable = next_word(&cursor))) return reject(kUsage[list].variable);
    out.after = cursor;
    return 0;
}

// The text up to the next carriage return, line feed or semicolon.
std::string up_to_line_end(const char *text) {
    if (!text) return "";
    // Text from the stop character on is dropped, but blanks inside are kept: "16 8; x" becomes
    // "16 8".
    return std::string(text, std::strcspn(text, "\r\n;"));
}

bool has_visible(const std::string &text) { return text.find_first_not_of(" \t") != std::string::npos; }

int record(List list, const LineWords &w, const char *extra) {
    // The entry carries the current line count and goes into the list only once it is complete, so
    // a failed allocation leaves the list as it was.
    ConstraintDirective *entry = ctf_new_directive(w.file, w.function, w.variable, extra, ctf_line_count);
    if (!entry) return reject("Short of memory");
    lists[list] = ctf_push_directive(lists[list], entry);
    return 0;
}

// file, function
int plain_function(FILE *, char *rest, int list) {
    // With directives switched off the line is accepted unread, so its mistakes are not reported
    // either; the other handlers that record entries start the same way.
    if (!ctf_directives_on) return 0;
    LineWords w;
    if (cut_words(rest, static_cast<List>(list), false, w) != 0) return -1;
    return record(static_cast<List>(list), w, nullptr);
}

// file, function, variable
int plain_variable(FILE *, char *rest, int list) {
    if (!ctf_directives_on) return 0;
    LineWords w;
    if (cut_words(rest, static_cast<List>(list), true, w) != 0) return -1;
    return record(static_cast<List>(list), w, nullptr);
}

// The settings after the function: "prefix <p>", "evfunc <f>" (also with
// '='); a first field that is no key is the prefix.
int module(FILE *, char *rest, int) {
    if (!ctf_directives_on) return 0;
    LineWords w;
    if (cut_words(rest, L_MODULE, false, w) != 0) return -1;
    std::string settings = w.after ? std::string(w.after, std::strcspn(w.after, "\t\r\n;")) : "";
    char *fields[8] = {};
    // The '=' counts as a separator here, so "prefix=p" and "prefix p" both come out as the two
    // fields prefix and p.
    int n = tk_split_rest(8, fields, settings.data(), " \t\r\n=;");
    const char *prefix = nullptr, *evfunc = nullptr;
    bool prefix_key = false;
    for (int i = 0; i < n; ++i) {
        if (!fields[i]) continue;
        bool is_prefix = std::strcmp(fields[i], "prefix") == 0;
        bool is_evfunc = std::strcmp(fields[i], "evfunc") == 0;
        if (!is_prefix && !is_evfunc) continue;
        // A key takes the field behind it as its value whatever that is, so "prefix evfunc" sets
        // the prefix to evfunc; a key repeated later overrides the earlier value.
        if (i + 1 >= n || !fields[i + 1]) return reject(is_prefix ? kModulePrefix : kModuleEvfunc);
        (is_prefix ? prefix : evfunc) = fields[++i];
        prefix_key = prefix_key || is_prefix;
    }
    // Without a prefix key the first field is the prefix unless it is evfunc: "p evfunc f" gives
    // prefix p and evfunc f.
    if (!prefix_key && n > 0 && fields[0] && std::strcmp(fields[0], "evfunc") != 0) prefix = fields[0];
    // The stored text has one form whatever the input order: "evfunc=f prefix=p" becomes "prefix=p
    // evfunc=f". Without settings a null extra is recorded.
    std::string extra;
    if (prefix) extra = std::string("prefix=") + prefix;
    if (evfunc) extra += (prefix ? " evfunc=" : "evfunc=") + std::string(evfunc);
    return record(L_MODULE, w, extra.empty() ? nullptr : extra.c_str());
}

int unmodule(FILE *, char *rest, int) {
    if (!ctf_directives_on) return 0;
    LineWords w;
    if (cut_words(rest, L_UNMODULE, false, w) != 0) return -1;
    char *kind = next_word(&w.after);
    // The kind may be left out, which stores a null extra; only a word other than these two is
    // refused.
    if (kind && std::strcmp(kind, "float") != 0 && std::strcmp(kind, "fixed") != 0)
        return reject(kUsage[L_UNMODULE].last);
    return record(L_UNMODULE, w, kind);
}

int unroll(FILE *, char *rest, int) {
    if (!ctf_directives_on) return 0;
    LineWords w;
    if (cut_words(rest, L_UNROLL, false, w) != 0) return -1;
    char *kind = next_word(&w.after);
    // Unlike in unmodule the kind is required, so null is refused as well; the null test must come
    // before strcmp.
    if (!kind || (std::strcmp(kind, "loop") != 0 && std::strcmp(kind, "func") != 0))
        return reject(kUsage[L_UNROLL].last);
    return record(L_UNROLL, w, kind);
}

// fixedP and int: the format text after the variable is required.
int format_text(FILE *, char *rest, int list) {
    if (!ctf_directives_on) return 0;
    LineWords w;
    if (cut_words(rest, static_cast<List>(list), true, w) != 0) return -1;
    std::string text = up_to_line_end(w.after);
    if (!has_visible(text)) return reject(kUsage[list].last);
    return record(static_cast<List>(list), w, text.c_str());
}

// input, output and inout: the text after the variable is optional.
int port(FILE *, char *rest, int list) {
    if (!ctf_directives_on) return 0;
    LineWords w;
    if (cut_words(rest, static_cast<List>(list), true, w) != 0) return -1;
    std::string text = up_to_line_end(w.after);
    // Blank text is stored as null, not as an empty string, so a reader can tell from the pointer
    // alone that nothing was given.
    return record(static_cast<List>(list), w, has_visible(text) ? text.c_str() : nullptr);
}

int scale(FILE *, char *rest, int) {
    if (!ctf_directives_on) return 0;
    LineWords w;
    if (cut_words(rest, L_SCALE, true, w) != 0) return -1;
    char *bits = next_word(&w.after);
    if (!bits || !tk_is_numeric(bits)) return reject(kUsage[L_SCALE].last);
    return record(L_SCALE, w, bits);
}

int end_section(FILE *, char *, int) {
    // There is no test of ctf_directives_on here, so the section ends even when its entries are
    // being ignored.
    ctf_enter_top_level();
    return 0;
}

// Null equals nothing, not even another null, so an entry without a variable is never found by
// ctf_find_entry.
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

} // namespace

// Each keyword row gives a list and a handler. The shared handlers depend on the list number to
// know which keyword they serve, while module, unmodule, unroll and scale name their list
// themselves.
const ConstraintKeyword ctf_directive_table[] = {
    {"module", L_MODULE, module},
    {"evFunc", L_EVFUNC, plain_function},
    {"roll", L_ROLL, plain_function},
    {"unmodule", L_UNMODULE, unmodule},
    {"unroll", L_UNROLL, unroll},
    {"fixedP", L_FIXEDP, format_text},
    {"int", L_INT, format_text},
    {"input", L_INPUT, port},
    {"output", L_OUTPUT, port},
    {"inout", L_INOUT, port},
    {"scale", L_SCALE, scale},
    {"float", L_FLOAT, plain_variable},
    {"muladd_var", L_MULADD_VAR, plain_variable},
    {"$end_directive", 0, end_section},
    {nullptr, 0, nullptr},
};

ConstraintDirective *ctf_new_directive(const char *file, const char *function, const char *variable,
                                       const char *extra, int line) {
    auto *entry = static_cast<ConstraintDirective *>(tk_alloc(sizeof(ConstraintDirective)));
    if (!entry) return nullptr;
    entry->file = tk_strdup(file);
    entry->function = tk_strdup(function);
    entry->variable = tk_strdup(variable);
    entry->extra = tk_strdup(extra);
    entry->line = line;
    // A null copy is a failure only where there was text to copy, since variable and extra may be
    // absent. On failure the copies already made are released with the entry, so the caller gets
    // all or nothing.
    if ((file && !entry->file) || (function && !entry->function) || (variable && !entry->variable) ||
        (extra && !entry->extra)) {
        tk_free(entry->file);
        tk_free(entry->function);
        tk_free(entry->variable);
        tk_free(entry->extra);
        tk_free(entry);
        return nullptr;
    }
    return entry;
}

// The caller has to store the result as the new head, as record does, or the entry is lost. The
// newest entry thus stands first.
ConstraintDirective *ctf_push_directive(ConstraintDirective *head, ConstraintDirective *entry) {
    if (head) entry->next = head;
    return entry;
}

// All three names must match exactly, letter case included. As new entries go in front, a repeated
// directive hides the earlier one: of two int lines for the same variable the later is returned.
ConstraintDirective *ctf_find_entry(ConstraintDirective *list, const char *file, const char *function,
                                    const char *variable) {
    for (; list; list = list->next)
        if (same(list->file, file) && same(list->function, function) && same(list->variable, variable))
            return list;
    return nullptr;
}

// The variable is not looked at, which suits the lists whose entries have none: module, evFunc,
// roll, unmodule and unroll.
ConstraintDirective *ctf_find_entry2(ConstraintDirective *list, const char *file, const char *function) {
    for (; list; list = list->next)
        if (same(list->file, file) && same(list->function, function)) return list;
    return nullptr;
}

// Entries obtained earlier from the finders or list functions must not be used after this call.
void ctf_free_directives() {
    for (ConstraintDirective *&head : lists) {
        for (ConstraintDirective *entry = head; entry;) {
            ConstraintDirective *next = entry->next;
            tk_free(entry->file);
            tk_free(entry->function);
            tk_free(entry->variable);
            tk_free(entry->extra);
            tk_free(entry);
            entry = next;
        }
        // With the head back at null a second call finds nothing to free, and new directives start
        // from an empty list.
        head = nullptr;
    }
}

// Null from the finders here and below means no such directive; an entry returned still belongs to
// its list and must not be freed by the caller.
ConstraintDirective *ctf_find_module(const char *f, const char *fn) { return ctf_find_entry2(lists[L_MODULE], f, fn); }
ConstraintDirective *ctf_find_evfunc(const char *f, const char *fn) { return ctf_find_entry2(lists[L_EVFUNC], f, fn); }
ConstraintDirective *ctf_find_roll(const char *f, const char *fn) { return ctf_find_entry2(lists[L_ROLL], f, fn); }
ConstraintDirective *ctf_find_unmodule(const char *f, const char *fn) {
    return ctf_find_entry2(lists[L_UNMODULE], f, fn);
}
ConstraintDirective *ctf_find_unroll(const char *f, const char *fn) { return ctf_find_entry2(lists[L_UNROLL], f, fn); }
// From fixedP on a directive concerns one variable, so the finder needs its name as well; a null
// name finds nothing.
ConstraintDirective *ctf_find_fixedp(const char *f, const char *fn, const char *v) {
    return ctf_find_entry(lists[L_FIXEDP], f, fn, v);
}
ConstraintDirective *ctf_find_int(const char *f, const char *fn, const char *v) {
    return ctf_find_entry(lists[L_INT], f, fn, v);
}
ConstraintDirective *ctf_find_input(const char *f, const char *fn, const char *v) {
    return ctf_find_entry(lists[L_INPUT], f, fn, v);
}
ConstraintDirective *ctf_find_output(const char *f, const char *fn, const char *v) {
    return ctf_find_entry(lists[L_OUTPUT], f, fn, v);
}
ConstraintDirective *ctf_find_inout(const char *f, const char *fn, const char *v) {
    return ctf_find_entry(lists[L_INOUT], f, fn, v);
}
ConstraintDirective *ctf_find_scale(const char *f, const char *fn, const char *v) {
    return ctf_find_entry(lists[L_SCALE], f, fn, v);
}
ConstraintDirective *ctf_find_float(const char *f, const char *fn, const char *v) {
    return ctf_find_entry(lists[L_FLOAT], f, fn, v);
}
ConstraintDirective *ctf_find_muladd_var(const char *f, const char *fn, const char *v) {
    return ctf_find_entry(lists[L_MULADD_VAR], f, fn, v);
}

// These give the head itself, null for an empty list. Entries run newest first, against the order
// they were read in, and a head fetched earlier misses directives recorded since.
ConstraintDirective *ctf_module_list() { return lists[L_MODULE]; }
ConstraintDirective *ctf_evfunc_list() { return lists[L_EVFUNC]; }
ConstraintDirective *ctf_roll_list() { return lists[L_ROLL]; }
ConstraintDirective *ctf_unmodule_list() { return lists[L_UNMODULE]; }
ConstraintDirective *ctf_unroll_list() { return lists[L_UNROLL]; }
ConstraintDirective *ctf_fixedp_list() { return lists[L_FIXEDP]; }
ConstraintDirective *ctf_int_list() { return lists[L_INT]; }
ConstraintDirective *ctf_input_list() { return lists[L_INPUT]; }
ConstraintDirective *ctf_output_list() { return lists[L_OUTPUT]; }
ConstraintDirective *ctf_inout_list() { return lists[L_INOUT]; }
ConstraintDirective *ctf_float_list() { return lists[L_FLOAT]; }
ConstraintDirective *ctf_muladd_var_list() { return lists[L_MULADD_VAR]; }
