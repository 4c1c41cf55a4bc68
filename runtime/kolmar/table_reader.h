// The checked table reader, compiled into this library's own namespace so
// that a program that also links the simulation run-time sees no symbol twice.
#pragma once
#ifndef TABREAD_NAMESPACE
#define TABREAD_NAMESPACE kolmar_tab
#endif
#include "tabread.h"
