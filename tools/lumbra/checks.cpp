// What lumbra tells the user about the pointer parameters of module
// functions: the profile follows the first object a parameter can reach and
// sizes the copy it makes by it, so a parameter that reaches nothing known
// (an allocated block of unknown size included), objects of several shapes,
// or an element chosen by a computed index is profiled poorly or not at all.
#include <set>
#include <tuple>

#include "lumbra.h"
#include "messages.h"

namespace lumbra {

namespace {

std::string tag(CdfgGraph *g, int32_t struct_node) {
    const char *s = struct_node ? cdfg_get_string(g, struct_node, CfgStruct_TAGNAME) : nullptr;
    return s ? s : "";
}

} // namespace

std::vector<std::string> module_parameter_warnings(const Design &design, const Entries &entries,
                                                   const Analysis &analysis) {
    std::vector<std::string> warnings;
    std::set<int32_t> seen;
    for (const ModuleCall &call : analysis.module_calls) {
        const Function &f = design.functions[size_t(call.callee)];
        for (int32_t param : f.params) {
            auto found = entries.by_decl.find(param);
            if (found == entries.by_decl.end() || !seen.insert(param).second) continue;
            const Entry &p = entries.at(found->second);
            if (!p.pointer) continue;
            auto set = analysis.pts.find(Loc{p.number, -1});
            std::set<std::tuple<int32_t, int32_t, int32_t, std::string>> shapes;
            bool approx = false;
            if (set != analysis.pts.end()) {
                for (const Target &t : set->second.items()) {
                    const Entry &target = entries.at(t.loc.entry);
                    // An allocated block is profiled when its size is known.
                    if (target.storage == kDynamic && target.dims.empty()) continue;
                    shapes.insert({target.count, target.valtype, target.depth, tag(design.g, target.struct_def)});
                    approx = approx || t.approx;
                }
            }
            const char *name = p.name.c_str(), *function = f.name.c_str();
            if (shapes.empty()) {
                warnings.push_back(msg::format(msg::kNoTarget, name, function));
                continue;
            }
            if (shapes.size() > 1) warnings.push_back(msg::format(msg::kShapes, name, function));
            if (approx) warnings.push_back(msg::format(msg::kElementZero, name, function));
        }
    }
    return warnings;
}

} // namespace lumbra
