// rumbel: the graph of the output phase, the elaborated graph with the
// simulation's error rate in the initialisers of brivan_error_rate.
#pragma once

#include <string>

#include "cdfg.h"

int rum_main(int argc, char **argv);

// Puts the error rate of qel_work/sim/erate.lst into the initialiser of every
// file-scope brivan_error_rate; without the file the graph stays as it is.
void rum_set_error_rate(CdfgGraph *graph);

// Whether the text is a plain decimal literal: digits with at most one
// point, then an optional exponent.
bool rum_is_decimal_literal(const std::string &text);
