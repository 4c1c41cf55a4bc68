// A compact text of a graph for shape tests: one line per node with its kind
// and attributes; owned chains indented below their attribute; links shown as
// the kind and name of their target. A prev link is shown (^...) only where it
// differs from the rule "first of a chain: its owner; else its predecessor".
#pragma once

#include <cstdint>
#include <string>

#include "cdfg.h"

std::string graph_text(CdfgGraph *g, int32_t first, int depth = 0);
// The node's kind and name, as links are shown: KIND(name).
std::string node_label(CdfgGraph *g, int32_t id);
