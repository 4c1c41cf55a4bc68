// Directive texts: which calls are module calls, and the port directives of
// module parameters and file-scope variables (direction, format, range).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pendor.h"

namespace {

// Besides naming the keys, this list ends values: a following word that is a key is never consumed
// as the value of the one before it. Keys without a branch in pfl_parse_port_spec still stop a
// value this way.
const char *const kKeys[] = {"varname", "fixedP", "fixedp", "int", "rate", "drang", "evfunc", "r-turn"};

// The key a word names, written "key=value" or as the bare key; "" for none.
std::string key_of(const std::string &word, std::string *value, bool *inline_value) {
    // A prefix match alone is not enough: the word must end there or go on with '='. So "int" and
    // "int=U" give the key int, while "integer" gives none. Without a match both outputs stay
    // untouched, so callers must not read them then.
    for (const char *key : kKeys) {
        size_t n = std::strlen(key);
        if (word.compare(0, n, key) != 0) continue;
        if (word.size() == n) {
            *inline_value = false;
            value->clear();
            return key;
        }
        if (word[n] == '=') {
            *inline_value = true;
            *value = word.substr(n + 1);
            return key;
        }
    }
    return "";
}

bool is_key(const std::string &word) {
    std::string value;
    bool inline_value;
    return !key_of(word, &value, &inline_value).empty();
}

bool is_number(const std::string &word) {
    if (word.empty()) return false;
    for (char c : word)
        if (!(c >= '0' && c <= '9') && c != '-' && c != '+') return false;
    return true;
}

} // namespace

// Only the first word decides, and its case matters.
int pfl_directive_kind(const char *text) {
    std::vector<std::string> words;
    cda_split(text, " ", words);
    if (words.empty()) return 0;
    if (words[0] == "module") return 1;
    if (words[0] == "evFunc") return 2;
    return 0;
}

PflPortSpec pfl_parse_port_spec(ProfilerContext &ctx, int declaration, int directive) {
    CdfgAccess &c = ctx.cdfg;
    PflPortSpec spec;
    spec.bits = ctx.bit_limit;
    // A struct declaration supplies no default name; there only a varname key sets one.
    if (c.get_int(declaration, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) {
        const char *name = c.get_string(declaration, CfgDecl_NAME);
        spec.name = name ? name : "";
    }
    std::vector<std::string> words;
    cda_split(c.get_string(directive, DfgDirective_STR), " \t\r\n", words);
    if (words.empty()) return spec;
    if (words[0] == "input") spec.direction = PFL_DIR_INPUT;
    else if (words[0] == "output") spec.direction = PFL_DIR_OUTPUT;
    else if (words[0] == "inout") spec.direction = PFL_DIR_INOUT;

    const size_t n = words.size();
    // Word 0 is the direction's place and is skipped even when it is none of the three, which
    // leaves the default direction.
    size_t i = 1;
    // The value of a key: the rest of its own word, else the next word.
    auto value_of = [&](bool inline_value, const std::string &inline_text, size_t *next) {
        // "varname=x" uses one word, "varname x" and "varname= x" use two. If a key or the end
        // follows instead, the value is empty and only the key word is used.
        if (inline_value && !inline_text.empty()) {
            *next = i + 1;
            return inline_text;
        }
        if (i + 1 < n && !is_key(words[i + 1])) {
            *next = i + 2;
            return words[i + 1];
        }
        *next = i + 1;
        return std::string();
    };
    while (i < n) {
        std::string inline_text;
        bool inline_value = false;
        std::string key = key_of(words[i], &inline_text, &inline_value);
        size_t next = i + 1;
        if (key == "varname") {
            std::string v = value_of(inline_value, inline_text, &next);
            if (!v.empty()) spec.name = v;
        } else if (key == "fixedP" || key == "fixedp" || key == "int") {
            spec.fixed_point = key != "int";
            std::string v = value_of(inline_value, inline_text, &next);
            std::string numbers = v;
            // The sign letter is optional and moves the numbers to the next word. "fixedP=S 16:4"
            // gives signed, 16 bits, 4 fraction bits; "fixedP 16 4" gives the same widths from
            // separate words and leaves the signedness as it was.
            if (v == "S" || v == "s" || v == "U" || v == "u") {
                spec.is_signed = v == "S" || v == "s";
                numbers = next < n && !is_key(words[next]) ? words[next++] : std::string();
            }
            if (!numbers.empty()) {
                std::vector<std::string> parts;
                cda_split(numbers.c_str(), ":", parts);
                if (!parts.empty()) spec.bits = std::atoi(parts[0].c_str());
                if (spec.fixed_point) {
                    if (parts.size() > 1)
                        spec.fraction_bits = std::atoi(parts[1].c_str());
                    else if (next < n && is_number(words[next]))
                        spec.fraction_bits = std::atoi(words[next++].c_str());
                }
            }
            // An overflow or rounding word may follow the format.
            if (next < n && !is_key(words[next])) ++next;
        } else if (key == "drang") {
            spec.has_range = 1;
            std::string v = value_of(inline_value, inline_text, &next);
            spec.range[0] = v;
            // The number of values depends on the signedness read so far, so a format must precede
            // drang to affect it: up to four values when signed, else up to two.
            int more = spec.is_signed ? 3 : 1;
            for (int k = 1; k <= more && next < n && !is_key(words[next]); ++k) spec.range[k] = words[next++];
        }
        // next is always past i, so the loop ends; unknown words are skipped singly.
        i = next;
    }
    return spec;
}

int pfl_collect_port_specs(ProfilerContext &ctx, int declaration, PflModulePorts *ports) {
    CdfgAccess &c = ctx.cdfg;
    for (int d = c.get_node(declaration, CfgDecl_DIRECTIVE); d; d = c.next(d)) {
        if (c.kind(d) != INFO_DIRECTIVE) continue;
        PflPortSpec spec = pfl_parse_port_spec(ctx, declaration, d);
        // Specs are keyed by name, so a later directive with the same name replaces the earlier
        // one.
        ports->specs[spec.name] = spec;
    }
    return 0;
}

// Returns a pointer into ports->specs, so it lasts only as long as that entry. An exact name wins
// over a partial match.
const PflPortSpec *pfl_find_port_spec(const PflModulePorts *ports, const std::string &name) {
    if (!ports) return nullptr;
    auto exact = ports->specs.find(name);
    if (exact != ports->specs.end()) return &exact->second;
    std::vector<std::string> wanted;
    cda_split(name.c_str(), ".", wanted);
    for (const auto &[spec_name, spec] : ports->specs) {
        std::vector<std::string> parts;
        cda_split(spec_name.c_str(), ".", parts);
        // Whole dotted parts are compared up to the shorter name, so either may be the prefix:
        // "p.x" matches specs "p" and "p.x.y", but not "p.y" or "port". The first match in
        // container order is returned, not the longest.
        size_t common = std::min(parts.size(), wanted.size());
        bool differs = false;
        for (size_t k = 0; k < common && !differs; ++k) differs = parts[k] != wanted[k];
        if (!differs) return &spec;
    }
    return nullptr;
}
