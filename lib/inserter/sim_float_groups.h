// Floating variables whose profiled values do not fit a plain fixed-point
// format: judged per reference group (the records sharing one group number,
// or one record alone), with the group's bounds merged.
#pragma once

#include "cdfg.h"

// -float: a group whose integer part may exceed the width stays floating
// (shift mode 3), each member reported with a warning; 0.
int sim_keep_float_groups(CdfgGraph *g);
// -Ec: a group below 1 in magnitude gets extra fraction bits (shift mode 1);
// a group whose integer part may exceed the width an integer shift (mode 2); 0.
int sim_shift_groups();
