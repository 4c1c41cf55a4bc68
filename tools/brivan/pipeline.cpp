// The phase pipeline.
#include "driver.h"

int drv_run_pipeline() { return 0; }
