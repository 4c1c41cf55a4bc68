// Reader of profile-result files. The grammar, one record per variable:
//   record := mark variable NUMBER [NUMBER [NUMBER [NUMBER]]] type line
//             function file bound bound bound bound [NUMBER] [':' NUMBER] ';'
//   mark := '!' | '?'      bound := NUMBER | NAME     the rest: NAME or NUMBER
// Tokens follow the longest match: a NUMBER is -?digits[.digits*] with no
// name character after it, so 1e5, 1.2.3 and a lone - are NAMEs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "profile_result.h"
#include "tabread.h"

namespace {

// Texts of records live until the program ends (the table never frees them).
char *keep_text(const std::string &text) {
    static std::deque<std::string> pool;
    pool.push_back(text);
    return pool.back().data();
}

int32_t first_char(const char *text) { return text ? static_cast<signed char>(text[0]) : 0; }

int32_t key_hash(const void *key) {
    auto *k = static_cast<const ProfileKey *>(key);
    return first_char(k->variable) + first_char(k->function) + first_char(k->file);
}

bool same_text(const char *a, const char *b) { return (a && b) ? std::strcmp(a, b) == 0 : a == b; }

int key_equal(const void *stored, const void *probe) {
    auto *a = static_cast<const ProfileKey *>(stored), *b = static_cast<const ProfileKey *>(probe);
    return same_text(a->variable, b->variable) && same_text(a->function, b->function) && same_text(a->file, b->file);
}

bool is_name_char(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
           c == '$' || c == '/' || c == '.' || c == '-';
}

bool is_number_text(const std::string &t) {
    size_t i = t[0] == '-' ? 1 : 0, digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (digits == 0) return false;
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9';) ++i;
    return i == t.size();
}

enum class Tok { End, Number, Name, Char };

struct Token {
    Tok kind = Tok::End;
    std::string text;   // "" at the end of the input
    double number = 0;
    int line = 0;       // newlines read before the token
    const char *refused = nullptr; // why the scanner stops here
};

// No name or number the writers produce comes near this length.
constexpr size_t kMaxWord = TABREAD_LINE_LIMIT;

class Scanner {
public:
    explicit Scanner(FILE *in) : in_(in) {}

    Token next() {
        int c;
        while ((c = std::getc(in_)) == ' ' || c == '\t' || c == '\r' || c == '\n')
            if (c == '\n') ++newlines_;
        Token t;
        t.line = newlines_;
        if (c == EOF) return t;
        if (c == '\0') {
            t.refused = "a NUL byte";
            return t;
        }
        t.text.push_back(char(c));
        if (!is_name_char(c)) {
            t.kind = Tok::Char;
            return t;
        }
        while (is_name_char(c = std::getc(in_))) {
            if (t.text.size() == kMaxWord) {
                t.refused = "a word longer than 65536 characters";
                return t;
            }
            t.text.push_back(char(c));
        }
        if (c != EOF) std::ungetc(c, in_);
        if (is_number_text(t.text)) {
            t.kind = Tok::Number;
            t.number = std::strtod(t.text.c_str(), nullptr);
        } else {
            t.kind = Tok::Name;
        }
        return t;
    }

private:
    FILE *in_;
    int newlines_ = 0;
};

// Ends the parse at a token the scanner refused.
struct Stop {};

class Parser {
public:
    Parser(FILE *in, const char *path, ProfileTable *table) : scanner_(in), path_(path), table_(table) {}

    // Parses records to the end of the input or the first syntax error; the
    // number of errors reported.
    int run() {
        try {
            for (advance(); tok_.kind != Tok::End;)
                if (!record()) break;
        } catch (const Stop &) {
        }
        return errors_;
    }

private:
    void advance() {
        tok_ = scanner_.next();
        if (tok_.refused) {
            refuse(tok_.line, tok_.refused);
            throw Stop();
        }
    }

    // An error beyond the grammar, with the file and its line from 1.
    void refuse(int newlines, const char *detail) {
        std::fprintf(stderr, "error: %s:%d: %s\n", path_, newlines + 1, detail);
        ++errors_;
    }

    // A number of an int field: whole and within the range, else an error.
    int32_t whole(const Token &t, long long low, long long high, const char *what) {
        long long v = 0;
        if (tabnum_int(t.text.c_str(), low, high, &v) == TABNUM_OK) return int32_t(v);
        char detail[TABREAD_MESSAGE_SIZE];
        tabnum_describe_int(detail, sizeof detail, what, t.text.c_str(), low, high);
        refuse(t.line, detail);
        return 0;
    }

    // A number that must fit a double.
    double finite(const Token &t) {
        if (std::isfinite(t.number)) return t.number;
        refuse(t.line, ("the number " + t.text.substr(0, 40) + " is too large").c_str());
        return 0;
    }

    void error(const char *detail) {
        std::fprintf(stderr, "error '%s': %d (%s)\n", tok_.text.c_str(), tok_.line, detail);
        ++errors_;
    }

    bool syntax_error() {
        error("syntax error");
        return false;
    }

    bool is_char(char c) const { return tok_.kind == Tok::Char && tok_.text[0] == c; }

    // Takes a token of the kind, or reports the syntax error.
    bool take(Tok kind, Token *out) {
        if (tok_.kind != kind) return syntax_error();
        *out = tok_;
        advance();
        return true;
    }

    void type_word(const std::string &word, ProfileRecord *r) {
        if (word[0] == 's')
            r->sign = 0;
        else if (word[0] == 'u')
            r->sign = 1;
        else
            error(word.c_str());
        std::string rest = word.substr(1);
        if (rest == "int")
            r->is_float = 0;
        else if (rest == "float")
            r->is_float = 1;
        else
            error(word.c_str());
    }

    // A bound written as a name (nan, inf, a number with an exponent) reads
    // as 0 for the positive bounds and -1 for the negative ones.
    bool bound(double absent, double *out) {
        if (tok_.kind == Tok::Number)
            *out = finite(tok_);
        else if (tok_.kind == Tok::Name)
            *out = absent;
        else
            return syntax_error();
        advance();
        return true;
    }

    bool record() {
        ProfileRecord r{};
        if (!is_char('!') && !is_char('?')) return syntax_error();
        r.mark = is_char('?') ? 1 : 0;
        advance();
        Token var, fn, file, type, t, line;
        Token numbers[4];
        if (!take(Tok::Name, &var) || !take(Tok::Number, &numbers[0])) return false;
        int count = 1;
        for (; count < 4 && tok_.kind == Tok::Number; ++count, advance()) numbers[count] = tok_;
        if (tok_.kind != Tok::Name) return syntax_error();
        type_word(tok_.text, &r);
        advance();
        if (!take(Tok::Number, &line)) return false;
        if (!take(Tok::Name, &fn) || !take(Tok::Name, &file)) return false;
        if (!bound(0, &r.max_pos) || !bound(0, &r.min_pos) || !bound(-1, &r.max_neg) || !bound(-1, &r.min_neg))
            return false;
        if (tok_.kind == Tok::Number) {
            r.trailing = finite(tok_);
            r.tail |= 1;
            advance();
        }
        if (is_char(':')) {
            advance();
            if (!take(Tok::Number, &t)) return false;
            r.colon = finite(t);
            r.tail |= 2;
        }
        if (!is_char(';')) return syntax_error();
        r.line = whole(line, 0, TABREAD_INT_MAX, "the line");
        r.int_bits = whole(numbers[0], -PROF_MAX_BITS, PROF_MAX_BITS, "the integer bits");
        r.frac_bits = count > 1 ? whole(numbers[1], -PROF_MAX_BITS, PROF_MAX_BITS, "the fraction bits") : -1;
        r.width_mode = count > 2 ? whole(numbers[2], 0, 3, "the width mode") : 0;
        r.shift = count > 3 ? whole(numbers[3], -PROF_MAX_BITS, PROF_MAX_BITS, "the shift") : 0;
        r.numbers = count;
        r.file_line = tok_.line + 1;
        r.variable = keep_text(var.text);
        r.function = keep_text(fn.text);
        r.file = keep_text(file.text);
        ProfileKey key{r.variable, r.function, r.file};
        tk_hash_put(table_, &key, &r);
        advance();
        return true;
    }

    Scanner scanner_;
    const char *path_;
    ProfileTable *table_;
    Token tok_;
    int errors_ = 0;
};

} // namespace

ProfileTable *prof_read(const char *path) {
    ProfileTable *table = tk_hash_new(sizeof(ProfileKey), sizeof(ProfileRecord), key_hash, key_equal);
    if (!table) {
        std::perror("error:memory:");
        return nullptr;
    }
    FILE *in = path ? std::fopen(path, "r") : stdin;
    if (!in) {
        std::perror(path);
        tk_hash_free(table);
        return nullptr;
    }
    int errors = Parser(in, path ? path : "standard input", table).run();
    if (in != stdin) std::fclose(in);
    if (errors > 0) {
        std::fprintf(stderr, "%d error(s).\n\n", errors);
        tk_hash_free(table);
        return nullptr;
    }
    return table;
}

namespace {

// The widest format the outputs hold.
constexpr int kMaxWidth = 64;

// Why the record is no format an output can hold; empty when it is one.
std::string result_format_fault(const ProfileRecord &r) {
    auto outside = [](int32_t v, int32_t low, int32_t high) { return v < low || v > high; };
    if (r.tail) return "a result record has no number after its bounds";
    if (!r.is_float) {
        if (r.numbers != 1) return "an integer record has one number, its width";
        if (outside(r.int_bits, 1, kMaxWidth)) return "the width " + std::to_string(r.int_bits) + " is not from 1 to 64";
        return "";
    }
    if (r.numbers != 2 && r.numbers != 4) return "a fixed-point record has two numbers or four";
    if (outside(r.int_bits, 0, kMaxWidth)) return "the integer bits " + std::to_string(r.int_bits) + " are not from 0 to 64";
    if (outside(r.frac_bits, 0, kMaxWidth))
        return "the fraction bits " + std::to_string(r.frac_bits) + " are not from 0 to 64";
    if (outside(r.shift, 0, kMaxWidth)) return "the shift " + std::to_string(r.shift) + " is not from 0 to 64";
    int32_t width = r.width_mode == 1 ? r.frac_bits : r.width_mode == 2 ? r.int_bits : r.int_bits + r.frac_bits;
    // 0 and 0 is a value with no bits of its own, which the back ends give one.
    bool no_bits = r.width_mode == 0 && r.int_bits == 0 && r.frac_bits == 0;
    if (r.width_mode != 3 && !no_bits && outside(width, 1, kMaxWidth))
        return "the width " + std::to_string(width) + " is not from 1 to 64";
    return "";
}

} // namespace

ProfileTable *prof_read_result(const char *path) {
    ProfileTable *table = prof_read(path);
    if (!table) return nullptr;
    int errors = 0;
    for (int32_t i = 0; i < table->keys->count; ++i) {
        auto *key = static_cast<ProfileKey *>(tk_array_get(table->keys, i));
        const ProfileRecord *r = prof_lookup(table, key->variable, key->function, key->file);
        std::string fault = result_format_fault(*r);
        if (fault.empty()) continue;
        std::fprintf(stderr, "error: %s:%d: %s: %s\n", path ? path : "standard input", r->file_line, r->variable,
                     fault.c_str());
        ++errors;
    }
    if (errors == 0) return table;
    std::fprintf(stderr, "%d error(s).\n\n", errors);
    tk_hash_free(table);
    return nullptr;
}

ProfileRecord *prof_lookup(ProfileTable *table, const char *variable, const char *function, const char *file) {
    ProfileKey key{variable, function, file};
    return static_cast<ProfileRecord *>(tk_hash_find(table, &key));
}
