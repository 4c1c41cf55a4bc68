#include "tables.h"

#include "pfl_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bvnsim {

namespace {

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

bool read_lines(const std::string &path, std::vector<std::string> *lines) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::string cur;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            lines->push_back(cur);
            cur.clear();
        } else {
            cur += (char)c;
        }
    }
    if (!cur.empty()) lines->push_back(cur);
    std::fclose(f);
    return true;
}

std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool to_int(const std::string &s, int *v) {
    if (s.empty()) return false;
    char *end = nullptr;
    long n = std::strtol(s.c_str(), &end, 10);
    if (*end) return false;
    *v = (int)n;
    return true;
}

int ctype_of_word(const std::string &w) {
    static const char *const words[] = {"void", "char", "short", "int", "long", "long2",
                                        "bool", "float", "double", "struct", "longdouble"};
    for (int i = 0; i < 11; ++i)
        if (w == words[i]) return i + 1;
    return 0;
}

bool parse_table(const std::vector<std::string> &w, bool with_period, TableOption *t) {
    if (w.size() == 2 && w[1] == "off") {
        t->mode = 1;
        return true;
    }
    size_t need = with_period ? 4 : 3;
    if (w.size() < need) return false;
    TableOption n;
    n.mode = 2;
    if (!to_int(w[1], &n.size) || !to_int(w[2], &n.bits) || (with_period && !to_int(w[3], &n.period))) return false;
    bool size_ok = false;
    for (int s = 64; s <= 4096; s *= 2) size_ok = size_ok || n.size == s;
    bool bits_ok = n.bits == 8 || n.bits == 16 || n.bits == 24 || n.bits == 32;
    bool period_ok = !with_period || n.period == 90 || n.period == 180 || n.period == 360;
    if (!size_ok || !bits_ok || !period_ok) return false;
    if (!with_period) n.period = 0;
    *t = n;
    return true;
}

} // namespace

bool parse_erate(const std::string &text, double *value, bool *absolute) {
    std::vector<std::string> w = split(text, " :");
    if (w.empty()) return false;
    for (char c : w[0])
        if (!(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    double v = std::atof(w[0].c_str());
    if (w.size() == 1 || w[1][0] == 'm') {
        *value = v / 100;
        *absolute = false;
        return true;
    }
    if (w[1][0] == 'a') {
        *value = v;
        *absolute = true;
        return true;
    }
    return false;
}

Format record_format(const VarRecord &v, int hw) {
    Format f;
    f.uns = (signed char)(v.uns != 0);
    f.ctype = (signed char)v.vtype;
    f.I = v.I;
    f.F = v.F;
    f.mode = (signed char)(hw == 2 ? 0 : v.mode);
    f.shift = hw == 2 ? 0 : v.shift;
    if (v.vtype == CT_BOOL)
        f.kind = FK_BOOL;
    else if (v.unprofiled() || (v.is_float && v.mode == 3))
        f.kind = FK_EXACT;
    else if (!v.is_float) {
        f.kind = FK_INT;
        int cap = ctype_bits(v.vtype);
        if (f.I > cap) f.I = cap;
    } else
        f.kind = FK_FIXED;
    return f;
}

bool read_simopt(const std::string &path, Options *opt, std::string *error) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) {
        *error = "cannot read '" + path + "'";
        return false;
    }
    for (const std::string &raw : lines) {
        std::string line = trim(raw);
        if (line.empty()) continue;
        std::vector<std::string> w = split(line, " \t");
        const std::string &k = w[0];
        bool ok = true, used = true;
        if (k == "-max" && w.size() > 1)
            ok = to_int(w[1], &opt->max);
        else if (k == "-maxt" && w.size() > 1) {
            std::string v = w[1];
            if (!v.empty() && v.back() == 'd') {
                opt->maxt_suffix = 'd';
                v.pop_back();
            }
            ok = to_int(v, &opt->maxt);
            used = false;
        } else if (k == "-min" && w.size() > 1)
            ok = to_int(w[1], &opt->min);
        else if (k == "-debug")
            opt->debug = true;
        else if (k == "-debug3")
            opt->debug = opt->debug3 = true;
        else if (k == "-hw" && w.size() > 1)
            opt->hw = w[1] == "algoc" ? 1 : (w[1] == "ansic" ? 2 : 0);
        else if (k == "-simturn")
            opt->simturn = true;
        else if (k == "-mul_func")
            opt->mul_func = true;
        else if (k == "-mul_dword")
            opt->mul_dword = true;
        else if (k == "-div_func")
            opt->div_func = true;
        else if (k == "-grun_level" && w.size() > 1)
            ok = to_int(w[1], &opt->grun_level);
        else if (k == "-grun_float")
            opt->grun_float = true;
        else if (k == "-bs_mode")
            opt->bs_mode = true;
        else if (k == "-erate" && w.size() > 1) {
            opt->erate_text = line.substr(line.find(w[1]));
            opt->has_erate = parse_erate(opt->erate_text, &opt->erate, &opt->erate_absolute);
            if (!opt->has_erate) {
                *error = "bad error rate '" + opt->erate_text + "' in '" + path + "'";
                return false;
            }
        } else if (k == "-n_mathtbl")
            ok = parse_table(w, true, &opt->mathtbl);
        else if (k == "-n_costbl")
            ok = parse_table(w, true, &opt->costbl);
        else if (k == "-n_acostbl")
            ok = parse_table(w, false, &opt->acostbl);
        else if (k == "-n_tantbl")
            ok = parse_table(w, false, &opt->tantbl);
        else if (k == "-n_atantbl")
            ok = parse_table(w, false, &opt->atantbl);
        else if (k == "-n_atan2tbl")
            ok = parse_table(w, false, &opt->atan2tbl);
        else if (k == "-n_sqrttbl" && w.size() > 1)
            opt->sqrttbl = w[1] == "off" ? 1 : (w[1] == "on" ? 2 : 3);
        else
            used = false;
        if (!ok) {
            *error = "bad line '" + line + "' in '" + path + "'";
            return false;
        }
        if (!used) opt->logged.push_back(line);
    }
    return true;
}

bool read_simvar(const std::string &path, Tables *t, std::string *error) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) {
        *error = "cannot read '" + path + "'";
        return false;
    }
    if (lines.empty() || trim(lines[0]) != "$FMT_2_0$") {
        *error = "'" + path + "' does not begin with $FMT_2_0$";
        return false;
    }
    for (size_t n = 1; n < lines.size(); ++n) {
        std::string where = path + ":" + std::to_string(n + 1);
        std::vector<std::string> w = split(lines[n], " \t\r");
        if (w.empty()) continue;
        VarRecord v;
        int *ints[] = {&v.no, &v.cls, &v.pmark};
        int *mid[] = {&v.I, &v.F, &v.mode, &v.shift, &v.directive, &v.uns, &v.is_float, &v.line};
        bool ok = w.size() == 16 || w.size() == 17;
        for (int i = 0; ok && i < 3; ++i) ok = to_int(w[i], ints[i]);
        for (int i = 0; ok && i < 8; ++i) ok = to_int(w[4 + i], mid[i]);
        if (ok) {
            v.name = w[3];
            v.func = w[12];
            v.file = w[13];
            v.vtype = ctype_of_word(w[14]);
            ok = v.vtype != 0 && to_int(w[15], &v.fzero) && (w.size() == 16 || to_int(w[16], &v.group));
        }
        if (!ok) {
            *error = "bad line in '" + where + "'";
            return false;
        }
        // Every name must survive into result.pfl as a NAME its readers accept.
        std::string func = v.func == "$" ? "_GLOBAL_" : v.func;
        for (const std::string *s : {&v.name, &func, &v.file})
            if (!bvnsim_pfl::pfl_is_name(*s)) {
                *error = "cannot write '" + *s + "' into result.pfl";
                return false;
            }
        if (v.no < 0 || v.no > 50000000) {
            *error = "bad variable number in '" + where + "'";
            return false;
        }
        if ((int)t->index.size() <= v.no) t->index.resize(v.no + 1, -1);
        if (t->index[v.no] >= 0) {
            *error = "variable number " + std::to_string(v.no) + " twice in '" + path + "'";
            return false;
        }
        t->index[v.no] = (int)t->vars.size();
        t->vars.push_back(v);
    }
    t->vbounds.assign(t->vars.size() * 4, 0);
    t->has_vbounds.assign(t->vars.size(), 0);
    return true;
}

void read_simvaldata(const std::string &path, Tables *t) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) {
        t->warnings.push_back("cannot read '" + path + "'");
        return;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> w = split(lines[n], " \t\r");
        if (w.empty()) continue;
        int no;
        const VarRecord *v = (w.size() == 5 && to_int(w[0], &no)) ? t->find(no) : nullptr;
        if (!v) {
            t->warnings.push_back(path + ":" + std::to_string(n + 1) + ": unknown variable or bad line");
            continue;
        }
        size_t pos = (size_t)t->index[no];
        for (int i = 0; i < 4; ++i) t->vbounds[pos * 4 + i] = std::strtold(w[1 + i].c_str(), nullptr);
        t->has_vbounds[pos] = 1;
    }
}

void read_simexp(const std::string &path, Tables *t) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) return; // no division list: no divisions
    for (size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> w = split(lines[n], " \t\r");
        if (w.empty()) continue;
        Division d{};
        bool ok = w.size() == 5 && w[0] == "div" && w[4] == ";";
        int *fields[] = {&d.target, &d.left, &d.right};
        for (int i = 0; ok && i < 3; ++i) {
            size_t colon = w[1 + i].find(':');
            ok = colon != std::string::npos && to_int(w[1 + i].substr(0, colon), fields[i]) && t->find(*fields[i]);
        }
        if (ok)
            t->divisions.push_back(d);
        else
            t->warnings.push_back(path + ":" + std::to_string(n + 1) + ": line skipped");
    }
}

void read_bs2_info(const std::string &path, Tables *t) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) {
        t->warnings.push_back("cannot read '" + path + "'");
        return;
    }
    static const char *const keys[] = {"$block_begin", "$type",     "$func",      "$file",     "$line",    "$input_begin",
                                       "$input_end",   "$output_begin", "$output_end", "$var_begin", "$var_end", "$block_end"};
    bool in_block = false, in_list = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> w = split(lines[n], " \t\r:;");
        if (w.empty()) continue;
        bool known = false;
        for (const char *k : keys) known = known || w[0] == k;
        std::string where = path + ":" + std::to_string(n + 1);
        if (!known) {
            if (!in_list) t->warnings.push_back(where + ": syntax error");
            continue;
        }
        if (w[0] == "$block_begin") {
            if (in_block) t->warnings.push_back(where + ": block not closed");
            in_block = true;
            ++t->blocks;
        } else if (w[0] == "$block_end") {
            in_block = in_list = false;
        } else if (w[0].size() > 6 && w[0].compare(w[0].size() - 6, 6, "_begin") == 0) {
            in_list = true;
        } else if (w[0].size() > 4 && w[0].compare(w[0].size() - 4, 4, "_end") == 0) {
            in_list = false;
        }
    }
}

bool read_tables(const std::string &dir, Tables *t, std::string *error) {
    std::string q = dir + "qel_work/";
    if (!read_simopt(q + "simopt.txt", &t->opt, error)) return false;
    if (!read_simvar(q + "simvar.lst", t, error)) return false;
    read_simvaldata(q + "simvaldata.txt", t);
    read_simexp(q + "simexp.lst", t);
    if (t->opt.bs_mode) read_bs2_info(q + "bs2_info.txt", t);
    return true;
}

} // namespace bvnsim
