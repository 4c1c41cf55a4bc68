// The one line a stopped run ends with: what stopped, why, and what to do.
// The first reason recorded in a run is the one printed. The texts of these
// lines are formed here, in one place.
#pragma once

#include <string>

#include "shell.h"

// What a command of a phase was, for the words of its stop line.
enum class CommandKind {
    Tool,          // a program of the system or an outside tool
    Compile,       // building one of the generated programs
    DesignProgram, // a generated program (or the -run program): the design runs
};

struct StopContext {
    const char *phase;  // "check", "profile", "bit-size", ...
    const char *redo;   // the command that repeats the phase, such as "brivan -i"
};

// The phase that runs now, for the lines of the commands it runs.
void drv_set_phase(const StopContext &phase);
const StopContext &drv_current_phase();

// Records the reason unless one is recorded already.
void drv_set_stop_reason(const std::string &line);
const std::string &drv_stop_reason();
// Prints the recorded reason, if any, on a line of its own.
void drv_print_stop_reason();

// The reason for a failed command, from its outcome: `program` is the
// program's name ("selvik", "run_pfl", "./userprog"); `limit_text` says how
// the time limit of a design program was chosen.
void drv_stop_after(const StopContext &where, CommandKind kind, const std::string &program,
                    const SpawnOutcome &outcome, const std::string &limit_text = "");

// A signal's name and what it means for a program that received it.
std::string drv_signal_meaning(int signal);
