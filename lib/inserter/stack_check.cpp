// The stack-overflow check of the simulation program: a SIGSEGV handler that
// reports the overflow and exits, installed at the start of the test bench.
// The handler runs on an alternate signal stack; on the overflowed stack it
// could not run at all.
#include <cstring>

#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "sim_ports.h"
#include "sim_walk_util.h"

namespace {

// Adds a segmentation-fault handler to the program graph as generated C text. insertStackCheck
// places a function holding this text in front of the user's main and places kSetup at the start
// of _main, so one step defines the handler and the other installs it. The handler ends in exit
// because returning from it would run the faulting instruction again.
const char kHandlerBody[] = "fprintf(stderr, \"Error:Stack overflow occurred. \\n\" );\n"
                            "    fflush(stderr);\n"
                            "    exit(-1);\n";

// The alternate stack is registered before the handler, and SA_ONSTACK makes the handler run on
// it. The stack array is static because the system goes on using its memory after this call, while
// sigaction copies newAct, which can therefore be an automatic variable. SA_SIGINFO matches the
// handler's three parameters.
const char kSetup[] = "static char _bvn_alt_stack[65536];\n"
                      "stack_t _bvn_alt_ss;\n"
                      "_bvn_alt_ss.ss_sp = _bvn_alt_stack;\n"
                      "_bvn_alt_ss.ss_size = sizeof(_bvn_alt_stack);\n"
                      "_bvn_alt_ss.ss_flags = 0;\n"
                      "if( sigaltstack( &_bvn_alt_ss, NULL ) == -1 ){\n"
                      "    fprintf(stderr, \"Failed to set the signal stack.\\n\" );\n"
                      "    exit(-1);\n"
                      "}\n"
                      "struct sigaction newAct, oldAct;\n"
                      "if( sigaction( SIGSEGV, NULL, &oldAct ) == -1 ){\n"
                      "    fprintf(stderr, \"Failed to acquire the current sigaction_t.\\n\" );\n"
                      "    exit(-1);\n"
                      "}\n"
                      "sigemptyset(&newAct.sa_mask);\n"
                      "sigaddset(&newAct.sa_mask, SIGSEGV);\n"
                      "newAct.sa_sigaction = signal_handler;\n"
                      "newAct.sa_flags     = SA_SIGINFO|SA_RESTART|SA_ONSTACK;\n"
                      "if( sigaction( SIGSEGV, &newAct, NULL ) == -1 ){\n"
                      "    fprintf(stderr, \"Failed to set my signal handler.\\n\" );\n"
                      "    exit(-1);\n"
                      "}\n\n";

int32_t flagged_datapath(CdfgGraph *g, const char *text) { return sim_datapath_holding(g, sim_make_text_stmt(g, text, 1)); }

int32_t function_named(CdfgGraph *g, const char *name) {
    int32_t root = cdfg_find_root(g);
    for (int32_t file = cdfg_get_node(g, root, CfgRoot_ELEMENT); file; file = cdfg_next(g, file))
        for (int32_t f = cdfg_get_node(g, file, CfgFileinfo_ELEMENT); f; f = cdfg_next(g, f)) {
            const char *n = cdfg_get_string(g, f, CfgFunc_NAME);
            if (cdfg_kind(g, f) == CFG_FUNCTION && n && !std::strcmp(n, name)) return f;
        }
    return 0;
}

} // namespace

// Splices the new definition directly in front of the given function. The first node of a chain
// has its owner as previous node, so params and body point back to the handler.
int sim_make_signal_handler(CdfgGraph *g, int32_t function) {
    int32_t h = cdfg_create_node(g, CFG_FUNCTION);
    cdfg_set_string(g, h, CfgFunc_NAME, "signal_handler");
    cdfg_set_int(g, h, CfgFunc_RETTYPE, DECL_VALTYPE_VOID);
    cdfg_set_int(g, h, CfgFunc_CLASS, CDFG_CLASS_STATIC);
    int32_t params = cdfg_create_node(g, CFG_DECLARE);
    cdfg_set_string(g, params, CfgDecl_NAME, "int sig, siginfo_t* sig_info, void* sig_data");
    cdfg_set_node(g, h, CfgFunc_ARGLIST, params);
    cdfg_set_prev(g, params, h);
    int32_t body = flagged_datapath(g, kHandlerBody);
    cdfg_set_node(g, h, CfgFunc_STARTCFG, body);
    cdfg_set_prev(g, body, h);
    int32_t before = cdfg_prev(g, function);
    // A CFG_FILEINFO as previous node means the function was the file's first element, so the
    // file's own link must move to the handler. Otherwise the preceding element's next link moves.
    if (cdfg_kind(g, before) == CFG_FILEINFO) {
        cdfg_set_node(g, before, CfgFileinfo_ELEMENT, h);
    } else if (before) {
        cdfg_set_next(g, before, h);
    }
    cdfg_set_prev(g, h, before);
    cdfg_set_next(g, h, function);
    cdfg_set_prev(g, function, h);
    return 0;
}

int sim_insert_sigaction_setup(CdfgGraph *g, int32_t function) {
    sim_link_first_in_body(g, function, flagged_datapath(g, kSetup));
    return 0;
}

// sim_main_function must be set beforehand, as sim_find_main does. Without it, or without a
// function named _main, the graph stays unchanged.
int insertStackCheck(CdfgGraph *g) {
    int32_t user_main = sim_main_function;
    int32_t test_bench = function_named(g, "_main");
    if (!user_main || !test_bench) return 0;
    sim_make_signal_handler(g, user_main);
    sim_insert_sigaction_setup(g, test_bench);
    return 0;
}
