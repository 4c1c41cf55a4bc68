// The pieces of the pointed-to data copies that the pointer-to-pointer
// shapes share with the simple pointers and pointer arrays.
#pragma once

#include <vector>

#include "cdfg.h"
#include "sim_passes.h"

namespace dsp_pointed {

// Work slots of a target: its copy, and whether the current call has
// already filled it or written it back.
constexpr int kCopy = 3, kCopiedIn = 4, kCopiedOut = 5;

struct Context {
    int32_t caller = 0;  // the caller's struct variable
    int32_t formats = 0; // the struct type whose members give the formats
    int32_t scope = 0;
    int direction = 0;
};
extern Context ctx;
// The targets the current call has marked as copied.
extern std::vector<PtrTarget *> touched;

PtrSource *member_source(int32_t M, int32_t m, int element);
int32_t target_copy(CdfgGraph *g, PtrTarget *t, int32_t M);
void append(CdfgGraph *g, int32_t &first, int32_t statement);
// The statements of one pointer of member M (element `element` of it, else
// -1) reaching through the source s: the set-up and fill (mode 0) or the
// write-back (mode 1) between the copy's side and the caller's side.
int32_t source_copies(CdfgGraph *g, int mode, int32_t copy_side, int32_t caller_side, int32_t M, int element,
                      PtrSource *s);
// The integer copy of the pointer (array) B in P's type, kept in s.
int32_t pointer_copy(CdfgGraph *g, PtrSource *s, int32_t B, int32_t P);
bool one_pointer(CdfgGraph *g, PtrSource *s, int32_t B, int from, int32_t C, int32_t P, int d, int element,
                 int32_t *before, int32_t *after);

// A pointer-to-pointer member M of the struct argument (m the caller's
// member): the statements of mode 0 or 1.
int32_t pointer_pointer_member(CdfgGraph *g, int mode, int32_t dst, int32_t src, int32_t M, int32_t m);
// A float pointer-to-pointer variable B (operand A) passed to P.
bool pointer_pointer_var(CdfgGraph *g, int32_t A, int32_t B, int32_t P, int32_t scope, int32_t *before,
                         int32_t *after);

} // namespace dsp_pointed
