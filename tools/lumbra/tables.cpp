// The texts of qel_work/vartab.lst and qel_work/ptrtab.lst: items joined by
// commas, one line per entry and one per pointer with a known target.
#include <algorithm>

#include "lumbra.h"

namespace lumbra {

namespace {

const char *const kStorageWords[] = {"auto", "global", "static", "dynamic"};

// The readers cut lines at commas, blanks and line ends: a file name holding
// one would shift every later item, so those characters are written as '_'.
std::string item(std::string text) {
    for (char &c : text)
        if (c == ',' || c == ' ' || c == '\r' || c == '\n') c = '_';
    return text.empty() ? "-" : text;
}

std::string index_item(int32_t index) { return index < 0 ? "-" : std::to_string(index); }

std::string scope_items(const Design &design, const Entry &e) {
    const SourceFile &file = design.files[size_t(e.file)];
    std::string text = item(file.name) + "," + std::to_string(file.node) + ",";
    if (e.function < 0) return text + "-,0";
    const Function &f = design.functions[size_t(e.function)];
    return text + item(f.name) + "," + std::to_string(f.node);
}

} // namespace

std::string vartab_text(const Design &design, const Entries &entries) {
    std::string out;
    for (const Entry &e : entries.list) {
        std::string dims;
        for (int32_t d : e.dims) {
            if (!dims.empty()) dims += '/';
            dims += std::to_string(d);
        }
        out += std::to_string(e.number);
        for (const std::string &field :
             {scope_items(design, e), item(e.name), std::to_string(e.decl), std::string(kStorageWords[e.storage]),
              dims.empty() ? std::string("-") : dims, std::string(e.pointer ? "1" : "0"),
              e.parent ? std::to_string(e.parent) : std::string("-"), index_item(e.index)}) {
            out += ',';
            out += field;
        }
        out += '\n';
    }
    return out;
}

std::string ptrtab_text(const Design &design, const Entries &entries, const Analysis &analysis) {
    std::string out;
    for (const auto &[source, set] : analysis.pts) {
        if (set.empty()) continue;
        const Entry &e = entries.at(source.entry);
        // The profile follows the first group and sizes what it makes by it:
        // declared objects before heap blocks, then the largest first.
        std::vector<Target> targets = set.items();
        std::stable_sort(targets.begin(), targets.end(), [&](const Target &a, const Target &b) {
            const Entry &x = entries.at(a.loc.entry), &y = entries.at(b.loc.entry);
            bool xd = x.storage == kDynamic, yd = y.storage == kDynamic;
            if (xd != yd) return !xd;
            return x.count > y.count;
        });
        out += "i,";
        out += scope_items(design, e);
        out += ',';
        out += item(e.name);
        for (const Target &t : targets) {
            for (const std::string &field : {std::to_string(e.decl), std::to_string(e.number), index_item(source.index),
                                             std::to_string(t.loc.entry), index_item(t.loc.index)}) {
                out += ',';
                out += field;
            }
        }
        out += "\n";
    }
    return out;
}

} // namespace lumbra
