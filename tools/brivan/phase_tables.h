// The tables a phase leaves for the later phases (profile.pfl, result.pfl,
// the simulation tables, the fixed graph) stay as the phase's last good run
// left them when a new run of the phase fails: they are copied aside before
// the phase and put back if it does not complete.
#pragma once

#include <string>
#include <vector>

#include "settings.h"

class LastGoodTables {
public:
    explicit LastGoodTables(PipelinePhase phase);
    ~LastGoodTables();
    LastGoodTables(const LastGoodTables &) = delete;
    LastGoodTables &operator=(const LastGoodTables &) = delete;
    // The phase completed: its new tables are the good ones now.
    void keep_new();

private:
    std::vector<std::string> saved_; // the tables copied aside, by their own paths
    bool done_ = false;
};
