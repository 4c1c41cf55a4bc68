// The tool keeps its records to the end of the process; an in-process test
// hands them back so the leak check sees only real leaks.
#pragma once

#include <vector>

#include "ormak.h"

inline void release_tree(ProfileVariable *v) {
    for (auto &[n, m] : v->members) release_tree(m);
    delete v;
}

inline void release_records(AcConverter &ctx) {
    std::vector<ProfileVariable *> tops;
    auto collect = [&](const std::map<std::string, ProfileVariable *> &scope) {
        for (auto &[path, v] : scope)
            if (!v->parent) tops.push_back(v);
    };
    for (auto &[name, file] : ctx.files) {
        collect(file->globals);
        for (auto &[fname, function] : file->functions) {
            collect(function->variables);
            delete function;
        }
        delete file;
    }
    for (ProfileVariable *v : tops) release_tree(v);
    for (StructVariant *v : ctx.structVariants) delete v;
    ctx.files.clear();
    ctx.structVariants.clear();
}
