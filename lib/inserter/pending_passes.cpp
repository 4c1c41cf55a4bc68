// The shared passes of the binding side. Most are not written yet: each of
// those is a placeholder that leaves the graph and the records as they are
// and returns 0, so the pass sequence runs end to end meanwhile.
#include "cdfg_edit.h"
#include "sim_bind.h"
#include "sim_passes.h"
#include "sim_retype.h"

PtrGroupChain *sim_ptr_chains = nullptr;
int sim_group_counter = 0;

void sim_ptr_chains_free() {
    for (PtrGroupChain *chain = sim_ptr_chains; chain;) {
        PtrGroupChain *next_chain = chain->next_chain;
        for (PtrGroupChain *e = chain; e;) {
            PtrGroupChain *next = e->chain_next;
            delete e->member;
            delete e;
            e = next;
        }
        chain = next_chain;
    }
    sim_ptr_chains = nullptr;
}

int32_t sim_make_text_stmt(CdfgGraph *g, const char *text, int flag) {
    int32_t op = sim_make_text_op(g, 0, text);
    if (flag == 1) cdfg_set_int(g, op, 3, 1);
    return op;
}

int sim_bind_dim_count(CdfgGraph *g, int32_t first_dimension) { return sim_decl_dim_count(g, first_dimension); }
