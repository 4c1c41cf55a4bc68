// How long a run of the design's program may take. The profiling run sets
// the scale: the later runs (the simulation runs its design up to three
// times with up to 32 formats at once) get a multiple of its time, and the
// runs before it a fixed limit. -time_limit or BRIVAN_TIME_LIMIT overrides.
#pragma once

#include <string>

struct DesignTimeLimit {
    double seconds;
    std::string how; // the limit and how it was chosen, for the stop line
};

DesignTimeLimit drv_design_time_limit();
// Keeps how long the profiling run took (in qel_work/, for later runs).
void drv_record_profile_time(double seconds);
// The file that keeps it.
const char *drv_profile_time_path();
