// The shared profile-record writer, in this library's own namespace.
#pragma once
#ifndef PFL_WRITE_NAMESPACE
#define PFL_WRITE_NAMESPACE bvnsim_pfl
#endif
#include "../common/pfl_write.h"
