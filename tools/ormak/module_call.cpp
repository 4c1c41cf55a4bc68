// Module calls: the prototypes of the copy functions in every file. The
// conversion of a module call and its callee is still to come; until then
// a module call is left as it is.
#include "ormak.h"

int acb_convert_module_call(AcConverter &, ProfileFunction *, int, int, int, int) { return 0; }

int acb_add_global_copy_prototypes(AcConverter &ctx, int fileNode) {
    CdfgAccess &c = ctx.cdfg;
    for (auto &[name, file] : ctx.files) {
        if (!file->copyInFunction) continue;
        for (ProfileFunction *f : {file->copyInFunction, file->copyOutFunction}) {
            int proto = c.create_node(CFG_PROTO_FUNC);
            c.set_string(proto, CfgFunc_NAME, f->name.c_str());
            for (int attr : {CfgFunc_CLASS, CfgFunc_QUALITI, CfgFunc_SIGNED, CfgFunc_POINTERCNT}) c.set_int(proto, attr, 0);
            c.set_int(proto, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
            int def = c.create_node(CFG_DECLARE_DEF);
            c.set_child(def, CfgDeclDef_DECL, proto);
            c.insert_first(fileNode, CfgFileinfo_ELEMENT, def);
        }
    }
    return 0;
}
