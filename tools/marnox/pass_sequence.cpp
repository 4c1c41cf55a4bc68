// The fixed order of the passes. The module function table comes first
// (after module calls chosen by conditionals became ifs) because most passes
// touch only converted functions; the declared-name set
// before anything makes a name; the roll copies before the statement passes
// so that their bodies are normalised too.
#include <cstdio>

#include "cdfg_temps.h"
#include "messages.h"
#include "modtab.h"
#include "passes.h"

namespace {

void progress(bool debug, const char *line) {
    if (debug) std::printf("%s", line);
}

} // namespace

void elab_run_passes(CdfgGraph *g, bool debug) {
    using namespace elab_text;
    // Before the table, so that it finds every module call as a statement.
    elab_conditional_module_calls(g);
    progress(debug, kModuleList);
    modtab_build(g);
    progress(debug, kNameTable);
    cdx_collect_names(g);
    progress(debug, kStatementToBlock);
    elab_statement_to_block(g);
    progress(debug, kModifyStructure);
    elab_modify_structure(g);
    progress(debug, kConstantExpression);
    elab_fold_declarations(g);
    elab_fold_module_functions(g);
    elab_fold_main_call_dims(g);
    elab_init_to_assign(g);
    elab_unique_block_locals(g);
    elab_hoist_case_declarations(g);
    progress(debug, kRollInstance);
    elab_roll_instances(g);
    progress(debug, kDivision);
    // Before the splitting, which would compute both alternatives.
    elab_guarded_conditionals(g);
    elab_logic_flags(g);
    elab_split_expressions(g);
    progress(debug, kRemakeDfg);
    elab_remake_dfg(g);
    progress(debug, kDatapath);
    elab_split_datapath(g);
    progress(debug, kMulDiv);
    elab_mul_div_temporaries(g);
    progress(debug, kInoutDirective);
    elab_split_inout_directives(g);
}
