/*
 * Chooses how long a program of the design may run. A limit set by the user wins; otherwise the
 * limit is derived from the profiling run's time, which drv_record_profile_time leaves in a small
 * file under qel_work, so a later start of brivan can use it too. Without a usable time a fixed
 * first limit applies. Each result carries a text saying how it was chosen.
 */
#include "time_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "settings.h"
#include "tabread.h"

namespace {

const char kProfileTime[] = "qel_work/profile.time";
// Before the profile run's time is known.
constexpr double kFirstLimit = 600;
// After it: at least this long, and at least this many times the profile
// run (a simulation was measured at over 200 times its profiling run).
constexpr double kLeastLimit = 60;
constexpr double kProfileFactor = 1000;

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : "%.0f s", seconds);
    return text;
}

} // namespace

const char *drv_profile_time_path() { return kProfileTime; }

void drv_record_profile_time(double seconds) {
    std::string temporary = std::string(kProfileTime) + ".brivan-tmp";
    FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out) return;
    std::fprintf(out, "%.3f\n", seconds);
    // The rename puts the complete file in place in one step, so a reader does not meet a
    // half-written number. fclose is checked because buffered write errors may show only there; on
    // failure an earlier time file stays as it was.
    if (std::fclose(out) != 0 || std::rename(temporary.c_str(), kProfileTime) != 0) std::remove(temporary.c_str());
}

DesignTimeLimit drv_design_time_limit() {
    const DriverSettings &s = g_settings;
    if (s.time_limit > 0)
        return {double(s.time_limit), std::to_string(s.time_limit) + " s (set by " +
                                          (s.time_limit_from_env ? "BRIVAN_TIME_LIMIT)" : "-time_limit)")};
    // -1 stands for no known time. A recorded 0 is valid and leads to the least limit.
    double profile = -1;
    std::string refused; // why a damaged time file is not taken
    TabReader r;
    if (tabread_open(&r, kProfileTime, TABREAD_LINE_LIMIT) == 0) {
        long double seconds;
        char *words[2];
        int got = tabread_next(&r);
        if (got > 0 && tabread_words(r.text, " \t", words, 2) != 1)
            tabread_refuse(&r, "the time file holds one number");
        else if (got > 0 && tabread_real(&r, words[0], "the profiling time", 0, 1e9L, &seconds) == 0)
            profile = double(seconds);
        if (profile < 0 && got != 0) refused = std::string(r.message) + "; ";
        tabread_close(&r);
    }
    if (profile < 0)
        return {kFirstLimit,
                seconds_text(kFirstLimit) + " (" + refused + "the limit before the profiling run's own time is known)"};
    // A profiling run of 2.5 s gives 2500 s; one of 0.02 s gives only 20 s, so the least limit of
    // 60 s applies.
    double limit = std::ceil(std::max(kLeastLimit, kProfileFactor * profile));
    return {limit, seconds_text(limit) + " (the larger of " + seconds_text(kLeastLimit) + " and " +
                       std::to_string(int(kProfileFactor)) + " times the profiling run's " + seconds_text(profile) +
                       ")"};
}
