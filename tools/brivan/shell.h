// Running command texts through the shell, and quoting the words of them
// that come from the user or from file names.
//
// Every command runs in a process group of its own, so that the whole of
// it (the shell, the program and whatever that program starts) can be
// stopped at once: on its time limit, when brivan gets SIGINT, SIGTERM or
// SIGHUP, and when it ends. brivan waits for each command and leaves
// nothing of its group behind.
#pragma once

#include <string>

// The word as the shell reads it back unchanged: ordinary names (letters,
// digits and _ @ % + = : , . / -) stay as they are, anything else is put in
// single quotes with embedded quotes escaped.
std::string drv_quote(const std::string &word);

// How one command runs.
struct SpawnOptions {
    // A run of the design's program: its standard input is the input brivan
    // was given (read once, the same for every run).
    bool design_program = false;
    // Seconds after which the group is killed; 0 for none.
    double time_limit = 0;
};

// How one command ended.
struct SpawnOutcome {
    int status = 0;          // the wait status of the shell, as system() gives it; -1 when it did not start
    bool timed_out = false;  // killed on its time limit
    int interrupted_by = 0;  // the signal that stopped brivan while the command ran, else 0
    double seconds = 0;      // how long it ran
    std::string head;        // the first part of what it printed (both streams, in arrival order)
    std::string tail;        // the last part of it
};

// Runs one command text through the shell after flushing standard output,
// so that the driver's lines and the command's output keep their order;
// what the command prints is passed on to brivan's own streams as it comes.
SpawnOutcome drv_spawn(const std::string &command, const SpawnOptions &options);
// The same for a tool: 0 for success, else the wait status.
int drv_shell(const std::string &command);
// The outcome of the last command run.
const SpawnOutcome &drv_last_outcome();

// SIGINT, SIGTERM and SIGHUP end the command that runs and make every
// later command refuse to start; SIGPIPE is ignored so that a closed output
// stream cannot end brivan while a command runs.
void drv_install_signal_handlers();
// The stopping signal that reached brivan, or 0.
int drv_stop_signal();

// The file the design's programs read as standard input, written once per
// run from brivan's own standard input (unless that is a terminal).
const char *drv_design_input_path();
