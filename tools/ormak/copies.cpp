// The AlgorithmicC copies of converted globals with their copy-in and
// copy-out functions, the element loops of whole-variable copies and the
// loop counters those loops run over.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ormak.h"

namespace {

// A file name as an identifier part: every character that cannot stand in
// an identifier becomes "_"; files that map to one name get _1, _2, ... in
// root order, so two files never share a copy function.
std::string file_identifier(AcConverter &ctx, int fileNode) {
    CdfgAccess &c = ctx.cdfg;
    std::map<std::string, int> seen;
    // The walk starts at the root on each call, so the copy-in and copy-out functions of one file
    // end in the same suffix.
    for (int f = c.get_node(c.root(), CfgRoot_ELEMENT); f; f = c.next(f)) {
        if (c.kind(f) != CFG_FILEINFO) continue;
        const char *raw = c.get_string(f, CfgFileinfo_NAME);
        std::string name = raw ? raw : "";
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') ch = '_';
        // The count is read before it is raised: the first file of a name gets 0 and keeps the
        // bare name. With "a/b.c" ahead of "a_b.c", both turn into "a_b_c" and the second becomes
        // "a_b_c_1".
        int n = seen[name]++;
        if (f == fileNode) return n ? name + "_" + std::to_string(n) : name;
    }
    return "";
}

// Makes one link of a reference chain for the declaration. With a parent it is hung on as that
// reference's member; without one it becomes the head, handed back through top.
int template_ref(AcConverter &ctx, int decl, int parent, int *top) {
    CdfgAccess &c = ctx.cdfg;
    int ref = c.create_node(DFG_INPUT_VAR);
    c.set_string_copy(ref, DfgPort_NAME, c.get_string(decl, CfgDecl_NAME));
    c.set_node(ref, DfgPort_DECL, decl);
    if (parent)
        c.link_member(parent, ref);
    else
        *top = ref;
    return ref;
}

// Reads from the source's type text which member call turns its value into a plain number. Null
// means the value is assigned as it stands, as for a declaration without type text.
const char *conversion_member(AcConverter &ctx, int srcDecl) {
    const char *type = ctx.cdfg.get_string(srcDecl, CfgDecl_TYPESTR);
    if (!type) return nullptr;
    if (std::strstr(type, "ac_int")) {
        // to_int keeps 32 bits only.
        int width = 0;
        // The 7 steps over "ac_int" and the bracket behind it, so "ac_int<40, true>" reads 40 and
        // gives to_int64(). If no number can be read, the width stays 0 and to_int() is chosen.
        std::sscanf(std::strstr(type, "ac_int") + 7, "%d", &width);
        return width > 32 ? "to_int64()" : "to_int()";
    }
    if (std::strstr(type, "ac_fixed")) return "to_double()";
    return nullptr;
}

// Builds the statements for dst = src, recursing through struct members. dref and sref are
// templates: together with their parents they spell the path to the current member, and each
// scalar assignment takes its own copy of the whole path. A member a[4] of a global s, copied out,
// becomes one loop of 4 around s.a[i] = s_ac_.a[i] with the conversion call. Returns 0, or -1 when
// a counter or operand cannot be made or a struct meets a non-struct.
int build_copy(AcConverter &ctx, ProfileFunction *function, int dst, int dstParent, int *dstTop, int src,
               int srcParent, int *srcTop, std::vector<int> &out) {
    CdfgAccess &c = ctx.cdfg;
    std::vector<int> scratch;
    int dref = template_ref(ctx, dst, dstParent, dstTop);
    int sref = template_ref(ctx, src, srcParent, srcTop);
    scratch.push_back(dref);
    scratch.push_back(sref);
    // Each return below goes through here. The templates are deleted and the parents' member links
    // cleared, because the parents live on and take the next member's template; a link left in
    // place would point at a deleted node.
    auto clean = [&](int status) {
        for (int n : scratch) c.delete_node(n);
        if (dstParent) c.set_node(dstParent, DfgPort_STRSON, 0);
        if (srcParent) c.set_node(srcParent, DfgPort_STRSON, 0);
        return status;
    };

    std::vector<int> sizes, counters;
    // The loop bounds come from the destination alone and the same counters index both sides, so
    // the source must have the same dimensions. acb_rebuild_dimensions gives a converted
    // declaration those of its source.
    cda_element_count(c, dst, sizes);
    int innermost = 0;
    // The first dimension becomes the outermost loop. For [3][5] the begin and end of the 3-loop
    // go to out, those of the 5-loop go into its body, and innermost ends as the 5-loop. A scalar
    // makes no loop and leaves innermost at 0.
    for (int size : sizes) {
        int counter = acb_take_loop_counter(ctx, function);
        if (!counter) return clean(-1);
        counters.push_back(counter);
        int begin, end;
        be_make_counted_loop(ctx, counter, size, &begin, &end);
        if (innermost) {
            cda_append_to_loop_body(c, innermost, begin);
            cda_append_to_loop_body(c, innermost, end);
        } else {
            out.push_back(begin);
            out.push_back(end);
        }
        innermost = begin;
    }
    c.set_int(dref, DfgPort_DIMCNT, static_cast<int>(counters.size()));
    c.set_int(sref, DfgPort_DIMCNT, static_cast<int>(counters.size()));
    if (!counters.empty()) {
        c.set_node(dref, DfgPort_DIMNODE, be_make_index_dimensions(ctx, counters, &scratch));
        c.set_node(sref, DfgPort_DIMNODE, be_make_index_dimensions(ctx, counters, &scratch));
    }
    auto place = [&](int statement) {
        if (innermost)
            cda_append_to_loop_body(c, innermost, statement);
        else
            out.push_back(statement);
    };

    if (c.get_int(dst, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT) {
        if (c.get_int(src, CfgDecl_VALTYPE) != DECL_VALTYPE_STRUCT) return clean(-1);
        // Members paired by name: a variant leaves out members without a record.
        std::map<std::string, int> source_members;
        for (int m = c.get_node(c.struct_of_declaration(src), CfgStruct_MEMBER); m; m = c.next(m))
            if (const char *n = c.get_string(m, CfgDecl_NAME)) source_members[n] = m;
        // Follows the destination's member order. A member the source does not have gets no
        // assignment: with a variant holding a and c of a struct {a, b, c}, the copy-out leaves b
        // untouched.
        for (int m = c.get_node(c.struct_of_declaration(dst), CfgStruct_MEMBER); m; m = c.next(m)) {
            const char *n = c.get_string(m, CfgDecl_NAME);
            auto it = n ? source_members.find(n) : source_members.end();
            if (it == source_members.end()) continue;
            std::vector<int> member_out;
            if (build_copy(ctx, function, m, dref, dstTop, it->second, sref, srcTop, member_out) != 0)
                return clean(-1);
            // The member's own loops and assignments land inside the loops of this level, so an
            // array of structs is copied element by element, member by member.
            for (int s : member_out) place(s);
        }
        return clean(0);
    }

    int dfirst = 0, dlast = 0, sfirst = 0, slast = 0;
    // Copies from the heads of the chains, not from dref and sref, since a nested member needs its
    // whole path. The templates stay intact for the members still to come.
    if (be_copy_operand(ctx, *dstTop, nullptr, &dfirst, &dlast) != 0 ||
        be_copy_operand(ctx, *srcTop, nullptr, &sfirst, &slast) != 0)
        return clean(-1);
    // Only the source is converted, and only on the way out of an AlgorithmicC type. The call is
    // modelled as one more member behind the innermost reference.
    if (const char *member = conversion_member(ctx, src)) {
        int call = c.create_node(DFG_INPUT_VAR);
        c.set_string(call, DfgPort_NAME, member);
        c.link_member(slast, call);
    }
    int edge = c.create_node(DFG_EDGE_BLOCKING);
    c.link(dfirst, edge);
    // The chain reads destination, assignment, source. The datapath is made from its head, and its
    // operation entry is then pointed at the assignment edge.
    c.link(edge, c.new_precedence_edge(sfirst));
    int statement = c.new_datapath(dfirst);
    c.set_node(c.get_node(statement, CfgDatapath_OPELIST), DfgOpeman_OPE, edge);
    place(statement);
    return clean(0);
}

} // namespace

// Hands out a counter released for reuse before it makes a new one. A new one goes into
// loopCounters, the list acb_declare_loop_counters declares from; a counter missing there would be
// used without a declaration. Returns 0 when the node cannot be created.
int acb_take_loop_counter(AcConverter &ctx, ProfileFunction *function) {
    if (!function->freeLoopCounters.empty()) {
        int counter = function->freeLoopCounters.back();
        function->freeLoopCounters.pop_back();
        return counter;
    }
    CdfgAccess &c = ctx.cdfg;
    int counter = c.create_node(CFG_DECLARE);
    if (!counter) return 0;
    char name[32];
    // The number is the counter's index in loopCounters: the first is __brivan_loop_ac_00, the
    // next __brivan_loop_ac_01.
    std::snprintf(name, sizeof name, "__brivan_loop_ac_%02d", static_cast<int>(function->loopCounters.size()));
    c.set_string(counter, CfgDecl_NAME, name);
    c.set_int(counter, CfgDecl_KIND, DECL_VAR);
    c.set_int(counter, CfgDecl_STATE, 0);
    c.set_int(counter, CfgDecl_SIGNED, 0);
    c.set_int(counter, CfgDecl_POINTERCNT, 0);
    c.set_int(counter, CfgDecl_QUALITI, 0);
    c.set_int(counter, CfgDecl_VALTYPE, DECL_VALTYPE_INT);
    c.set_int(counter, CfgDecl_DIMCNT, 0);
    function->loopCounters.push_back(counter);
    return counter;
}

// Resets the function's counters before each global, as the loops of one copy end before those of
// the next begin. Do not call it for statements that will stand inside a loop still running on one
// of these counters.
int acb_build_global_copy(AcConverter &ctx, ProfileFunction *function, int dstDecl, int srcDecl, std::vector<int> &out) {
    cda_reset_loop_counters(function->freeLoopCounters, function->loopCounters);
    int dtop = 0, stop = 0;
    return build_copy(ctx, function, dstDecl, 0, &dtop, srcDecl, 0, &stop, out);
}

// Makes only an empty void function at the end of the file's elements;
// acb_make_global_copy_functions fills in the body. For "src/top.c" the copy-in function is named
// __AC_GLOBAL_VAR_CPIN_4_src_top_c.
int acb_make_copy_function(AcConverter &ctx, int fileNode, bool copyIn) {
    CdfgAccess &c = ctx.cdfg;
    std::string name = (copyIn ? "__AC_GLOBAL_VAR_CPIN_4_" : "__AC_GLOBAL_VAR_CPOUT_4_") + file_identifier(ctx, fileNode);
    int f = c.create_node(CFG_FUNCTION);
    c.set_string(f, CfgFunc_NAME, name.c_str());
    c.set_int(f, CfgFunc_CLASS, 0);
    c.set_int(f, CfgFunc_QUALITI, 0);
    c.set_int(f, CfgFunc_SIGNED, 0);
    c.set_int(f, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    c.set_int(f, CfgFunc_POINTERCNT, 0);
    c.append_child(fileNode, CfgFileinfo_ELEMENT, f);
    return f;
}

namespace {

// The "_ac_" copy of a converted global, 0 for none.
int converted_copy(BackEndCore &core, int decl) {
    // The callback's signature has the base type, so the cast relies on the core being an
    // AcConverter, which is what the call below passes.
    auto &ctx = static_cast<AcConverter &>(core);
    auto it = ctx.convertedDecls.find(decl);
    return it == ctx.convertedDecls.end() ? 0 : it->second;
}

} // namespace

// Gives each recorded global defined in the file a declaration named with "_ac_" right behind the
// original, and collects the copies in both directions. Returns -1 when a copy cannot be built;
// the two functions then have no bodies yet.
int acb_make_global_copy_functions(AcConverter &ctx, ProfileFile *file) {
    CdfgAccess &c = ctx.cdfg;
    std::vector<int> in_list, out_list;
    for (int e = c.get_node(file->fileNode, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        if (c.kind(e) != CFG_DECLARE_DEF) continue;
        for (int d = c.get_node(e, CfgDeclDef_DECL); d; d = c.next(d)) {
            // Extern declarations are left to acb_link_extern_globals, because the copy belongs to
            // the file that defines the global.
            if (c.kind(d) != CFG_DECLARE || c.get_int(d, CfgDecl_CLASS) == CDFG_CLASS_EXTERN ||
                c.is_file_declaration(d))
                continue;
            const char *name = c.get_string(d, CfgDecl_NAME);
            auto it = name ? file->globals.find(name) : file->globals.end();
            if (it == file->globals.end()) continue;
            // The two functions are made at the first converted global, so a file without one gets
            // neither. Entering them in file->functions is what lets acb_declare_loop_counters
            // reach their counters.
            if (!file->copyInFunction) {
                for (bool in : {true, false}) {
                    int node = acb_make_copy_function(ctx, file->fileNode, in);
                    auto *f = new ProfileFunction();
                    f->file = file;
                    f->name = c.get_string(node, CfgFunc_NAME);
                    f->newFunctionNode = node;
                    file->functions[f->name] = f;
                    (in ? file->copyInFunction : file->copyOutFunction) = f;
                }
            }
            ProfileVariable *v = it->second;
            v->declNode = d;
            int made = acb_make_ac_declaration(ctx, d, v, (std::string(name) + "_ac_").c_str());
            v->useCount++;
            // Entered before the pointer step below, because converted_copy looks up the targets
            // of pointer initialisers in this map.
            ctx.convertedDecls[d] = made;
            if (c.get_int(d, CfgDecl_POINTERCNT) > 0)
                c.set_node(made, CfgDecl_INIT,
                           be_converted_pointer_initialiser(ctx, c.get_node(d, CfgDecl_INIT), converted_copy));
            // Pointers get no value copy: their initialiser was redirected above, and assigning
            // one would mix addresses of plain and AlgorithmicC data.
            if (c.get_int(d, CfgDecl_POINTERCNT) == 0) {
                if (acb_build_global_copy(ctx, file->copyInFunction, made, d, in_list) != 0 ||
                    acb_build_global_copy(ctx, file->copyOutFunction, d, made, out_list) != 0)
                    return -1;
            }
            c.insert_after(d, made);
            // Steps onto the new declaration so that the loop goes on behind it and does not visit
            // it as a global of its own.
            d = made;
        }
    }
    if (file->copyInFunction) {
        for (int s : in_list) c.append_child(file->copyInFunction->newFunctionNode, CfgFunc_STARTCFG, s);
        for (int s : out_list) c.append_child(file->copyOutFunction->newFunctionNode, CfgFunc_STARTCFG, s);
    }
    return 0;
}

// Declares the "_ac_" copy next to extern declarations of converted globals. It relies on declNode
// and convertedDecls, which acb_make_global_copy_functions sets, so that must have run for the
// defining files first.
int acb_link_extern_globals(AcConverter &ctx, ProfileFile *file) {
    CdfgAccess &c = ctx.cdfg;
    for (int e = c.get_node(file->fileNode, CfgFileinfo_ELEMENT); e; e = c.next(e)) {
        if (c.kind(e) != CFG_DECLARE_DEF) continue;
        for (int d = c.get_node(e, CfgDeclDef_DECL); d; d = c.next(d)) {
            if (c.kind(d) != CFG_DECLARE || c.get_int(d, CfgDecl_CLASS) != CDFG_CLASS_EXTERN ||
                c.is_file_declaration(d))
                continue;
            const char *name = c.get_string(d, CfgDecl_NAME);
            ProfileVariable *global = nullptr;
            // The match is by name, and the first file whose global has a converted definition
            // wins. A record of the same name without one is passed over.
            for (auto &[other_name, other] : ctx.files) {
                auto it = name ? other->globals.find(name) : other->globals.end();
                if (it != other->globals.end() && it->second->declNode &&
                    ctx.convertedDecls.count(it->second->declNode)) {
                    global = it->second;
                    break;
                }
            }
            if (!global) continue;
            // The copy belongs to the defining file; this one only declares it.
            int saved = global->newDeclNode;
            int made = acb_make_ac_declaration(ctx, d, global, (std::string(name) + "_ac_").c_str());
            // acb_make_ac_declaration overwrites newDeclNode, so the defining file's node is put
            // back.
            global->newDeclNode = saved;
            // An extern declaration with an initialiser would count as a definition and clash with
            // the one in the defining file.
            c.set_node(made, CfgDecl_INIT, 0);
            ctx.declVariables[d] = global;
            ctx.convertedDecls[d] = made;
            c.insert_after(d, made);
            d = made;
        }
    }
    return 0;
}

// Run this once, after the last copy is built: a counter taken later would stay undeclared, and a
// second run would append the same nodes again.
int acb_declare_loop_counters(AcConverter &ctx) {
    CdfgAccess &c = ctx.cdfg;
    for (auto &[fname, file] : ctx.files)
        for (auto &[name, function] : file->functions) {
            // The converted function is preferred over the original. The copy functions have only
            // the new node.
            int node = function->newFunctionNode ? function->newFunctionNode : function->functionNode;
            if (!node) continue;
            for (int counter : function->loopCounters) c.append_child(node, CfgFunc_DECLARE, counter);
        }
    return 0;
}
