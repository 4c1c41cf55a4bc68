// The entry of a simulation program: main (in an archive member of its own)
// hands over the design's _main.
#pragma once

namespace bvnsim {

typedef int (*MainFn)(int, char **);

// Runs the simulation with the design's _main (mains: how many of the
// admitted signatures the program defines); the exit status: 0 passed and
// written, 1 over the rate (error file written), 2 setup error.
int simulate(int argc, char **argv, int mains, MainFn fn);

} // namespace bvnsim
