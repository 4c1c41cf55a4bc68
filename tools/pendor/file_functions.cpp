// The per-file module functions: each file with file-scope variables gets a
// bind function and, for module evaluation, two record functions and a
// verify function, which module calls call around the call.
#include <cctype>
#include <string>
#include <vector>

#include "pendor.h"

namespace {

// The file name as a part of an identifier: "my-data.c" gives "my_data_c".
// Any character an identifier cannot hold becomes "_", so a name given with
// a directory still makes functions that compile.
std::string identifier_base(const std::string &file) {
    std::string base = file;
    for (char &ch : base)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '$') ch = '_';
    return base;
}

PflFunction *make_function(ProfilerContext &ctx, PflFile *file, const std::string &name, int kind) {
    CdfgAccess &c = ctx.cdfg;
    int node = c.create_node(CFG_FUNCTION);
    c.set_string(node, CfgFunc_NAME, name.c_str());
    c.set_int(node, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    for (int attr : {CfgFunc_CLASS, CfgFunc_QUALITI, CfgFunc_SIGNED, CfgFunc_POINTERCNT}) c.set_int(node, attr, 0);
    PflFunction *f = ctx.new_function();
    f->file = file;
    f->kind = kind;
    f->name = name;
    f->instrumented = node;
    c.set_user(node, f);
    return f;
}

} // namespace

void pfl_make_file_functions(ProfilerContext &ctx, PflFile *file) {
    std::string base = identifier_base(file->name);
    file->bind_function = make_function(ctx, file, "_$_" + base + "_bind", PFL_FN_BIND);
    file->recin_function = make_function(ctx, file, "_$_" + base + "_recin", PFL_FN_REC);
    file->recout_function = make_function(ctx, file, "_$_" + base + "_recout", PFL_FN_REC);
    file->verify_function = make_function(ctx, file, "_$_" + base + "_verify", PFL_FN_VERIFY);
}

int pfl_emit_global_port_statements(ProfilerContext &ctx, PflVariable *variable, std::vector<int> &recin,
                                    std::vector<int> &recout, std::vector<int> &verify) {
    CdfgAccess &c = ctx.cdfg;
    if (c.get_int(variable->original, CfgDecl_POINTERCNT) > 0) return 0;
    PflFile *file = variable->file;
    int shadow_ref = c.new_variable_ref(variable->shadow, false);
    int plain_ref = c.new_variable_ref(variable->original, false);
    const char *name = c.get_string(variable->original, CfgDecl_NAME);
    std::string n = name ? name : "";
    struct Step {
        PflFunction *function;
        int kind;
        std::vector<int> *list;
    } steps[] = {{file->recin_function, PFL_KIND_REC_IN, &recin},
                 {file->recout_function, PFL_KIND_REC_OUT, &recout},
                 {file->verify_function, PFL_KIND_VERIFY, &verify}};
    for (const Step &s : steps) {
        s.function->current_ports = file->bind_function->current_ports;
        pfl_emit_port_statements(ctx, s.function, s.function, s.function, s.kind, PFL_REC_IN | PFL_REC_OUT,
                                 shadow_ref, plain_ref, n, n, *s.list);
    }
    return 0;
}
