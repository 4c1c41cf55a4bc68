// The declarative side of a graph as C text: declarations with their types
// and declarators, prototypes, declaration blocks, structs and unions,
// typedefs and enums, initialisers, and the AlgorithmicC fixed-point types.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gastor.h"

namespace {

// Every writer here goes through this shared state. The indent level and the parameter-list flag
// steer nested calls without being passed along, so code that changes them must put them back
// before it returns.
GasWriter &w() { return g_gas_writer; }

// Absent and empty text both give false, unlike text_present, which accepts an empty text. Tag
// checks use this one because an empty tag cannot name a struct.
bool has_text(CdfgGraph *graph, int32_t id, int32_t attr_id) {
    const char *s = cdfg_get_string(graph, id, attr_id);
    return s && *s;
}

// Whether a text attribute is there at all (an empty text counts).
bool text_present(CdfgGraph *graph, int32_t id, int32_t attr_id) {
    return cdfg_attr_kind(graph, id, attr_id) == ATTR_STRING;
}

bool is_union(CdfgGraph *graph, int32_t s) { return cdfg_get_int(graph, s, CfgStruct_UNION) == 1; }

// "struct" or "union" for a CFG_STRUCT.
const char *struct_word(CdfgGraph *graph, int32_t s) { return is_union(graph, s) ? "union" : "struct"; }

// The pointers a struct typedef already holds, taken off a declarator's count.
int pointers_beyond_typedef(CdfgGraph *graph, int n, int32_t valtype, int32_t typedef_link) {
    // Only a struct type reached through a typedef needs the correction; in other cases the
    // declarator's own count is already the number of stars to write.
    if (valtype != DECL_VALTYPE_STRUCT || !typedef_link) return n;
    int k = cdfg_get_int(graph, typedef_link, CfgTDef_POINTERCNT);
    // With a count of 2 and a typedef that holds 1 pointer, one star is left to write. With a
    // count of 1 and a typedef that holds 2, the difference is negative and becomes 0.
    if (k > 0) n = n - k < 0 ? 0 : n - k;
    return n;
}

// Writes everything before the declarator for a declaration whose value type is
// DECL_VALTYPE_STRUCT. The first match wins: an enum's name, a typedef's name, a struct body
// written in place, then a plain struct or union reference.
void write_struct_type_words(FILE *out, CdfgGraph *graph, int32_t decl) {
    gas_indent(out, w().indent);
    gas_word(out, gas_storage_name(cdfg_get_int(graph, decl, CfgDecl_CLASS)));
    gas_word(out, gas_qualifier_name(cdfg_get_int(graph, decl, CfgDecl_QUALITI)));
    int32_t org = cdfg_get_node(graph, decl, CfgDecl_STRUCTORGNODE);
    // Enum-typed declarations can arrive here as well, so this test comes before the node is
    // treated as a struct. Only the enum's name is written; the typedef link is not consulted.
    if (gas_is(graph, org, CFG_ENUM)) {
        gas_word(out, gas_text(graph, org, CfgEnum_NAME));
        return;
    }
    // STRUCTORGNODE takes precedence, and STRUCTNODE is read only when it is 0. The result may
    // still be 0, which gas_write_struct_type turns into an anonymous struct.
    int32_t s = org ? org : cdfg_get_node(graph, decl, CfgDecl_STRUCTNODE);
    int32_t tdef = cdfg_get_node(graph, decl, CfgDecl_TYPEDEFLINK);
    if (tdef)
        gas_write_typedef_name(out, graph, tdef);
    else if (gas_is(graph, s, CFG_STRUCT_DEF))
        gas_write_inline_struct(out, graph, s);
    else
        gas_write_struct_type(out, graph, s);
}

void write_scalar_type_words(FILE *out, CdfgGraph *graph, int32_t decl) {
    int32_t tdef = cdfg_get_node(graph, decl, CfgDecl_TYPEDEFLINK);
    // The typedef link matters here only for va_list, which no basic value type can express. For
    // other scalar typedefs the word comes from the value type, unless a type text replaces it
    // below.
    const char *type_word = gas_is(graph, tdef, CFG_TYPEDEF) && std::strcmp(gas_text(graph, tdef, CfgTDef_NAME), "va_list") == 0
                                ? "va_list"
                                : gas_valtype_name(cdfg_get_int(graph, decl, CfgDecl_VALTYPE));
    gas_indent(out, w().indent);
    // gas_write_fixed_type returns 0 before it has written anything, so the ordinary words can
    // still follow on the same indented line. A 1 means the type is complete.
    if (g_gas_options.algoc && gas_write_fixed_type(out, graph, decl)) return;
    gas_word(out, gas_storage_name(cdfg_get_int(graph, decl, CfgDecl_CLASS)));
    gas_word(out, gas_qualifier_name(cdfg_get_int(graph, decl, CfgDecl_QUALITI)));
    // A stored type text stands for both the sign and the type word, so neither is added to it.
    // The storage and qualifier words are written in either case.
    if (text_present(graph, decl, CfgDecl_TYPESTR)) {
        std::fprintf(out, "%s ", gas_text(graph, decl, CfgDecl_TYPESTR));
    } else {
        gas_word(out, gas_sign_name(cdfg_get_int(graph, decl, CfgDecl_SIGNED)));
        gas_word(out, type_word);
    }
}

// The parameters of a function-pointer declarator, all on one line.
void write_pointer_params(FILE *out, CdfgGraph *graph, int32_t first) {
    // The old values are restored rather than reset, because a function pointer can itself be a
    // parameter of a prototype. Clearing the flag here would make the prototype's remaining
    // parameters end in extra newlines.
    int saved_indent = w().indent;
    bool saved_in_list = w().in_param_list;
    w().indent = 0;
    w().in_param_list = true;
    for (int32_t p = first; p; p = cdfg_next(graph, p))
        gas_write_declaration(out, graph, p, cdfg_next(graph, p) ? "," : "");
    w().indent = saved_indent;
    w().in_param_list = saved_in_list;
}

// Writes stars, name and dimensions in C declarator order. For a function pointer the stars of the
// spec node belong to the return type and stay outside the parentheses, while the declaration's
// own stars go inside: one of each with the name cb gives *(*cb)( and then the parameters.
void write_declarator(FILE *out, CdfgGraph *graph, int32_t decl) {
    int32_t spec = cdfg_get_node(graph, decl, CfgDecl_SPEC);
    const char *name = gas_text(graph, decl, CfgDecl_NAME);
    int32_t dims = cdfg_get_node(graph, decl, CfgDecl_DIMNODE);
    if (cdfg_get_int(graph, decl, CfgDecl_KIND) == DECL_FUNCTION) {
        if (spec) gas_stars(out, cdfg_get_int(graph, spec, DfgSpec_POINTERCNT));
        std::fputc('(', out);
        gas_stars(out, cdfg_get_int(graph, decl, CfgDecl_POINTERCNT));
        std::fputs(name, out);
        gas_write_dims(out, graph, dims, false);
        std::fputs(")(", out);
        write_pointer_params(out, graph, cdfg_get_node(graph, decl, CfgDecl_ARGLIST));
        std::fputc(')', out);
        return;
    }
    // A spec node on a non-function puts the name and its stars in parentheses. Brackets bind
    // tighter than a star in C, so (*p) followed by dimensions is a pointer to an array, whereas
    // *p with the same dimensions would be an array of pointers.
    if (spec) {
        gas_stars(out, cdfg_get_int(graph, spec, DfgSpec_POINTERCNT));
        std::fputc('(', out);
    }
    gas_stars(out, pointers_beyond_typedef(graph, cdfg_get_int(graph, decl, CfgDecl_POINTERCNT),
                                           cdfg_get_int(graph, decl, CfgDecl_VALTYPE),
                                           cdfg_get_node(graph, decl, CfgDecl_TYPEDEFLINK)));
    std::fputs(name, out);
    if (spec) std::fputc(')', out);
    gas_write_dims(out, graph, dims, false);
}

// An initial value. One that is an assignment (int a = b = 0;) is written
// from its target: from the assignment edge on it would begin with " = ".
void write_value(FILE *out, CdfgGraph *graph, int32_t value) {
    int32_t kind = cdfg_kind(graph, value);
    bool assignment = value && (kind == DFG_EDGE_BLOCKING || kind == DFG_EDGE_NONBLOCKING);
    gas_write_expr(out, graph, assignment ? gas_chain_start(graph, value) : value);
}

// Splits a format directive text into its words.
std::vector<std::string> format_tokens(const char *text) {
    // Spaces, tabs, colons and dots all separate, and a run of them yields no empty words. The
    // closing NUL counts as a separator too, so the last word is stored before the loop ends: "a
    // S:16.8" gives a, S, 16 and 8. The text must not be null.
    std::vector<std::string> tokens;
    std::string cur;
    for (const char *p = text;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == '\t' || *p == ':' || *p == '.') {
            if (!cur.empty()) tokens.push_back(cur);
            cur.clear();
            if (*p == '\0') break;
        } else {
            cur += *p;
        }
    }
    return tokens;
}

// Token n (counted from 1) of a format text; "" when the text is shorter.
std::string token(const std::vector<std::string> &tokens, size_t n) {
    return n >= 1 && n <= tokens.size() ? tokens[n - 1] : std::string();
}

// A missing or non-numeric word gives 0, since strtol finds no digits to convert.
int token_number(const std::vector<std::string> &tokens, size_t n) {
    return static_cast<int>(std::strtol(token(tokens, n).c_str(), nullptr, 10));
}

} // namespace

// Writes one declaration in the order C needs: type words, declarator, bit-field width,
// initialiser, terminator. The terminator may be null, and callers choose it to suit the place: a
// semicolon for variables and members, a comma or nothing for enumerators and parameters.
int gas_write_declaration(FILE *out, CdfgGraph *graph, int32_t decl, const char *terminator) {
    if (cdfg_get_int(graph, decl, CfgDecl_VALTYPE) == DECL_VALTYPE_STRUCT)
        write_struct_type_words(out, graph, decl);
    else
        write_scalar_type_words(out, graph, decl);
    write_declarator(out, graph, decl);
    if (int32_t bits = cdfg_get_node(graph, decl, CfgDecl_BITEXP)) {
        std::fputs(" : ", out);
        gas_write_expr(out, graph, bits);
    }
    if (int32_t init = cdfg_get_node(graph, decl, CfgDecl_INIT)) gas_write_initializer(out, graph, init);
    if (terminator) std::fputs(terminator, out);
    // The directive follows the terminator on the same line, so it stays outside the C declaration
    // itself.
    if (int32_t dir = cdfg_get_node(graph, decl, CfgDecl_DIRECTIVE)) {
        std::fputc(' ', out);
        gas_write_directives(out, graph, dir, false);
    }
    // Inside a parameter list the caller decides on line breaks: gas_write_prototype adds one
    // after each parameter, write_pointer_params adds none.
    if (!w().in_param_list) std::fputc('\n', out);
    return 0;
}

// Writes what stands before a function's name, from the storage word to the return type's stars.
// It ends without a newline so that the name can follow directly.
int gas_write_return_prefix(FILE *out, CdfgGraph *graph, int32_t func) {
    gas_word(out, gas_storage_name(cdfg_get_int(graph, func, CfgFunc_CLASS)));
    gas_word(out, gas_qualifier_name(cdfg_get_int(graph, func, CfgFunc_QUALITI)));
    int32_t rettype = cdfg_get_int(graph, func, CfgFunc_RETTYPE);
    int32_t tdef = cdfg_get_node(graph, func, CfgFunc_TYPEDEFLINK);
    int32_t retdecl = cdfg_get_node(graph, func, CfgFunc_RETDECL);
    if (text_present(graph, func, CfgFunc_TYPESTR)) {
        std::fprintf(out, "%s ", gas_text(graph, func, CfgFunc_TYPESTR));
    } else {
        if (cdfg_get_int(graph, func, CfgFunc_SIGNED) == DECL_UNSIGNED) std::fputs("unsigned ", out);
        const char *type_word = gas_valtype_name(rettype);
        // A typedef name replaces both the keyword and the tag. Without a typedef, the keyword is
        // followed by the tag of the RETDECL node, and a union needs its own word because the
        // value type is the same for both.
        if (rettype == DECL_VALTYPE_STRUCT) {
            if (tdef)
                type_word = gas_text(graph, tdef, CfgTDef_NAME);
            else if (gas_is(graph, retdecl, CFG_STRUCT) && is_union(graph, retdecl))
                type_word = "union";
        }
        gas_word(out, type_word);
        if (rettype == DECL_VALTYPE_STRUCT && !tdef) gas_word(out, gas_text(graph, retdecl, CfgStruct_TAGNAME));
    }
    gas_stars(out, pointers_beyond_typedef(graph, cdfg_get_int(graph, func, CfgFunc_POINTERCNT), rettype, tdef));
    return 0;
}

int gas_write_prototype(FILE *out, CdfgGraph *graph, int32_t proto) {
    gas_write_return_prefix(out, graph, proto);
    std::fprintf(out, "%s( ", gas_text(graph, proto, CfgFunc_NAME));
    std::fputc('\n', out);
    // The flag stops gas_write_declaration from ending the line, so the break after each parameter
    // is written only once, below. It is cleared afterwards rather than restored, so a prototype
    // has to start outside any parameter list.
    w().in_param_list = true;
    for (int32_t p = cdfg_get_node(graph, proto, CfgFunc_ARGLIST); p; p = cdfg_next(graph, p)) {
        gas_write_declaration(out, graph, p, cdfg_next(graph, p) ? ", " : " ");
        std::fputc('\n', out);
    }
    w().in_param_list = false;
    std::fputs(");\n", out);
    return 0;
}

int gas_write_declare_def(FILE *out, CdfgGraph *graph, int32_t block) {
    if (!gas_keep_definition(graph, block)) return 0;
    for (int32_t d = cdfg_get_node(graph, block, CfgDeclDef_DECL); d; d = cdfg_next(graph, d)) {
        int32_t kind = cdfg_kind(graph, d);
        if (kind == CFG_PROTO_FUNC)
            gas_write_prototype(out, graph, d);
        else if (kind == CFG_COMMENT)
            gas_write_comment(out, graph, d, false);
        else
            gas_write_declaration(out, graph, d, ";");
    }
    int32_t after = cdfg_next(graph, block);
    // The blank line closes a run of declaration blocks; between neighbouring blocks, or before a
    // comment, it is left out to keep them together.
    if (!(gas_is(graph, after, CFG_DECLARE_DEF) || gas_is(graph, after, CFG_COMMENT))) std::fputc('\n', out);
    return 0;
}

int gas_write_struct_def(FILE *out, CdfgGraph *graph, int32_t def) {
    if (!gas_keep_definition(graph, def)) return 0;
    for (int32_t s = cdfg_get_node(graph, def, CfgStructDef_STRUCT); s; s = cdfg_next(graph, s)) {
        // A struct without a tag cannot be referred to later, so no separate definition is written
        // for it. gas_write_struct_type writes such a body in place, at the declaration that uses
        // it.
        if (!gas_is(graph, s, CFG_STRUCT) || !has_text(graph, s, CfgStruct_TAGNAME)) continue;
        gas_indent(out, w().indent);
        std::fprintf(out, "%s %s {\n", struct_word(graph, s), gas_text(graph, s, CfgStruct_TAGNAME));
        ++w().indent;
        gas_write_members(out, graph, cdfg_get_node(graph, s, CfgStruct_MEMBER));
        --w().indent;
        gas_indent(out, w().indent);
        std::fputs("};\n\n", out);
    }
    return 0;
}

// Nested definitions go back through gas_write_struct_def, so structs can nest to any depth at the
// current indent. Nodes of other kinds, comments included, are passed over.
int gas_write_members(FILE *out, CdfgGraph *graph, int32_t first) {
    for (int32_t m = first; m; m = cdfg_next(graph, m)) {
        int32_t kind = cdfg_kind(graph, m);
        if (kind == CFG_STRUCT_DEF)
            gas_write_struct_def(out, graph, m);
        else if (kind == CFG_DECLARE)
            gas_write_declaration(out, graph, m, ";");
    }
    return 0;
}

// Continues a line the caller has already indented, and ends after the closing brace and a space
// so that the declarator can follow. Only the first struct of the definition is written.
int gas_write_inline_struct(FILE *out, CdfgGraph *graph, int32_t def) {
    int32_t s = cdfg_get_node(graph, def, CfgStructDef_STRUCT);
    std::fprintf(out, "%s %s {\n", struct_word(graph, s), gas_text(graph, s, CfgStruct_TAGNAME));
    ++w().indent;
    gas_write_members(out, graph, cdfg_get_node(graph, s, CfgStruct_MEMBER));
    --w().indent;
    gas_indent(out, w().indent);
    std::fputs("} ", out);
    return 0;
}

int gas_write_anon_struct(FILE *out, CdfgGraph *graph, int32_t s) {
    gas_indent(out, w().indent);
    std::fprintf(out, "%s {\n", struct_word(graph, s));
    ++w().indent;
    // A struct node of 0 is accepted and leaves the braces empty.
    if (s) gas_write_members(out, graph, cdfg_get_node(graph, s, CfgStruct_MEMBER));
    --w().indent;
    gas_indent(out, w().indent);
    std::fputs("} ", out);
    return 0;
}

int gas_write_struct_type(FILE *out, CdfgGraph *graph, int32_t s) {
    if (!s || !has_text(graph, s, CfgStruct_TAGNAME)) return gas_write_anon_struct(out, graph, s);
    const char *tag = gas_text(graph, s, CfgStruct_TAGNAME);
    // The C library's stream type is known to the reader under its typedef.
    for (const char *file_tag : {"FILE", "__FILE", "__sFILE64", "_iobuf", "_IO_FILE"}) {
        // The struct keyword is dropped with the tag, since FILE is a typedef name and "struct
        // FILE" would mean another type.
        if (std::strcmp(tag, file_tag) == 0) {
            std::fputs("FILE ", out);
            return 0;
        }
    }
    std::fprintf(out, "%s %s ", struct_word(graph, s), tag);
    return 0;
}

int gas_write_typedef_name(FILE *out, CdfgGraph *graph, int32_t t) {
    std::fprintf(out, "%s ", gas_text(graph, t, CfgTDef_NAME));
    return 0;
}

int gas_write_typedef_def(FILE *out, CdfgGraph *graph, int32_t def) {
    if (!gas_keep_definition(graph, def)) return 0;
    for (int32_t p = cdfg_get_node(graph, def, CfgTypedefDef_TDEF); p; p = cdfg_next(graph, p)) {
        if (!gas_is(graph, p, CFG_TYPEDEF)) continue;
        gas_indent(out, w().indent);
        std::fputs("typedef ", out);
        gas_word(out, gas_sign_name(cdfg_get_int(graph, p, CfgTDef_SIGNED)));
        gas_word(out, gas_storage_name(cdfg_get_int(graph, p, CfgTDef_CLASS)));
        int32_t valtype = cdfg_get_int(graph, p, CfgTDef_VALTYPE);
        int32_t s = cdfg_get_node(graph, p, CfgTDef_STRUCTNODE);
        const char *type_word = gas_valtype_name(valtype);
        if (valtype == DECL_VALTYPE_STRUCT && gas_is(graph, s, CFG_STRUCT) && is_union(graph, s)) type_word = "union";
        gas_word(out, type_word);
        if (valtype == DECL_VALTYPE_STRUCT && s) gas_word(out, gas_text(graph, s, CfgStruct_TAGNAME));
        // The full pointer count belongs here, in the typedef itself. Uses of the name subtract it
        // again through pointers_beyond_typedef.
        gas_stars(out, cdfg_get_int(graph, p, CfgTDef_POINTERCNT));
        std::fprintf(out, "%s ;\n", gas_text(graph, p, CfgTDef_NAME));
    }
    int32_t after = cdfg_next(graph, def);
    // Consecutive typedef definitions stay together; the blank line comes only before a following
    // node of another kind, and not at the end of the chain.
    if (after && !gas_is(graph, after, CFG_TYPEDEF_DEF)) std::fputc('\n', out);
    return 0;
}

int gas_write_enum(FILE *out, CdfgGraph *graph, int32_t e) {
    if (!gas_keep_definition(graph, e)) return 0;
    bool is_typedef = cdfg_get_int(graph, e, CfgEnum_TYPEDEF) == 1;
    int32_t first = cdfg_get_node(graph, e, CfgEnum_PARAMETER);
    const char *tag = gas_text(graph, e, CfgEnum_TAG);
    gas_indent(out, w().indent);
    // Three shapes come out of this. A typedef always gets braces, even with no enumerators; a
    // plain enum gets them only when it has enumerators; otherwise just the tag and the name are
    // written, as a variable of an enum defined elsewhere.
    bool body = is_typedef || first;
    if (is_typedef)
        std::fprintf(out, "typedef enum %s {\n", tag);
    else
        std::fprintf(out, "enum %s ", tag);
    if (!is_typedef && first) std::fputs("{\n", out);
    if (body) {
        ++w().indent;
        // Enumerators are stored as declarations, so an explicit value comes out through the
        // initialiser. The last one gets an empty terminator and so no comma.
        for (int32_t p = first; p; p = cdfg_next(graph, p))
            gas_write_declaration(out, graph, p, cdfg_next(graph, p) ? "," : "");
        --w().indent;
        gas_indent(out, w().indent);
    }
    const char *name = gas_text(graph, e, CfgEnum_NAME);
    if (is_typedef)
        std::fprintf(out, "} %s;\n\n", name);
    else if (first)
        std::fprintf(out, "} %s ;\n\n", name);
    else
        std::fprintf(out, " %s ;\n\n", name);
    return 0;
}

int gas_write_initializer(FILE *out, CdfgGraph *graph, int32_t init) {
    std::fputs(" = ", out);
    // The braces of an aggregate come from gas_write_init_list when it meets the member list node,
    // so none are written here.
    if (gas_is(graph, init, CFG_MEMBER_LIST))
        gas_write_init_list(out, graph, init);
    else
        write_value(out, graph, init);
    return 0;
}

// Recurses once per brace level: a list holding the lists 1, 2 and 3 gives {{1, 2}, {3}}. The walk
// covers the siblings of the node passed in, not just that node.
int gas_write_init_list(FILE *out, CdfgGraph *graph, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(graph, n)) {
        int32_t kind = cdfg_kind(graph, n);
        if (kind == CFG_MEMBER_LIST) {
            std::fputc('{', out);
            gas_write_init_list(out, graph, cdfg_get_node(graph, n, CfgMemberList_MEMBER));
            std::fputc('}', out);
        } else if (kind == CFG_MEMBER) {
            write_value(out, graph, cdfg_get_node(graph, n, CfgMember_SIGNAL));
        } else {
            // Skipping also jumps over the comma below, so an ignored node adds no separator of
            // its own.
            continue;
        }
        if (cdfg_next(graph, n)) std::fputs(", ", out);
    }
    return 0;
}

// Builds the type from the words of the declaration's directive: the second is the sign, the third
// the width, the fourth the fraction bits, the fifth and sixth the overflow and quantisation
// letters. Returns 1 once a type is written, or 0 with nothing written when there is no text or
// the value is float or double.
int gas_write_fixed_type(FILE *out, CdfgGraph *graph, int32_t decl) {
    int32_t d = cdfg_get_node(graph, decl, CfgDecl_DIRECTIVE);
    const char *text = d ? cdfg_get_string(graph, d, DfgDirective_STR) : nullptr;
    int32_t valtype = cdfg_get_int(graph, decl, CfgDecl_VALTYPE);
    if (!text || !*text || valtype == DECL_VALTYPE_FLOAT || valtype == DECL_VALTYPE_DOUBLE) return 0;
    std::vector<std::string> tokens = format_tokens(text);
    const char *sign = token(tokens, 2) == "S" ? "true" : "false";
    int width = token_number(tokens, 3);
    // The test is on the raw text, so "int" must be followed by a space. "int S 16" becomes
    // ac_int<16, true>, and later words are not used.
    if (std::strncmp(text, "int ", 4) == 0) {
        std::fprintf(out, "ac_int<%d, %s> ", width, sign);
        return 1;
    }
    // ac_fixed takes the total width and the integer bits, whereas the text gives the fraction
    // bits: a width of 16 with 6 fraction bits leaves 10. Without a fourth word the subtraction
    // takes off 0 and all bits are integer bits.
    int integer_bits = width - token_number(tokens, 4);
    std::string overflow = token(tokens, 5), quant = token(tokens, 6);
    const char *overflow_mode = overflow == "i" ? "AC_WRAP" : overflow == "s" ? "AC_SAT" : nullptr;
    const char *quant_mode = quant == "t" ? "AC_TRN" : quant == "r" ? "AC_RND" : nullptr;
    std::fprintf(out, "ac_fixed<%d, %d, %s", width, integer_bits, sign);
    // The text names overflow before quantisation, but ac_fixed expects the quantisation mode
    // first, so the two are written in the opposite order.
    if (quant_mode) std::fprintf(out, ", %s", quant_mode);
    if (overflow_mode) std::fprintf(out, ", %s", overflow_mode);
    std::fputs("> ", out);
    return 1;
}
