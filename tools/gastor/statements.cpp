// The control side of a graph as C text: top-level elements, function
// definitions, statement chains with blocks, if, switch, the three loop
// forms, jumps, returns and the statements held in operation holders.
#include "gastor.h"
#include "messages.h"

namespace {

// Walks chains of graph nodes and prints them as C text, going down into the chains that hang from
// functions, ifs, switches and loops. Control runs from gas_write_toplevel through
// gas_write_function to gas_write_statements, which picks a writer by node kind and is called
// again for nested bodies. The writers share one global GasWriter, whose indent must be raised and
// lowered in pairs and whose flags tell later calls where they are. Node id 0 means absent and
// ends a chain. The top-level and statement walks report unknown kinds on standard output and go
// on.
GasWriter &w() { return g_gas_writer; }

// Holder attribute that suppresses the statement terminator (it has no
// name in the vocabulary).
constexpr int32_t kHolderNoTerminator = 3;
// Where a block end keeps its directive chain: the position the directive
// attribute has on the block's begin node.
constexpr int32_t kBlockEndDirective = CfgStateBegin_DIRECTIVE;

// The directive text must match exactly, and the node must have a jump partner. A begin asks for
// "translate_off" and an end for "translate_on", each in its own directive chain.
bool toff_applies(CdfgGraph *graph, int32_t node, int32_t directives, const char *text) {
    return g_gas_options.toff && gas_find_directive(graph, directives, text) && cdfg_jump(graph, node);
}

void write_block_begin(FILE *out, CdfgGraph *graph, int32_t b) {
    int32_t dirs = cdfg_get_node(graph, b, CfgStateBegin_DIRECTIVE);
    // A marked block is only a carrier of directives: it gets no brace and leaves the indent
    // alone. write_block_end must make the same choice, or braces and indent go out of step.
    if (gas_block_marker(graph, b)) {
        gas_write_directives(out, graph, dirs, true);
        return;
    }
    gas_indent(out, w().indent);
    std::fputs("{ ", out);
    gas_write_directives(out, graph, dirs, false);
    // Directives are line comments, and in this mode the last one is left without a line break.
    // This newline ends it before any code follows.
    std::fputc('\n', out);
    ++w().indent;
    if (toff_applies(graph, b, dirs, "translate_off")) std::fputs("#if 0\n", out);
}

void write_block_end(FILE *out, CdfgGraph *graph, int32_t e) {
    int32_t dirs = cdfg_get_node(graph, e, kBlockEndDirective);
    // Whether the block is marked is recorded at its begin, so the end looks there through its
    // jump link. Without a link it counts as a plain block.
    int32_t j = cdfg_jump(graph, e);
    if (j && gas_block_marker(graph, j)) {
        gas_write_directives(out, graph, dirs, true);
        return;
    }
    // The "#if 0" comes after the opening brace, so the "#endif" must come before the closing one.
    // Both braces then stay outside the disabled text and remain balanced for the compiler.
    if (toff_applies(graph, e, dirs, "translate_on")) std::fputs("#endif\n", out);
    // Lowered before the brace is written, so that it lines up with the opening line. This also
    // undoes the level that write_body raised for a plain block.
    --w().indent;
    gas_indent(out, w().indent);
    std::fputs("} ", out);
    gas_write_directives(out, graph, dirs, false);
    std::fputc('\n', out);
}

// How many statements a body chain writes, for the choice of braces: the
// end markers write nothing, a datapath writes one statement per holder,
// and comments other than raw text are no statements.
int body_statements(CdfgGraph *graph, int32_t first) {
    int count = 0;
    for (int32_t n = first; n; n = cdfg_next(graph, n)) {
        switch (cdfg_kind(graph, n)) {
        case CFG_STATE_ENDIF:
        case CFG_STATE_ENDCASE:
        case CFG_LOOP_END: break;
        case CFG_COMMENT:
            // Type 2 is the raw text that gas_write_comment copies out unchanged, so it may be
            // code and has to count.
            if (cdfg_get_int(graph, n, CfgComment_TYPE) == 2) ++count;
            break;
        case CFG_STATE_DATAPATH: {
            int32_t h = cdfg_get_node(graph, n, CfgDatapath_OPELIST);
            if (!gas_is(graph, h, DFG_MANAGE_OPERATION)) {
                ++count;
                break;
            }
            // A single datapath with three holders counts as 3, which gives a loop around it
            // braces.
            for (; h; h = cdfg_next(graph, h)) ++count;
            break;
        }
        // A nested if or loop counts once, because its inner nodes hang from its own attributes
        // and not from this chain. Begin and end nodes count too: a marked block around one return
        // gives 3.
        default: ++count;
        }
    }
    return count;
}

// The body of a branch or loop that starts at body, one level deeper.
// A plain block there shares its braces with the statement: its begin is
// not written as a statement of its own, and its end closes the brace. The
// begin's directives and, under -toff, its "#if 0" still go on the opening
// line, so that its end's "#endif" has its partner. Marked blocks have no
// braces of their own and stay statements of the body. Other bodies get
// braces when always_brace is set or when they are not exactly one
// statement (a loop's body would otherwise end after its first statement).
void write_body(FILE *out, CdfgGraph *graph, int32_t body, int32_t header_directives, bool always_brace) {
    if (gas_is(graph, body, CFG_STATE_BEGIN) && !gas_block_marker(graph, body)) {
        int32_t begin_dirs = cdfg_get_node(graph, body, CfgStateBegin_DIRECTIVE);
        std::fputc('{', out);
        if (begin_dirs) {
            std::fputc(' ', out);
            gas_write_directives(out, graph, begin_dirs, false);
        }
        std::fputc('\n', out);
        // The header's directives go inside the brace on lines of their own; on the header line
        // they would turn the rest of it into a comment.
        if (header_directives) gas_write_directives(out, graph, header_directives, true);
        if (toff_applies(graph, body, begin_dirs, "translate_off")) std::fputs("#if 0\n", out);
        ++w().indent;
        // The walk starts behind the begin node and meets the block's end in the same chain.
        // write_block_end then writes the brace and lowers the indent, which is why neither is
        // done here.
        gas_write_statements(out, graph, cdfg_next(graph, body));
        return;
    }
    // A count of 0 also asks for braces: a loop body holding only a line comment would otherwise
    // take the statement after the loop as its body.
    bool brace = always_brace || body_statements(graph, body) != 1;
    std::fputs(brace ? "{\n" : "\n", out);
    if (header_directives) gas_write_directives(out, graph, header_directives, true);
    ++w().indent;
    gas_write_statements(out, graph, body);
    --w().indent;
    if (brace) {
        gas_indent(out, w().indent);
        std::fputs("}\n", out);
    }
}

// Writes an empty statement in braces and leaves the line open after the closing brace. The caller
// adds the line break; after an empty then-branch an else may follow on the same line.
void write_empty_body(FILE *out) {
    std::fputs("{\n", out);
    ++w().indent;
    gas_indent(out, w().indent);
    std::fputc(';', out);
    --w().indent;
    gas_indent(out, w().indent);
    std::fputc('}', out);
}

void write_condition(FILE *out, CdfgGraph *graph, int32_t condope, int32_t exp) {
    if (condope) {
        // The flag makes gas_write_opelist send holder operands to gas_write_cond_operand. It is
        // cleared straight after, so that later statements go through gas_write_expr again.
        w().in_condition = true;
        gas_write_opelist(out, graph, condope, false);
        w().in_condition = false;
    } else {
        gas_write_opelist(out, graph, exp, false);
    }
}

// The node ids of a loop's four parts; 0 stands for a part the loop does not have.
struct LoopParts {
    int32_t init = 0, cond = 0, stat = 0, step = 0;
};

// Sorts the parts by kind, so their order in the chain does not matter. If a kind occurs twice,
// the later node wins.
LoopParts loop_parts(CdfgGraph *graph, int32_t l) {
    LoopParts parts;
    for (int32_t p = cdfg_get_node(graph, l, CfgLoopBegin_CFG); p; p = cdfg_next(graph, p)) {
        switch (cdfg_kind(graph, p)) {
        case CFG_LOOP_INIT: parts.init = p; break;
        case CFG_LOOP_COND: parts.cond = p; break;
        case CFG_LOOP_STAT: parts.stat = p; break;
        case CFG_LOOP_STEP: parts.step = p; break;
        default: break;
        }
    }
    return parts;
}

void write_loop_condition(FILE *out, CdfgGraph *graph, int32_t cond) {
    // Without a condition node nothing is written. In a for header that leaves the middle field
    // empty, which C takes as an endless loop.
    if (cond)
        write_condition(out, graph, cdfg_get_node(graph, cond, CfgLoopCond_CONDOPE),
                        cdfg_get_node(graph, cond, CfgLoopCond_EXP));
}

void write_loop_body(FILE *out, CdfgGraph *graph, int32_t l, int32_t stat) {
    int32_t dirs = cdfg_get_node(graph, l, CfgLoopBegin_DIRECTIVE);
    // A missing body part and a body part with an empty chain are treated alike: both give 0 and
    // lead to the empty statement below.
    int32_t body = stat ? cdfg_get_node(graph, stat, CfgLoopStat_CFG) : 0;
    if (body) {
        write_body(out, graph, body, dirs, false);
        return;
    }
    // The header line is still open here. The lone ";" is needed as the loop's body, since C would
    // otherwise take the next statement for it.
    std::fputc('\n', out);
    if (dirs) gas_write_directives(out, graph, dirs, true);
    ++w().indent;
    gas_indent(out, w().indent);
    std::fputs(";\n", out);
    --w().indent;
}

// The flag stays set for the whole call, so for a function it covers the statements of the body as
// well.
void write_toplevel_definition(FILE *out, CdfgGraph *graph, int32_t n, int (*writer)(FILE *, CdfgGraph *, int32_t)) {
    w().in_toplevel = true;
    writer(out, graph, n);
    w().in_toplevel = false;
}

} // namespace

int gas_write_toplevel(FILE *out, CdfgGraph *graph, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(graph, n)) {
        int32_t kind = cdfg_kind(graph, n);
        switch (kind) {
        case CFG_ENUM: write_toplevel_definition(out, graph, n, gas_write_enum); break;
        case CFG_FUNCTION: write_toplevel_definition(out, graph, n, gas_write_function); break;
        case CFG_DECLARE_DEF: write_toplevel_definition(out, graph, n, gas_write_declare_def); break;
        case CFG_STRUCT_DEF: write_toplevel_definition(out, graph, n, gas_write_struct_def); break;
        case CFG_TYPEDEF_DEF: write_toplevel_definition(out, graph, n, gas_write_typedef_def); break;
        case CFG_COMMENT: gas_write_comment(out, graph, n, true); break;
        // The message goes to standard output and not into the generated text, and the walk
        // continues with the next node.
        case CFG_DEFINE: std::printf(gas_msg::kNotSupported, kind); break;
        default: std::printf(gas_msg::kIllegalTopNode, n, kind); break;
        }
    }
    return 0;
}

int gas_write_function(FILE *out, CdfgGraph *graph, int32_t f) {
    // A definition that is filtered out writes nothing and still returns 0, so the caller cannot
    // tell it from a written one.
    if (!gas_keep_definition(graph, f)) return 0;
    gas_write_return_prefix(out, graph, f);
    std::fprintf(out, "%s(\n", gas_text(graph, f, CfgFunc_NAME));
    ++w().indent;
    // The comma depends on whether a next parameter exists: three parameters get ",", "," and no
    // ending.
    for (int32_t p = cdfg_get_node(graph, f, CfgFunc_ARGLIST); p; p = cdfg_next(graph, p))
        gas_write_declaration(out, graph, p, cdfg_next(graph, p) ? "," : "");
    --w().indent;
    std::fputs("){\n", out);
    gas_write_directives(out, graph, cdfg_get_node(graph, f, CfgFunc_DIRECTIVE), true);
    ++w().indent;
    // Prototypes and comments have writers of their own; whatever else stands in this chain is
    // written as a declaration ended by ";".
    for (int32_t d = cdfg_get_node(graph, f, CfgFunc_DECLARE); d; d = cdfg_next(graph, d)) {
        int32_t kind = cdfg_kind(graph, d);
        if (kind == CFG_PROTO_FUNC)
            gas_write_prototype(out, graph, d);
        else if (kind == CFG_COMMENT)
            gas_write_comment(out, graph, d, false);
        else
            gas_write_declaration(out, graph, d, ";");
    }
    std::fputc('\n', out);
    gas_write_statements(out, graph, cdfg_get_node(graph, f, CfgFunc_STARTCFG));
    // The brace is written without gas_indent and so stands in the first column. The indent is
    // lowered afterwards to restore the caller's level.
    std::fputs("}\n\n", out);
    --w().indent;
    return 0;
}

// Block begins and ends are neighbours in one chain, not parent and child. The indent therefore
// changes during this walk and returns to its starting value only if the chain holds both ends of
// a block.
int gas_write_statements(FILE *out, CdfgGraph *graph, int32_t first) {
    for (int32_t n = first; n; n = cdfg_next(graph, n)) {
        int32_t kind = cdfg_kind(graph, n);
        switch (kind) {
        case CFG_ENUM: gas_write_enum(out, graph, n); break;
        case CFG_DECLARE_DEF: gas_write_declare_def(out, graph, n); break;
        case CFG_STRUCT_DEF: gas_write_struct_def(out, graph, n); break;
        case CFG_TYPEDEF_DEF: gas_write_typedef_def(out, graph, n); break;
        case CFG_STATE_BEGIN: write_block_begin(out, graph, n); break;
        case CFG_STATE_END: write_block_end(out, graph, n); break;
        case CFG_STATE_DATAPATH: gas_write_opelist(out, graph, cdfg_get_node(graph, n, CfgDatapath_OPELIST), true); break;
        case CFG_STATE_IF: gas_write_if(out, graph, n); break;
        case CFG_STATE_CASE: gas_write_switch(out, graph, n); break;
        case CFG_LOOP_BEGIN: gas_write_loop(out, graph, n); break;
        // The writers of the if, the switch and the loop have already closed their text, so these
        // markers add nothing.
        case CFG_STATE_ENDIF:
        case CFG_STATE_ENDCASE:
        case CFG_LOOP_END: break;
        case CFG_STATE_LABEL:
            gas_indent(out, w().indent);
            std::fprintf(out, "%s :\n", gas_text(graph, n, CfgStateLabel_NAME));
            break;
        case CFG_GOTO:
            gas_indent(out, w().indent);
            std::fprintf(out, "goto %s ;\n", gas_text(graph, n, CfgGoto_LABEL));
            break;
        case CFG_RETURN:
            gas_indent(out, w().indent);
            std::fputs("return ", out);
            // Statement mode is off because the indentation and the " ;" are written here. A
            // return without a value has id 0, for which gas_write_opelist writes nothing.
            gas_write_opelist(out, graph, cdfg_get_node(graph, n, CfgReturn_EXP), false);
            std::fputs(" ;\n", out);
            break;
        case CFG_BREAK:
            gas_indent(out, w().indent);
            std::fputs("break ;\n", out);
            break;
        case CFG_CONTINUE:
            gas_indent(out, w().indent);
            std::fputs("continue ;\n", out);
            break;
        case CFG_COMMENT: gas_write_comment(out, graph, n, true); break;
        default: std::printf(gas_msg::kIllegalStatement, kind); break;
        }
    }
    return 0;
}

int gas_write_if(FILE *out, CdfgGraph *graph, int32_t s) {
    gas_indent(out, w().indent);
    std::fputs("if( ", out);
    write_condition(out, graph, cdfg_get_node(graph, s, CfgStateIf_CONDOPE), cdfg_get_node(graph, s, CfgStateIf_EXP));
    std::fputs(" )", out);
    // The branches are written in chain order, so the then-part has to come before the else-part
    // for the result to be valid C.
    for (int32_t p = cdfg_get_node(graph, s, CfgStateIf_STATOPE); p; p = cdfg_next(graph, p)) {
        int32_t kind = cdfg_kind(graph, p);
        if (kind == CFG_IF_THEN) {
            int32_t body = cdfg_get_node(graph, p, CfgIfThen_CFG);
            if (!body) {
                write_empty_body(out);
                continue;
            }
            // Braces are forced even around one statement. If the body were a bare inner if
            // without an else, the else of this one would bind to it.
            write_body(out, graph, body, cdfg_get_node(graph, s, CfgStateIf_DIRECTIVE), true);
        } else if (kind == CFG_IF_ELSE) {
            gas_indent(out, w().indent);
            std::fputs("else ", out);
            int32_t body = cdfg_get_node(graph, p, CfgIfElse_CFG);
            if (!body) {
                write_empty_body(out);
                std::fputc('\n', out);
                continue;
            }
            // No directives are passed, since those of the if belong to the then-branch.
            write_body(out, graph, body, 0, true);
        }
    }
    std::fputc('\n', out);
    return 0;
}

int gas_write_switch(FILE *out, CdfgGraph *graph, int32_t s) {
    gas_indent(out, w().indent);
    std::fputs("switch( ", out);
    // The operand list is preferred to the plain expression, as in write_condition, but
    // in_condition stays off, so holders are written as ordinary expressions.
    int32_t value = cdfg_get_node(graph, s, CfgStateCase_CONDOPE);
    gas_write_opelist(out, graph, value ? value : cdfg_get_node(graph, s, CfgStateCase_EXP), false);
    std::fputs(" ){\n", out);
    gas_write_directives(out, graph, cdfg_get_node(graph, s, CfgStateCase_DIRECTIVE), true);
    for (int32_t p = cdfg_get_node(graph, s, CfgStateCase_STATOPE); p; p = cdfg_next(graph, p)) {
        switch (cdfg_kind(graph, p)) {
        case CFG_STATE_DATAPATH: gas_write_opelist(out, graph, cdfg_get_node(graph, p, CfgDatapath_OPELIST), true); break;
        case CFG_CASE_ITEM: {
            gas_indent(out, w().indent);
            // An item without a label expression is the default branch.
            if (int32_t label = cdfg_get_node(graph, p, CfgCaseItem_EXP)) {
                std::fputs("case ", out);
                gas_write_opelist(out, graph, label, false);
            } else {
                std::fputs("default ", out);
            }
            std::fputs(" :\n", out);
            ++w().indent;
            // No break is added after the statements: one appears only where the chain has a break
            // node, so fall-through in the graph is kept.
            gas_write_statements(out, graph, cdfg_get_node(graph, p, CfgCaseItem_CFG));
            --w().indent;
            break;
        }
        case CFG_COMMENT: gas_write_comment(out, graph, p, true); break;
        default: break;
        }
    }
    gas_indent(out, w().indent);
    std::fputs("}\n\n", out);
    return 0;
}

int gas_write_loop(FILE *out, CdfgGraph *graph, int32_t l) {
    switch (cdfg_get_int(graph, l, CfgLoopBegin_LOOPTYPE)) {
    case LOOP_WHILE: return gas_write_while(out, graph, l);
    case LOOP_DOWHILE: return gas_write_do_while(out, graph, l);
    case LOOP_FOR: return gas_write_for(out, graph, l);
    default:
        // A loop this writer has no C form for is reported, not dropped unseen.
        std::printf(gas_msg::kIllegalStatement, cdfg_kind(graph, l));
        return 0;
    }
}

// Init and step use gas_write_comma_list because a semicolon inside them would end the header
// field early. Two init holders i = 0 and j = 0 give "for( i = 0, j = 0; ".
int gas_write_for(FILE *out, CdfgGraph *graph, int32_t l) {
    LoopParts parts = loop_parts(graph, l);
    gas_indent(out, w().indent);
    std::fputs("for( ", out);
    if (parts.init) gas_write_comma_list(out, graph, cdfg_get_node(graph, parts.init, CfgLoopInit_OPELIST));
    std::fputs("; ", out);
    write_loop_condition(out, graph, parts.cond);
    std::fputs("; ", out);
    if (parts.step) gas_write_comma_list(out, graph, cdfg_get_node(graph, parts.step, CfgLoopStep_OPELIST));
    std::fputs(" )", out);
    write_loop_body(out, graph, l, parts.stat);
    std::fputc('\n', out);
    return 0;
}

int gas_write_while(FILE *out, CdfgGraph *graph, int32_t l) {
    LoopParts parts = loop_parts(graph, l);
    gas_indent(out, w().indent);
    std::fputs("while( ", out);
    write_loop_condition(out, graph, parts.cond);
    std::fputs(")", out);
    write_loop_body(out, graph, l, parts.stat);
    std::fputc('\n', out);
    return 0;
}

int gas_write_do_while(FILE *out, CdfgGraph *graph, int32_t l) {
    LoopParts parts = loop_parts(graph, l);
    gas_indent(out, w().indent);
    std::fputs("do ", out);
    write_loop_body(out, graph, l, parts.stat);
    // Both body forms, written or empty, end with a line break, so the closing while starts on a
    // fresh line and needs its own indentation.
    gas_indent(out, w().indent);
    std::fputs("while( ", out);
    write_loop_condition(out, graph, parts.cond);
    std::fputs(") ;\n\n", out);
    return 0;
}

// Accepts either a chain of operation holders or a single bare operation. In statement mode each
// written operation gets indentation and an ending; otherwise only the expression text is written
// and the caller supplies the rest.
int gas_write_opelist(FILE *out, CdfgGraph *graph, int32_t first, bool statement_mode) {
    if (!first) return 0;
    auto finish_statement = [&](bool terminate) {
        if (!statement_mode) return;
        // The suffix is cleared before every expression, so text found here came from the one just
        // written. It must go out before the terminator.
        if (g_gas_options.algoc && !w().edge_suffix.empty()) {
            std::fputs(w().edge_suffix.c_str(), out);
            w().edge_suffix.clear();
        }
        if (terminate) std::fputs(" ;\n", out);
    };
    if (!gas_is(graph, first, DFG_MANAGE_OPERATION)) {
        if (statement_mode) gas_indent(out, w().indent);
        w().edge_suffix.clear();
        gas_write_expr(out, graph, gas_chain_start(graph, first));
        finish_statement(true);
        return 0;
    }
    for (int32_t h = first; h; h = cdfg_next(graph, h)) {
        if (statement_mode) gas_indent(out, w().indent);
        int32_t o = cdfg_get_node(graph, h, DfgOpeman_OPE);
        if (!o) continue;
        w().edge_suffix.clear();
        // Only holder chains look at the flag; a bare operation takes the path above and is
        // written by gas_write_expr.
        if (w().in_condition)
            gas_write_cond_operand(out, graph, o);
        else
            gas_write_expr(out, graph, gas_chain_start(graph, o));
        // A nonzero attribute holds back the line break along with the ";", so whatever is written
        // next continues on the same line.
        finish_statement(cdfg_get_int(graph, h, kHolderNoTerminator) == 0);
    }
    return 0;
}

int gas_write_comma_list(FILE *out, CdfgGraph *graph, int32_t first) {
    // A bare operation is written alone, and id 0 also lands here and writes nothing, which leaves
    // the header field empty.
    if (!gas_is(graph, first, DFG_MANAGE_OPERATION)) {
        if (first) gas_write_expr(out, graph, gas_chain_start(graph, first));
        return 0;
    }
    for (int32_t h = first; h; h = cdfg_next(graph, h)) {
        if (h != first) std::fputs(", ", out);
        if (int32_t o = cdfg_get_node(graph, h, DfgOpeman_OPE)) gas_write_expr(out, graph, gas_chain_start(graph, o));
    }
    return 0;
}
