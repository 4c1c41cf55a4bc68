// The directive reading of the default-variant inserters (selvik, and the DSP
// back end that shares it): one directive node to a DirectiveSpec with the
// caller's fixedP word parser, a parsed format copied into a record, and the
// walk over the members of a struct declaration that hands every scalar
// member with its dotted path to the caller's visitor.
#pragma once

#include <cstdint>

#include "cdfg.h"
#include "sim_decl_table.h"
#include "sim_directive.h"

// The words of a fixedP directive (keyword first) into the format.
using MevFixedpParser = void (*)(FixedDirective *format, int count, char **words);

// Clears the parsed record and parses the node's text (split at blanks, tabs, ':',
// '=' and newlines, at most 30 words, the first lower-cased). 1 for the head
// words input, output, inout, fixedp and int (also when the word parser
// refuses the rest), else 0 (also for a node without text). Port directives
// give their direction, their fixedP and int sections and their drang
// bounds; varname, rate, evfunc and r-turn sections are not stored.
int mev_read_directive(CdfgGraph *g, int32_t directive, DirectiveSpec *spec, MevFixedpParser fixedp);
// The same with the inserters' own fixedP parser.
int mev_read_directive(CdfgGraph *g, int32_t directive, DirectiveSpec *spec);

// Copies a set fixedP format, else a set int format, into the record; 0.
int mev_apply_directive_to_record(CdfgGraph *g, SimDeclRecord *record, const DirectiveSpec *spec);

// The directive node recorded under the varname (sim_collect_port_varnames),
// 0 when none; the first entry with an equal name wins.
int32_t mev_varname_table_find(const char *name);

// Per scalar member of the struct walk: the member declaration and its path.
using MevMemberVisitor = void (*)(CdfgGraph *g, int32_t member, const char *path);
// For every CFG_DECLARE member of the declaration's struct type, in order:
// the path "%s.%s" of `path` and the member's name ("??" without one); a
// struct member recurses with that path, any other member goes to the visitor.
void mev_apply_member_directives(CdfgGraph *g, int32_t struct_decl, const char *path, MevMemberVisitor visitor);
