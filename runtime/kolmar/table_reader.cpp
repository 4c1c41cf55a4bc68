#include "table_reader.h"
#include "tabread.c"
