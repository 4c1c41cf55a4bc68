// Globals across source files.
//
// The front end links every reference to a declaration of its own file, so a
// global defined in a.c and used in b.c through `extern double g;` has two
// declaration nodes. Every tool that keeps one record per variable (profile
// units, simulation records, converted copies) keys globals by the defining
// declaration, found here.
#pragma once

#include <cstdint>

#include "cdfg.h"

struct CdxGlobalMap;

// Reads the file-scope declarations of every file once. Null when out of
// memory.
CdxGlobalMap *cdx_global_map_build(CdfgGraph *graph);
void cdx_global_map_free(CdxGlobalMap *map);

// For an `extern` declaration (file or block scope) of a global that some
// file of the design defines (a file-scope declaration of the same name that
// is neither `extern` nor `static`; the first in file order), that defining
// declaration; for any other node the node itself.
int32_t cdx_global_map_definition(const CdxGlobalMap *map, int32_t decl);

// The same for one lookup (walks the file-scope declarations each call).
int32_t cdx_global_definition(CdfgGraph *graph, int32_t decl);
