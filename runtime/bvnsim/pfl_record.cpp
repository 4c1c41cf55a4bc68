// The shared profile-record writer compiled into this library, in its own
// namespace so that a program linking the profiling library too sees no
// symbol twice.
#include "pfl_record.h"
#include "../common/pfl_write.cpp"
