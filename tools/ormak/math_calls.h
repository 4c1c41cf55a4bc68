// Hardware math calls, the math header they need, and the value-dump calls
// after converted assignments: the services the expression conversion asks
// for at a math call and at the end of every assignment it converts.
#pragma once

#include <string>
#include <vector>

#include "ormak.h"

// ---- Reference services ---------------------------------------------------------------
// The format of the innermost member reached from the reference, and that
// member reference's node in *innermost (may be null); -1 when no record is found.
int acb_reference_format(AcConverter &ctx, int reference, int *innermost, FixedFormat &format);
// Gives the reference the name of its declaration's replacement; returns it.
int acb_rename_reference(AcConverter &ctx, int reference);

// ---- Math calls -------------------------------------------------------------------------
// One argument of a template-function call.
struct MathOperand {
    int argument = 0;   // the DFG_PORT_INFO of the argument list
    int expression = 0; // its signal behind the precedence edges
    FixedFormat format; // cleared unless the expression is a variable reference
};

// The math call of an assignment's source: renames it to its hardware
// function and appends the pieces that function needs to the header.
// resultFormat is the receiving variable's format (cleared when none).
int acb_convert_math_call(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement,
                          int call, const FixedFormat &resultFormat);
// The same for ceil, fabs, floor, fmod, ldexp and modf.
int acb_convert_generic_math_call(AcConverter &ctx, ProfileFunction *function, int owner, int slot,
                                  int statement, int call, const FixedFormat &resultFormat);

// ---- The math header --------------------------------------------------------------------
// Creates the header on the first call of the run; counts every call.
int acb_open_math_header(AcConverter &ctx);
// Writes the closing lines and puts the header under its final name; once, at
// the end of a run that wrote its graph.
int acb_close_math_header(AcConverter &ctx);
// Removes a header that is being assembled (a failed run leaves none).
void acb_discard_math_header(AcConverter &ctx);
// Removes a header left under the final name by an earlier run.
void acb_remove_old_math_header(AcConverter &ctx);
// The appenders: each opens the header for appending and closes it again;
// -1 when the header, a definition file or a template cannot be opened (its
// path then goes to *missing), leaving in the header what was copied before.
int acb_append_math_pieces(AcConverter &ctx, const char *name, std::string *missing = nullptr);
int acb_append_math_table_pieces(AcConverter &ctx, const char *name, bool variant2,
                                 std::string *missing = nullptr);
int acb_append_frexp_pieces(AcConverter &ctx, const char *name, int exponentBits, std::string *missing = nullptr);
int acb_append_generic_math_template(AcConverter &ctx, const char *name, std::string *missing = nullptr);
int acb_append_modf_template(AcConverter &ctx, const char *name, int rounding, std::string *missing = nullptr);
int acb_write_ceil_function(AcConverter &ctx, const char *name, int argFracBits, int resultFracBits);

// ---- Value dumps ------------------------------------------------------------------------
// The print calls after an assignment statement, one per scalar part of the
// assigned place `target`; -1 (and no call) when the target cannot be copied.
int acb_dump_assignment(AcConverter &ctx, int target, int statement);
// Appends the print statements for the reference (first node, innermost member) to out.
int acb_make_dump_calls(AcConverter &ctx, int first, int inner, std::vector<int> &out);
// The index chain selecting element `index` of an array of the given
// dimension sizes (last dimension fastest); 0 for no dimension.
int acb_constant_indices(AcConverter &ctx, const std::vector<int> &dims, int index, std::vector<int> &collector);
// The user record of statements the conversion must pass over: an integer holding 1.
void *acb_skip_mark();
