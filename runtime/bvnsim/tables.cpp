/*
 * Turns the text tables of one directory, and three environment variables, into the Tables and
 * EnvSettings structures the run works from. Each reader opens a Table, pulls lines already split
 * into words, checks the words and stores the values; the first refused line ends it with false
 * and the reader's message. The variable table has to come before the bounds and the divisions,
 * because both look their numbers up in the index it builds. Contradictions between tables are
 * collected as warnings and reading goes on. Results are written in place, so after a failure the
 * target may be partly filled.
 */
#include "tables.h"

#include "pfl_record.h"
#include "table_reader.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bvnsim {

namespace {

using namespace bvnsim_tab;

// Runs of delimiters collapse and no empty word is produced, so callers may look at the first
// character of a word unchecked. With the delimiters " \t:;" the line "$type: x ;" gives "$type"
// and "x"; a blank line gives an empty vector.
std::vector<std::string> split(const std::string &line, const char *delims) {
    std::vector<std::string> words;
    std::string cur;
    for (char c : line) {
        if (std::strchr(delims, c)) {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) words.push_back(cur);
    return words;
}

// A table open for reading; closed when it goes out of scope.
struct Table {
    // Holds the position and also the last message, which is why fail() works even after the open
    // itself failed.
    TabReader r;
    bool open;
    explicit Table(const std::string &path) : open(tabread_open(&r, path.c_str(), TABREAD_LINE_LIMIT) == 0) {}
    ~Table() { tabread_close(&r); }
    // A copy would have its own destructor and close the same reader a second time.
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
    // The next line's words: 1, 0 at the end, -1 refused.
    int next(std::vector<std::string> *words, const char *delims) {
        // A blank line returns 1 with no words, so it is distinct from the end of the table. At
        // the end or on a refusal *words keeps the previous line's words.
        int got = tabread_next(&r);
        if (got > 0) *words = split(r.text, delims);
        return got;
    }
    std::string where() const { return std::string(r.path) + ":" + std::to_string(r.line); }
    // The text may quote words from the table, so it goes through "%s": a percent sign in it must
    // not act as a conversion. The constant false lets a parser refuse and return in one
    // statement.
    bool refuse(const std::string &text) {
        tabread_refuse(&r, "%s", text.c_str());
        return false;
    }
    bool fail(std::string *error) const {
        *error = r.message;
        return false;
    }
    // Goes through the reader's own refusal first, so these messages take the same path as those
    // of the number parsers.
    bool fail(std::string *error, const std::string &text) {
        refuse(text);
        return fail(error);
    }
};

int ctype_of_word(const std::string &w) {
    // The position plus one is the type code, so the order must agree with the CT_ constants that
    // vtype is compared with: "void" gives 1, "bool" 7, "longdouble" 11.
    static const char *const words[] = {"void", "char", "short", "int", "long", "long2",
                                        "bool", "float", "double", "struct", "longdouble"};
    for (int i = 0; i < 11; ++i)
        if (w == words[i]) return i + 1;
    // No word maps to 0, which leaves it free to mean an unknown type.
    return 0;
}

// The widths of the option table: a format never exceeds 64 bits.
constexpr int kMaxWidth = 64;

bool parse_table(Table &t, const std::vector<std::string> &w, bool with_period, TableOption *out) {
    // Switching a table off needs no numbers; size, width and period keep what they held.
    if (w.size() == 2 && w[1] == "off") {
        out->mode = 1;
        return true;
    }
    // The count includes the option word itself.
    size_t need = with_period ? 4 : 3;
    if (w.size() != need)
        return t.refuse(w[0] + (with_period ? " needs a size, a width and a period" : " needs a size and a width"));
    // Filled aside and copied to *out at the end, so a refused line leaves the option as it was.
    TableOption n;
    n.mode = 2;
    // First the plain ranges, then the exact choices below: a size of 100 passes here and is
    // refused by the list of powers of two.
    if (tabread_i32(&t.r, w[1].c_str(), "the table size", 64, 4096, &n.size) != 0 ||
        tabread_i32(&t.r, w[2].c_str(), "the table width", 8, 32, &n.bits) != 0 ||
        (with_period && tabread_i32(&t.r, w[3].c_str(), "the table period", 90, 360, &n.period) != 0))
        return false;
    bool size_ok = false;
    // Doubling from 64 visits the seven sizes 64, 128, 256, 512, 1024, 2048 and 4096.
    for (int s = 64; s <= 4096; s *= 2) size_ok = size_ok || n.size == s;
    bool bits_ok = n.bits == 8 || n.bits == 16 || n.bits == 24 || n.bits == 32;
    bool period_ok = !with_period || n.period == 90 || n.period == 180 || n.period == 360;
    if (!size_ok || !bits_ok || !period_ok)
        return t.refuse(w[0] + ": the size is one of 64, 128, ..., 4096, the width 8, 16, 24 or 32" +
                        (with_period ? ", the period 90, 180 or 360" : ""));
    if (!with_period) n.period = 0;
    *out = n;
    return true;
}

} // namespace

bool parse_erate(const std::string &text, double *value, bool *absolute) {
    // Space and colon both separate, so "2:m" and "2 m" read alike.
    std::vector<std::string> w = split(text, " :");
    if (w.empty() || w.size() > 2) return false;
    long double v;
    // The upper limit lies within the range of a double, so the narrowing casts below cannot
    // overflow. Zero is refused too, and the outputs stay untouched on failure.
    if (tabnum_real(w[0].c_str(), 0, 1e300L, &v) != TABNUM_OK || v <= 0) return false;
    // The first letter of the second word decides, and without one the rate is relative. "2" and
    // "2:m" both store 0.02 with *absolute false, while "2:a" stores 2 with *absolute true.
    if (w.size() == 1 || w[1][0] == 'm') {
        *value = (double)(v / 100);
        *absolute = false;
        return true;
    }
    if (w[1][0] == 'a') {
        *value = (double)v;
        *absolute = true;
        return true;
    }
    return false;
}

// The order of the kind tests matters: a bool is FK_BOOL even when unprofiled, and an unprofiled
// integer is FK_EXACT before the integer case can see it.
Format record_format(const VarRecord &v, int hw) {
    Format f;
    f.uns = (signed char)(v.uns != 0);
    f.ctype = (signed char)v.vtype;
    f.I = v.I;
    f.F = v.F;
    // Under ansic (hw 2) the width mode and the shift are dropped from the format. The kind test
    // further down reads v.mode, so a floating record of mode 3 stays exact there as well.
    f.mode = (signed char)(hw == 2 ? 0 : v.mode);
    f.shift = hw == 2 ? 0 : v.shift;
    if (v.vtype == CT_BOOL)
        f.kind = FK_BOOL;
    else if (v.unprofiled() || (v.is_float && v.mode == 3))
        f.kind = FK_EXACT;
    else if (!v.is_float) {
        f.kind = FK_INT;
        // An integer record may not be wider than its C type can hold.
        int cap = ctype_bits(v.vtype);
        if (f.I > cap) f.I = cap;
    } else
        f.kind = FK_FIXED;
    return f;
}

// Options take effect as their lines are read, so a later line overrides an earlier one for the
// same option. An unknown option is no error; its line is kept in logged.
bool read_simopt(const std::string &path, Options *opt, std::string *error) {
    Table t(path);
    if (!t.open) return t.fail(error);
    std::vector<std::string> w;
    for (int got; (got = t.next(&w, " \t")) != 0;) {
        if (got < 0) return t.fail(error);
        if (w.empty()) continue;
        const std::string &k = w[0];
        // The line is rebuilt with single spaces, which makes the logged text independent of the
        // spacing in the table and gives -erate a known place to cut.
        std::string line = w[0];
        for (size_t i = 1; i < w.size(); ++i) line += " " + w[i];
        // Every option the run-time takes has one value or none.
        static const char *const valued[] = {"-max", "-maxt", "-min", "-hw", "-grun_level", "-n_sqrttbl"};
        // This check is what allows the branches below to use w[1]. An option that reads w[1] must
        // be listed in valued or test the word count itself, as -erate and the table options do.
        bool needs_value = false;
        for (const char *v : valued) needs_value = needs_value || k == v;
        if (needs_value && w.size() != 2) return t.fail(error, k + " needs one value");
        bool ok = true, used = true;
        if (k == "-max")
            ok = tabread_i32(&t.r, w[1].c_str(), "the -max width", 1, kMaxWidth, &opt->max) == 0;
        else if (k == "-maxt") {
            // A trailing d is split off before the number is parsed: "16d" sets the suffix to 'd'
            // and the width to 16.
            std::string v = w[1];
            if (!v.empty() && v.back() == 'd') {
                opt->maxt_suffix = 'd';
                v.pop_back();
            }
            ok = tabread_i32(&t.r, v.c_str(), "the -maxt width", 1, kMaxWidth, &opt->maxt) == 0;
            // The width is stored, yet the line still counts as one that changes nothing and is
            // logged.
            used = false;
        } else if (k == "-min")
            ok = tabread_i32(&t.r, w[1].c_str(), "the -min width", 0, kMaxWidth, &opt->min) == 0;
        else if (k == "-debug")
            opt->debug = true;
        else if (k == "-debug3")
            opt->debug = opt->debug3 = true;
        else if (k == "-hw") {
            if (w[1] != "algoc" && w[1] != "ansic") return t.fail(error, "-hw is algoc or ansic, not " + w[1]);
            // 2 is the value record_format() tests for.
            opt->hw = w[1] == "algoc" ? 1 : 2;
        } else if (k == "-simturn")
            opt->simturn = true;
        else if (k == "-mul_func")
            opt->mul_func = true;
        else if (k == "-mul_dword")
            opt->mul_dword = true;
        else if (k == "-div_func")
            opt->div_func = true;
        else if (k == "-grun_level")
            ok = tabread_i32(&t.r, w[1].c_str(), "the -grun_level", -1, 2, &opt->grun_level) == 0;
        else if (k == "-grun_float")
            opt->grun_float = true;
        else if (k == "-bs_mode")
            opt->bs_mode = true;
        else if (k == "-erate") {
            if (w.size() < 2) return t.fail(error, "-erate needs a value");
            // Everything after the first space is the rate, so "-erate 2 m" hands on "2 m". A
            // surplus word is refused by parse_erate().
            opt->erate_text = line.substr(line.find(' ') + 1);
            opt->has_erate = parse_erate(opt->erate_text, &opt->erate, &opt->erate_absolute);
            if (!opt->has_erate) return t.fail(error, "bad error rate '" + opt->erate_text + "'");
        } else if (k == "-n_mathtbl")
            ok = parse_table(t, w, true, &opt->mathtbl);
        else if (k == "-n_costbl")
            ok = parse_table(t, w, true, &opt->costbl);
        else if (k == "-n_acostbl")
            ok = parse_table(t, w, false, &opt->acostbl);
        else if (k == "-n_tantbl")
            ok = parse_table(t, w, false, &opt->tantbl);
        else if (k == "-n_atantbl")
            ok = parse_table(t, w, false, &opt->atantbl);
        else if (k == "-n_atan2tbl")
            ok = parse_table(t, w, false, &opt->atan2tbl);
        else if (k == "-n_sqrttbl") {
            if (w[1] != "off" && w[1] != "on" && w[1] != "2")
                return t.fail(error, "-n_sqrttbl is off, on or 2, not " + w[1]);
            // Codes 1 to 3 leave 0 for an option that was not given.
            opt->sqrttbl = w[1] == "off" ? 1 : (w[1] == "on" ? 2 : 3);
        } else
            used = false;
        // The parser that failed has already put its message in the reader, so no text is added
        // here.
        if (!ok) return t.fail(error);
        if (!used) opt->logged.push_back(line);
    }
    return true;
}

namespace {

// The columns of a variable-table line, and the range of each number the
// inserter writes there.
struct Column {
    const char *what;
    int low, high;
};

// Word order: number, class, profile mark, name, eight numbers, function, file, type, float-zero
// flag and an optional group. With 16 words group is not written, so *v must arrive fresh for it
// to mean none.
bool read_record(Table &t, const std::vector<std::string> &w, VarRecord *v) {
    static const Column kNo = {"the variable number", 0, TABREAD_INT_MAX};
    static const Column kHead[] = {{"the class", 0, 4}, {"the profile mark", 0, 1}};
    static const Column kMid[] = {{"the integer bits", 0, kMaxWidth}, {"the fraction bits", 0, kMaxWidth},
                                  {"the width mode", 0, 3},           {"the shift", 0, kMaxWidth},
                                  {"the directive flag", 0, 1},       {"the unsigned flag", 0, 1},
                                  {"the floating flag", 0, 1},        {"the line", 0, TABREAD_INT_MAX}};
    if (w.size() != 16 && w.size() != 17)
        return t.refuse("a variable line has 16 or 17 words, not " + std::to_string(w.size()));
    if (tabread_i32(&t.r, w[0].c_str(), kNo.what, kNo.low, kNo.high, &v->no) != 0) return false;
    // Runs parallel to kHead; the loop pairs entry i of both with word 1 + i.
    int *head[] = {&v->cls, &v->pmark};
    for (int i = 0; i < 2; ++i)
        if (tabread_i32(&t.r, w[1 + i].c_str(), kHead[i].what, kHead[i].low, kHead[i].high, head[i]) != 0) return false;
    // Must stay in the order of kMid, since the range and the target are matched by position
    // alone: w[4] is I, w[5] is F, w[6] the mode and w[7] the shift.
    int *mid[] = {&v->I, &v->F, &v->mode, &v->shift, &v->directive, &v->uns, &v->is_float, &v->line};
    for (int i = 0; i < 8; ++i)
        if (tabread_i32(&t.r, w[4 + i].c_str(), kMid[i].what, kMid[i].low, kMid[i].high, mid[i]) != 0) return false;
    v->name = w[3];
    v->func = w[12];
    v->file = w[13];
    v->vtype = ctype_of_word(w[14]);
    if (v->vtype == 0) return t.refuse("unknown value type " + w[14]);
    if (tabread_i32(&t.r, w[15].c_str(), "the float-zero flag", 0, 1, &v->fzero) != 0) return false;
    if (w.size() == 17 && tabread_i32(&t.r, w[16].c_str(), "the group number", 1, TABREAD_INT_MAX, &v->group) != 0)
        return false;
    // Every name must survive into result.pfl as a NAME its readers accept.
    std::string func = v->func == "$" ? "_GLOBAL_" : v->func;
    for (const std::string *name : {&v->name, &func, &v->file})
        if (!bvnsim_pfl::pfl_is_name(*name)) return t.refuse("cannot write '" + *name + "' into result.pfl");
    return true;
}

} // namespace

// Ten records allow numbers up to 64 * 10 + 1024 = 1664, and an empty table gives 1024.
long long simvar_number_limit(size_t records) {
    // The inserter also numbers records it does not list here (structs,
    // call-result temporaries), a few per listed one; a number far beyond
    // that is damage, and the run-time keeps a slot per number up to the
    // largest.
    long long limit = 64 * (long long)records + 1024;
    // The ceiling leaves room above the largest number, so adding one to it in int cannot
    // overflow.
    return limit < TABREAD_INT_MAX - 1000000 ? limit : TABREAD_INT_MAX - 1000000;
}

// Expects *t without records: they are appended to vars, while lines starts empty, and both are
// read with the same i. The limit depends on the record count, so numbers are checked after the
// whole table is read.
bool read_simvar(const std::string &path, Tables *t, std::string *error) {
    Table table(path);
    if (!table.open) return table.fail(error);
    std::vector<std::string> w;
    // The format mark must be on the very first line; a blank line before it is refused.
    int got = table.next(&w, " \t");
    if (got < 0) return table.fail(error);
    if (got == 0 || w.size() != 1 || w[0] != "$FMT_2_0$") {
        *error = "'" + path + "' does not begin with $FMT_2_0$";
        return false;
    }
    std::vector<long> lines; // of the records, for the messages below
    while ((got = table.next(&w, " \t")) != 0) {
        if (got < 0) return table.fail(error);
        if (w.empty()) continue;
        VarRecord v;
        if (!read_record(table, w, &v)) return table.fail(error);
        t->vars.push_back(v);
        lines.push_back(table.r.line);
    }
    long long limit = simvar_number_limit(t->vars.size());
    // With no records this stays -1, the index gets length 0 and find() returns null for every
    // number.
    int largest = -1;
    for (size_t i = 0; i < t->vars.size(); ++i) {
        // Checked before the index is allocated, because its length follows the largest number and
        // not the number of records.
        if (t->vars[i].no > limit) {
            *error = path + ":" + std::to_string(lines[i]) + ": the variable number " + std::to_string(t->vars[i].no) +
                     " is beyond " + std::to_string(limit) + ", the most a table of " + std::to_string(t->vars.size()) +
                     " records numbers";
            return false;
        }
        largest = std::max(largest, t->vars[i].no);
    }
    // Records numbered 3 and 7, in that order, give a length of 8 with index[3] = 0, index[7] = 1
    // and -1 elsewhere.
    t->index.assign((size_t)(largest + 1), -1);
    for (size_t i = 0; i < t->vars.size(); ++i) {
        int no = t->vars[i].no;
        // A slot already filled means an earlier record took this number.
        if (t->index[no] >= 0) {
            *error = path + ":" + std::to_string(lines[i]) + ": variable number " + std::to_string(no) + " twice";
            return false;
        }
        t->index[no] = (int)i;
    }
    // Sized by position in vars, not by variable number: the record at position 2 owns elements 8
    // to 11.
    t->vbounds.assign(t->vars.size() * 4, 0);
    t->has_vbounds.assign(t->vars.size(), 0);
    return true;
}

// A table that cannot be opened costs a warning, and the records then keep has_vbounds at 0. Needs
// read_simvar() first, which sizes the arrays written here.
bool read_simvaldata(const std::string &path, Tables *t, std::string *error) {
    Table table(path);
    if (!table.open) {
        t->warnings.push_back(table.r.message);
        return true;
    }
    std::vector<std::string> w;
    for (int got; (got = table.next(&w, " \t")) != 0;) {
        if (got < 0) return table.fail(error);
        if (w.empty()) continue;
        if (w.size() != 5) return table.fail(error, "a bounds line has 5 words, not " + std::to_string(w.size()));
        int no;
        long double b[4];
        if (tabread_i32(&table.r, w[0].c_str(), "the variable number", 0, TABREAD_INT_MAX, &no) != 0)
            return table.fail(error);
        for (int i = 0; i < 4; ++i)
            if (tabread_real(&table.r, w[1 + i].c_str(), "the bound", -DBL_MAX, DBL_MAX, &b[i]) != 0)
                return table.fail(error);
        // Besides reporting strangers, this test proves that index[no] exists and is not -1, which
        // the cast below relies on. The numbers were parsed before it, so a malformed bound is
        // refused even for an unknown variable.
        if (!t->find(no)) {
            t->warnings.push_back(table.where() + ": unknown variable " + std::to_string(no));
            continue;
        }
        size_t pos = (size_t)t->index[no];
        for (int i = 0; i < 4; ++i) t->vbounds[pos * 4 + i] = b[i];
        // Tells bounds that are really zero from bounds that were not given. A second line for the
        // same variable replaces the first.
        t->has_vbounds[pos] = 1;
    }
    return true;
}

bool read_simexp(const std::string &path, Tables *t, std::string *error) {
    Table table(path);
    if (!table.open) return true; // no division list: no divisions
    std::vector<std::string> w;
    for (int got; (got = table.next(&w, " \t")) != 0;) {
        if (got < 0) return table.fail(error);
        if (w.empty()) continue;
        if (w.size() != 5 || w[0] != "div" || w[4] != ";")
            return table.fail(error, "a division line reads div T:t L:l R:r ;");
        Division d{};
        int *fields[] = {&d.target, &d.left, &d.right};
        bool known = true;
        for (int i = 0; i < 3; ++i) {
            // In "12:x" the number before the colon counts; the name after it is not compared with
            // the record's.
            size_t colon = w[1 + i].find(':');
            if (colon == std::string::npos) return table.fail(error, "a division operand reads NUMBER:NAME");
            std::string number = w[1 + i].substr(0, colon);
            if (tabread_i32(&table.r, number.c_str(), "the variable number", 0, TABREAD_INT_MAX, fields[i]) != 0)
                return table.fail(error);
            // Reading goes on after an unknown operand, so the remaining ones are still checked
            // for form.
            known = known && t->find(*fields[i]);
        }
        // A stored division has three operands that find() resolves.
        if (known)
            t->divisions.push_back(d);
        else
            t->warnings.push_back(table.where() + ": line skipped: unknown variable");
    }
    return true;
}

// Takes just the number of blocks from the table; the other keywords serve to follow its
// structure. Structural errors are warnings, so false comes from a line the reader itself refuses.
bool read_bs2_info(const std::string &path, Tables *t, std::string *error) {
    Table table(path);
    if (!table.open) {
        t->warnings.push_back(table.r.message);
        return true;
    }
    static const char *const keys[] = {"$block_begin", "$type",     "$func",      "$file",     "$line",    "$input_begin",
                                       "$input_end",   "$output_begin", "$output_end", "$var_begin", "$var_end", "$block_end"};
    bool in_block = false, in_list = false;
    std::vector<std::string> w;
    for (int got; (got = table.next(&w, " \t:;")) != 0;) {
        if (got < 0) return table.fail(error);
        if (w.empty()) continue;
        bool known = false;
        for (const char *k : keys) known = known || w[0] == k;
        if (!known) {
            // Inside a list, words that are no keyword are its entries and pass silently;
            // elsewhere they are reported.
            if (!in_list) t->warnings.push_back(table.where() + ": syntax error");
            continue;
        }
        // The block keywords also end in _begin and _end, so they must be tested before the
        // suffixes, or a block would open a list. A block opened inside another one is reported
        // and still counted.
        if (w[0] == "$block_begin") {
            if (in_block) t->warnings.push_back(table.where() + ": block not closed");
            in_block = true;
            ++t->blocks;
        } else if (w[0] == "$block_end") {
            in_block = in_list = false;
        } else if (w[0].size() > 6 && w[0].compare(w[0].size() - 6, 6, "_begin") == 0) {
            // The length test keeps the unsigned subtraction from wrapping: for "$type", 5 - 6
            // would be a huge position and compare() would throw.
            in_list = true;
        } else if (w[0].size() > 4 && w[0].compare(w[0].size() - 4, 4, "_end") == 0) {
            in_list = false;
        }
    }
    return true;
}

namespace {

// One real setting: unset and empty keep 0; else above low and at most high.
bool env_real(const char *name, long double low, long double high, double *value, std::string *error) {
    const char *text = std::getenv(name);
    if (!text || !*text) return true;
    long double v;
    // The second test excludes the lower end, so a setting of 0 is refused although 0 is the low
    // limit passed in.
    if (tabnum_real(text, low, high, &v) == TABNUM_OK && v > low) {
        *value = (double)v;
        return true;
    }
    char limits[96];
    std::snprintf(limits, sizeof limits, "above %Lg and at most %Lg", low, high);
    *error = std::string(name) + " \"" + text + "\" is not a number " + limits;
    return false;
}

} // namespace

// Stops at the first bad setting; those read before it stay stored, and those not set keep the
// value *s came with.
bool read_env_settings(int max_lanes, EnvSettings *s, std::string *error) {
    if (const char *text = std::getenv("BVNSIM_LANES"); text && *text) {
        long long lanes;
        if (tabnum_int(text, 1, max_lanes, &lanes) != TABNUM_OK) {
            char message[TABREAD_MESSAGE_SIZE];
            tabnum_describe_int(message, sizeof message, "BVNSIM_LANES", text, 1, max_lanes);
            *error = message;
            return false;
        }
        s->lanes = (int)lanes;
    }
    // The arena's budget is a byte count in a 32-bit size_t.
    return env_real("BVNSIM_DEADLINE", 0, 1e9L, &s->deadline, error) &&
           env_real("BVNSIM_MEM", 0, 4095, &s->memory, error);
}

// The directory is joined as plain text, so dir must be empty or end in a slash.
bool read_tables(const std::string &dir, Tables *t, std::string *error) {
    std::string q = dir + "qel_work/";
    if (!read_simopt(q + "simopt.txt", &t->opt, error)) return false;
    if (!read_simvar(q + "simvar.lst", t, error)) return false;
    if (!read_simvaldata(q + "simvaldata.txt", t, error)) return false;
    if (!read_simexp(q + "simexp.lst", t, error)) return false;
    // The options were read first, so bs_mode is known here; without it the block table is not
    // opened and its absence gives no warning.
    return !t->opt.bs_mode || read_bs2_info(q + "bs2_info.txt", t, error);
}

} // namespace bvnsim
