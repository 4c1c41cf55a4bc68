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
};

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
        t.text.push_back(char(c));
        if (!is_name_char(c)) {
            t.kind = Tok::Char;
            return t;
        }
        while (is_name_char(c = std::getc(in_))) t.text.push_back(char(c));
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

// A number read into an int32 field: truncated toward zero, clamped to the
// range so that an absurd value cannot overflow.
int32_t to_int32(double v) {
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(std::trunc(v));
}

class Parser {
public:
    Parser(FILE *in, ProfileTable *table) : scanner_(in), table_(table) {}

    // Parses records to the end of the input or the first syntax error; the
    // number of errors reported.
    int run() {
        for (advance(); tok_.kind != Tok::End;)
            if (!record()) break;
        return errors_;
    }

private:
    void advance() { tok_ = scanner_.next(); }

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
            *out = tok_.number;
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
        Token var, fn, file, type, t;
        if (!take(Tok::Name, &var) || !take(Tok::Number, &t)) return false;
        double numbers[4] = {t.number, -1, 0, 0};
        for (int n = 1; n < 4 && tok_.kind == Tok::Number; ++n, advance()) numbers[n] = tok_.number;
        if (tok_.kind != Tok::Name) return syntax_error();
        type_word(tok_.text, &r);
        advance();
        if (!take(Tok::Number, &t)) return false;
        r.line = to_int32(t.number);
        if (!take(Tok::Name, &fn) || !take(Tok::Name, &file)) return false;
        if (!bound(0, &r.max_pos) || !bound(0, &r.min_pos) || !bound(-1, &r.max_neg) || !bound(-1, &r.min_neg))
            return false;
        if (tok_.kind == Tok::Number) {
            r.trailing = tok_.number;
            advance();
        }
        if (is_char(':')) {
            advance();
            if (!take(Tok::Number, &t)) return false;
            r.colon = t.number;
        }
        if (!is_char(';')) return syntax_error();
        r.int_bits = to_int32(numbers[0]);
        r.frac_bits = to_int32(numbers[1]);
        r.width_mode = to_int32(numbers[2]);
        r.shift = to_int32(numbers[3]);
        r.variable = keep_text(var.text);
        r.function = keep_text(fn.text);
        r.file = keep_text(file.text);
        ProfileKey key{r.variable, r.function, r.file};
        tk_hash_put(table_, &key, &r);
        advance();
        return true;
    }

    Scanner scanner_;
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
    int errors = Parser(in, table).run();
    if (in != stdin) std::fclose(in);
    if (errors > 0) {
        std::fprintf(stderr, "%d error(s).\n\n", errors);
        tk_hash_free(table);
        return nullptr;
    }
    return table;
}

ProfileRecord *prof_lookup(ProfileTable *table, const char *variable, const char *function, const char *file) {
    ProfileKey key{variable, function, file};
    return static_cast<ProfileRecord *>(tk_hash_find(table, &key));
}
